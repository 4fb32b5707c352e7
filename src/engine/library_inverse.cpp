/*
 * Searches for the value of a component variable that brings a result expression of the record to
 * a target. inverse reads the INV_CALCUL or INV_RECALCUL arguments and builds an InverseProblem:
 * its result runs the expression block, and its recalc runs artCalcul with mode 'C' or 'R'.
 * inverseCalc then drives the stepping search. A flag kept per session blocks nested inverse calls
 * while the recalculation evaluates the record's formulas again. A guard clears that flag and puts
 * back the current calculation component however the call ends.
 */
#include "engine/library_inverse.h"

#include <cmath>
#include <memory>

#include "engine/calc_verbs.h"
#include "engine/component.h"
#include "engine/engine_util.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/lib/numbers.h"
#include "platform/xbase/lib/text.h"
#include "util/args.h"

namespace payora::engine {

using xbase::Session;
using xbase::Value;

namespace {

// Results are amounts: compared to a millionth, so that binary noise never hides an equality.
bool sameToMillionth(double a, double b) { return std::fabs(a - b) < 5e-7; }

}  // namespace

bool inverseCalc(Session& s, const InverseProblem& p, int& used) {
  used = 0;
  const Value* start = s.variable(p.variable);
  if (!start || !start->isNumber()) return false;
  const Value original = *start;
  const int width = original.width();
  const int decimals = original.decimals();

  // The search only ever gets finer. Starting above 0, it finishes after the round at exponent 0,
  // so the answer is within one unit and its result may end just below the target. Starting at or
  // below 0, only that single round runs.
  int exponent = p.exponent;
  double value = original.num();
  auto change = [&](double delta) {
    // Rounding to the finer of the step's place and the variable's decimals keeps repeated
    // additions from drifting in binary.
    value = xbase::roundDecimal(value + delta, std::max(decimals, -exponent));
    s.assign(p.variable, Value::number(value, width, decimals));
    ++used;
    p.recalc();
    return p.result();
  };
  // On failure the variable gets its original value back, and the record is recalculated so its
  // other components match that value again.
  auto fail = [&] {
    s.assign(p.variable, original);
    p.recalc();
    return false;
  };

  std::optional<double> r = p.result();
  if (!r) return fail();
  if (sameToMillionth(*r, p.target)) return true;
  for (;;) {
    const double step = std::pow(10.0, exponent);
    while (*r < p.target || sameToMillionth(*r, p.target)) {
      // The budget is checked before each change, so at most budget changes are made; a result
      // that is not a number fails at once.
      if (used >= p.budget || !(r = change(step))) return fail();
      if (sameToMillionth(*r, p.target)) return true;
    }
    while (*r > p.target) {
      if (used >= p.budget || !(r = change(-step))) return fail();
      if (sameToMillionth(*r, p.target)) return true;
    }
    if (exponent <= 0) return true;
    --exponent;
  }
}

namespace {

using Args = std::span<Value>;

// One inverse calculation at a time: the recalculation evaluates every formula of the record,
// including the one that asked for the inverse, which must not start another.
const char kRunningKey = 0;

// The flag lives in a session extension slot keyed by the address of kRunningKey and is created on
// first use.
bool& running(Session& s) {
  auto& slot = s.extension(&kRunningKey);
  if (!slot) slot = std::make_shared<bool>(false);
  return *static_cast<bool*>(slot.get());
}

Value inverse(Session& s, Args a, char mode) {
  bool& busy = running(s);
  // A nested call returns NIL instead of false, which tells it apart from a search that failed.
  if (busy) return Value();
  ComponentListRef list = componentList(s);
  const Value& name = util::argAt(a, 0);
  const Value& expr = util::argAt(a, 2);
  if (!list || !name.isText() || !(expr.isText() || expr.isBlock()) ||
      !util::argAt(a, 3).isNumber())
    return Value::logical(false);

  struct Guard {
    Session& s;
    bool& busy;
    std::string component;
    ~Guard() {
      busy = false;
      setCurrentCalcComponent(s, component);
    }
  } guard{s, busy, currentCalcComponent(s)};
  busy = true;

  // A text expression is compiled into a block on every call.
  xbase::BlockRef block =
      expr.isBlock() ? expr.blockRef() : xbase::compileBlock(s, xbase::alltrim(expr.text()));
  InverseProblem p;
  p.variable = xbase::alltrim(name.text());
  // Steps between a millionth and 10^15: amounts beyond cannot be stored anyway.
  p.exponent = clampInt(util::numOr(a, 1, 0), -6, 15);
  p.target = util::argAt(a, 3).num();
  const Value& budget = util::argAt(a, 4);
  // A missing budget, or one below 1, keeps the default of 100 changes.
  if (budget.isNumber() && budget.num() >= 1) p.budget = clampInt(budget.num(), 1, 1000000);
  // Both lambdas capture locals by reference, which holds only because p is used within this call.
  p.result = [&]() -> std::optional<double> {
    Value v = block->call(s, {});
    if (!v.isNumber()) return std::nullopt;
    return v.num();
  };
  p.recalc = [&] { artCalcul(s, *list, mode); };
  int used = 0;
  const bool ok = inverseCalc(s, p, used);
  // Argument 4 is read as the budget and written back as the number of changes used.
  util::setRef(a, 4, Value::integer(used));
  return Value::logical(ok);
}

Value fInvCalcul(Session& s, Args a) { return inverse(s, a, 'C'); }
Value fInvRecalcul(Session& s, Args a) { return inverse(s, a, 'R'); }

}  // namespace

void registerInverseFunctions(Session& s) {
  s.registerFunction("INV_CALCUL", fInvCalcul);
  s.registerFunction("INV_RECALCUL", fInvRecalcul);
}

}  // namespace payora::engine
