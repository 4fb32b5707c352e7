// Tables opened for the length of one call: those the caller already has open are borrowed as
// they are, the others opened; on leaving, everything is put back as found, with the selected
// work area.
#pragma once

#include <string>
#include <vector>

#include "data/access.h"
#include "engine/dictionary_tables.h"
#include "engine/engine_util.h"
#include "platform/xbase/session.h"

namespace payora::engine {

class BorrowedTables {
 public:
  // Opens `aliases` in `mode` ("" shared, "R" read-only) unless `open` is false, which leaves
  // `ok` false and opens nothing.
  BorrowedTables(xbase::Session& s, const std::vector<std::string>& aliases, std::string mode = "",
                 bool open = true)
      : s_(s), keep_(data::workAreas(s)) {
    if (open) ok_ = data::useAlias(s, aliases, &saved_, std::move(mode));
  }
  ~BorrowedTables() { data::closeAlias(s_, {}, &saved_); }
  BorrowedTables(const BorrowedTables&) = delete;
  BorrowedTables& operator=(const BorrowedTables&) = delete;

  bool ok() const { return ok_; }
  // The open table of `alias` (one of those borrowed).
  dbf::Table& operator[](const char* alias) { return *openTable(s_, alias); }
  void select(const char* alias) { data::workAreas(s_).selectAlias(alias); }

 private:
  xbase::Session& s_;
  KeepArea keep_;
  data::SaveList saved_;
  bool ok_ = false;
};

}  // namespace payora::engine
