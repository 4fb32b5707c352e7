#include "engine/formula_services.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "core/catalogue.h"
#include "core/interface.h"
#include "core/payroll_catalogue.h"
#include "data/access.h"
#include "data/registry.h"
#include "data/session_end.h"
#include "engine/component.h"
#include "engine/engine_util.h"
#include "engine/formula_scan.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/date.h"
#include "platform/xbase/lib/text.h"

namespace payora::engine {

using xbase::Session;
using xbase::Value;

namespace {

std::string textVar(Session& s, const char* name) {
  const Value* v = s.variable(name);
  return v && v->isText() ? v->text() : "";
}

// Whether the current record of `t` carries `key` in order `order` (a text key as a prefix,
// as a seek matches it).
bool carriesKeyInOrder(Session& s, dbf::Table& t, int order, const Value& key) {
  std::string keyText = t.indexKey(order);
  if (keyText.empty()) return false;
  Value v = t.evaluate(*xbase::compile(s, keyText));
  if (key.isText() && v.isText()) return v.text().starts_with(key.text());
  if (key.isNumber() && v.isNumber()) return key.num() == v.num();
  if (key.isDate() && v.isDate()) return key.day() == v.day();
  return false;
}

struct ContState {
  std::string fields;
};
const int kContKey = 0;

ContState& contState(Session& s) {
  auto& slot = s.extension(&kContKey);
  if (!slot) slot = std::make_shared<ContState>();
  return *static_cast<ContState*>(slot.get());
}

}  // namespace

bool salVfCode(Session& s, const Value& key, const Value& check, int order) {
  std::function<bool()> condition;
  xbase::BlockRef block;
  if (check.isBlock()) {
    block = check.blockRef();
  } else if (check.isText() && !xbase::alltrim(check.text()).empty()) {
    try {
      block = xbase::compileBlock(s, "{|| " + xbase::rtrim(check.text()) + " }");
    } catch (const xbase::XbaseError&) {
      data::endSession(s, 1,
                       "sintaxa eronata in parametrul 'Verificare articol gasit' din sal_vfcode()");
    }
  }
  if (block)
    condition = [&s, block] {
      Value r = block->call(s, {});
      return r.isLogical() && r.boolean();
    };
  return data::vfCode(s, key, condition, order);
}

bool salChDubla(Session& s, const Value& key, int order, std::string_view alias,
                std::string_view operation) {
  auto& areas = data::workAreas(s);
  KeepArea keep(areas);
  if (!alias.empty() && !areas.selectAlias(alias)) return false;
  dbf::Table* t = areas.current();
  if (!t || order < 1 || order > t->orderCount()) return false;
  std::string op = operation.empty() ? textVar(s, "X_OPER") : std::string(operation);
  std::uint32_t recno = t->recno();
  int oldOrder = t->order();
  t->setOrder(order);
  bool duplicate = false;
  if (t->seek(key, false)) {
    if (t->recno() != recno || xbase::upper(op) == "A") {
      duplicate = true;
    } else {
      t->skip(1);
      duplicate = !t->eof() && !t->deleted() && carriesKeyInOrder(s, *t, order, key);
    }
  }
  t->goTo(recno);
  t->setOrder(oldOrder);
  return duplicate;
}

Value getXFisObj(Session& s, std::string_view code, int item) {
  const Value* rows = s.variable("X_FISIERE");
  std::string want = xbase::upper(code);
  if (!rows || !rows->isArray()) return Value::character("");
  for (const auto& row : rows->items()) {
    std::string rc = xbase::upper(core::rowText(row, core::kRowCode));
    if (rc.empty() || !rc.starts_with(want)) continue;
    if (item < 1 || item > static_cast<int>(row.items().size())) return Value::character("");
    const Value& v = row.items()[item - 1];
    return v.isText() ? Value::character(xbase::alltrim(v.text())) : v;
  }
  return Value::character("");
}

std::string salIFld(Session& s, std::string_view code) {
  auto list = componentList(s);
  const Component* c = list ? findComponent(*list, code) : nullptr;
  if (!c) return "\"\"";
  std::string picture;
  int w = c->width, d = c->decimals;
  data::Registry registry(s);
  std::string file = xbase::upper(currentFileCode(s));
  if (xbase::upper(c->varName()) == file + "03" && registry.indexOf("per") > 0) {
    picture = "!XX!X";
  } else if (c->type == 'C') {
    picture = std::string(static_cast<std::size_t>(std::max(w, 0)), '!');
  } else if (c->type == 'T' || c->type == 'F') {
    picture = "@x " + std::string(static_cast<std::size_t>(std::max(w, 0)), 'X');
  } else if (c->type == 'N') {
    picture = d > 0 ? std::string(static_cast<std::size_t>(std::max(w - d - 1, 0)), '9') + "." +
                          std::string(static_cast<std::size_t>(d), '9')
                    : std::string(static_cast<std::size_t>(std::max(w, 0)), '9');
  } else if (c->type == 'D') {
    picture = "@D";
  }
  return "TRANSFORM(" + c->fieldName() + ",\"" + picture + "\")";
}

bool schNumePer(Session& s, const std::string& name) {
  s.assign("NUMEPERIOADA", Value::character(name));
  core::drawTitleLine(s);
  return true;
}

bool difDateYM(std::int32_t later, std::int32_t earlier, int* years, double* months) {
  *years = 0;
  *months = 0;
  if (later == 0 || earlier == 0 || later < earlier) return false;
  auto l = xbase::ymdFromDay(later);
  auto e = xbase::ymdFromDay(earlier);
  int y1 = l.year, m1 = l.month, y2 = e.year, m2 = e.month + 1;
  int dimL = xbase::daysInMonth(l.year, l.month), dimE = xbase::daysInMonth(e.year, e.month);
  double f = static_cast<double>(l.day) / dimL + static_cast<double>(dimE - e.day) / dimE;
  if (m1 < m2) {
    m1 += 12;
    y1 -= 1;
  }
  *months = m1 - m2 + f;
  *years = y1 - y2;
  return true;
}

bool isAllDigit(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string ut() {
  const char* v = std::getenv("SECTIA");
  return v ? v : "";
}

bool cmpsIsIKey(Session& s, std::string_view fieldName) {
  std::string alias = xbase::lower(currentFileCode(s));
  if (alias.empty()) return false;
  data::Registry registry(s);
  std::vector<core::CatalogueRecord> records;
  int area = data::workAreas(s).firstFreeArea(201);
  if (!core::readCatalogue(s, dbf::resolveCase(registry.name(1) + ".DBF"), area, records))
    return false;
  std::string field = xbase::upper(xbase::alltrim(fieldName));
  for (const auto& r : records) {
    if (xbase::lower(xbase::alltrim(r.alias)) != alias) continue;
    for (const auto& key : r.indexKeys)
      if (cmpsFldIncl(xbase::upper(key), field)) return true;
    return false;
  }
  return false;
}

bool hContVer(Session& s, std::string_view options) {
  data::Registry registry(s);
  if (registry.indexOf("cont") <= 0) data::endSession(s, 1, "fisier \"cont\" nedefinit !");
  if (xbase::upper(options).find('O') != std::string::npos && registry.indexOf("cbal") <= 0)
    data::endSession(s, 1, "fisier \"cbal\" nedefinit !");
  auto& areas = data::workAreas(s);
  KeepArea keep(areas);
  data::SaveList saved;
  if (!data::useAlias(s, "cont", &saved)) return false;
  std::string fields;
  if (dbf::Table* t = areas.tableOfAlias("cont")) {
    if (t->fieldPos("UM") > 0) fields += "X";
    if (t->fieldPos("DEST") > 0) fields += "I";
  }
  contState(s).fields = fields;
  data::closeAlias(s, {"cont"}, &saved);
  return true;
}

std::string contOptionalFields(Session& s) { return contState(s).fields; }

}  // namespace payora::engine
