// FIS_VALSUC (breaks between successive records) and FIS_CORECTIE (the time sheets' groups
// balanced against their totals).
#include <unistd.h>

#include <vector>

#include "data/access.h"
#include "data/environment.h"
#include "data/registry.h"
#include "engine/component.h"
#include "engine/component_list.h"
#include "engine/engine_util.h"
#include "engine/formula_compile.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/error.h"
#include "platform/xbase/lib/text.h"
#include "ui/messages.h"
#include "workspace/calc_file_support.h"
#include "workspace/calc_file_verbs.h"
#include "workspace/record_editor.h"

namespace payora::workspace {

using xbase::Value;

namespace {

bool sameBreakKey(const Value& a, const Value& b) {
  if (a.isText() && b.isText()) return a.text() == b.text();
  if (a.isNumber() && b.isNumber()) return a.num() == b.num();
  if (a.isDate() && b.isDate()) return a.day() == b.day();
  if (a.isLogical() && b.isLogical()) return a.boolean() == b.boolean();
  return a.isNil() && b.isNil();
}

struct Check {
  xbase::ExprRef test;     // "op1 <operator> op2"
  xbase::ExprRef value;    // remembered for the next record
  xbase::ExprRef compare;  // OP2
  Value remembered;
};

std::string itemText(const Value& a, std::size_t i) {
  if (!a.isArray() || i >= a.items().size() || !a.items()[i].isText()) return "";
  return a.items()[i].text();
}

// Puts the file's own orders back after a temporary index, and removes that index.
struct TemporaryOrder {
  dbf::Table& t;
  std::vector<std::string> indexes;
  int order;
  std::string path;
  ~TemporaryOrder() {
    if (path.empty()) {
      t.setOrder(order);
      return;
    }
    try {
      t.clearIndexes();
      for (const auto& i : indexes) t.attachIndex(i);
      t.setOrder(order);
    } catch (const xbase::XbaseError&) {
      // Left without its orders; the next open of the file attaches them again.
    }
    ::unlink(path.c_str());
  }
};

}  // namespace

bool fisValsuc(xbase::Session& s, const std::string& keyIn, const Value& checks,
               const std::string& targetIn, const Value& value) {
  auto f = editedFile(s);
  if (!f) return false;
  dbf::Table& t = *f->table;
  auto& areas = data::workAreas(s);
  engine::KeepArea keepArea(areas);
  areas.selectArea(f->area);
  const std::string key = xbase::alltrim(keyIn);
  const engine::Component* target = engine::findComponent(*f->components, xbase::alltrim(targetIn));
  if (key.empty() || !target) return false;

  detail::WholeFileHold hold(s, t);
  if (!hold.held()) return false;
  const std::uint32_t here = t.eof() ? 0 : t.recno();
  TemporaryOrder restore{t, {}, t.order(), {}};
  for (int i = 1; i <= t.orderCount(); ++i)
    if (auto* n = t.orderFile(i)) restore.indexes.push_back(n->path());
  // The index that the key leads, else one built for the walk.
  int order = 0;
  auto leaders = engine::bldIndOrd(s, f->area);
  for (std::size_t i = 0; i < leaders.size(); ++i)
    if (!leaders[i].empty() && xbase::upper(xbase::rtrim(leaders[i])) == xbase::upper(key))
      order = static_cast<int>(i) + 1;
  if (order > 0) {
    t.setOrder(order);
  } else {
    data::Registry reg(s);
    std::string folder = reg.folder(reg.indexOf("tmp"));
    restore.path = folder + "MAN" + data::stationId() + ".NTX";
    std::string fieldKey = engine::sessionTranslator(s, f->code)->fieldMode(key);
    if (!areas.guarded([&] { t.createIndex(restore.path, fieldKey, false); })) return false;
  }

  xbase::PrivateScope scope(s);
  declareFormVariables(s, scope, *f);
  scope.declare("OP1");
  scope.declare("OP2");
  auto compileVar = [&](const std::string& text) {
    return xbase::compile(s, engine::translateFormula(s, f->code, text));
  };
  xbase::ExprRef keyExpr = compileVar(key);
  std::vector<Check> list;
  if (checks.isArray())
    for (const Value& c : checks.items()) {
      if (!c.isArray() || c.items().size() < 3) continue;
      list.push_back({xbase::compile(s, "op1 " + itemText(c, 0) + " op2"),
                      compileVar(itemText(c, 1)), compileVar(itemText(c, 2)), Value()});
    }
  Value previous;
  bool first = true;
  for (t.goTop(); !t.eof(); t.skip(1)) {
    if (t.deleted()) continue;
    salRead(s, *f);
    areas.selectArea(f->area);
    Value k = keyExpr->eval(s);
    const bool continues = !first && sameBreakKey(k, previous);
    bool failed = false;
    for (auto& c : list) {
      // A record that starts a key has nothing to compare with (the first one not even a
      // remembered value): its checks cannot mark it.
      if (continues && !failed) {
        s.assign("OP1", c.remembered);
        s.assign("OP2", c.compare->eval(s));
        failed = !detail::isTrue(c.test->eval(s));
      }
      c.remembered = c.value->eval(s);
    }
    Value mark = continues && failed ? value : Value::character("");
    if (engine::valueFits(*target, mark))
      s.assign(target->varName(), engine::asStored(*target, mark));
    areas.selectArea(f->area);
    salWrite(s, *f);
    t.commit();
    previous = k;
    first = false;
  }
  t.flush();
  if (here) t.goTo(here);
  return true;
}

bool fisCorectie(xbase::Session& s) {
  auto f = editedFile(s);
  if (!f) return false;
  if (f->code.empty() || xbase::upper(f->code)[0] != 'T') {
    ui::mesErr(s, "Tip fisier eronat", 0.0);
    return false;
  }
  dbf::Table& t = *f->table;
  auto& areas = data::workAreas(s);
  engine::KeepArea keepArea(areas);
  areas.selectArea(f->area);
  const std::string prefix = "S" + xbase::upper(f->code);
  const int type = t.fieldPos(prefix), g60 = t.fieldPos(prefix + "G60"),
            g33 = t.fieldPos(prefix + "G33"), g34 = t.fieldPos(prefix + "G34"),
            g35 = t.fieldPos(prefix + "G35"), g36 = t.fieldPos(prefix + "G36"),
            counterField = t.fieldPos("NB_UPD");
  if (!type || !g60 || !g33 || !g34 || !g35 || !g36) {
    ui::mesErr(s, "Tip fisier eronat", 0.0);
    return false;
  }
  detail::WholeFileHold hold(s, t);
  if (!hold.held()) return false;
  const int order = t.order();
  auto num = [&](int pos) {
    Value v = t.getField(pos);
    return v.isNumber() ? v.num() : 0.0;
  };
  auto put = [&](int pos, double v) {
    t.putField(pos, Value::number(v, t.fields()[pos - 1].width, t.fields()[pos - 1].decimals));
    if (counterField) {
      Value c = t.getField(counterField);
      t.putField(counterField, Value::number(static_cast<double>(nextCounter(
                                                 c.isNumber() ? static_cast<long>(c.num()) : 0)),
                                             3, 0));
    }
    t.commit();
  };

  // The total records go first: they are made again from the groups.
  t.setOrder(0);
  for (t.goTop(); !t.eof(); t.skip(1)) {
    if (t.deleted()) continue;
    Value v = t.getField(type);
    if (v.isText() && xbase::rtrim(v.text()) == "T") {
      t.deleteRecord();
      t.commit();
    }
  }

  t.setOrder(2);
  bool open = false;  // a group has records and no closing record yet
  Value group;
  double counter = 1, sum = 0;
  auto unclosed = [&] {
    if (open)
      ui::mesErr(s,
                 "*** Eroare formatie: " +
                     (group.isText()     ? xbase::rtrim(group.text())
                      : group.isNumber() ? std::to_string(static_cast<long long>(group.num()))
                                         : std::string()),
                 0.0);
  };
  for (t.goTop(); !t.eof(); t.skip(1)) {
    if (t.deleted()) continue;
    Value g = t.getField(g60);
    if (!open || !sameBreakKey(g, group)) {
      unclosed();
      group = g;
      counter = 1;
      sum = 0;
      open = true;
    }
    if (num(g34) != counter) {
      sum += num(g35);
      put(g36, 0);
      counter += 1;
    } else {
      put(g36, num(g33) - (sum + num(g35)));
      open = false;
    }
  }
  unclosed();
  t.setOrder(order);
  t.flush();
  t.goTop();
  return true;
}

}  // namespace payora::workspace
