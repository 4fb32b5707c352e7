// CIMP_TOTAL and CIMP_CIT: a sum over, or a value from, another open file, evaluated in that
// file's work area; the caller's area and the file's record are put back.
#include "data/access.h"
#include "data/registry.h"
#include "engine/engine_util.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/lib/text.h"
#include "workspace/calc_file_support.h"
#include "workspace/calc_file_verbs.h"

namespace payora::workspace {

using xbase::Value;

namespace {

// The open table of `code`, or null with the message saying why.
dbf::Table* openTableOf(xbase::Session& s, const std::string& code, std::string& message) {
  const std::string c = xbase::alltrim(code);
  data::Registry reg(s);
  const int index = reg.indexOf(xbase::lower(c));
  if (!reg.valid(index)) {
    message = c + "- fisier absent";
    return nullptr;
  }
  dbf::Table* t = data::workAreas(s).table(index);
  if (!t) message = c + "- fisier nedeschis";
  return t;
}

// Walks the visible records from the top with the table's area selected; `visit` answers
// whether to go on. The area and the record are put back.
template <class Visit>
void walk(xbase::Session& s, dbf::Table& t, Visit&& visit) {
  auto& areas = data::workAreas(s);
  engine::KeepArea keep(areas);
  areas.selectArea(t.area());
  const std::uint32_t here = t.eof() ? 0 : t.recno();
  struct Back {
    dbf::Table& t;
    std::uint32_t here;
    ~Back() {
      if (here)
        t.goTo(here);
      else
        t.goBottom(), t.skip(1);
    }
  } back{t, here};
  for (t.goTop(); !t.eof(); t.skip(1)) {
    areas.selectArea(t.area());
    if (!visit()) return;
  }
  areas.selectArea(t.area());
  visit();  // at the end of the file: the caller decides what the phantom record is for
}

xbase::ExprRef compileOrNull(xbase::Session& s, const std::string& text) {
  if (xbase::alltrim(text).empty()) return nullptr;
  return xbase::compile(s, text);
}

}  // namespace

Value cimpTotal(xbase::Session& s, const std::string& code, const std::string& condition,
                const std::string& expression, std::string& message) {
  message.clear();
  dbf::Table* t = openTableOf(s, code, message);
  if (!t) return Value::integer(0);
  auto cond = compileOrNull(s, condition);
  auto expr = compileOrNull(s, expression);
  double sum = 0;
  int decimals = 0;
  walk(s, *t, [&] {
    if (t->eof()) return false;
    if (cond && !detail::isTrue(cond->eval(s))) return true;
    if (!expr) return true;
    Value v = expr->eval(s);
    if (v.isNumber()) {
      sum += v.num();
      decimals = std::max(decimals, v.decimals());
    }
    return true;
  });
  return Value::number(sum, xbase::kDefaultWidth, decimals);
}

Value cimpCit(xbase::Session& s, const std::string& code, const std::string& condition,
              const std::string& expression, std::string& message) {
  message.clear();
  dbf::Table* t = openTableOf(s, code, message);
  if (!t) return Value();
  auto cond = compileOrNull(s, condition);
  auto expr = compileOrNull(s, expression);
  Value out;
  walk(s, *t, [&] {
    if (!t->eof() && cond && !detail::isTrue(cond->eval(s))) return true;
    if (t->eof()) message = "Eroare, valoare negasita";
    if (expr) out = expr->eval(s);
    return false;
  });
  return out;
}

}  // namespace payora::workspace
