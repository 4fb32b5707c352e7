#include "engine/formula_external.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "data/access.h"
#include "data/registry.h"
#include "data/session_end.h"
#include "engine/component.h"
#include "engine/engine_util.h"
#include "engine/formula_functions.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/lib/args.h"
#include "platform/xbase/lib/text.h"

namespace payora::engine {

using xbase::Session;
using xbase::Value;
using xbase::lib::argAt;

namespace {

[[noreturn]] void endWithMessage(Session& s, const std::string& message) {
  data::endSession(s, 1, message);
}

// ---- the external file ----

struct ExtFile {
  int area = 0;
  dbf::Table* table = nullptr;
  int index = 0;
};

// The file registered as `code` (its FIL_ variable must hold a number), opened in its area
// when it is not open. The caller's area stays selected.
ExtFile openExt(Session& s, const Value& codeArg, bool write) {
  std::string code = codeArg.isText() ? xbase::alltrim(codeArg.text()) : "";
  const Value* fil = code.empty() ? nullptr : s.variable(data::filVariable(code));
  if (!fil || !fil->isNumber() || fil->num() < 1) endWithMessage(s, "fisier inexistent " + code);
  ExtFile f;
  f.index = static_cast<int>(fil->num());
  f.area = f.index;
  auto& areas = data::workAreas(s);
  f.table = areas.table(f.area);
  if (!f.table) {
    KeepArea keep(areas);
    if (!data::useAlias(s, code, nullptr, write ? "E" : "")) return {};
    f.table = areas.table(f.area);
  }
  return f;
}

// Runs `fn` with `area` selected, then selects the area that was current.
template <typename F>
auto inArea(Session& s, int area, F fn) {
  auto& areas = data::workAreas(s);
  KeepArea keep(areas);
  areas.selectArea(area);
  return fn();
}

Value evalExpr(Session& s, const Value& expr) {
  if (expr.isBlock()) return expr.blockObj().call(s, {});
  if (expr.isText()) return xbase::evaluate(s, expr.text());
  return Value();
}

bool truthy(const Value& v) { return v.isLogical() && v.boolean(); }

// ---- field lists ----

struct Pair {
  Value name;  // text, or NIL (read without assigning)
  Value expr;  // text or block
};

// The list at `i`: an array of pairs, or a pair as two arguments. `next` receives the index of
// the argument after the list.
std::optional<std::vector<Pair>> parseList(ExtArgs a, std::size_t i, bool nameOptional,
                                           std::size_t* next) {
  auto nameOk = [&](const Value& v) { return v.isText() || (nameOptional && v.isNil()); };
  auto exprOk = [](const Value& v) { return v.isText() || v.isBlock(); };
  const Value& first = argAt(a, i);
  std::vector<Pair> pairs;
  if (first.isArray()) {
    for (const auto& item : first.items()) {
      if (!item.isArray() || item.items().size() < 2 || !nameOk(item.items()[0]) ||
          !exprOk(item.items()[1]))
        return std::nullopt;
      pairs.push_back({item.items()[0], item.items()[1]});
    }
    *next = i + 1;
    return pairs;
  }
  if (nameOk(first) && !first.isNil() && exprOk(argAt(a, i + 1))) {
    pairs.push_back({first, argAt(a, i + 1)});
    *next = i + 2;
    return pairs;
  }
  return std::nullopt;
}

std::vector<Pair> listOrFail(Session& s, ExtArgs a, std::size_t i, bool nameOptional,
                             std::size_t* next, const char* message) {
  auto pairs = parseList(a, i, nameOptional, next);
  if (!pairs) endWithMessage(s, message);
  return *pairs;
}

// ---- selectors ----

// Checks a selector text in the external file's area, as the typed-formula check does.
void checkSelector(Session& s, const ExtFile& f, const Value& sel, const std::string& message) {
  if (!sel.isText()) endWithMessage(s, message);
  std::string type = inArea(s, f.area, [&] { return xbase::typeOf(s, sel.text()); });
  if (type == "UE" || type == "UI") endWithMessage(s, message);
}

// Whether `t`'s current record carries `key` in order 1 (a text key as a prefix).
bool carriesKey(Session& s, dbf::Table& t, const Value& key) {
  std::string keyText = t.indexKey(1);
  if (keyText.empty() || t.eof()) return false;
  Value v = t.evaluate(*xbase::compile(s, keyText));
  if (key.isText() && v.isText()) return v.text().starts_with(key.text());
  if (key.isNumber() && v.isNumber()) return key.num() == v.num();
  if (key.isDate() && v.isDate()) return key.day() == v.day();
  return false;
}

struct Selection {
  bool selected = false;
  bool byKey = false;
  Value key;
};

// Evaluates the selector in the external file's area and positions the file: a condition
// selects the current record when it holds there, else the first from the top that satisfies
// it; a key is sought in the first index.
Selection selectRecord(Session& s, const ExtFile& f, const Value& sel) {
  return inArea(s, f.area, [&] {
    Selection r;
    dbf::Table& t = *f.table;
    Value v = xbase::evaluate(s, sel.text());
    if (v.isLogical()) {
      if (!t.eof() && v.boolean()) {
        r.selected = true;
        return r;
      }
      for (t.goTop(); !t.eof(); t.skip(1))
        if (truthy(xbase::evaluate(s, sel.text()))) {
          r.selected = true;
          break;
        }
      return r;
    }
    if (!(v.isText() || v.isNumber() || v.isDate()) || registeredKey(s, f.index).empty() ||
        t.orderCount() < 1)
      endWithMessage(s, "cheie eronata sau fisier extern fara index !");
    r.byKey = true;
    r.key = v;
    r.selected = data::vfCode(s, v, {}, 1);
    return r;
  });
}

// ---- writing ----

bool deleteCurrent(Session& s, dbf::Table& t) {
  if (!data::recLock(s)) return false;
  bool ok = data::workAreas(s).guarded([&] {
    t.deleteRecord();
    t.commit();
  });
  data::unlock(s);
  return ok;
}

// Empties the table in the current area: physically when it is open exclusively, otherwise by
// deleting every record.
bool emptyTable(Session& s, dbf::Table& t) {
  if (t.exclusive()) return data::zap(s);
  bool ok = true;
  for (t.goTop(); !t.eof(); t.skip(1))
    if (!t.deleted()) ok = deleteCurrent(s, t) && ok;
  return ok;
}

// Puts `value` into field `name` of the current record; false when the field does not exist.
bool putNamed(Session& s, dbf::Table& t, const std::string& name, const Value& value) {
  int pos = t.fieldPos(xbase::alltrim(name));
  if (pos < 1) return false;
  data::workAreas(s).guarded([&] { t.putField(pos, value); });
  return true;
}

// ---- component variables of the current payroll file ----

Value blankOf(const Component& c) {
  switch (c.type) {
    case 'N':
      return Value::number(0, c.width, c.decimals);
    case 'D':
      return Value::date(0);
    case 'M':
      return Value::memo("");
    default:
      return Value::character(std::string(static_cast<std::size_t>(std::max(c.width, 0)), ' '));
  }
}

bool typeFits(const Component& c, const Value& v) {
  switch (c.type) {
    case 'N':
      return v.isNumber();
    case 'D':
      return v.isDate();
    default:
      return v.isText();
  }
}

struct PayrollFile {
  int area = 0;
  dbf::Table* table = nullptr;
  ComponentListRef list;
};

PayrollFile currentPayrollFile(Session& s) {
  PayrollFile p;
  const Value* fil = s.variable("X_FIL");
  p.area = fil && fil->isNumber() ? static_cast<int>(fil->num()) : 0;
  p.table = p.area > 0 ? data::workAreas(s).table(p.area) : nullptr;
  p.list = componentList(s);
  return p;
}

void declareVariables(xbase::PrivateScope& scope, const ComponentList& list) {
  for (const auto& c : list) scope.declare(c.varName(), blankOf(c));
}

void readRecord(Session& s, const PayrollFile& p) {
  for (const auto& c : *p.list)
    s.assign(c.varName(), c.fieldPos > 0 ? p.table->getField(c.fieldPos) : blankOf(c));
}

// Blank variables, then the initialisation formulas of the open components.
void initialiseRecord(Session& s, const ComponentList& list) {
  for (const auto& c : list) s.assign(c.varName(), blankOf(c));
  for (const auto& c : list) {
    if (!c.open || !c.init.isBlock()) continue;
    Value v = c.init.blockObj().call(s, {});
    if (!typeFits(c, v)) continue;
    if (v.isNumber()) {
      double scale = std::pow(10.0, c.decimals);
      v = Value::number(std::round(v.num() * scale) / scale, c.width, c.decimals);
    }
    s.assign(c.varName(), v);
  }
}

void writeRecord(Session& s, const PayrollFile& p) {
  auto& areas = data::workAreas(s);
  for (const auto& c : *p.list) {
    if (c.fieldPos < 1) continue;
    const Value* v = s.variable(c.varName());
    if (v) areas.guarded([&] { p.table->putField(c.fieldPos, *v); });
  }
  areas.guarded([&] { p.table->commit(); });
}

// Takes a record of the payroll file for filling: the next deleted record in physical order,
// recalled, else a new one. `scan` remembers where the search for deleted records stopped.
bool takeRecord(Session& s, const PayrollFile& p, std::uint32_t* scan) {
  dbf::Table& t = *p.table;
  auto& areas = data::workAreas(s);
  std::uint32_t count = t.recCount();
  while (*scan < count) {
    ++*scan;
    t.goTo(*scan);
    if (t.deleted()) {
      if (!data::recLock(s)) return false;
      areas.guarded([&] { t.recall(); });
      return true;
    }
  }
  return data::addRec(s);
}

// ---- TFLD state ----

struct TextLine {
  bool active = false;
  std::string line;
  int field = 0;        // the last field read by separator
  std::size_t pos = 0;  // where the last read ended (0-based)
};
const int kLineKey = 0;

TextLine& textLine(Session& s) {
  auto& slot = s.extension(&kLineKey);
  if (!slot) slot = std::make_shared<TextLine>();
  return *static_cast<TextLine*>(slot.get());
}

// Fills the current payroll file from rows handed out by `next` (which positions the source and
// answers false at the end); `cond` and the list's expressions are evaluated in `sourceArea`.
template <typename Next>
bool fill(Session& s, const PayrollFile& p, int sourceArea, const Value& cond,
          const std::vector<Pair>& pairs, Next next) {
  xbase::PrivateScope scope(s);
  declareVariables(scope, *p.list);
  std::uint32_t scan = 0;
  while (next()) {
    bool take = inArea(s, sourceArea, [&] { return truthy(evalExpr(s, cond)); });
    if (!take) continue;
    bool ok = inArea(s, p.area, [&] { return takeRecord(s, p, &scan); });
    if (!ok) return false;
    initialiseRecord(s, *p.list);
    for (const auto& pr : pairs) {
      Value v = inArea(s, sourceArea, [&] { return evalExpr(s, pr.expr); });
      if (pr.name.isText()) s.assign(xbase::alltrim(pr.name.text()), v);
    }
    inArea(s, p.area, [&] {
      writeRecord(s, p);
      return data::unlock(s);
    });
  }
  return true;
}

bool clearArg(ExtArgs a, std::size_t i) {
  const Value& v = argAt(a, i);
  if (v.isNil()) return true;
  if (v.isLogical()) return v.boolean();
  if (v.isNumber()) return v.num() == 1;
  return false;
}

std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  if (!in) return lines;
  std::string line;
  while (std::getline(in, line)) {
    std::size_t eof = line.find('\x1a');
    bool last = eof != std::string::npos;
    if (last) line.resize(eof);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!(last && line.empty())) lines.push_back(line);
    if (last) break;
  }
  return lines;
}

}  // namespace

