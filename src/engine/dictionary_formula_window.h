// What a component's two formula windows share (its calculation formulas, and its formulas for
// one export): the list window of the formulas with its keys, the condition line of the
// formula form, and how a form that views, deletes or saves a formula ends.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/dictionary_ops.h"
#include "platform/xbase/session.h"
#include "platform/xbase/value.h"
#include "ui/window.h"

namespace payora::engine {

enum class FormulaPurpose { View, Edit, Add, Delete };

// The word the form's title starts with: "VIZUALIZARE ", "MODIFICARE ", "ADAUGARE ",
// "STERGERE ".
const char* formulaTitlePrefix(FormulaPurpose purpose);

// The condition line of a formula form, from the condition component `condCode` (blank: none).
struct FormulaCondition {
  std::string cond;  // the component's code, trimmed
  int width = 30;    // the condition value's width (1..30)
  char type = 'C';
};
FormulaCondition formulaCondition(xbase::Session& session, const std::string& condCode);

// The condition value as the form starts it, `f`'s cut to the width; a formula being added
// starts from blanks under a condition component, else from the catch-all "~" (set in `f`).
xbase::Value conditionValue(const FormulaCondition& c, FormulaValues& f, FormulaPurpose purpose);

// Adds "Conditia:", the condition component and the condition value's field `fieldId` over
// `tipf` at row 1. The value is refused when `existing` has a formula of `comp`/`fexp` with it;
// only a formula being added under a condition component may change it.
void addConditionItems(xbase::ArrayData& items, const FormulaCondition& c, xbase::Value& tipf,
                       const char* fieldId, FormulaPurpose purpose, const std::string& comp,
                       const std::string& fexp, const std::vector<FormulaValues>& existing);

// A form that does not edit: it shows the formula until Esc (View) or asks "Stergeti ?"
// (Delete) and deletes `f` on "D". True when the formula was deleted.
bool viewOrDeleteFormula(xbase::Session& session, const ui::WindowRef& w, FormulaPurpose purpose,
                         const FormulaValues& f);

// An editing form: reads it, saving through `save` when it is accepted; a refused save shows
// its message and keeps the form open unless the save was abandoned. True when saved.
bool readFormulaForm(xbase::Session& session, const ui::WindowRef& w,
                     const std::function<OpResult()>& save);

// The form that views, edits, adds or deletes one formula: true when it saved or deleted.
using FormulaForm = std::function<bool(const FormulaValues& f, FormulaPurpose purpose,
                                       const std::vector<FormulaValues>& existing)>;

// The list window of the formulas `read` answers (condition and text columns, the text column
// headed `textHeader`), titled `title`, until Esc or Tab; Enter and Alt V view, and when
// `editable` Alt M, A, C, S change, add, copy and delete through `form`. A new formula is
// component `code` with FEXP `fexp`.
void runFormulaWindow(xbase::Session& session, const std::string& code, const std::string& fexp,
                      const std::string& title, const std::string& textHeader, bool editable,
                      const std::function<std::vector<FormulaValues>()>& read,
                      const FormulaForm& form);

}  // namespace payora::engine
