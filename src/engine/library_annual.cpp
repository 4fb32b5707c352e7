#include "engine/library_annual.h"

#include <cmath>
#include <cstdio>

#include "platform/xbase/compiler.h"
#include "platform/xbase/lib/numbers.h"
#include "platform/xbase/lib/text.h"
#include "util/args.h"

namespace payora::engine {

using xbase::Session;
using xbase::Value;

namespace {

// Amounts compare to the hundredth.
bool sameAmount(double a, double b) { return std::fabs(a - b) < 0.005; }

double valueFor(Session& s, const std::string& expression, int month) {
  Value v = xbase::evaluate(s, forMonth(expression, month));
  return v.isNumber() ? v.num() : 0;
}

template <typename F>
bool everyMonth(int first, int last, bool inside, F check) {
  for (int m = 1; m <= 12; ++m)
    if ((m >= first && m <= last) == inside && !check(m)) return false;
  return true;
}

}  // namespace

std::string forMonth(const std::string& expression, int month) {
  char mm[3];
  std::snprintf(mm, sizeof mm, "%02d", month);
  return xbase::strtran(expression, "ll", mm);
}

bool ffInNe0(Session& s, int first, int last, const std::vector<std::string>& exprs) {
  return everyMonth(first, last, true, [&](int m) {
    for (const auto& e : exprs)
      if (sameAmount(valueFor(s, e, m), 0)) return false;
    return true;
  });
}

bool ffExEg0(Session& s, int first, int last, const std::vector<std::string>& exprs) {
  return everyMonth(first, last, false, [&](int m) {
    for (const auto& e : exprs)
      if (!sameAmount(valueFor(s, e, m), 0)) return false;
    return true;
  });
}

bool ffInDed(Session& s, int first, int last, const std::vector<std::string>& exprs,
             const std::vector<double>& allowed, double add1, double add2) {
  for (const auto& e : exprs) {
    bool shown1 = !(add1 > 0), shown2 = !(add2 > 0);
    const bool ok = everyMonth(first, last, true, [&](int m) {
      const double v = valueFor(s, e, m);
      if (sameAmount(v, 0)) return true;
      bool fits = false;
      for (double a : allowed) {
        if (sameAmount(v, a)) fits = true;
        if (sameAmount(v, a + add1)) fits = true, shown1 = shown1 || add1 > 0;
        if (sameAmount(v, a + add2)) fits = true, shown2 = shown2 || add2 > 0;
      }
      return fits;
    });
    if (!ok || !shown1 || !shown2) return false;
  }
  return true;
}

namespace {

using Args = std::span<Value>;

// A month given as "01".."12" or as a number; `fallback` otherwise.
int monthArg(Args a, std::size_t i, int fallback) {
  const Value& v = util::argAt(a, i);
  double m = fallback;
  if (v.isNumber()) m = v.num();
  if (v.isText() && !xbase::alltrim(v.text()).empty())
    m = xbase::val(xbase::alltrim(v.text())).num();
  // Outside 0..13 a month selects nothing more than 0 or 13 would.
  if (!(m >= 0)) return 0;
  return m > 13 ? 13 : static_cast<int>(m);
}

std::vector<std::string> expressions(Args a, std::size_t i) {
  std::vector<std::string> out;
  const Value& v = util::argAt(a, i);
  if (v.isText()) out.push_back(v.text());
  if (v.isArray())
    for (const Value& e : v.items())
      if (e.isText()) out.push_back(e.text());
  return out;
}

std::vector<double> numbers(const Value& v) {
  std::vector<double> out;
  if (v.isNumber()) out.push_back(v.num());
  if (v.isArray())
    for (const Value& e : v.items())
      if (e.isNumber()) out.push_back(e.num());
  return out;
}

Value fInNe0(Session& s, Args a) {
  return Value::logical(ffInNe0(s, monthArg(a, 0, 1), monthArg(a, 1, 12), expressions(a, 2)));
}
Value fExEg0(Session& s, Args a) {
  return Value::logical(ffExEg0(s, monthArg(a, 0, 1), monthArg(a, 1, 12), expressions(a, 2)));
}
Value fInDed(Session& s, Args a) {
  return Value::logical(ffInDed(s, monthArg(a, 0, 1), monthArg(a, 1, 12), expressions(a, 2),
                                numbers(util::argAt(a, 3)), util::numOr(a, 4, 0),
                                util::numOr(a, 5, 0)));
}

}  // namespace

void registerAnnualFunctions(Session& s) {
  s.registerFunction("FF_IN_NE0", fInNe0);
  s.registerFunction("FF_EX_EG0", fExEg0);
  s.registerFunction("FF_EX_DED", fExEg0);
  s.registerFunction("FF_IN_DED", fInDed);
}

}  // namespace payora::engine
