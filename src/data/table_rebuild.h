// Rebuilding a table with a new structure without ever losing it: the new table and its indexes
// are written beside the old ones under temporary names, every record is copied (fields matched
// by name), the files are synced, and only then an intent file naming the replacements is put in
// place (written whole, then renamed: it exists complete or not at all). The renames follow.
// A station killed anywhere leaves either the old files whole (no intent yet: the temporary
// files are junk) or an intent that finishRebuild() completes, so the new files win; the table
// access runs finishRebuild() before it opens a table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dbf/dbf_header.h"

namespace payora::xbase {
class Session;
}

namespace payora::data {

// A value that did not survive the copy as it was: cut to the new width, or dropped because the
// field changed its type or a number no longer fits.
struct RebuildProblem {
  std::uint32_t recno = 0;
  std::string field;
  std::string value;  // the old value as stored (trimmed)
};

struct RebuildResult {
  bool ok = false;
  std::string message;  // why the rebuild was abandoned (the old table is then untouched)
  std::uint32_t records = 0;
  std::vector<RebuildProblem> problems;
};

struct RebuildIndex {
  std::string path;  // the index file (".NTX" added when it has no extension)
  std::string key;   // key expression; empty: read from the existing file
  bool unique = false;
};

// Which records a rebuild carries over: all of them (a new structure), those not marked deleted
// (a pack), or none (the file emptied).
enum class RebuildRecords { All, Live, None };

// Rebuilds the table at `tablePath` (".DBF" added when it has no extension; a missing table is
// created) with `fields`, then its indexes. The temporary files are named `tempName` in the
// table's folder. The table must not be open in this session; another station holding it open
// makes the rebuild fail ("netErr" set in the result message) without touching anything.
RebuildResult rebuildTable(xbase::Session& session, const std::string& tablePath,
                           const std::vector<dbf::FieldSpec>& fields,
                           const std::vector<RebuildIndex>& indexes, const std::string& tempName,
                           RebuildRecords keep = RebuildRecords::All);

// Completes a rebuild of `tablePath` that a killed station left behind (a no-op when none is
// pending). Answers false only when a pending rebuild could not be completed.
bool finishRebuild(const std::string& tablePath);
// Completes every pending rebuild in a folder.
bool finishRebuilds(const std::string& folder);

// For tests: called at each step of a rebuild with the step's name.
void setRebuildHook(std::function<void(const std::string& step)> hook);

}  // namespace payora::data