Value extCit(Session& s, ExtArgs a) {
  ExtFile f = openExt(s, argAt(a, 0), false);
  if (!f.table) return Value();
  const std::string listMessage = "lista de parametri incorecta pentru functia ext_cit() !";
  checkSelector(s, f, argAt(a, 1), "parametru cheie/conditie din ext_cit() !");
  std::size_t next = 0;
  auto pairs = listOrFail(s, a, 2, true, &next, listMessage.c_str());
  Selection sel = selectRecord(s, f, argAt(a, 1));
  if (!sel.selected)
    inArea(s, f.area, [&] {
      f.table->goBottom();
      f.table->skip(1);
      return true;
    });
  Value last;
  for (const auto& pr : pairs) {
    last = inArea(s, f.area, [&] { return evalExpr(s, pr.expr); });
    if (pr.name.isText() && !s.evalState.noEffects) s.assign(xbase::alltrim(pr.name.text()), last);
  }
  return last;
}

bool extScr(Session& s, ExtArgs a) {
  if (s.evalState.noEffects) return false;
  ExtFile f = openExt(s, argAt(a, 0), true);
  if (!f.table) return false;
  checkSelector(s, f, argAt(a, 1), "parametru cheie/conditie din ext_scr() !");
  std::size_t next = 0;
  auto pairs =
      listOrFail(s, a, 2, false, &next, "lista de parametri incorecta pentru functia ext_scr() !");
  for (const auto& pr : pairs)
    if (f.table->fieldPos(xbase::alltrim(pr.name.text())) < 1) {
      data::Registry registry(s);
      endWithMessage(s, "Cimpul " + xbase::alltrim(pr.name.text()) + " nu exista in fisierul " +
                            registry.name(f.index));
    }
  Selection sel = selectRecord(s, f, argAt(a, 1));
  if (!sel.selected) return false;
  std::vector<Value> values;
  for (const auto& pr : pairs) values.push_back(evalExpr(s, pr.expr));  // the caller's area
  return inArea(s, f.area, [&] {
    if (!data::recLock(s)) return true;
    for (std::size_t i = 0; i < pairs.size(); ++i)
      putNamed(s, *f.table, pairs[i].name.text(), values[i]);
    data::workAreas(s).guarded([&] { f.table->commit(); });
    data::unlock(s);
    return true;
  });
}

