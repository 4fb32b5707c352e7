// The exports a payroll file defines (layouts of kind "7" of the layout register) as the
// dictionary window offers them, and the column titles of an export file (CMPE_GETTITLE).
#pragma once

#include <string>
#include <vector>

#include "platform/xbase/session.h"

namespace payora::engine {

// One field export of a file: the export file it fills ("E1".."EJ"), the layout's number
// ("01".."0J") and its name (trimmed).
struct DictionaryExport {
  std::string code;
  std::string number;
  std::string title;
};

// The field exports (type "C") of payroll file `fileCode` that have a name and whose export
// file is in the payroll catalogue, in register order. Empty when the register is missing.
std::vector<DictionaryExport> dictionaryExports(xbase::Session& session,
                                                const std::string& fileCode);

// CMPE_GETTITLE: the 15 column titles of export file `exportCode`. Column n is the value that
// CIMP(n) hands to the export file's formulas, so its title is the name of the first component
// of the export file (in code order) whose calculation formulas call CIMP(n); a column no
// formula reads has an empty title. With `withType` the component's type and width follow the
// name ("Suma [N 12.2]").
std::vector<std::string> cmpeGetTitle(xbase::Session& session, const std::string& exportCode,
                                      bool withType);

// The column numbers n of the CIMP(n) calls in a formula text (blanks and case ignored).
std::vector<int> cimpColumns(const std::string& formula);

}  // namespace payora::engine
