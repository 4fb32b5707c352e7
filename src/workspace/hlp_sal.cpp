#include "workspace/hlp_sal.h"

#include <algorithm>

#include "core/parameters.h"
#include "core/payroll_catalogue.h"
#include "data/access.h"
#include "data/registry.h"
#include "data/session_end.h"
#include "engine/component.h"
#include "engine/engine_util.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"
#include "platform/term/keys.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/lib/text.h"
#include "ui/browse_column.h"
#include "ui/browse_state.h"
#include "ui/browse_window.h"
#include "ui/form_filters.h"
#include "ui/form_picklists.h"
#include "ui/form_window.h"
#include "ui/keys.h"
#include "ui/menus.h"
#include "ui/ui_state.h"
#include "workspace/file_layouts.h"
#include "workspace/file_window_columns.h"
#include "workspace/file_window_values.h"
#include "workspace/hlp_sal_sets.h"
#include "workspace/payroll_lookup.h"
#include "workspace/registered_calls.h"

namespace payora::workspace {

using xbase::Value;
namespace k = term::key;

namespace {

// Puts the current payroll file back on every way out.
class KeepFile {
 public:
  explicit KeepFile(xbase::Session& s) : s_(s), row_(engine::currentRow(s)) {}
  ~KeepFile() { core::setFis(s_, row_); }
  KeepFile(const KeepFile&) = delete;
  KeepFile& operator=(const KeepFile&) = delete;

