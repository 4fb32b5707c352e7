// A sample installation written into a temporary folder, with helpers to change its tables
// through their text form before the session starts.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "data/end_of.h"
#include "data/installation_text.h"
#include "data/session_end.h"
#include "data/temp_dir.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/lib/stdlib.h"
#include "platform/xbase/session.h"

namespace payora::testing {

inline std::string sampleDir() {
  return std::string(PAYORA_SOURCE_DIR) + "/tests/fixtures/installation";
}

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct SampleInstallation {
  TempDir dir;
  SampleInstallation() {
    xbase::Session s;
    xbase::registerStandardLibrary(s);
    data::materialiseInstallation(s, sampleDir(), dir.path());
  }
  std::string path(const std::string& rel = "") const { return dir.path() + "/" + rel; }
  // Rewrites a table from text: `rel` is the .tbl path under the sample, `edit` changes it.
  template <class Edit>
  void rewrite(const std::string& rel, Edit edit) {
    std::string text = readText(sampleDir() + "/" + rel);
    edit(text);
    write(rel, text);
  }
  void write(const std::string& rel, const std::string& text) {
    xbase::Session s;
    xbase::registerStandardLibrary(s);
    std::string dbf = path(rel.substr(0, rel.size() - 4) + ".DBF");
    std::string base = sampleDir() + "/" + rel.substr(0, rel.find_last_of('/') + 1);
    if (rel.find('/') == std::string::npos) base = sampleDir();
    data::materialiseTable(s, text, dbf, base);
  }
  // Calls `fn` on each record of the data file `rel` (deleted ones too) until it answers false,
  // read by an engine of its own as another program would read them.
  template <class F>
  void eachRecord(const std::string& rel, F fn) const {
    xbase::Session k;
    xbase::registerStandardLibrary(k);
    k.settings.deleted = false;
    dbf::WorkAreas areas(k);
    if (!areas.use(path(rel), "look", dbf::ShareMode::Shared)) {
      ADD_FAILURE() << "cannot open " << rel;
      return;
    }
    dbf::Table& t = *areas.current();
    for (t.goTop(); !t.eof(); t.skip(1))
      if (!fn(t)) break;
  }
};

// Replaces the first occurrence of `from` (which must occur).
inline void replaceOnce(std::string& text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

}  // namespace payora::testing
