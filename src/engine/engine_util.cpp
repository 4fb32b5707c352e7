#include "engine/engine_util.h"

#include "core/payroll_catalogue.h"
#include "platform/xbase/lib/text.h"

namespace payora::engine {

namespace {
xbase::ArrayData* rows(xbase::Session& s) {
  xbase::Value* v = s.variable("X_FISIERE");
  return v && v->isArray() ? &v->items() : nullptr;
}
}  // namespace

std::vector<std::string> catalogueCodes(xbase::Session& s) {
  std::vector<std::string> out;
  if (auto* all = rows(s))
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
  auto* all = rows(s);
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

}  // namespace payora::engine
