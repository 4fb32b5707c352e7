// The formula window of a component (OP_CMPF) and its formula form (CMPF_GETS): the
// calculation formulas in key order, viewed, changed, added, copied and deleted through the
// dictionary operations; a formula is checked as it is typed and refused with its message.
#include <algorithm>
#include <memory>
#include <vector>

#include "data/access.h"
#include "engine/component.h"
#include "engine/dictionary_formula_window.h"
#include "engine/dictionary_listings.h"
#include "engine/dictionary_tables.h"
#include "engine/dictionary_window.h"
#include "engine/engine_util.h"
#include "engine/formula_compile.h"
#include "platform/dbf/work_areas.h"
#include "platform/term/keys.h"
#include "platform/xbase/lib/text.h"
#include "ui/form_field.h"
#include "ui/form_validators.h"
#include "ui/form_window.h"
#include "ui/keys.h"
#include "ui/list_window.h"
#include "ui/messages.h"
#include "ui/ui_state.h"

namespace payora::engine {

using xbase::Value;
namespace k = term::key;

namespace {

// The formula form: true when the formula was saved (or deleted).
bool formulaForm(xbase::Session& s, const Definition& d, FormulaValues f, FormulaPurpose purpose,
                 const std::vector<FormulaValues>& existing) {
  // The condition component and its width decide the condition value's picture.
  const FormulaCondition c = formulaCondition(s, d.cond);
  auto tipf = std::make_shared<Value>(conditionValue(c, f, purpose));
  auto text = std::make_shared<Value>(Value::character(xbase::padRight(f.text, kFcalcWidth)));

  auto& scr = ui::console(s).screen();
  const int cols = scr.maxCol() + 1;
  const int inner = std::min(cols - 2, 78);
  const int left = (cols - inner - 2) / 2;
  const int top = std::max(2, (scr.maxRow() + 1) / 2 - 3);
  const bool editing = purpose == FormulaPurpose::Edit || purpose == FormulaPurpose::Add;

  xbase::ArrayData items;
  addConditionItems(items, c, *tipf, "CMPF_TIPF", purpose, pad6(f.comp), f.fexp, existing);

  items.push_back(ui::textItem(2, 1, "Formula calcul:"));
  int room = inner - 17;
  Definition owner = d;
  Value textValid = ui::validBlock([owner](xbase::Session& s, const Value& v, bool) {
    FormulaEntry e;
    e.fileCode = currentFileCode(s);
    e.type = owner.type;
    ComponentListRef list = componentList(s);
    e.own = list.get();
    std::string self = pad6(owner.code);
    e.exists = [&s, self](std::string_view code) {
      std::string c = pad6(code);
      if (c == self) return true;
      auto found = readDefinition(s, c);
      return found && pad6(xbase::rtrim(found->code)) == c;
    };
    std::string m = checkFormula(s, FormulaField::Calculation, v.isText() ? v.text() : "", e);
    return ui::qValid(s, m.empty(), m);
  });
  ui::FieldRef textField =
      ui::newFieldOver(*text, 2, 17, "CMPF_FCALC", "@S" + std::to_string(room), textValid);
  if (!editing) textField->slot(ui::kCargoStatus) = Value::integer(ui::kStatusDisplay);
  items.push_back(ui::item(textField));

  auto w = ui::newGetWindow(s, "", top, left, top + 7, left + inner + 1,
                            std::string(formulaTitlePrefix(purpose)) + "FORMULA",
                            Value::character("GET"), Value::array(std::move(items)));
  if (!editing) return viewOrDeleteFormula(s, w, purpose, f);
  return readFormulaForm(s, w, [&] {
    FormulaValues next = f;
    next.tipf = xbase::padRight(tipf->text(), 30);
    next.text = xbase::rtrim(text->text());
    return purpose == FormulaPurpose::Add ? addFormula(s, next) : editFormula(s, next);
  });
}

}  // namespace

void opCmpf(xbase::Session& s, const std::string& code, bool editable) {
  auto def = readDefinition(s, code);
  if (!def) return;
  runFormulaWindow(
      s, code, "  ", "Formule de calcul " + xbase::rtrim(code), "Formula calcul", editable,
      [&] { return componentFormulas(s, code, "  "); },
      [&](const FormulaValues& f, FormulaPurpose purpose, const std::vector<FormulaValues>& all) {
        return formulaForm(s, *def, f, purpose, all);
      });
}

}  // namespace payora::engine
