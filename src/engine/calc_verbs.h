// The per-record verbs of a calculation: the component variables set from the initialisation
// formulas (ART_INIT) or computed from the calculation formulas (ART_CALCUL, ART_RECALCUL),
// the record's messages (ART_EROARE, MESAJEROARE) and the component being calculated
// (CALC_FLD). They work on the session variables named by the component codes; reading and
// writing the record is the run's business.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "platform/xbase/session.h"
#include "platform/xbase/value.h"

namespace payora::engine {

// The empty value of a component: blanks of its width, 0 with its width and decimals, the empty
// date, an empty memo.
xbase::Value blankValue(const Component& c);
// Whether `v` may be stored in the component: a number for "N", a date for "D", a text for
// "C", "T", "F" and "M", a logical for "L".
bool valueFits(const Component& c, const xbase::Value& v);
// `v` as the component holds it: numbers rounded to the decimals, "C" and "T" texts padded or
// cut to the width. Call only with a value that fits.
xbase::Value asStored(const Component& c, const xbase::Value& v);

// The session symbols of a list's component variables and of their condition components (null
// where a component has none), in list order: looked up once for a list, not by name for every
// record.
struct ComponentSymbols {
  std::vector<xbase::Symbol*> vars;
  std::vector<xbase::Symbol*> conds;
};
std::shared_ptr<const ComponentSymbols> componentSymbols(xbase::Session& session,
                                                         const ComponentList& list);
// The value of a component variable, null when it is not defined.
inline xbase::Value* symbolValue(xbase::Symbol* sym) {
  return sym && sym->defined() ? &sym->value() : nullptr;
}

// ART_INIT: every open component with an initialisation formula takes its value.
void artInit(xbase::Session& session, const ComponentList& list);

// ART_CALCUL (mode 'C') and ART_RECALCUL (mode 'R'): every open component once, in code order,
// after `after` when given, from the first calculation formula whose condition value matches.
// Mode 'R' leaves the components that a record form may edit.
void artCalcul(xbase::Session& session, const ComponentList& list, char mode,
               std::string_view after = {});

// The unmatched-formula marks of the record: cleared before each record's calculation.
void clearUnmatched(xbase::Session& session);
// ART_EROARE: "*** " + the codes of the components whose formulas did not match + " fara frm.
// de calcul adecvat", or "".
std::string artEroare(xbase::Session& session, const ComponentList& list);
// MESAJEROARE: the unmatched-formula message, else the values of the message components
// (file code + "Z" + digit [+ one character]) by level 3, 2, 1, joined with ";". Without `all`
// only the first message of the highest level present.
std::string mesajEroare(xbase::Session& session, const ComponentList& list,
                        std::string_view fileCode, bool all);
// The level of a message: leading asterisks, 3 at most; a text without any counts as 3.
int messageLevel(std::string_view message);

// CALC_FLD: the component being calculated ("" outside a calculation).
const std::string& currentCalcComponent(xbase::Session& session);
void setCurrentCalcComponent(xbase::Session& session, std::string code);
// The formula being evaluated ("" outside one), for the report of a formula that fails.
const std::string& currentCalcFormula(xbase::Session& session);

// Registers ART_INIT, ART_CALCUL, ART_RECALCUL, ART_EROARE, MESAJEROARE and CALC_FLD, which work
// on the current payroll file's component list.
void registerCalcVerbs(xbase::Session& session);

}  // namespace payora::engine
