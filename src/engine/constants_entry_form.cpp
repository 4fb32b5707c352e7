// The entry form (constants and codes, dictionary-based codes, functions) with the rules of its
// fields: the code not empty and new, a dictionary-based code naming a rubric no wider than 15
// and a term of it.
#include "engine/constants_entry_form.h"

#include <algorithm>
#include <array>
#include <memory>

#include "data/access.h"
#include "engine/constants_ops.h"
#include "engine/constants_window.h"
#include "engine/dictionary_tables.h"
#include "platform/dbf/work_areas.h"
#include "platform/term/keys.h"
#include "platform/xbase/lib/text.h"
#include "ui/form_field.h"
#include "ui/form_picklists.h"
#include "ui/form_validators.h"
#include "ui/form_window.h"
#include "ui/keys.h"
#include "ui/list_window.h"
#include "ui/messages.h"
#include "ui/ui_state.h"

namespace payora::engine {

using xbase::Value;
namespace k = term::key;

std::string cfFormTitle(CfPurpose purpose, char kind) {
  const char* prefix = purpose == CfPurpose::View   ? "VIZUALIZARE "
                       : purpose == CfPurpose::Edit ? "MODIFICARE "
                       : purpose == CfPurpose::Add  ? "ADAUGARE "
                                                    : "STERGERE ";
  return prefix + xbase::upper(cfNume(kind));
}

namespace {

enum Slot { kCfCode, kCfName, kLegal, kArg, kMeaning, kNumber, kText, kSlots };

struct Values {
  std::array<Value, kSlots> v;
  std::string text(int i) const { return v[static_cast<std::size_t>(i)].text(); }
};

Value padded(const std::string& s, int width) {
  return Value::character(xbase::padRight(s, width).substr(0, static_cast<std::size_t>(width)));
}

// The picture of VALOARE as `cf` declares it.
std::string valuePicture(xbase::Session& s) {
  dbf::Table* t = openTable(s, kCfAlias);
  std::string p = t ? cfFuniPict(*t, "VALOARE") : std::string();
  return p.empty() ? "999999999.9999" : p;
}

// A pick list of texts typed into the active field.
Value pickFrom(std::function<std::vector<ui::PickEntry>(xbase::Session&)> entries,
               std::string title) {
  return ui::actionBlock([entries, title](xbase::Session& s) {
    auto list = entries(s);
    int chosen = 0;
    if (list.empty()) {
      ui::beepKey(s);
      return Value::logical(false);
    }
    if (!ui::hList(s, std::nullopt, std::nullopt, Value(), title, list, &chosen) || chosen < 1)
      return Value::logical(false);
    ui::typeIntoField(s, list[static_cast<std::size_t>(chosen) - 1].value.text());
    return Value::logical(true);
  });
}

}  // namespace

bool runCfForm(xbase::Session& s, CfEntry& e, CfPurpose purpose) {
  const char kind = e.kind;
  const bool function = isFunctionKind(kind);
  const bool editing = purpose == CfPurpose::Edit || purpose == CfPurpose::Add;
  auto vals = std::make_shared<Values>();
  vals->v[kCfCode] = padded(e.code, kCfCodeWidth);
  vals->v[kCfName] = padded(e.name, 50);
  vals->v[kLegal] = padded(e.legal, 30);
  vals->v[kArg] = padded(e.argMeaning, 30);
  vals->v[kMeaning] = padded(e.valueMeaning, 30);
  vals->v[kNumber] = Value::number(e.value, e.valueWidth ? e.valueWidth : 15, e.valueDecimals);
  vals->v[kText] = padded(e.valcod, 15);

  auto& scr = ui::console(s).screen();
  const int cols = scr.maxCol() + 1;
  const int inner = std::min(cols - 2, 76);
  const int left = (cols - inner - 2) / 2;
  const int top = 2;
  const int fieldCol = 29;
  const int room = std::max(10, inner - fieldCol - 1);

  xbase::ArrayData items;
  std::vector<ui::FieldRef> fields;
  int row = 0;
  auto add = [&](const std::string& label, int slot, std::string picture, Value valid = {}) {
    ++row;
    items.push_back(ui::textItem(row, 2, label));
    auto f = ui::newFieldOver(vals->v[static_cast<std::size_t>(slot)], row, fieldCol,
                              "CF_" + std::to_string(slot), std::move(picture), std::move(valid));
    if (!editing) f->slot(ui::kCargoStatus) = Value::integer(ui::kStatusDisplay);
    items.push_back(ui::item(f));
    fields.push_back(f);
    return f;
  };
  auto scroll = [room](int width) {
    return width > room ? "@S" + std::to_string(room) : std::string();
  };

  // The code: new codes must not exist; a dictionary-based code names a rubric.
  Value codeValid = ui::validBlock([kind](xbase::Session& s, const Value& v, bool) {
    std::string c = xbase::rtrim(v.isText() ? v.text() : "");
    if (!ui::qValid(s, !c.empty(), "Cod vid !")) return false;
    if (!ui::qValid(s, !vfCf(s, c), "Constanta/functie EXISTENTA !")) return false;
    if (kind != 'D') return true;
    auto width = dictRubricWidth(s, c);
    if (!ui::qValid(s, width.has_value(), "Rubrica inexistenta !")) return false;
    return ui::qValid(s, *width <= 15, "Latime termen asociat > 15 !");
  });
  auto codeField = add("Cod:", kCfCode, "@!", purpose == CfPurpose::Add ? codeValid : Value());
  if (purpose != CfPurpose::Add)
    codeField->slot(ui::kCargoStatus) = Value::integer(ui::kStatusDisplay);
  if (kind == 'D' && purpose == CfPurpose::Add)
    codeField->slot(ui::kCargoPickList) = pickFrom(
        [](xbase::Session& s) {
          std::vector<ui::PickEntry> out;
          for (const auto& r : dictRubrics(s)) out.push_back({r, Value::character(r), Value(), 0});
          return out;
        },
        "Rubrici");
  add("Denumire:", kCfName, scroll(50));
  add("Temei legal:", kLegal, "");
  if (function) add("Ce reprezinta argumentul ?", kArg, "");
  add("Ce reprezinta valoarea ?", kMeaning, "");
  if (kind == 'C') {
    add("Valoare:", kNumber, valuePicture(s));
  } else if (kind == 'O') {
    add("Valoare:", kText, "");
  } else if (kind == 'D') {
    Value termValid = ui::validBlock([vals](xbase::Session& s, const Value& v, bool) {
      std::string t = xbase::rtrim(v.isText() ? v.text() : "");
      std::vector<DictTerm> terms;
      auto width = dictRubricWidth(s, vals->text(kCfCode), &terms);
      if (!ui::qValid(s, width.has_value(), "Rubrica inexistenta !")) return false;
      if (!ui::qValid(s, static_cast<int>(t.size()) <= *width,
                      "Lungime termen > " + std::to_string(*width)))
        return false;
      bool known =
          std::any_of(terms.begin(), terms.end(), [&](const DictTerm& d) { return d.term == t; });
      return ui::qValid(s, !t.empty() && known, "Termen inexistent !");
    });
    auto termField = add("Valoare:", kText, "", termValid);
    termField->slot(ui::kCargoPickList) = pickFrom(
        [vals](xbase::Session& s) {
          std::vector<DictTerm> terms;
          dictRubricWidth(s, vals->text(kCfCode), &terms);
          std::vector<ui::PickEntry> out;
          for (const auto& t : terms)
            out.push_back({t.term + " " + t.description, Value::character(t.term), Value(), 0});
          return out;
        },
        "Termeni");
  }

  auto w = ui::newGetWindow(s, "", top, left, top + row + 5, left + inner + 1,
                            cfFormTitle(purpose, kind), Value::character("GET"),
                            Value::array(std::move(items)));
  auto current = [&]() {
    CfEntry n = e;
    n.code = cfCode(vals->text(kCfCode));
    n.name = vals->text(kCfName);
    n.legal = vals->text(kLegal);
    n.argMeaning = vals->text(kArg);
    n.valueMeaning = vals->text(kMeaning);
    n.value = vals->v[kNumber].isNumber() ? vals->v[kNumber].num() : 0;
    n.valcod = vals->text(kText);
    return n;
  };

  // A function's intervals are shown below its form; after the interval window (Tab) they are
  // listed again as they now stand.
  ui::WindowRef below;
  std::shared_ptr<std::vector<Interval>> listed;
  if (function && purpose != CfPurpose::Add) below = newIntervalList(s, e, 1, &listed);
  auto intervals = [&](bool editable) {
    opFuni(s, e, editable);
    if (!below || !listed) return;
    std::shared_ptr<std::vector<Interval>> fresh;
    newIntervalList(s, e, 1, &fresh);
    *listed = *fresh;
    if (below->selection.size() > 2) below->selection[2] = static_cast<int>(listed->size());
    ui::qlRefrAll(s, *below);
  };

  if (!editing) {
    bool done = false;
    w->onRun = [&](ui::Window&) {
      if (purpose == CfPurpose::Delete) {
        std::string answer = "N";
        if (!ui::mesQry(s, "Stergeti ? [D,N] : ", "DN", answer) || answer != "D")
          return Value::logical(false);
        OpResult r = deleteEntry(s, e);
        if (!r.ok && !r.message.empty()) ui::mesErr(s, r.message, 0.0);
        done = r.ok;
        return Value::logical(true);
      }
      const char* help = function ? "Tab - intervale, ESC - revenire" : "ESC - revenire";
      ui::mesHlp(s, help);
      for (;;) {
        int key = ui::qInkey(s, 0.0);
        if (key == k::kEsc) break;
        if (function && (key == k::kTab || key == k::kShiftTab)) {
          intervals(false);
          ui::mesHlp(s, help);
          continue;
        }
        ui::beepKey(s);
      }
      return Value::logical(true);
    };
    ui::popupWindow(s, w, below);
    return done;
  }

  bool saved = false;
  w->formHook = [&](ui::Window&) {
    CfEntry next = current();
    OpResult r = purpose == CfPurpose::Add ? addEntry(s, next) : editEntry(s, next);
    if (!r.ok) {
      if (!r.message.empty()) ui::mesErr(s, r.message, 0.0);
      // Another user's change ends the form; anything else lets the user correct it.
      return Value::logical(r.message.rfind("Modificari de alt", 0) == 0);
    }
    saved = true;
    return Value::logical(true);
  };
  if (function) {
    // Tab goes to the intervals; a new function is saved first.
    auto toIntervals = [&](const std::string&, int, const std::string&) {
      if (purpose == CfPurpose::Add) {
        ui::qKeyboard(s, {k::kCtrlW});
      } else {
        intervals(true);
      }
      return Value::logical(true);
    };
    ui::setFuncKey(s, w,
                   ui::newKey(k::kTab, "Tab        - Salt la fereastra de intervale", toIntervals));
    ui::setFuncKey(s, w, ui::newKey(k::kShiftTab, "", toIntervals));
  }
  if (below)
    ui::popupWindow(s, w, below);
  else
    ui::readForm(s, w);
  if (!saved) return false;
  std::string code = cfCode(vals->text(kCfCode));
  {
    data::SaveList keep;
    if (data::useAlias(s, kCfAlias, &keep, "R")) {
      if (auto stored = readCf(s, code)) e = *stored;
      data::closeAlias(s, {}, &keep);
    }
  }
  // A new function goes on to its intervals, which it needs to give any value.
  if (purpose == CfPurpose::Add && function) opFuni(s, e, true);
  return true;
}

}  // namespace payora::engine