bool extExista(Session& s, ExtArgs a) {
  ExtFile f = openExt(s, argAt(a, 0), false);
  if (!f.table) return false;
  checkSelector(s, f, argAt(a, 1), "parametru cheie/conditie din ext_exista() !");
  return selectRecord(s, f, argAt(a, 1)).selected;
}

bool extAdauga(Session& s, ExtArgs a) {
  if (s.evalState.noEffects) return false;
  ExtFile f = openExt(s, argAt(a, 0), true);
  if (!f.table) return false;
  std::size_t next = 0;
  auto pairs = listOrFail(s, a, 1, false, &next,
                          "lista de parametri incorecta pentru functia ext_adauga() !");
  std::vector<Value> values;
  for (const auto& pr : pairs) values.push_back(evalExpr(s, pr.expr));
  return inArea(s, f.area, [&] {
    if (!data::addRec(s)) return false;
    for (std::size_t i = 0; i < pairs.size(); ++i)
      putNamed(s, *f.table, pairs[i].name.text(), values[i]);  // a missing field is ignored
    data::workAreas(s).guarded([&] { f.table->commit(); });
    data::unlock(s);
    return true;
  });
}

bool extStergere(Session& s, ExtArgs a) {
  if (s.evalState.noEffects) return false;
  ExtFile f = openExt(s, argAt(a, 0), true);
  if (!f.table) return false;
  const Value& selArg = argAt(a, 1);
  dbf::Table& t = *f.table;
  if (selArg.isNil()) return inArea(s, f.area, [&] { return emptyTable(s, t); });
  checkSelector(s, f, selArg, "parametru cheie/conditie din ext_stergere() !");
  Selection sel = selectRecord(s, f, selArg);
  if (!sel.selected) return false;
  return inArea(s, f.area, [&] {
    bool any = false;
    if (sel.byKey) {
      int order = t.order();
      t.setOrder(1);
      t.seek(sel.key, false);
      while (!t.eof() && carriesKey(s, t, sel.key)) {
        any = deleteCurrent(s, t) || any;
        t.skip(1);
      }
      t.setOrder(order);
    } else {
      for (t.goTop(); !t.eof(); t.skip(1))
        if (!t.deleted() && truthy(xbase::evaluate(s, selArg.text())))
          any = deleteCurrent(s, t) || any;
    }
    return any;
  });
}

