// The fixed column sets of the pick list over a payroll file (HLP_SAL), for the files whose pick
// list is not a window of the layout register: the periods, the personnel, the personnel
// nomenclatures, the categories and the time sheet.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/xbase/session.h"
#include "platform/xbase/value.h"

namespace payora::dbf {
class Table;
}

namespace payora::workspace {

struct ColumnSet {
  std::vector<xbase::Value> columns;
  std::string key;       // the expression whose value is returned
  std::string subtitle;  // the window's name
  int column = 1;
  bool ok = false;
  // When set, the text typed back for the chosen record instead of the key's value (nullopt:
  // the list gives nothing back and beeps).
  std::function<std::optional<std::string>()> returned = {};
  // Where the list starts (0: where the table is) and what it keeps for the next call.
  std::uint32_t startRecord = 0;
  std::function<void(int column, std::uint32_t record)> remember = {};
};

// The time sheet T_ (open in `area`) as a pick list for the form field `activeField` of payroll
// file `callerFile`: its fixed columns, the key columns kept to the form's own values, and the
// value the field asks for. Not ok when the field is not one that the time sheet fills or a
// field the set needs is missing.
ColumnSet timeSheetSet(xbase::Session& s, dbf::Table& t, int area, const std::string& callerFile,
                       const std::string& activeField);

}  // namespace payora::workspace
