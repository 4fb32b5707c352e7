#include "engine/dictionary_picklist.h"

#include <algorithm>
#include <cctype>
#include <span>

#include "data/access.h"
#include "data/registry.h"
#include "engine/dictionary_tables.h"
#include "engine/engine_util.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"
#include "platform/term/keys.h"
#include "platform/xbase/lib/text.h"
#include "ui/browse_column.h"
#include "ui/browse_window.h"
#include "ui/form_filters.h"
#include "ui/form_picklists.h"
#include "ui/form_window.h"
#include "ui/keys.h"
#include "ui/menus.h"

namespace payora::engine {

using xbase::Value;
namespace k = term::key;

namespace {

Value column(xbase::Session& s, int area, const std::string& header,
             std::function<std::string(dbf::Table&)> value, std::optional<int> order = {},
             std::string filter = {}) {
  ui::FColumnSpec c;
  c.header = header;
  const int width = static_cast<int>(header.size());
  c.value = [&s, area, value, width] {
    dbf::Table* t = data::workAreas(s).table(area);
    if (!t || t->eof()) return Value::character(std::string(static_cast<std::size_t>(width), ' '));
    return Value::character(xbase::padRight(value(*t), width).substr(0, width));
  };
  c.flags.push_back('C');  // (assigning the literal trips gcc 12's -Wrestrict false alarm)
  c.filterTest = ui::filterTestByName(s, "Q_FCAR");
  c.filterText = std::move(filter);
  c.order = order;
  return ui::newFColumn(s, c);
}

// The component named at the cursor of the active form field, "" when none.
std::string codeAtCursor(xbase::Session& s) {
  ui::FieldRef f = ui::getActive(s);
  auto cmpsIdFn = s.findFunction("CMPS_ID");
  if (!f || !cmpsIdFn) return "";
  const std::string& text = f->editor.buffer();
  std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(f->editor.pos()), text.size());
  // From the start of the identifier under the cursor on.
  while (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_'))
    --at;
  Value arg = Value::character(text.substr(at));
  Value id = cmpsIdFn(s, std::span<Value>(&arg, 1));
  return id.isText() ? id.text() : "";
}

}  // namespace

bool hlpCmps(xbase::Session& s, std::optional<int> top, std::optional<int> left,
             std::optional<int> bottom, const Value& confirm, const std::string& fileCode) {
  auto& areas = data::workAreas(s);
  KeepArea keep(areas);
  data::Registry reg(s);
  const int area = reg.indexOf(kCmpsAlias);
  // Called from the dictionary's own window, the list opens on the component under its cursor.
  ui::WindowRef under = ui::activeWindow(s);
  const bool fromDictionary =
      under && under->has('f') && area > 0 && areas.table(area) && areas.currentArea() == area;
  std::string start = fromDictionary ? "" : codeAtCursor(s);
  data::SaveList saved;
  if (!data::useAlias(s, kCmpsAlias, &saved, "R")) return false;
  struct Close {
    xbase::Session& s;
    data::SaveList& saved;
    ~Close() { data::closeAlias(s, {}, &saved); }
  } close{s, saved};
  areas.selectArea(area);
  dbf::Table& t = *areas.table(area);
  const std::uint32_t before = t.eof() ? 0 : t.recno();
  t.setOrder(1);
  if (!start.empty()) {
    t.seek(Value::character(xbase::padRight(xbase::upper(start), 6)), true);
  } else if (!fromDictionary || t.eof()) {
    t.seek(Value::character(fileCode), true);
  }
  std::vector<Value> columns;
  if (fileCode.empty())
    columns.push_back(
        column(s, area, "Fisier", [](dbf::Table& r) { return fieldText(r, "COMP").substr(0, 2); }));
  columns.push_back(column(
      s, area, " Cimp ", [](dbf::Table& r) { return fieldText(r, "COMP"); }, 1, fileCode));
  columns.push_back(column(s, area, "           Denumire           ",
                           [](dbf::Table& r) { return fieldText(r, "DENUM"); }));
  columns.push_back(column(s, area, "T", [](dbf::Table& r) { return fieldText(r, "TIP"); }));
  columns.push_back(column(
      s, area, "Ds", [](dbf::Table& r) { return std::string(fieldBool(r, "DESCH") ? "D" : "N"); }));

  auto& scr = ui::console(s).screen();
  int rows = scr.maxRow() + 1;
  int from = top.value_or(rows < 16 ? 1 : rows < 20 ? 2 : 5);
  int to = bottom.value_or(scr.maxRow() - (rows < 16 ? 1 : rows < 20 ? 2 : 5));
  auto w = ui::newFileWindow(s, "", from, left, to, std::nullopt, std::string("Cimpuri"),
                             Value::character("HELP"), std::move(columns),
                             {area, fileCode.empty() ? 2 : 1, 1, 1});
  ui::setKeyIn(w->exitKeys, ui::newKey(k::kEnter, "Enter      - Revenire cu selectie",
                                       ui::yields(Value::logical(true))));
  ui::setKeyIn(w->exitKeys, ui::newKey(k::kEsc, "Esc        - Revenire fara selectie",
                                       ui::yields(Value::logical(false))));
  Value r = ui::popupWindow(s, w);
  std::uint32_t recno = ui::browseRecno(*w);
  std::string code;
  if (r.isLogical() && r.boolean() && recno != 0) {
    t.goTo(recno);
    code = fieldText(t, "COMP");
  }
  // The dictionary's window stays on its own record.
  if (fromDictionary && before) t.goTo(before);
  if (code.empty()) return false;
  if (confirm.isLogical() && !confirm.boolean()) {
    ui::typeIntoField(s, xbase::padRight(code, 6));
  } else {
    ui::typeIntoField(s, xbase::rtrim(code));
    if (confirm.isLogical()) ui::console(s).pushKey(k::kEnter);
  }
  return true;
}

}  // namespace payora::engine