bool extCopiere(Session& s, ExtArgs a) {
  if (s.evalState.noEffects) return false;
  ExtFile f = openExt(s, argAt(a, 0), true);
  if (!f.table) return false;
  PayrollFile p = currentPayrollFile(s);
  const Value& cond = argAt(a, 1);
  if (!cond.isText()) endWithMessage(s, "parametru conditie din ext_copiere() !");
  std::size_t next = 0;
  auto pairs = listOrFail(s, a, 2, false, &next,
                          "lista de parametri incorecta pentru functia ext_copiere() !");
  if (!p.table || !p.list) return false;
  {
    xbase::PrivateScope probe(s);
    declareVariables(probe, *p.list);
    std::string type = inArea(s, p.area, [&] { return xbase::typeOf(s, cond.text()); });
    if (type == "UE" || type == "UI") endWithMessage(s, "parametru conditie din ext_copiere() !");
  }
  if (clearArg(a, next) && !argAt(a, next).isNil())
    inArea(s, f.area, [&] { return emptyTable(s, *f.table); });
  xbase::PrivateScope scope(s);
  declareVariables(scope, *p.list);
  int caller = data::workAreas(s).currentArea();
  dbf::Table& src = *p.table;
  std::uint32_t recno = src.recno();
  bool ok = true;
  for (src.goTop(); !src.eof(); src.skip(1)) {
    readRecord(s, p);
    if (!inArea(s, p.area, [&] { return truthy(xbase::evaluate(s, cond.text())); })) continue;
    std::vector<Value> values;
    for (const auto& pr : pairs)
      values.push_back(inArea(s, caller, [&] { return evalExpr(s, pr.expr); }));
    ok = inArea(s, f.area,
                [&] {
                  if (!data::addRec(s)) return false;
                  for (std::size_t i = 0; i < pairs.size(); ++i)
                    putNamed(s, *f.table, pairs[i].name.text(), values[i]);
                  data::workAreas(s).guarded([&] { f.table->commit(); });
                  data::unlock(s);
                  return true;
                }) &&
         ok;
  }
  src.goTo(recno);
  return ok;
}

