// The window of a function's intervals (Alt V, M, A, C, S; F10 calculations), the interval form
// "FUNCTIE PE INTERVAL" with its rules, and the test calculator "CALCULE".
#include <algorithm>
#include <memory>

#include "data/access.h"
#include "engine/constants_functions.h"
#include "engine/constants_ops.h"
#include "engine/constants_window.h"
#include "engine/dictionary_tables.h"
#include "engine/engine_util.h"
#include "engine/record_list_keys.h"
#include "platform/dbf/work_areas.h"
#include "platform/term/keys.h"
#include "platform/xbase/lib/text.h"
#include "platform/xbase/numeric.h"
#include "ui/form_field.h"
#include "ui/form_validators.h"
#include "ui/form_window.h"
#include "ui/keys.h"
#include "ui/list_window.h"
#include "ui/menus.h"
#include "ui/messages.h"
#include "ui/ui_state.h"

namespace payora::engine {

using xbase::Value;
namespace k = term::key;

namespace {

std::vector<Interval> intervalsOf(xbase::Session& s, const std::string& code) {
  KeepArea keep(data::workAreas(s));
  data::SaveList saved;
  if (!data::useAlias(s, kFuniAlias, &saved, "R")) return {};
  auto out = readIntervals(s, code);
  data::closeAlias(s, {}, &saved);
  return out;
}

// The pictures of the interval fields, as `funi` declares them.
struct Pictures {
  std::string bound, fixed, percent;
};
Pictures pictures(xbase::Session& s, char kind) {
  Pictures p{"999999999999.99", "999999999999.99", "999.999"};
  if (dbf::Table* t = openTable(s, kFuniAlias)) {
    p.bound = cfFuniPict(*t, "ARGI", kind == 'I');
    p.fixed = cfFuniPict(*t, "CFIX");
    p.percent = cfFuniPict(*t, "CPRO");
  }
  return p;
}

std::string shown(double v, const std::string& picture) {
  auto dot = picture.find('.');
  int decimals = dot == std::string::npos ? 0 : static_cast<int>(picture.size() - dot - 1);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", static_cast<int>(picture.size()), decimals, v);
  return buf;
}

enum class IntervalPurpose { View, Edit, Add, Delete };

// The interval form: true when the interval was written (or deleted).
bool intervalForm(xbase::Session& s, const CfEntry& f, Interval i, IntervalPurpose purpose,
                  const std::vector<Interval>& existing, int replace) {
  const char kind = f.kind;
  const bool editing = purpose == IntervalPurpose::Edit || purpose == IntervalPurpose::Add;
  Pictures pic = pictures(s, kind);
  auto li = std::make_shared<Value>(xbase::computedNumber(i.li, 2));
  auto ls = std::make_shared<Value>(xbase::computedNumber(i.ls, 2));
  auto cf = std::make_shared<Value>(xbase::computedNumber(i.cf, 2));
  auto cp = std::make_shared<Value>(xbase::computedNumber(i.cp, 3));

  auto& scr = ui::console(s).screen();
  const int cols = scr.maxCol() + 1;
  const int inner = std::min(cols - 2, 64);
  const int left = (cols - inner - 2) / 2;
  const int top = std::max(2, (scr.maxRow() + 1) / 2 - 7);
  const char* prefix = purpose == IntervalPurpose::View   ? "VIZUALIZARE "
                       : purpose == IntervalPurpose::Edit ? "MODIFICARE "
                       : purpose == IntervalPurpose::Add  ? "ADAUGARE "
                                                          : "STERGERE ";
  Value positive = ui::validBlock([](xbase::Session& s, const Value& v, bool) {
    return ui::qValid(s, v.isNumber() && v.num() >= 0, "Numarul trebuie sa fie pozitiv !");
  });
  xbase::ArrayData items;
  auto field = [&](Value& storage, int row, const char* name, const std::string& picture,
                   Value valid) {
    auto fr = ui::newFieldOver(storage, row, 30, name, picture, std::move(valid));
    if (!editing) fr->slot(ui::kCargoStatus) = Value::integer(ui::kStatusDisplay);
    items.push_back(ui::item(fr));
    return fr;
  };
  items.push_back(ui::textItem(1, 2, "Daca argumentul (X) este in intervalul:"));
  items.push_back(ui::textItem(2, 2, "    limita inferioara (LI):"));
  field(*li, 2, "FUNI_LI", pic.bound, positive);
  items.push_back(ui::textItem(3, 2, "    limita superioara (LS):"));
  field(*ls, 3, "FUNI_LS", pic.bound, positive);
  items.push_back(ui::textItem(4, 2, "Atunci"));
  items.push_back(ui::textItem(5, 2, "    cota fixa         (CF):"));
  auto cfField = field(*cf, 5, "FUNI_CF", pic.fixed, Value());
  int row = 5;
  if (kind == 'P') {
    ++row;
    items.push_back(ui::textItem(row, 2, "    cota procentuala  (CP):"));
    field(*cp, row, "FUNI_CP", pic.percent, Value());
    items.push_back(ui::textItem(row, 31 + static_cast<int>(pic.percent.size()), "%"));
  }
  ++row;
  items.push_back(ui::textItem(row + 1, 2, intervalExplanation(kind)));
  // F1 on the fixed amount: the value the preceding intervals give at the new lower bound,
  // so that a progressive scale goes on without a jump.
  if (editing) {
    std::vector<Interval> before;
    for (int n = 0; n < static_cast<int>(existing.size()); ++n)
      if (n != replace) before.push_back(existing[static_cast<std::size_t>(n)]);
    cfField->slot(ui::kCargoPickList) =
        // The field is held weakly: its own pick list must not keep it alive.
        ui::actionBlock([before, kind, li, cf, weak = std::weak_ptr<ui::GetField>(cfField),
                         fixed = pic.fixed](xbase::Session& s) {
          double at = li->isNumber() ? li->num() : 0;
          std::vector<Interval> preceding;
          for (const auto& b : before)
            if (b.li < at) preceding.push_back(b);
          // A progressive scale is continuous at its bounds; the fixed kinds take the value
          // the preceding interval gives just below the bound.
          FunValue v = funiDirCalc(kind == 'F' ? 'I' : kind, preceding, at);
          if (!v.reason.empty()) {
            ui::beepKey(s);
            return Value::logical(false);
          }
          int chosen = 0;
          if (!ui::askOptions(s, "", std::nullopt,
                              {"Cota fixa calculata pe baza", "  intervalului precedent:  ",
                               xbase::alltrim(shown(v.value, fixed)), "        Acceptati ?       "},
                              {" Da ", " Nu "}, 1, &chosen) ||
              chosen != 1)
            return Value::logical(false);
          *cf = xbase::computedNumber(v.value, 2);
          if (auto f = weak.lock()) {
            f->editor.load(s, *cf, f->picture);
            ui::displayField(s, *f);
          }
          return Value::logical(true);
        });
  }

  auto w = ui::newGetWindow(s, "", top, left, top + row + 6, left + inner + 1,
                            std::string(prefix) + "FUNCTIE PE INTERVAL", Value::character("GET"),
                            Value::array(std::move(items)));
  auto current = [&] {
    Interval n = i;
    n.li = li->isNumber() ? li->num() : 0;
    n.ls = ls->isNumber() ? ls->num() : 0;
    n.cf = cf->isNumber() ? cf->num() : 0;
    n.cp = kind == 'P' && cp->isNumber() ? cp->num() : 0;
    return n;
  };
  if (!editing) {
    bool done = false;
    w->onRun = [&](ui::Window&) {
      if (purpose == IntervalPurpose::Delete) {
        std::string answer = "N";
        if (ui::mesQry(s, "Stergeti ? [D,N] : ", "DN", answer) && answer == "D") {
          OpResult r = deleteInterval(s, f.code, i);
          if (!r.ok && !r.message.empty()) ui::mesErr(s, r.message, 0.0);
          done = r.ok;
        }
      } else {
        ui::mesHlp(s, "ESC - revenire");
        while (ui::qInkey(s, 0.0) != k::kEsc) ui::beepKey(s);
      }
      return Value::logical(true);
    };
    ui::popupWindow(s, w);
    return done;
  }
  bool saved = false;
  w->formHook = [&](ui::Window&) {
    Interval next = current();
    // Checked here first so that the user can correct the bounds in the form.
    if (std::string m = intervalMessage(kind, existing, replace, next); !m.empty()) {
      ui::mesErr(s, m, 0.0);
      return Value::logical(false);
    }
    OpResult r = purpose == IntervalPurpose::Add ? addInterval(s, f.code, kind, next)
                                                 : editInterval(s, f.code, kind, next);
    if (!r.ok) {
      if (!r.message.empty()) ui::mesErr(s, r.message, 0.0);
      return Value::logical(r.message.rfind("Modificari de alt", 0) == 0);
    }
    saved = true;
    return Value::logical(true);
  };
  ui::readForm(s, w);
  return saved;
}

// CALCULE: COFCT of the function for typed arguments until the answer is not "D".
void calculator(xbase::Session& s, const CfEntry& f) {
  auto arg = std::make_shared<Value>(xbase::computedNumber(0, 2));
  auto result = std::make_shared<std::string>();
  auto& scr = ui::console(s).screen();
  const int cols = scr.maxCol() + 1;
  const int inner = std::min(cols - 2, 60);
  const int left = (cols - inner - 2) / 2;
  const int top = std::max(2, (scr.maxRow() + 1) / 2 - 3);
  const std::string code = xbase::rtrim(f.code);
  Value resultItem = ui::textItem(
      3, 2, ui::actionBlock([result](xbase::Session&) { return Value::character(*result); }));
  xbase::ArrayData items;
  items.push_back(ui::textItem(1, 2, "Argument (X):"));
  Value compute = ui::validBlock([result, code](xbase::Session& s, const Value& v, bool) {
    Answer a = cofct(s, Value::character(code), v);
    *result = xbase::padRight(a.message.empty()
                                  ? "COFCT(" + code + ",X) = " +
                                        (a.value.isText() ? xbase::rtrim(a.value.text())
                                                          : xbase::formatNumberTrimmed(a.value))
                                  : a.message,
                              56);
    return true;
  });
  auto argField = ui::newFieldOver(*arg, 1, 17, "CF_ARG", "999999999999.99", compute);
  argField->slot(ui::kCargoDependents) =
      ui::actionBlock([resultItem](xbase::Session&) { return Value::array({resultItem}); });
  items.push_back(ui::item(argField));
  items.push_back(resultItem);
  auto w = ui::newGetWindow(s, "", top, left, top + 8, left + inner + 1, "CALCULE",
                            Value::character("GET"), Value::array(std::move(items)));
  w->formHook = [&s](ui::Window&) {
    std::string answer = "D";
    if (!ui::mesQry(s, "Continuati ? [D,N] : ", "DN", answer)) return Value::logical(true);
    return Value::logical(answer != "D");
  };
  ui::readForm(s, w);
}

}  // namespace

ui::WindowRef newIntervalList(xbase::Session& s, const CfEntry& f, int current,
                              std::shared_ptr<std::vector<Interval>>* read) {
  auto list = std::make_shared<std::vector<Interval>>(intervalsOf(s, f.code));
  if (read) *read = list;
  int n = static_cast<int>(list->size());
  current = std::clamp(current, 1, std::max(n, 1));
  auto& scr = ui::console(s).screen();
  Pictures pic;
  {
    KeepArea keep(data::workAreas(s));
    data::SaveList saved;
    if (data::useAlias(s, kFuniAlias, &saved, "R")) {
      pic = pictures(s, f.kind);
      data::closeAlias(s, {}, &saved);
    }
  }
  auto column = [&](const std::string& header, std::string picture, double Interval::*member) {
    int width = std::max<int>(static_cast<int>(header.size()), static_cast<int>(picture.size()));
    return ui::newLColumn(
        Value::character(xbase::padRight(header, width)),
        ui::blockOf([list, width, picture, member](xbase::Session&, std::span<Value> a) {
          int i = a.empty() || !a[0].isNumber() ? 0 : static_cast<int>(a[0].num());
          std::string t;
          if (i >= 1 && i <= static_cast<int>(list->size()))
            t = shown((*list)[static_cast<std::size_t>(i) - 1].*member, picture);
          return Value::character(xbase::padRight(t, width).substr(0, width));
        }));
  };
  std::vector<Value> columns = {column("Limita inferioara", pic.bound, &Interval::li),
                                column("Limita superioara", pic.bound, &Interval::ls),
                                column("Cota fixa", pic.fixed, &Interval::cf)};
  if (f.kind == 'P') columns.push_back(column("Cota %", pic.percent, &Interval::cp));
  int top = std::min(scr.maxRow() - 8, 13);
  return ui::newListWindow(s, "", top, std::nullopt, scr.maxRow() - 2,
                           "Intervale " + xbase::rtrim(f.code), Value::character("FILE"), columns,
                           {current, current, n});
}

void opFuni(xbase::Session& s, const CfEntry& f, bool editable) {
  int current = 1;
  for (;;) {
    std::shared_ptr<std::vector<Interval>> list;
    auto w = newIntervalList(s, f, current, &list);
    int n = static_cast<int>(list->size());
    current = std::clamp(current, 1, std::max(n, 1));
    setRecordListKeys(*w, editable, "Tab        - Salt la fereastra de sus", "functie pe interval");
    addListKey(*w, k::f(10), "F10        - Calcule", "F");
    Value r = ui::popupWindow(s, w);
    if (!w->selection.empty()) current = w->selection[0];
    std::string what = r.isText() ? r.text() : "Q";
    if (what == "Q") return;
    if (what == "F") {
      calculator(s, f);
      continue;
    }
    bool any = n > 0 && current >= 1 && current <= n;
    if (what != "A" && !any) {
      ui::beepKey(s);
      continue;
    }
    const Interval* here = any ? &(*list)[static_cast<std::size_t>(current) - 1] : nullptr;
    int index = current - 1;
    if (what == "V") {
      intervalForm(s, f, *here, IntervalPurpose::View, *list, index);
    } else if (what == "M") {
      intervalForm(s, f, *here, IntervalPurpose::Edit, *list, index);
    } else if (what == "A" || what == "C") {
      // A new interval starts where the last one ends; a copy starts from the current one.
      Interval fresh;
      if (what == "C") {
        fresh = *here;
      } else if (n > 0) {
        fresh.li = list->back().ls + (f.kind == 'I' ? 1 : 0);
        fresh.ls = fresh.li;
      }
      fresh.recno = 0;
      fresh.counter = 0;
      if (intervalForm(s, f, fresh, IntervalPurpose::Add, *list, -1)) current = n + 1;
    } else if (what == "S") {
      intervalForm(s, f, *here, IntervalPurpose::Delete, *list, index);
    }
  }
}

}  // namespace payora::engine
