// SAL_BLDCOLO: the columns of a file window of the current payroll file, built from the
// dictionary's window flags, with the window layout's record filter as a hidden column and
// the cursor's starting column, row and order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "platform/xbase/session.h"
#include "platform/xbase/value.h"

namespace payora::workspace {

struct WindowColumns {
  std::vector<xbase::Value> columns;  // browse column records
  int column = 1;                     // current column, 1-based over all columns (hidden too)
  int row = 0;                        // cursor row, 0 when the columns did not decide it
  int order = 0;                      // the order the window starts on
  std::string filterField;            // the layout's filter component, "" when none
  xbase::Value filterValue;           // its value
  std::string windowName;             // the layout's name, "" when there is no layout
  // Per column, the payroll file whose windows its secondary pick list offers ("" none).
  std::vector<std::string> secondary;
};

// Builds the columns of file window `window` ("01".."20") of the current file, whose table is
// open in `area`. `reposition` moves the table to the record the window starts on. A missing
// or closed filter component is reported ("Cimpul:" ... " absent sau inchis") and the window
// opens unfiltered.
WindowColumns salBldColo(xbase::Session& s, const std::string& window, bool reposition, int area);

// The column of one component of payroll file `file` (open in `area`), with its picture, its
// filter test and its pick list, as a file window shows it. `personCodeFormat`: the person code
// is a personnel register's code.
xbase::Value componentColumn(xbase::Session& s, const engine::Component& c, const std::string& file,
                             int area, bool personCodeFormat);

// The display width and title of a component's column: the larger of the field's width (ten
// for dates, shown as "aaaa.ll.zz") and the title's length, the title centred to it.
std::string columnTitle(const std::string& title, int fieldWidth);

// "aaaa.ll.zz" of a date value, blanks for an empty date.
std::string windowDate(const xbase::Value& date);

}  // namespace payora::workspace
