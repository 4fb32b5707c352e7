// The component descriptor and the component list of a payroll file.
//
// Every field of a payroll data file is a component defined in the dictionary tables `cmps`
// (one record per component) and `cmpf` (its formulas). For each payroll file the first user
// builds, from those tables, the file's component list: one descriptor per component whose
// code begins with the file code, in code order. The list lives as item 4 of the file's
// catalogue row in X_FISIERE (core/payroll_catalogue.h), where stored text sees each
// descriptor as a 43-item array; C++ code reads the same descriptors as `Component` structs.
//
// How a list is built (dictionary.cpp, CMPS_BLDCMPLIST):
//   - select the file (core::setFis), then call componentList(session): when item 4 of the row
//     is empty it opens `cmps` and `cmpf` by alias, file-locks `cmps`, and for each `cmps`
//     record whose COMP begins with the file code (index 1 on COMP, so in code order) makes a
//     descriptor: the CMPS fields, FVAL split into closure + operator, FINI compiled as written,
//     the CMPF records with FEXP blank (index 1 on COMP+FEXP+TIPF, key order) as
//     {TIPF, closure}, the position of field "S"+code in the data file and the index order it
//     leads (BLDINDORD);
//   - clearComponentList / clearAllComponentLists empty item 4 after a dictionary change, and
//     the next componentList() call rebuilds it.
// Formulas are translated before compiling by the translator installed with
// setFormulaTranslator (the formula layer installs the cross-file translation); without one
// they compile as written.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/session.h"
#include "platform/xbase/value.h"

namespace payora::engine {

// Positions of the items of a descriptor as stored text indexes them (1-based).
enum ComponentItem {
  kItemCode = 1,      // COMP, six characters
  kItemType,          // TIP, one character
  kItemWidth,         // LGE
  kItemDecimals,      // LGZ
  kItemCond,          // COND as stored (six characters, blanks when none)
  kItemListKind,      // "D" rubric, "N" nomenclature, " " none
  kItemListCode,      // RUBR or FISN, "" when none
  kItemValidation,    // closure of FVAL without its operator, NIL when none
  kItemValidationOp,  // ".AND.~", ".OR.~", "~.AND.", "~.OR." or ""
  kItemInit,          // closure of FINI (compiled as written), NIL when empty
  kItemFF,            // file-window flags
  kItemTF,            // file-window title, trimmed
  kItemFG,            // record-form flags
  kItemTG,            // record-form label, trimmed
  kItemLL,            // list flags
  kItemTL1,           // list titles, trimmed
  kItemTL2,
  kItemTL3,
  kItemTL4,
  kItemFormulas,    // array of {TIPF, closure or NIL}, in CMPF key order
  kItemFieldPos,    // position of field "S"+code in the data file, 0 when absent
  kItemIndexOrder,  // index order (1..8) whose key starts with the component, NIL when none
  kItemOpen,        // DESCH
  kItemName,        // DENUM as stored
  kItemE1Cond,      // E1COND..E9COND, EACOND..EJCOND: items 25..43, NIL where the field is absent
  kItemEJCond = kItemE1Cond + 18,
};
inline constexpr int kComponentItems = 43;
inline constexpr int kExportConds = 19;  // E1..E9, EA..EJ

// The export file codes in condition-field order: "E1".."E9", "EA".."EJ".
const std::array<std::string, kExportConds>& exportCodes();
// The condition field of export `code` ("E1" -> "E1COND"); -1 / "" when not an export code.
int exportIndex(std::string_view exportCode);

// One calculation formula: the condition value it applies to and its closure.
struct CalcFormula {
  std::string tipf;      // TIPF as stored (padded); "~..." applies to any value
  xbase::Value closure;  // a block, or NIL when FCALC is empty
  std::string text;      // FCALC as stored (not an item of the positional form)
};

struct Component {
  std::string code{};                   // 1
  char type = 'C';                      // 2
  int width = 0;                        // 3
  int decimals = 0;                     // 4
  std::string cond{};                   // 5 as stored
  char listKind = ' ';                  // 6
  std::string listCode{};               // 7
  xbase::Value validation{};            // 8
  std::string validationOp{};           // 9
  xbase::Value init{};                  // 10
  std::string ff{};                     // 11
  std::string tf{};                     // 12
  std::string fg{};                     // 13
  std::string tg{};                     // 14
  std::string ll{};                     // 15
  std::array<std::string, 4> tl{};      // 16..19
  std::vector<CalcFormula> formulas{};  // 20
  int fieldPos = 0;                     // 21
  int indexOrder = 0;                   // 22 (0 = none, NIL in the positional form)
  bool open = true;                     // 23
  std::string name{};                   // 24
  std::array<std::optional<std::string>, kExportConds> exportCond{};  // 25..43

  // Source texts, kept for the C++ users (not items of the positional form).
  std::string fvalText{};  // FVAL as stored
  std::string finiText{};  // FINI as stored

  // The code trimmed on the right: the name of the component's session variable.
  std::string varName() const;
  // The data-file field: "S" + trimmed code.
  std::string fieldName() const;
  // Whether position `window` (1-based) of a flag string holds one of `letters`.
  static bool flagAt(const std::string& flags, int position, std::string_view letters);
};

using ComponentList = std::vector<Component>;
using ComponentListRef = std::shared_ptr<const ComponentList>;

// The 43-item positional form and back.
xbase::Value toValue(const Component& c);
Component fromValue(const xbase::Value& v);

// The component list of catalogue row `row` (0 = the current row X_INDEX), built from the
// dictionary when the row holds none (CMPS_BLDCMPLIST). Null when the row does not exist or
// the dictionary could not be opened (the list then stays empty and is tried again next time).
ComponentListRef componentList(xbase::Session& session, int row = 0);
// The descriptor of `code` (compared padded to six, case-insensitively) in a list, or null.
const Component* findComponent(const ComponentList& list, std::string_view code);
// The title the file window gives component `code` of row `row`'s list (TF); "" when the list
// or the component is missing.
std::string componentTitle(xbase::Session& session, int row, std::string_view code);
// Empties the list of one row (0 = current) or of every row, so that the next user rebuilds it.
void clearComponentList(xbase::Session& session, int row = 0);
void clearAllComponentLists(xbase::Session& session);

// Translation of formula text before it is compiled: `fileCode` is the file whose list is
// being built. Installed by the formula layer (variable mode, cross-file lookups).
using FormulaTranslator =
    std::function<std::string(xbase::Session&, std::string_view fileCode, std::string_view text)>;
void setFormulaTranslator(xbase::Session& session, FormulaTranslator translator);

}  // namespace payora::engine
