// Descriptors in their two forms, and the typed view kept beside each catalogue row's list.
#include "engine/component.h"

#include <map>

#include "core/payroll_catalogue.h"
#include "engine/component_list.h"
#include "engine/engine_util.h"
#include "platform/xbase/lib/args.h"
#include "platform/xbase/lib/text.h"

namespace payora::engine {

using xbase::Value;

const std::array<std::string, kExportConds>& exportCodes() {
  static const std::array<std::string, kExportConds> codes = {
      "E1", "E2", "E3", "E4", "E5", "E6", "E7", "E8", "E9", "EA",
      "EB", "EC", "ED", "EE", "EF", "EG", "EH", "EI", "EJ"};
  return codes;
}

int exportIndex(std::string_view exportCode) {
  std::string code = xbase::upper(exportCode.substr(0, 2));
  const auto& codes = exportCodes();
  for (int i = 0; i < kExportConds; ++i)
    if (codes[i] == code) return i;
  return -1;
}

std::string Component::varName() const { return xbase::rtrim(code); }

std::string Component::fieldName() const {
  std::string t = xbase::rtrim(code);
  return t.empty() ? t : "S" + t;
}

bool Component::flagAt(const std::string& flags, int position, std::string_view letters) {
  if (position < 1 || position > static_cast<int>(flags.size())) return false;
  return letters.find(flags[position - 1]) != std::string_view::npos;
}

Value toValue(const Component& c) {
  xbase::ArrayData items;
  items.reserve(kComponentItems);
  items.push_back(Value::character(c.code));
  items.push_back(Value::character(std::string(1, c.type)));
  items.push_back(Value::number(c.width, 3, 0));
  items.push_back(Value::number(c.decimals, 2, 0));
  items.push_back(Value::character(c.cond));
  items.push_back(Value::character(std::string(1, c.listKind)));
  items.push_back(Value::character(c.listCode));
  items.push_back(c.validation);
  items.push_back(Value::character(c.validationOp));
  items.push_back(c.init);
  items.push_back(Value::character(c.ff));
  items.push_back(Value::character(c.tf));
  items.push_back(Value::character(c.fg));
  items.push_back(Value::character(c.tg));
  items.push_back(Value::character(c.ll));
  for (const auto& t : c.tl) items.push_back(Value::character(t));
  xbase::ArrayData formulas;
  formulas.reserve(c.formulas.size());
  for (const auto& f : c.formulas)
    formulas.push_back(Value::array({Value::character(f.tipf), f.closure}));
  items.push_back(Value::array(std::move(formulas)));
  items.push_back(Value::integer(c.fieldPos));
  items.push_back(c.indexOrder > 0 ? Value::integer(c.indexOrder) : Value());
  items.push_back(Value::logical(c.open));
  items.push_back(Value::character(c.name));
  for (const auto& e : c.exportCond) items.push_back(e ? Value::character(*e) : Value());
  return Value::array(std::move(items));
}

namespace {

const Value& item(const xbase::ArrayData& a, int i) {
  return i >= 1 && i <= static_cast<int>(a.size()) ? a[i - 1] : xbase::lib::kMissingArg;
}
std::string itemText(const xbase::ArrayData& a, int i) {
  const Value& v = item(a, i);
  return v.isText() ? v.text() : std::string();
}
int itemNumber(const xbase::ArrayData& a, int i) {
  const Value& v = item(a, i);
  return v.isNumber() ? static_cast<int>(v.num()) : 0;
}
char letter(const xbase::ArrayData& a, int i, char absent) {
  std::string t = itemText(a, i);
  return t.empty() ? absent : t[0];
}

}  // namespace

Component fromValue(const Value& v) {
  Component c;
  if (!v.isArray()) return c;
  const auto& a = v.items();
  c.code = itemText(a, kItemCode);
  c.type = letter(a, kItemType, 'C');
  c.width = itemNumber(a, kItemWidth);
  c.decimals = itemNumber(a, kItemDecimals);
  c.cond = itemText(a, kItemCond);
  c.listKind = letter(a, kItemListKind, ' ');
  c.listCode = itemText(a, kItemListCode);
  c.validation = item(a, kItemValidation);
  c.validationOp = itemText(a, kItemValidationOp);
  c.init = item(a, kItemInit);
  c.ff = itemText(a, kItemFF);
  c.tf = itemText(a, kItemTF);
  c.fg = itemText(a, kItemFG);
  c.tg = itemText(a, kItemTG);
  c.ll = itemText(a, kItemLL);
  for (int i = 0; i < 4; ++i) c.tl[i] = itemText(a, kItemTL1 + i);
  const Value& f = item(a, kItemFormulas);
  if (f.isArray())
    for (const auto& pair : f.items()) {
      if (!pair.isArray()) continue;
      c.formulas.push_back({itemText(pair.items(), 1), item(pair.items(), 2), {}});
    }
  c.fieldPos = itemNumber(a, kItemFieldPos);
  c.indexOrder = itemNumber(a, kItemIndexOrder);
  const Value& open = item(a, kItemOpen);
  c.open = !open.isLogical() || open.boolean();
  c.name = itemText(a, kItemName);
  for (int i = 0; i < kExportConds; ++i) {
    const Value& e = item(a, kItemE1Cond + i);
    if (e.isText()) c.exportCond[i] = e.text();
  }
  return c;
}

// ---------------------------------------------------------------- lists in the catalogue rows

namespace {

// The typed list made for (or from) the array a row holds; the array is kept alive so that a
// new array can never be mistaken for it.
struct Cached {
  xbase::ArrayRef array;
  ComponentListRef list;
};
struct ListState {
  std::map<int, Cached> rows;
  FormulaTranslator translator;
};
const int kStateKey = 0;

ListState& listState(xbase::Session& s) {
  auto& slot = s.extension(&kStateKey);
  if (!slot) slot = std::make_shared<ListState>();
  return *static_cast<ListState*>(slot.get());
}

Value* rowItem(xbase::Session& s, int row) {
  auto* rows = catalogueRows(s);
  if (!rows || row < 1 || row > static_cast<int>(rows->size())) return nullptr;
  Value& r = (*rows)[row - 1];
  if (!r.isArray()) return nullptr;
  auto& items = r.items();
  if (items.size() < core::kRowComponents) items.resize(core::kRowComponents);
  return &items[core::kRowComponents - 1];
}

bool absent(const Value& v) { return !v.isArray() || v.items().empty(); }

}  // namespace

ComponentListRef componentList(xbase::Session& s, int row) {
  if (row == 0) row = currentRow(s);
  Value* slot = rowItem(s, row);
  if (!slot) return nullptr;
  ListState& st = listState(s);
  if (absent(*slot)) {
    auto built = buildComponentList(s, row);
    if (!built) return nullptr;
    slot = rowItem(s, row);  // building may run stored text that touches the catalogue
    if (!slot) return nullptr;
    xbase::ArrayData items;
    items.reserve(built->size());
    for (const auto& c : *built) items.push_back(toValue(c));
    *slot = Value::array(std::move(items));
    st.rows[row] = {slot->arrayRef(), std::move(built)};
    return st.rows[row].list;
  }
  auto it = st.rows.find(row);
  if (it != st.rows.end() && it->second.array == slot->arrayRef()) return it->second.list;
  // A list put there by stored text: read its descriptors.
  auto list = std::make_shared<ComponentList>();
  for (const auto& d : slot->items()) list->push_back(fromValue(d));
  st.rows[row] = {slot->arrayRef(), list};
  return list;
}

const Component* findComponent(const ComponentList& list, std::string_view code) {
  std::string key = xbase::padRight(xbase::upper(code), 6);
  for (const auto& c : list)
    if (xbase::padRight(xbase::upper(c.code), 6) == key) return &c;
  return nullptr;
}

std::string componentTitle(xbase::Session& s, int row, std::string_view code) {
  auto list = componentList(s, row);
  const Component* c = list ? findComponent(*list, code) : nullptr;
  return c ? c->tf : std::string();
}

void clearComponentList(xbase::Session& s, int row) {
  if (row == 0) row = currentRow(s);
  if (Value* slot = rowItem(s, row)) *slot = Value();
  listState(s).rows.erase(row);
}

void clearAllComponentLists(xbase::Session& s) {
  auto* rows = catalogueRows(s);
  if (rows)
    for (int i = 1; i <= static_cast<int>(rows->size()); ++i)
      if (Value* slot = rowItem(s, i)) *slot = Value();
  listState(s).rows.clear();
}

void setFormulaTranslator(xbase::Session& s, FormulaTranslator translator) {
  listState(s).translator = std::move(translator);
}

std::string translateFormula(xbase::Session& s, std::string_view fileCode, std::string_view text) {
  const auto& t = listState(s).translator;
  return t ? t(s, fileCode, text) : std::string(text);
}

}  // namespace payora::engine
