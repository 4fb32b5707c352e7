// The screens of the component dictionary of the current payroll file: the dictionary window
// (a browse of the file's components under its menu bar), the definition form with its field
// rules and messages, the formula window of a component with its formula form, and the
// operations reached from the bar. Every change goes through the dictionary operations
// (dictionary_ops.h); the screens only gather the values, show the messages and ask.
#pragma once

#include <string>

#include "engine/dictionary_listings.h"
#include "engine/dictionary_ops.h"
#include "platform/xbase/session.h"

namespace payora::engine {

// OP_CMPS: the dictionary window of the current payroll file (X_INDEX). It opens cmps, cmpf
// and tfl, and closes what it opened. False when the dictionary could not be opened.
bool opCmps(xbase::Session& session);

// The operations of the window on the component `code` of the current file. Each sets X_OPER
// and asks the access test with the dictionary selected; true when something was changed.
// With an export code ("E1".."EJ") the view and the change show that export's condition and
// the component's export formulas for it instead of the calculation formulas.
bool cmpsView(xbase::Session& session, const std::string& code, const std::string& exportCode = {});
bool cmpsEdit(xbase::Session& session, const std::string& code, bool attachOnly = false,
              const std::string& exportCode = {});
// "r": a new component; "o": a copy of `code`. The code of the component added ("" when none).
std::string cmpsAdd(xbase::Session& session, char mode, const std::string& code = {});
bool cmpsDelete(xbase::Session& session, const std::string& code);
bool cmpsDesch(xbase::Session& session, const std::string& code);
bool cmpsChngFldn(xbase::Session& session, const std::string& code);
// "Listare sel.": the access test for printing ("P"), then the listing to the screen or the
// printer as the user chooses. True when it was listed.
bool cmpsList(xbase::Session& session, DictionaryListing kind, const std::string& exportCode = {});

// The formula window of a component (calculation formulas) with Alt V, and in the editing
// modes Alt M, Alt A, Alt C and Alt S. `editable` false: view only.
void opCmpf(xbase::Session& session, const std::string& code, bool editable);
// The same over the component's export formulas for export `exportCode`, edited in the form
// "FORMULA EXPORT" (one line per export column, Formula 1 and Formula 2).
void opCmpfExport(xbase::Session& session, const std::string& code, const std::string& exportCode,
                  bool editable);

// The message the definition form shows when field `field` (0-based, in form order: code,
// name, type, width, decimals, condition, list kind, list code, validation, initialisation,
// file-window flags and title, form flags and label, list flags, list titles) is left holding
// the values of `d`; "" when it may be left. Earlier fields that are themselves wrong are left
// to their own check and to the check of the whole form.
std::string definitionFieldMessage(xbase::Session& session, const Definition& d, FormMode mode,
                                   int field, std::string* warning = nullptr);

// The check of the whole form before it is saved: the field rules, then the typed-formula
// checks of the validation and initialisation formulas. "" when it may be saved.
std::string definitionFormMessage(xbase::Session& session, const Definition& d, FormMode mode,
                                  std::string* warning = nullptr);

}  // namespace payora::engine
