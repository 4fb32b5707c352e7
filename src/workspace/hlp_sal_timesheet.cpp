// The time sheet's pick list: the person, section and entry columns (those of its first index
// key), the kind, the dates, the hours and amounts, the value columns; the key columns and the
// three classification columns filtered to the values of the form being filled, and the value
// given back chosen by the form field that asked.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "engine/component.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/date.h"
#include "platform/xbase/lib/numbers.h"
#include "platform/xbase/lib/text.h"
#include "platform/xbase/lib/transform.h"
#include "ui/browse_column.h"
#include "workspace/file_window_columns.h"
#include "workspace/file_window_values.h"
#include "workspace/hlp_sal_sets.h"
#include "workspace/sal_picture.h"

namespace payora::workspace {

using xbase::Value;

namespace {

// The column and record the list was left on, offered again by the next call.
struct LastPosition {
  int column = 0;
  std::uint32_t record = 0;
};

LastPosition& lastPosition(xbase::Session& s) {
  static const int key = 0;
  auto& ext = s.extension(&key);
  if (!ext) ext = std::make_shared<LastPosition>();
  return *static_cast<LastPosition*>(ext.get());
}

// The columns in their order; the first three are shown only when they make the first index's
// key, and the form variable (caller's file code + suffix) whose value filters a column.
struct TimeSheetColumn {
  const char* number;
  bool keyOnly;
  const char* formSuffix;
  const char* filter;
};
constexpr TimeSheetColumn kColumns[] = {
    {"03", true, "03", nullptr},      {"04", true, "04", nullptr},
    {"05", true, "05", nullptr},      {"053", false, nullptr, nullptr},
    {"050", false, nullptr, nullptr}, {"07X", false, nullptr, nullptr},
    {"07Y", false, nullptr, nullptr}, {"08", false, nullptr, nullptr},
    {"11", false, "E1", nullptr},     {"12", false, "E2", nullptr},
    {"13", false, "E3", nullptr},     {"14", false, nullptr, nullptr},
    {"A3", false, nullptr, ">0"},     {"B1", false, nullptr, nullptr},
};

std::string withoutBlanks(std::string text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return xbase::upper(out);
}

// Keeps a column to one value whatever is typed over it: the filter shown is the value.
void fixFilter(const Value& column, const Value& wanted) {
  std::string shown;
  if (wanted.isText())
    shown = xbase::rtrim(wanted.text());
  else if (wanted.isNumber())
    shown = xbase::alltrim(xbase::strOf(wanted));
  else if (wanted.isDate())
    shown = windowDate(wanted);
  if (shown.empty()) return;
  ui::colFilterText(column) = shown;
  column.items()[ui::kColFilterTest] =
      ui::nativeBlock([wanted](xbase::Session&, std::span<Value> args) {
        return Value::logical(!args.empty() && sameValue(args[0], wanted));
      });
}

bool blankOrZero(const Value* v) {
  if (!v || v->isNil()) return true;
  if (v->isText()) return xbase::rtrim(v->text()).empty();
  if (v->isNumber()) return v->num() == 0;
  if (v->isDate()) return v->day() == 0;
  return false;
}

std::string shortDate(const Value& v) {
  if (!v.isDate() || v.day() == 0) return std::string(8, ' ');
  xbase::Ymd d = xbase::ymdFromDay(v.day());
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", d.day, d.month, d.year % 100);
  return buf;
}

}  // namespace

ColumnSet timeSheetSet(xbase::Session& s, dbf::Table& t, int area, const std::string& callerFile,
                       const std::string& activeField) {
  ColumnSet set;
  auto list = engine::componentList(s);
  if (!list) return set;
  std::string field = xbase::upper(xbase::rtrim(activeField));
  std::string suffix = field.compare(0, callerFile.size(), callerFile) == 0 && !callerFile.empty()
                           ? field.substr(callerFile.size())
                           : "";

  // The value the asking field takes from the chosen record.
  auto fieldOf = [&](const char* name) { return t.fieldPos(name); };
  int from = 0;
  if (suffix == "050")
    from = fieldOf("ST_050");
  else if (suffix == "07X")
    from = fieldOf("ST_08");
  else if (suffix == "E4")
    from = fieldOf("ST_14");
  else if (suffix == "A0")
    from = fieldOf("ST_B1");
  else
    return set;
  if (from == 0) return set;
  dbf::Table* table = &t;
  if (suffix == "07X") {
    set.returned = [table, from]() -> std::optional<std::string> {
      return shortDate(table->getField(from));
    };
  } else if (suffix == "A0") {
    std::string picture = salPicture(s, "T_B1", '3', std::nullopt);
    set.returned = [&s, table, from, picture]() -> std::optional<std::string> {
      Value v = table->getField(from);
      if (picture.empty()) return v.isNumber() ? xbase::alltrim(xbase::strOf(v)) : "";
      return xbase::transform(s, v, picture);
    };
  } else {
    set.returned = [table, from]() -> std::optional<std::string> {
      Value v = table->getField(from);
      if (v.isText()) return xbase::rtrim(v.text());
      if (v.isNumber()) return xbase::alltrim(xbase::strOf(v));
      if (v.isDate()) return shortDate(v);
      return std::string();
    };
  }

  std::string firstKey = t.orderCount() > 0 ? withoutBlanks(t.indexKey(1)) : "";
  for (const auto& col : kColumns) {
    std::string number = col.number;
    const engine::Component* c = engine::findComponent(*list, "T_" + number);
    if (!c || c->fieldPos == 0 || t.fieldPos(c->fieldName()) == 0) continue;
    if (col.keyOnly && firstKey.find(xbase::upper(c->fieldName())) == std::string::npos) continue;
    Value column = componentColumn(s, *c, "T_", area, false);
    if (col.formSuffix) {
      const Value* wanted = s.variable(callerFile + col.formSuffix);
      if (!blankOrZero(wanted)) fixFilter(column, *wanted);
    }
    if (col.filter) ui::colFilterText(column) = col.filter;
    set.columns.push_back(column);
  }
  if (set.columns.empty()) return set;

  LastPosition& last = lastPosition(s);
  int columns = static_cast<int>(set.columns.size());
  set.column = std::min(last.column > 0 ? last.column : 3, columns);
  set.startRecord = last.record;
  set.remember = [&s](int column, std::uint32_t record) { lastPosition(s) = {column, record}; };
  set.key = "ST_" + suffix;
  set.ok = true;
  return set;
}

}  // namespace payora::workspace