bool extFisAdaugare(Session& s, ExtArgs a) {
  if (s.evalState.noEffects) return false;
  ExtFile f = openExt(s, argAt(a, 0), false);
  if (!f.table) return false;
  const Value& cond = argAt(a, 1);
  checkSelector(s, f, cond, "parametru conditie din ext_fis_adaugare() !");
  std::size_t next = 0;
  auto pairs = listOrFail(s, a, 2, false, &next,
                          "lista de parametri incorecta pentru functia ext_fis_adaugare !");
  PayrollFile p = currentPayrollFile(s);
  if (!p.table || !p.list) return false;
  if (clearArg(a, next)) inArea(s, p.area, [&] { return emptyTable(s, *p.table); });
  dbf::Table& src = *f.table;
  bool started = false;
  return fill(s, p, f.area, cond, pairs, [&] {
    if (!started) {
      src.goTop();
      started = true;
    } else {
      src.skip(1);
    }
    return !src.eof();
  });
}

bool extFisTAdaugare(Session& s, ExtArgs a) {
  if (s.evalState.noEffects) return false;
  std::string code = argAt(a, 0).isText() ? xbase::alltrim(argAt(a, 0).text()) : "";
  const Value* fil = code.empty() ? nullptr : s.variable(data::filVariable(code));
  if (!fil || !fil->isNumber() || fil->num() < 1) endWithMessage(s, "fisier inexistent " + code);
  const Value& cond = argAt(a, 1);
  // Only the syntax can be checked: the condition reads lines that are not there yet.
  bool valid = cond.isText();
  try {
    if (valid) xbase::compile(s, cond.text());
  } catch (const xbase::XbaseError&) {
    valid = false;
  }
  if (!valid) endWithMessage(s, "parametru conditie din ext_fisT_adaugare() !");
  std::size_t next = 0;
  auto pairs = listOrFail(s, a, 2, false, &next,
                          "lista de parametri incorecta pentru functia ext_fisT_adaugare !");
  PayrollFile p = currentPayrollFile(s);
  if (!p.table || !p.list) return false;
  bool locked = inArea(s, p.area, [&] { return data::filLock(s); });
  if (!locked) return false;
  if (clearArg(a, next)) inArea(s, p.area, [&] { return emptyTable(s, *p.table); });

  data::Registry registry(s);
  std::string path = registry.name(static_cast<int>(fil->num()));
  std::string base = path.substr(path.find_last_of('/') + 1);
  if (base.find('.') == std::string::npos) path += ".TXT";
  std::ifstream probe(dbf::resolveCase(path));
  bool readable = static_cast<bool>(probe);
  std::vector<std::string> lines = readLines(dbf::resolveCase(path));

  TextLine& state = textLine(s);
  struct Clear {
    TextLine& t;
    ~Clear() { t = TextLine{}; }
  } clear{state};
  std::size_t i = 0;
  int caller = data::workAreas(s).currentArea();
  bool ok = fill(s, p, caller, cond, pairs, [&] {
    if (i >= lines.size()) return false;
    state.active = true;
    state.line = lines[i++];
    state.field = 0;
    state.pos = 0;
    return true;
  });
  inArea(s, p.area, [&] { return data::unlock(s); });
  return ok && readable;
}

