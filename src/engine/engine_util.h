// Small helpers shared by the dictionary's files: the selected work area kept across a call,
// and the payroll catalogue's codes.
#pragma once

#include <string>
#include <vector>

#include "platform/dbf/work_areas.h"

namespace payora::engine {

// Puts the selected work area back when it goes out of scope.
class KeepArea {
 public:
  explicit KeepArea(dbf::WorkAreas& areas) : areas_(areas), area_(areas.currentArea()) {}
  ~KeepArea() { areas_.selectArea(area_); }
  KeepArea(const KeepArea&) = delete;
  KeepArea& operator=(const KeepArea&) = delete;

 private:
  dbf::WorkAreas& areas_;
  int area_;
};

// The codes of the catalogue rows (upper case, rows without a code left out).
std::vector<std::string> catalogueCodes(xbase::Session& session);
// The code of catalogue row `row` (0 = X_INDEX), "" when none.
std::string rowCode(xbase::Session& session, int row = 0);
std::string currentFileCode(xbase::Session& session);
int currentRow(xbase::Session& session);
// The title of the current catalogue row (trimmed); its code when the catalogue has none.
std::string currentFileTitle(xbase::Session& session);

}  // namespace payora::engine
