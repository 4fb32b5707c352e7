#include "engine/dictionary_formula_window.h"

#include <algorithm>

#include "engine/engine_util.h"
#include "engine/record_list_keys.h"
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

}  // namespace

const char* formulaTitlePrefix(FormulaPurpose purpose) {
  switch (purpose) {
    case FormulaPurpose::View:
      return "VIZUALIZARE ";
    case FormulaPurpose::Edit:
      return "MODIFICARE ";
    case FormulaPurpose::Add:
      return "ADAUGARE ";
    case FormulaPurpose::Delete:
      break;
  }
  return "STERGERE ";
}

FormulaCondition formulaCondition(xbase::Session& s, const std::string& condCode) {
  FormulaCondition c;
  c.cond = xbase::rtrim(condCode);
  if (!c.cond.empty())
    if (auto d = readDefinition(s, c.cond)) {
      c.width = std::clamp(d->width, 1, 30);
      c.type = d->type;
    }
  return c;
}

Value conditionValue(const FormulaCondition& c, FormulaValues& f, FormulaPurpose purpose) {
  const auto width = static_cast<std::size_t>(c.width);
  if (purpose == FormulaPurpose::Add && f.tipf.empty())
    f.tipf = c.cond.empty() ? std::string(30, '~') : std::string(width, ' ');
  return Value::character(xbase::padRight(f.tipf, c.width).substr(0, width));
}

void addConditionItems(xbase::ArrayData& items, const FormulaCondition& c, Value& tipf,
                       const char* fieldId, FormulaPurpose purpose, const std::string& comp,
                       const std::string& fexp, const std::vector<FormulaValues>& existing) {
  items.push_back(ui::textItem(1, 1, "Conditia:"));
  std::string lead = c.cond.empty() ? std::string() : c.cond + " = ";
  items.push_back(ui::textItem(1, 11, lead));
  Value valid = ui::validBlock([comp, fexp, existing](xbase::Session& s, const Value& v, bool) {
    std::string key = xbase::padRight(xbase::rtrim(v.isText() ? v.text() : ""), 30);
    bool taken = std::any_of(existing.begin(), existing.end(), [&](const FormulaValues& e) {
      return pad6(e.comp) == comp && e.fexp == fexp && xbase::padRight(e.tipf, 30) == key;
    });
    return ui::qValid(s, !taken, "Formula EXISTENTA !");
  });
  ui::FieldRef field = ui::newFieldOver(
      tipf, 1, 11 + static_cast<int>(lead.size()), fieldId,
      std::string(static_cast<std::size_t>(c.width), c.type == 'C' ? '!' : 'X'), valid);
  if (!(purpose == FormulaPurpose::Add && !c.cond.empty()))
    field->slot(ui::kCargoStatus) = Value::integer(ui::kStatusDisplay);
  items.push_back(ui::item(field));
}

bool viewOrDeleteFormula(xbase::Session& s, const ui::WindowRef& w, FormulaPurpose purpose,
                         const FormulaValues& f) {
  bool go = false;
  w->onRun = [&](ui::Window&) {
    if (purpose == FormulaPurpose::Delete) {
      std::string answer = "N";
      go = ui::mesQry(s, "Stergeti ? [D/N] : ", "DN", answer) && answer == "D";
    } else {
      ui::mesHlp(s, "ESC - revenire");
      while (ui::qInkey(s, 0.0) != k::kEsc) ui::beepKey(s);
    }
    return Value::logical(true);
  };
  ui::popupWindow(s, w);
  if (!go) return false;
  OpResult r = deleteFormula(s, f);
  if (!r.ok && !r.message.empty()) ui::mesErr(s, r.message, 0.0);
  return r.ok;
}

bool readFormulaForm(xbase::Session& s, const ui::WindowRef& w,
                     const std::function<OpResult()>& save) {
  bool saved = false;
  w->formHook = [&](ui::Window&) {
    OpResult r = save();
    if (!r.ok) {
      if (!r.message.empty()) ui::mesErr(s, r.message, 0.0);
      return Value::logical(r.message.find("ABANDONATA") != std::string::npos);
    }
    saved = true;
    return Value::logical(true);
  };
  ui::readForm(s, w);
  return saved;
}

void runFormulaWindow(xbase::Session& s, const std::string& code, const std::string& fexp,
                      const std::string& title, const std::string& textHeader, bool editable,
                      const std::function<std::vector<FormulaValues>()>& read,
                      const FormulaForm& form) {
  int current = 1;
  for (;;) {
    auto formulas = std::make_shared<std::vector<FormulaValues>>(read());
    int n = static_cast<int>(formulas->size());
    current = std::clamp(current, 1, std::max(n, 1));
    auto& scr = ui::console(s).screen();
    int top = std::min(scr.maxRow() - 8, 14);
    auto column = [&](const std::string& header, int width, bool condition) {
      return ui::newLColumn(
          Value::character(xbase::padRight(header, width)),
          ui::blockOf([formulas, width, condition](xbase::Session&, std::span<Value> a) {
            int i = a.empty() || !a[0].isNumber() ? 0 : static_cast<int>(a[0].num());
            std::string t;
            if (i >= 1 && i <= static_cast<int>(formulas->size())) {
              const auto& f = (*formulas)[static_cast<std::size_t>(i) - 1];
              t = condition ? f.tipf : f.text;
            }
            return Value::character(xbase::padRight(t, width).substr(0, width));
          }));
    };
    int textWidth = std::max(10, scr.maxCol() - 24);
    std::vector<Value> columns = {column("   Conditia    ", 15, true),
                                  column(textHeader, textWidth, false)};
    auto w = ui::newListWindow(s, "", top, std::nullopt, scr.maxRow() - 2, title,
                               Value::character("FILE"), columns, {current, 1, n});
    setRecordListKeys(*w, editable, "Tab        - Revenire la descriere", "formula");
    Value r = ui::popupWindow(s, w);
    if (!w->selection.empty()) current = w->selection[0];
    std::string what = r.isText() ? r.text() : "Q";
    if (what == "Q") return;
    bool any = n > 0 && current >= 1 && current <= n;
    const FormulaValues* here = any ? &(*formulas)[static_cast<std::size_t>(current) - 1] : nullptr;
    if (what != "A" && !here) {
      ui::beepKey(s);
      continue;
    }
    FormulaValues fresh;
    fresh.comp = pad6(code);
    fresh.fexp = xbase::padRight(fexp, 2);
    if (what == "V") {
      form(*here, FormulaPurpose::View, *formulas);
    } else if (what == "M") {
      form(*here, FormulaPurpose::Edit, *formulas);
    } else if (what == "A") {
      if (form(fresh, FormulaPurpose::Add, *formulas)) current = n + 1;
    } else if (what == "C") {
      fresh.text = here->text;
      if (form(fresh, FormulaPurpose::Add, *formulas)) current = n + 1;
    } else if (what == "S") {
      form(*here, FormulaPurpose::Delete, *formulas);
    }
  }
}

}  // namespace payora::engine