Value tFld(Session& s, ExtArgs a) {
  TextLine& t = textLine(s);
  if (!t.active) endWithMessage(s, "tFLD() nu este apelat din ext_fisT_adaugare()");
  const Value& what = argAt(a, 0);
  const Value& n = argAt(a, 1);
  if (!n.isNil() && !n.isNumber())
    endWithMessage(s, "parametru numar ordine cimp/numar ordine caracter in tFLD()");
  std::string value;
  if (what.isText() && !what.text().empty()) {
    const std::string& sep = what.text();
    int want = n.isNumber() ? static_cast<int>(n.num()) : t.field + 1;
    t.field = want;
    // The fields of the line, numbered from 1.
    std::size_t start = 0;
    int index = 1;
    bool found = want >= 1;
    while (found && index < want) {
      std::size_t at = t.line.find(sep, start);
      if (at == std::string::npos) {
        found = false;
        break;
      }
      start = at + sep.size();
      ++index;
    }
    if (found) {
      std::size_t end = t.line.find(sep, start);
      value = t.line.substr(start, end == std::string::npos ? std::string::npos : end - start);
      t.pos = end == std::string::npos ? t.line.size() : end + sep.size();
    }
  } else if (what.isNumber()) {
    long long width = static_cast<long long>(what.num());
    std::size_t from = n.isNumber() && n.num() >= 1 ? static_cast<std::size_t>(n.num()) - 1 : t.pos;
    if (width > 0 && from < t.line.size())
      value = t.line.substr(from, static_cast<std::size_t>(width));
    t.pos = from + static_cast<std::size_t>(std::max(width, 0LL));
  } else {
    endWithMessage(s, "parametru caracter separator/lungime cimp in tFLD()");
  }
  const Value& quote = argAt(a, 2);
  if (quote.isText() && !quote.text().empty()) {
    const std::string& q = quote.text();
    if (value.size() >= 2 * q.size() && value.starts_with(q) && value.ends_with(q))
      value = value.substr(q.size(), value.size() - 2 * q.size());
  }
  return Value::character(value);
}

namespace {

Value fCit(Session& s, ExtArgs a) { return extCit(s, a); }
Value fScr(Session& s, ExtArgs a) { return Value::logical(extScr(s, a)); }
Value fExista(Session& s, ExtArgs a) { return Value::logical(extExista(s, a)); }
Value fAdauga(Session& s, ExtArgs a) { return Value::logical(extAdauga(s, a)); }
Value fStergere(Session& s, ExtArgs a) { return Value::logical(extStergere(s, a)); }
Value fCopiere(Session& s, ExtArgs a) { return Value::logical(extCopiere(s, a)); }
Value fFis(Session& s, ExtArgs a) { return Value::logical(extFisAdaugare(s, a)); }
Value fFisT(Session& s, ExtArgs a) { return Value::logical(extFisTAdaugare(s, a)); }
Value fTFld(Session& s, ExtArgs a) { return tFld(s, a); }

}  // namespace

void registerExternalFileFunctions(Session& s) {
  const std::pair<const char*, xbase::NativeFunction> table[] = {
      {"EXT_CIT", fCit},
      {"EXT_SCR", fScr},
      {"EXT_EXISTA", fExista},
      {"EXT_ADAUGA", fAdauga},
      {"EXT_STERGERE", fStergere},
      {"EXT_COPIERE", fCopiere},
      {"EXT_FIS_ADAUGARE", fFis},
      {"EXT_FIST_ADAUGARE", fFisT},
      {"TFLD", fTFld},
  };
  for (const auto& [name, fn] : table) s.registerFunction(name, fn);
}

}  // namespace payora::engine