 private:
  xbase::Session& s_;
  int row_;
};

// A column over a field of the table in `area`.
Value fieldColumn(xbase::Session& s, int area, const std::string& header, int pos,
                  std::optional<int> order, bool contains) {
  ui::FColumnSpec c;
  c.header = header;
  c.value = [&s, area, pos]() -> Value {
    dbf::Table* t = data::workAreas(s).table(area);
    return t && !t->eof() && pos ? t->getField(pos) : Value();
  };
  if (contains) {
    c.filterTest = [&s](const Value& v, const std::string& text) {
      Value up = v.isText() ? Value::character(xbase::upper(v.text())) : v;
      return ui::fName(s, up, xbase::upper(text));
    };
    c.filterHelp = [&s](Value&) { ui::hName(s); };
  } else {
    c.flags = "C";
    c.filterTest = [&s](const Value& v, const std::string& text) { return ui::fCar(s, v, text); };
    c.filterHelp = [&s](Value&) { ui::hCode(s); };
  }
  c.order = order;
  return ui::newFColumn(s, c);
}

std::string padTo(std::string text, int width) {
  text.resize(static_cast<std::size_t>(std::max(width, 1)), ' ');
  return text;
}

// A code column and a name column joined from two fields (P_, N_, N1).
ColumnSet codeAndName(xbase::Session& s, dbf::Table& t, int area, const char* code,
                      const char* first, const char* second, const char* nameTitle) {
  ColumnSet set;
  int c = t.fieldPos(code), n1 = t.fieldPos(first), n2 = t.fieldPos(second);
  if (!c || !n1) return set;
  int codeWidth = t.fields()[static_cast<std::size_t>(c) - 1].width;
  int nameWidth = t.fields()[static_cast<std::size_t>(n1) - 1].width +
                  (n2 ? 1 + t.fields()[static_cast<std::size_t>(n2) - 1].width : 0);
  // Code, name and the frame fit in 76 columns.
  nameWidth = std::min(nameWidth, 76 - codeWidth - 3);
  set.columns.push_back(fieldColumn(s, area, padTo(code + 1, codeWidth), c, 1, false));
  ui::FColumnSpec name;
  name.header = padTo(nameTitle, nameWidth);
  name.value = [&s, area, n1, n2, nameWidth]() -> Value {
    dbf::Table* tt = data::workAreas(s).table(area);
    if (!tt || tt->eof()) return Value::character("");
    std::string v = xbase::rtrim(tt->getField(n1).text());
    if (n2) v += " " + xbase::rtrim(tt->getField(n2).text());
    if (static_cast<int>(v.size()) > nameWidth) v.resize(static_cast<std::size_t>(nameWidth));
    return Value::character(v);
  };
  name.filterTest = [&s](const Value& v, const std::string& text) {
    Value up = v.isText() ? Value::character(xbase::upper(v.text())) : v;
    return ui::fName(s, up, xbase::upper(text));
  };
  name.filterHelp = [&s](Value&) { ui::hName(s); };
  set.columns.push_back(ui::newFColumn(s, name));
  set.key = code;
  set.ok = true;
  return set;
}

ColumnSet fixedSet(xbase::Session& s, const std::string& code, dbf::Table& t, int area) {
  ColumnSet set;
  if (code == "L_") {
    int c = t.fieldPos("SL_00"), n = t.fieldPos("SL_01");
    if (!c || !n) return set;
    set.columns.push_back(fieldColumn(s, area, "Perioada", c, 1, false));
    set.columns.push_back(fieldColumn(s, area, padTo("Nume perioada", 20), n, std::nullopt, true));
    for (const char* extra : {"SL_08", "SL_081"})
      if (int p = t.fieldPos(extra)) {
        ui::FColumnSpec col;
        col.header = padTo(extra + 1, p && t.fields()[static_cast<std::size_t>(p) - 1].type == 'D'
                                          ? 10
                                          : t.fields()[static_cast<std::size_t>(p) - 1].width);
        col.value = [&s, area, p]() -> Value {
          dbf::Table* tt = data::workAreas(s).table(area);
          if (!tt || tt->eof()) return Value();
          Value v = tt->getField(p);
          return v.isDate() ? Value::character(windowDate(v)) : v;
        };
        set.columns.push_back(ui::newFColumn(s, col));
      }
    set.key = "SL_00";
    set.ok = true;
  } else if (code == "P_") {
    set = codeAndName(s, t, area, "SP_03", "SP_031", "SP_032", "Nume si prenume");
  } else if (code == "N_") {
    set = codeAndName(s, t, area, "SN_05", "SN_051", "SN_052", "Denumire");
  } else if (code == "N1") {
    set = codeAndName(s, t, area, "SN105", "SN1051", "SN1052", "Denumire");
  } else if (code == "G_") {
    int a = t.fieldPos("SG_02"), b = t.fieldPos("SG_12"), c = t.fieldPos("SG_121");
    if (!a || !b) return set;
    set.columns.push_back(fieldColumn(s, area, "SG_02", a, 2, false));
    set.columns.push_back(fieldColumn(s, area, "SG_12", b, 1, false));
    if (c) set.columns.push_back(fieldColumn(s, area, "SG_121", c, std::nullopt, true));
    set.key = "SG_02";
    set.ok = true;
  }
  return set;
}

// The value of the active window's current cell or field: what the pick list starts on.
Value contextValue(xbase::Session& s) {
  ui::WindowRef w = ui::activeWindow(s);
  if (!w) return Value();
  if (ui::isFileWindow(*w)) {
    int column = w->selection.size() > 1 ? w->selection[1] : 0;
    std::uint32_t recno = ui::browseRecno(*w);
    if (column < 1 || column > ui::columnCount(*w) || recno == 0) return Value();
    ui::BrowseScope scope(s, *w);
    if (!scope.table()) return Value();
    scope.table()->goTo(recno);
    return ui::colValue(s, ui::browseColumn(*w, column));
  }
  if (w->has('g')) {
    if (ui::FieldRef f = ui::getActive(s)) return f->get(s);
  }
  return Value();
}

std::string keyText(xbase::Session& s, const std::string& expr, int area) {
  auto& areas = data::workAreas(s);
  engine::KeepArea keep(areas);
  areas.selectArea(area);
  Value v = xbase::evaluate(s, expr);
  if (v.isText()) return xbase::rtrim(v.text());
  if (v.isNumber()) return xbase::alltrim(xbase::evaluate(s, "STR(" + expr + ")").text());
  if (v.isDate()) return xbase::rtrim(xbase::evaluate(s, "DTOC(" + expr + ")").text());
  return "";
}

}  // namespace

bool hlpSal(xbase::Session& s, const HlpSalCall& call) {
  data::CallFrame frame(s, "HLP_SAL", __LINE__);
  std::string code = xbase::upper(xbase::rtrim(call.code));
  int row = core::salFindex(s, code);
  if (row == 0) {
    ui::beepKey(s);
    return false;
  }
  Value start = call.noContext ? Value() : contextValue(s);
  // The form field that asks, named by its file's code (the time sheet answers by it).
  std::string callerFile = engine::currentFileCode(s);
  std::string activeField;
  if (ui::WindowRef active = ui::activeWindow(s); active && active->has('g'))
    if (ui::FieldRef f = ui::getActive(s)) activeField = f->name;
  KeepFile keepFile(s);
  core::setFis(s, row);
  auto& areas = data::workAreas(s);
  engine::KeepArea keepArea(areas);
  data::SaveList saved;
  if (!data::useAlias(s, xbase::lower(code), &saved, "S")) return false;
  struct Close {
    xbase::Session& s;
    data::SaveList& saved;
    ~Close() { data::closeAlias(s, {}, &saved); }
  } close{s, saved};
  int area = areas.currentArea();
  dbf::Table& t = *areas.current();
  engine::componentList(s);
  if (code != "T_" && !blank(start)) vfSal(s, code, start);

  // The column set: a window of the file, else the file's fixed set.
  ColumnSet set;
  std::string window = call.window;
  if (window.empty())
    for (const Layout& l : readLayouts(s, code, kKindFileWindow))
      if (offered(s, l) && l.hasFlag('H')) {
        window = l.nr;
        break;
      }
  if (!window.empty()) {
    if (auto l = findLayout(s, code, kKindFileWindow, window)) {
      WindowColumns cols = salBldColo(s, window, blank(start), area);
      set.columns = std::move(cols.columns);
      set.column = cols.column;
      set.subtitle = l->name;
      set.key = l->oper[0];
      set.ok = !set.columns.empty();
      if (set.key.empty()) {
        // Without a key expression the first shown column on the first index is returned.
        auto list = engine::componentList(s);
        for (const auto& c : list ? *list : engine::ComponentList{})
          if (c.open && c.indexOrder == 1 &&
              engine::Component::flagAt(c.ff, std::atoi(window.c_str()), "X")) {
            set.key = c.fieldName();
            break;
          }
      }
    }
  }
  if (!set.ok && code == "T_") {
    set = timeSheetSet(s, t, area, callerFile, activeField);
    if (set.ok) {
      t.setOrder(t.orderCount() > 0 ? 1 : 0);
      if (set.startRecord > 0) t.goTo(set.startRecord);
      if (set.startRecord == 0 || t.eof() || t.deleted()) t.goTop();
    }
  } else if (!set.ok) {
    set = fixedSet(s, code, t, area);
    if (set.ok) {
      std::string twoColumns =
          core::parameterValue(s, "QMET2", "HLP_2COL", Value::character("P_,N_,")).text();
      if (twoColumns.find(code) != std::string::npos && set.columns.size() > 1) set.column = 2;
      t.setOrder(t.orderCount() > 0 ? 1 : 0);
      // The personnel categories without a value start in the order of their code (G_02).
      if (code == "G_" && blank(start) && t.orderCount() >= 2) t.setOrder(2);
      if (blank(start)) t.goTop();
    }
  }
  if (!set.ok || set.key.empty()) {
    ui::beepKey(s);
    return false;
  }

  auto& scr = ui::console(s).screen();
  int rows = scr.maxRow() + 1;
  int top = call.top.value_or(rows < 16 ? 1 : rows < 20 ? 2 : 5);
  int bottom = call.bottom.value_or(scr.maxRow() - (rows < 16 ? 1 : rows < 20 ? 2 : 5));
  std::optional<std::string> title;
  if (rows >= 20) title = xbase::lower(code) + (set.subtitle.empty() ? "" : " / " + set.subtitle);
  if (t.eof()) t.goTop();
  auto w = ui::newFileWindow(s, "", top, call.left, bottom, std::nullopt, title,
                             Value::character("HELP"), std::move(set.columns),
                             {area, set.column, 1, t.order()});
  ui::setKeyIn(w->exitKeys, ui::newKey(k::kEnter, "Enter      - Revenire cu selectie",
                                       ui::yields(Value::logical(true))));
  ui::setKeyIn(w->exitKeys, ui::newKey(k::kEsc, "Esc        - Revenire fara selectie",
                                       ui::yields(Value::logical(false))));
  ui::setKeyIn(w->functionKeys, ui::newKey(k::f(10), "F10        - Meniu de operatii",
                                           [&s](const std::string&, int, const std::string&) {
                                             salXF10(s);
                                             return Value::logical(true);
                                           }));
  Value r = ui::popupWindow(s, w);
  std::uint32_t recno = ui::browseRecno(*w);
  if (set.remember) set.remember(w->selection.size() > 1 ? w->selection[1] : set.column, recno);
  if (!(r.isLogical() && r.boolean()) || recno == 0) return false;
  t.goTo(recno);
  std::string value;
  if (set.returned) {
    std::optional<std::string> given = set.returned();
    if (!given) {
      ui::beepKey(s);
      return false;
    }
    value = *given;
  } else {
    value = keyText(s, set.key, area);
  }
  ui::typeIntoField(s, value);
  if (call.confirm.value_or(true) && ui::readConfirm(s)) ui::console(s).pushKey(k::kEnter);
  return true;
}

bool salHlpFm(xbase::Session& s, const std::string& codeIn, std::optional<bool> confirm) {
  std::string code = xbase::upper(xbase::rtrim(codeIn));
  std::vector<Layout> windows;
  for (Layout& l : readLayouts(s, code, kKindFileWindow))
    if (offered(s, l)) windows.push_back(std::move(l));
  if (windows.size() < 2) {
    ui::beepKey(s);
    return false;
  }
  std::vector<ui::PullCmd> items;
  for (const auto& l : windows) items.push_back({l.name, {}, 0});
  auto w = ui::newPulldown(s, "", std::nullopt, std::nullopt, std::nullopt,
                           std::string("Ferestre de ajutor"), Value::character("HELP"), items, 1);
  ui::setExitKey(s, w,
                 ui::newKey(k::kEnter, "Enter      - Lansare fereastra de ajutor",
                            ui::yields(Value::logical(true))));
  Value r = ui::popupWindow(s, w);
  if (!(r.isLogical() && r.boolean()) || w->selection.empty()) return false;
  int chosen = w->selection[0];
  if (chosen < 1 || chosen > static_cast<int>(windows.size())) return false;
  HlpSalCall call;
  call.code = code;
  call.window = windows[static_cast<std::size_t>(chosen) - 1].nr;
  call.confirm = confirm;
  return hlpSal(s, call);
}

bool salXF10(xbase::Session& s) {
  std::string code = engine::currentFileCode(s);
  int area = data::Registry(s).indexOf(code);
  std::vector<ui::PullCmd> items;
  for (const Layout& l : readLayouts(s, code, kKindRecordWindow)) {
    if (!offered(s, l) || !l.hasFlag('V') || !recordFilterHolds(s, l, area)) continue;
    std::string nr = l.nr, name = l.name;
    items.push_back(
        {name,
         [&s, nr, name, area] {
           data::workAreas(s).selectArea(area);
           if (!callRegistered(s, "SAL_VIEW", {Value::character(nr), Value::character(name)}))
             ui::notAvailable(s, name);
           return Value::logical(true);
         },
         0});
  }
  if (items.empty()) {
    ui::beepKey(s);
    return false;
  }
  auto w = ui::newPulldown(s, "", std::nullopt, std::nullopt, std::nullopt,
                           "Operatii/" + xbase::lower(code), Value::character("MENU"), items, 1);
  ui::setExitKey(s, w,
                 ui::newKey(k::kEnter, "Enter      - Acceptare", ui::yields(Value::logical(true))));
  Value r = ui::popupWindow(s, w);
  if (!(r.isLogical() && r.boolean()) || w->selection.empty()) return false;
  int chosen = w->selection[0];
  if (chosen < 1 || chosen > static_cast<int>(items.size())) return false;
  items[static_cast<std::size_t>(chosen) - 1].action();
  return true;
}

}  // namespace payora::workspace
