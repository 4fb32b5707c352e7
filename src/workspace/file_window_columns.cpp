#include "workspace/file_window_columns.h"

#include <algorithm>
#include <cstdio>

#include "core/payroll_catalogue.h"
#include "data/access.h"
#include "data/registry.h"
#include "engine/component.h"
#include "engine/engine_util.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"
#include "platform/term/keys.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/date.h"
#include "platform/xbase/lib/text.h"
#include "ui/browse_column.h"
#include "ui/calendar.h"
#include "ui/form_filters.h"
#include "ui/keys.h"
#include "ui/menus.h"
#include "ui/messages.h"
#include "workspace/file_layouts.h"
#include "workspace/file_window_values.h"
#include "workspace/hlp_sal.h"
#include "workspace/registered_calls.h"
#include "workspace/sal_picture.h"

namespace payora::workspace {

using engine::Component;
using xbase::Value;

namespace {

dbf::Table* tableIn(xbase::Session& s, int area) { return data::workAreas(s).table(area); }

// The field of a component in the current record of `area`; NIL on an empty table.
std::function<Value()> fieldValue(xbase::Session& s, int area, int pos) {
  return [&s, area, pos]() -> Value {
    dbf::Table* t = tableIn(s, area);
    if (!t || t->eof() || pos <= 0) return Value();
    return t->getField(pos);
  };
}

bool isStatusColumn(const Component& c, const std::string& file) {
  if ((c.type != 'C' && c.type != 'T') || xbase::alltrim(c.tf) != "?") return false;
  std::string code = c.varName();
  return code.size() == file.size() + 2 && code.compare(0, file.size(), file) == 0 &&
         code[file.size()] == 'Z' && std::isdigit(static_cast<unsigned char>(code.back()));
}

// The hidden column that keeps the window to the layout's filter value.
Value filterColumn(xbase::Session& s, const Component& c, int area, const Value& wanted) {
  ui::FColumnSpec spec;
  spec.header = " ";
  spec.flags = "N";
  spec.value = fieldValue(s, area, c.fieldPos);
  char type = c.type;
  bool keyed = c.indexOrder > 0;
  spec.filterTest = [type, keyed, wanted](const Value& v, const std::string&) {
    if ((type == 'T' || type == 'F') && !keyed) {
      if (!v.isText() || !wanted.isText()) return false;
      std::string in = xbase::upper(v.text()), what = xbase::upper(xbase::rtrim(wanted.text()));
      return in.find(what) != std::string::npos;
    }
    return sameValue(v, wanted);
  };
  // A filter text makes the test apply; the hidden column never shows it.
  spec.filterText = "=";
  return ui::newFColumn(s, spec);
}

// The "Stare articol" pick list of a status column: the chosen state becomes its filter.
void statusHelp(xbase::Session& s, Value& column) {
  std::vector<ui::PullCmd> items = {{"?   - eronat", {}, 0}, {"' ' - corect", {}, 0}};
  auto w = ui::newPulldown(s, "", std::nullopt, std::nullopt, std::nullopt,
                           std::string("Stare articol"), Value::character("HELP"), items, 1);
  ui::setExitKey(
      s, w,
      ui::newKey(term::key::kEnter, "Enter      - Acceptare", ui::yields(Value::logical(true))));
  Value r = ui::popupWindow(s, w);
  if (!(r.isLogical() && r.boolean()) || w->selection.empty()) return;
  ui::colFilterText(column) = w->selection[0] == 1 ? "?" : "=";
}

// SAL_HLPF: the pick list of a column over the payroll file that its values name: the person
// code over the personnel file, a nomenclature that is a payroll file over that file. None
// (the filter's explanation stays) for the others.
std::string pickedFile(xbase::Session& s, const Component& c, const std::string& file) {
  std::string over;
  if (c.listKind == 'N') {
    over = xbase::upper(xbase::rtrim(c.listCode));
  } else if (c.varName() == file + "03" && file != "P_" && data::Registry(s).indexOf("per") == 0) {
    over = "P_";
  } else if (c.varName() == file + "05" && file != "N_") {
    over = "N_";
  }
  if (over.empty() || over == file || over.size() != 2) return "";
  if (core::salFindex(s, over) == 0 || data::Registry(s).indexOf(over) == 0) return "";
  return over;
}

std::function<void(Value&)> payrollPickList(xbase::Session& s, const Component& c,
                                            const std::string& file) {
  std::string over = pickedFile(s, c, file);
  // With a personnel register the person codes are its codes.
  if (c.listKind != 'N' && c.varName() == file + "03" && data::Registry(s).indexOf("per") > 0) {
    if (!s.findFunction("HLP_PER")) return {};
    return [&s](Value&) { callRegistered(s, "HLP_PER", {}); };
  }
  if (over.empty() && c.listKind != 'N' && c.varName() == file + "04" && s.findFunction("HLP_SECT"))
    return [&s](Value&) { callRegistered(s, "HLP_SECT", {}); };  // the section
  if (over.empty() && c.listKind == 'N') {
    // A register's own pick list (HLP_SECT, HLP_LOC, ...) when that register is built.
    std::string name = "HLP_" + xbase::upper(xbase::rtrim(c.listCode));
    if (xbase::rtrim(c.listCode).size() > 2 && s.findFunction(name))
      return [&s, name](Value&) { callRegistered(s, name, {}); };
  }
  if (over.empty()) return {};
  return [&s, over](Value&) {
    HlpSalCall call;
    call.code = over;
    // The value goes into the column's filter; an Enter after it would run the bar's command.
    call.confirm = false;
    hlpSal(s, call);
  };
}

}  // namespace

Value componentColumn(xbase::Session& s, const Component& c, const std::string& file, int area,
                      bool personCodeFormat) {
  ui::FColumnSpec spec;
  int pos = c.fieldPos;
  if (isStatusColumn(c, file)) {
    spec.header = "?";
    spec.value = [&s, area, pos]() -> Value {
      dbf::Table* t = tableIn(s, area);
      if (!t || t->eof() || pos <= 0) return Value::character(" ");
      Value v = t->getField(pos);
      return Value::character(v.isText() && !xbase::rtrim(v.text()).empty() ? "?" : " ");
    };
    spec.flags = "C";
    spec.filterTest = [](const Value& v, const std::string& text) {
      std::string t = xbase::rtrim(text);
      if (t.empty()) return true;
      if (t == "=") return v.isText() && v.text() == " ";
      return v.isText() && v.text() == t.substr(0, 1);
    };
    spec.filterHelp = [&s](Value& column) { statusHelp(s, column); };
    return ui::newFColumn(s, spec);
  }
  int fieldWidth = c.type == 'D' ? 10 : c.type == 'L' ? 1 : c.width;
  spec.header = columnTitle(c.tf, fieldWidth);
  int width = static_cast<int>(spec.header.size());
  if (c.indexOrder > 0) spec.order = c.indexOrder;
  PictureContext pc;
  pc.context = '2';
  pc.fileCode = file;
  pc.personCodeFormat = personCodeFormat;
  std::string code = c.varName();
  bool nomenclature = c.listKind == 'N';
  switch (c.type) {
    case 'C': {
      spec.value = fieldValue(s, area, pos);
      pc.width = width;
      spec.picture = salPicture(c, pc);
      bool person = !nomenclature && code == file + "03";
      if (person) spec.flags = "C";
      spec.filterTest = [&s](const Value& v, const std::string& text) {
        return ui::fCar(s, v, text);
      };
      spec.filterHelp = [&s](Value&) { ui::hCode(s); };
      break;
    }
    case 'T':
    case 'F': {
      spec.value = fieldValue(s, area, pos);
      if (c.indexOrder > 0) {
        spec.flags = "C";
        spec.filterTest = [&s](const Value& v, const std::string& text) {
          return ui::fCar(s, v, text);
        };
        spec.filterHelp = [&s](Value&) { ui::hCar(s); };
      } else {
        spec.filterTest = [&s](const Value& v, const std::string& text) {
          Value up = v.isText() ? Value::character(xbase::upper(v.text())) : v;
          return ui::fName(s, up, xbase::upper(text));
        };
        spec.filterHelp = [&s](Value&) { ui::hName(s); };
      }
      pc.width = width;
      spec.picture = "@x " + std::string(static_cast<std::size_t>(width), 'X');
      break;
    }
    case 'N':
      spec.value = fieldValue(s, area, pos);
      pc.width = width;
      spec.picture = salPicture(c, pc);
      spec.filterTest = [&s](const Value& v, const std::string& text) {
        return ui::fNum(s, v, text);
      };
      spec.filterHelp = [&s](Value&) { ui::hNum(s); };
      break;
    case 'D': {
      auto raw = fieldValue(s, area, pos);
      spec.value = [raw] { return Value::character(windowDate(raw())); };
      spec.picture = "@X";
      spec.filterTest = [&s](const Value& v, const std::string& text) {
        return ui::fCar(s, v, text);
      };
      // The calendar types the chosen date as shown; a click on its month or year types only
      // the beginning, which the prefix search keeps as the whole month or year.
      spec.filterHelp = [&s](Value& column) {
        ui::qHCalendar(s, std::nullopt, std::nullopt, ui::colFilterText(column), "aaaa.ll.zz");
      };
      break;
    }
    default:
      spec.value = fieldValue(s, area, pos);
      spec.order.reset();
      break;
  }
  if (auto pick = payrollPickList(s, c, file)) spec.filterHelp = pick;
  return ui::newFColumn(s, spec);
}

std::string columnTitle(const std::string& title, int fieldWidth) {
  std::string t = xbase::alltrim(title);
  int width = std::max(fieldWidth, static_cast<int>(t.size()));
  int left = (width - static_cast<int>(t.size())) / 2;
  std::string out(static_cast<std::size_t>(left), ' ');
  out += t;
  out.resize(static_cast<std::size_t>(std::max(width, 1)), ' ');
  return out;
}

std::string windowDate(const Value& date) {
  if (!date.isDate() || date.day() == 0) return std::string(10, ' ');
  xbase::Ymd d = xbase::ymdFromDay(date.day());
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", d.year, d.month, d.day);
  return buf;
}

WindowColumns salBldColo(xbase::Session& s, const std::string& window, bool reposition, int area) {
  WindowColumns out;
  auto list = engine::componentList(s);
  std::string file = engine::currentFileCode(s);
  dbf::Table* t = tableIn(s, area);
  if (!list || !t) return out;
  out.order = t->order();
  std::optional<Layout> layout = findLayout(s, file, kKindFileWindow, window);
  if (layout) out.windowName = layout->name;
  int windowNumber = std::atoi(window.c_str());
  bool positioned = false;

  // The layout's record filter: a hidden column, and the table moved onto a record it keeps.
  if (layout && layout->hasFilter()) {
    const Component* c = engine::findComponent(*list, layout->filc);
    if (!c || !c->open || c->fieldPos == 0) {
      ui::mesErr(s, "Cimpul:" + layout->filc + " absent sau inchis", 0.0);
    } else {
      auto& areas = data::workAreas(s);
      engine::KeepArea keep(areas);
      areas.selectArea(area);
      Value wanted = xbase::evaluate(s, layout->filv);
      if ((c->type == 'T' || c->type == 'F') && c->indexOrder == 0 && wanted.isText())
        wanted = Value::character(xbase::upper(wanted.text()));
      out.columns.push_back(filterColumn(s, *c, area, wanted));
      out.filterField = c->varName();
      out.filterValue = wanted;
      bool holds = !t->eof() && ui::colTest(s, out.columns.back(), t->getField(c->fieldPos));
      if (!holds) {
        if (c->indexOrder > 0 && c->indexOrder <= t->orderCount()) {
          t->setOrder(c->indexOrder);
          out.order = c->indexOrder;
          Value key = wanted;
          if (key.isText() && c->type == 'C') key = Value::character(xbase::rtrim(key.text()));
          if (!t->seek(key, true)) t->goTop();
        } else {
          t->goTop();
        }
        out.row = 1;
      }
      positioned = true;
    }
  }

  // The components flagged for this window, in dictionary order.
  bool personCodeFormat = data::Registry(s).indexOf("per") > 0;
  int column08 = 0;
  const Component* component08 = nullptr;
  for (const Component& c : *list) {
    if (!c.open || c.fieldPos == 0 || !Component::flagAt(c.ff, windowNumber, "X")) continue;
    out.columns.push_back(componentColumn(s, c, file, area, personCodeFormat));
    out.secondary.resize(out.columns.size());
    out.secondary.back() = pickedFile(s, c, file);
    if (c.varName() == file + "08") {
      column08 = static_cast<int>(out.columns.size());
      component08 = &c;
    }
  }

  auto firstShown = [&] {
    for (std::size_t i = 0; i < out.columns.size(); ++i)
      if (!ui::colHidden(out.columns[i])) return static_cast<int>(i) + 1;
    return 1;
  };
  out.column = firstShown();
  if (!positioned) {
    if (file == "T_" && column08 && component08->indexOrder > 0 &&
        component08->indexOrder <= t->orderCount()) {
      out.column = column08;
      out.order = component08->indexOrder;
      if (reposition) {
        t->setOrder(out.order);
        t->goBottom();
        out.row = 11;
      }
    } else {
      for (std::size_t i = 0; i < out.columns.size(); ++i) {
        const Value& col = out.columns[i];
        auto o = ui::colOrder(col);
        if (ui::colHidden(col) || !o || *o <= 0 || *o > t->orderCount()) continue;
        out.column = static_cast<int>(i) + 1;
        out.order = *o;
        if (reposition) {
          t->setOrder(out.order);
          t->goTop();
          out.row = 1;
        }
        break;
      }
    }
  }
  out.secondary.resize(out.columns.size());
  if (layout && layout->nflut > 0) {
    int shown = 0;
    for (std::size_t i = 0; i < out.columns.size(); ++i) {
      if (ui::colHidden(out.columns[i])) continue;
      if (++shown == layout->nflut) {
        out.column = static_cast<int>(i) + 1;
        break;
      }
    }
  }
  return out;
}

}  // namespace payora::workspace
