#include "engine/engine_util.h"

#include "core/payroll_catalogue.h"
#include "data/access.h"
#include "platform/xbase/lib/text.h"
#include "ui/browse_column.h"

namespace payora::engine {

xbase::ArrayData* catalogueRows(xbase::Session& s) {
  xbase::Value* v = s.variable("X_FISIERE");
  return v && v->isArray() ? &v->items() : nullptr;
}

const xbase::Value* catalogueRow(xbase::Session& s, int row) {
  const xbase::ArrayData* rows = catalogueRows(s);
  if (!rows || row < 1 || row > static_cast<int>(rows->size())) return nullptr;
  return &(*rows)[static_cast<std::size_t>(row) - 1];
}

std::vector<std::string> catalogueCodes(xbase::Session& s) {
  std::vector<std::string> out;
  if (auto* all = catalogueRows(s))
    for (const auto& row : *all) {
      std::string code = xbase::upper(core::rowText(row, core::kRowCode));
      if (!code.empty()) out.push_back(code);
    }
  return out;
}

int currentRow(xbase::Session& s) {
  xbase::Value* v = s.variable("X_INDEX");
  return v && v->isNumber() ? static_cast<int>(v->num()) : 0;
}

std::string rowCode(xbase::Session& s, int row) {
  if (row == 0) row = currentRow(s);
  auto* all = catalogueRows(s);
  if (!all || row < 1 || row > static_cast<int>(all->size())) return {};
  return core::rowText((*all)[row - 1], core::kRowCode);
}

std::string currentFileCode(xbase::Session& s) { return rowCode(s, 0); }

std::string currentFileTitle(xbase::Session& s) {
  if (const xbase::Value* all = s.variable("X_FISIERE"); all && all->isArray()) {
    int row = currentRow(s);
    if (row >= 1 && row <= static_cast<int>(all->items().size()))
      return xbase::alltrim(
          core::rowText(all->items()[static_cast<std::size_t>(row) - 1], core::kRowTitle));
  }
  return currentFileCode(s);
}

std::string registeredKey(xbase::Session& s, int index) {
  const xbase::Value* keys = s.variable("Q_FILEKEY");
  if (!keys || !keys->isArray() || index < 1 || index > static_cast<int>(keys->items().size()))
    return "";
  const xbase::Value& k = keys->items()[index - 1];
  return k.isText() ? xbase::alltrim(k.text()) : "";
}

xbase::Value textColumn(xbase::Session& s, int area, const std::string& header,
                        std::function<std::string(dbf::Table&)> value, std::optional<int> order,
                        std::string filter) {
  ui::FColumnSpec c;
  c.header = header;
  int width = static_cast<int>(header.size());
  c.value = [&s, area, value, width] {
    dbf::Table* t = data::workAreas(s).table(area);
    if (!t || t->eof())
      return xbase::Value::character(std::string(static_cast<std::size_t>(width), ' '));
    return xbase::Value::character(xbase::padRight(value(*t), width).substr(0, width));
  };
  c.flags = "C";
  c.filterTest = ui::filterTestByName(s, "Q_FCAR");
  c.filterText = std::move(filter);
  c.order = order;
  return ui::newFColumn(s, c);
}

}  // namespace payora::engine
