#include "engine/constants_functions.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <span>

#include "data/access.h"
#include "data/frontend.h"
#include "engine/borrowed_tables.h"
#include "engine/calc_verbs.h"
#include "engine/constants_window.h"
#include "engine/dictionary_tables.h"
#include "engine/engine_util.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/lib/args.h"
#include "platform/xbase/lib/text.h"
#include "platform/xbase/numeric.h"
#include "platform/xbase/session.h"
#include "util/args.h"

namespace payora::engine {

using xbase::Value;

FunValue funiDirCalc(char kind, const std::vector<Interval>& intervals, double x) {
  if (intervals.empty()) return {0, kFuniBadCode};
  for (const auto& i : intervals) {
    switch (kind) {
      case 'F':
        if (x < i.ls) return {i.cf, ""};
        break;
      case 'I':
        if (x <= xbase::roundHalfAway(i.ls, 0)) return {i.cf, ""};
        break;
      case 'P':
        if (x <= i.ls) return {i.cf + (x - i.li) * i.cp / 100.0, ""};
        break;
      default:
        return {0, kFuniBadCode};
    }
  }
  return {0, kFuniOutOfBounds};
}

Inverse funiInvCalc(const std::vector<Interval>& intervals, double net) {
  Inverse r;
  if (intervals.empty()) {
    r.reason = kFuniBadCode;
    return r;
  }
  for (const auto& i : intervals) {
    double x = 0;
    if (i.cp == 100) {
      // Everything above the lower bound goes: only the bound itself leaves this net.
      if (net != i.li - i.cf) continue;
      x = i.li;
    } else {
      double k = i.cp / 100.0;
      x = xbase::roundHalfAway((net + i.cf - i.li * k) / (1 - k), 0);
      if (x > i.ls) continue;
    }
    r.ok = true;
    r.argument = x;
    r.difference = x - net;
    return r;
  }
  r.reason = kFuniOutOfBounds;
  return r;
}

std::string calcPrefix(xbase::Session& s) {
  std::string code = xbase::rtrim(currentCalcComponent(s));
  return code.empty() ? code : "Cimp " + code + ": ";
}

namespace {

bool allAvailable(xbase::Session& s, const std::vector<std::string>& aliases) {
  return std::all_of(aliases.begin(), aliases.end(),
                     [&](const std::string& a) { return tableAvailable(s, a); });
}

// The registered aliases the call needs, read-only; `ok` false when one is not registered or
// could not be opened.
class Borrow : public BorrowedTables {
 public:
  Borrow(xbase::Session& s, const std::vector<std::string>& aliases)
      : BorrowedTables(s, aliases, "R", allAvailable(s, aliases)) {}
};

std::string codeText(const Value& code) { return xbase::rtrim(code.text()); }

Answer numberAnswer(double v, int decimals, std::optional<int> round) {
  if (round) return {xbase::computedNumber(xbase::roundHalfAway(v, *round), *round), ""};
  return {xbase::computedNumber(v, decimals), ""};
}

Answer fail(Value zero, std::string message) { return {std::move(zero), std::move(message)}; }

// The entries COFCT read while a snapshot lives.
struct Snapshot {
  int depth = 0;
  std::map<std::string, std::pair<CfEntry, std::vector<Interval>>> entries;
};

Snapshot& snapshot(xbase::Session& s) {
  static const char key = 0;
  auto& slot = s.extension(&key);
  if (!slot) slot = std::make_shared<Snapshot>();
  return *static_cast<Snapshot*>(slot.get());
}

}  // namespace

ConstantsSnapshot::ConstantsSnapshot(xbase::Session& s) : session_(s) { ++snapshot(s).depth; }

ConstantsSnapshot::~ConstantsSnapshot() {
  Snapshot& snap = snapshot(session_);
  if (--snap.depth == 0) snap.entries.clear();
}

Answer cofct(xbase::Session& s, const Value& code, const Value& argument,
             std::optional<int> decimals) {
  const std::string prefix = calcPrefix(s);
  const Value zero = xbase::computedNumber(0, decimals.value_or(0));
  if (!code.isText()) return fail(zero, prefix + "COFCT() - argument eronat !");
  const std::string name = codeText(code);
  const std::string missing = prefix + "COFCT(), " + name + " - constanta/functie inexistenta !";
  std::optional<CfEntry> e;
  std::vector<Interval> intervals;
  Snapshot& snap = snapshot(s);
  if (auto hit = snap.entries.find(name); snap.depth > 0 && hit != snap.entries.end()) {
    e = hit->second.first;
    intervals = hit->second.second;
  } else {
    Borrow b(s, {kCfAlias});
    if (!b.ok()) return fail(zero, missing);
    e = readCf(s, name);
    if (!e) return fail(zero, missing);
    if (isFunctionKind(e->kind)) {
      Borrow f(s, {kFuniAlias});
      intervals = readIntervals(s, e->code);
    }
    if (snap.depth > 0) snap.entries[name] = {*e, intervals};
  }
  switch (e->kind) {
    case 'C':
      return numberAnswer(e->value, e->valueDecimals, decimals);
    case 'O':
    case 'D':
      return {Value::character(e->valcod), ""};
    case 'F':
    case 'I':
    case 'P': {
      FunValue f = argument.isNumber() ? funiDirCalc(e->kind, intervals, argument.num())
                                       : FunValue{0, kFuniBadCall};
      if (!f.reason.empty()) return fail(zero, prefix + "COFCT(), " + name + " - " + f.reason);
      // Fixed amounts keep two decimals; a progressive share of the excess may need more.
      return numberAnswer(f.value, e->kind == 'P' ? 4 : 2, decimals);
    }
    default:
      return fail(zero, missing);
  }
}

Answer codict(xbase::Session& s, const Value& code, std::string* description) {
  const std::string prefix = calcPrefix(s);
  if (description) description->clear();
  const Value empty = Value::character("");
  if (!code.isText()) return fail(empty, prefix + "CoDict() - argument eronat !");
  const std::string name = codeText(code);
  std::optional<CfEntry> e;
  {
    Borrow b(s, {kCfAlias});
    if (b.ok()) e = readCf(s, name);
  }
  if (!e) return fail(empty, prefix + "CoDict(), " + name + " - constanta/functie inexistenta !");
  if (e->kind != 'D') return {Value(), ""};
  std::string trimmed = xbase::rtrim(e->valcod);
  std::vector<DictTerm> terms;
  auto width = dictRubricWidth(s, e->code, &terms);
  if (!width)
    return fail(Value::character(e->valcod),
                prefix + "CoDict(), " + name + " - Rubrica inexistenta !");
  std::string term =
      xbase::padRight(trimmed, std::max<long long>(*width, static_cast<long long>(trimmed.size())));
  auto found = std::find_if(terms.begin(), terms.end(),
                            [&](const DictTerm& t) { return t.term == trimmed; });
  if (trimmed.empty() || found == terms.end())
    return fail(empty, prefix + "CoDict(), " + trimmed + " - Termen inexistent !");
  if (description) *description = found->description;
  return {Value::character(term), ""};
}

Answer funiDirCalc(xbase::Session& s, const Value& code, const Value& argument) {
  const std::string prefix = calcPrefix(s);
  const Value zero = xbase::computedNumber(0, 0);
  if (!code.isText()) return fail(zero, prefix + "FUNI_DIRCALC() - argument eronat !");
  const std::string name = codeText(code);
  std::optional<CfEntry> e;
  std::vector<Interval> intervals;
  {
    Borrow b(s, {kCfAlias, kFuniAlias});
    if (b.ok()) {
      e = readCf(s, name);
      if (e) intervals = readIntervals(s, e->code);
    }
  }
  if (!e)
    return fail(zero, prefix + "FUNI_DIRCALC(), " + name + " - constanta/functie inexistenta !");
  FunValue f = !argument.isNumber()      ? FunValue{0, kFuniBadCall}
               : isFunctionKind(e->kind) ? funiDirCalc(e->kind, intervals, argument.num())
                                         : FunValue{0, kFuniBadCode};
  if (!f.reason.empty()) return fail(zero, prefix + "FUNI_DIRCALC(), " + name + " - " + f.reason);
  return numberAnswer(f.value, e->kind == 'P' ? 4 : 2, std::nullopt);
}

Answer funiInvCalc(xbase::Session& s, const Value& code, const Value& net, double* argument,
                   double* difference) {
  *argument = *difference = 0;
  const std::string prefix = calcPrefix(s);
  if (!code.isText())
    return fail(Value::logical(false), prefix + "FUNI_INVCALC() - argument eronat !");
  const std::string name = codeText(code);
  std::optional<CfEntry> e;
  std::vector<Interval> intervals;
  {
    Borrow b(s, {kCfAlias, kFuniAlias});
    if (b.ok()) {
      e = readCf(s, name);
      if (e) intervals = readIntervals(s, e->code);
    }
  }
  if (!e)
    return fail(Value::logical(false),
                prefix + "FUNI_INVCALC(), " + name + " - constanta/functie inexistenta !");
  // Only a progressive scale has an inverse that this computes.
  Inverse r;
  if (!net.isNumber())
    r.reason = kFuniBadCall;
  else if (e->kind != 'P')
    r.reason = kFuniBadCode;
  else
    r = funiInvCalc(intervals, net.num());
  if (!r.ok)
    return fail(Value::logical(false), prefix + "FUNI_INVCALC(), " + name + " - " + r.reason);
  *argument = r.argument;
  *difference = r.difference;
  return {Value::logical(true), ""};
}

namespace {

using Args = std::span<Value>;
using xbase::lib::argAt;

// The message goes to the by-reference argument `i` when the caller passed one, else it is
// shown as an error.
Value deliver(xbase::Session& s, Args a, std::size_t i, Answer r) {
  if (i < a.size())
    a[i] = Value::character(r.message);
  else if (!r.message.empty())
    data::frontend(s).alert(r.message);
  return std::move(r.value);
}

}  // namespace

void registerConstantsFunctions(xbase::Session& s) {
  s.registerFunction("COFCT", [](xbase::Session& s, Args a) {
    const Value& d = argAt(a, 2);
    std::optional<int> decimals;
    if (d.isNumber()) decimals = static_cast<int>(d.num());
    return deliver(s, a, 3, cofct(s, argAt(a, 0), argAt(a, 1), decimals));
  });
  s.registerFunction("CODICT", [](xbase::Session& s, Args a) {
    std::string description;
    Answer r = codict(s, argAt(a, 0), &description);
    util::setRef(a, 1, Value::character(description));
    return deliver(s, a, 2, std::move(r));
  });
  s.registerFunction("FUNI_DIRCALC", [](xbase::Session& s, Args a) {
    return deliver(s, a, 2, funiDirCalc(s, argAt(a, 0), argAt(a, 1)));
  });
  s.registerFunction("FUNI_INVCALC", [](xbase::Session& s, Args a) {
    double argument = 0, difference = 0;
    Answer r = funiInvCalc(s, argAt(a, 0), argAt(a, 1), &argument, &difference);
    util::setRef(a, 2, xbase::computedNumber(difference, 2));
    util::setRef(a, 3, xbase::computedNumber(argument, 0));
    return deliver(s, a, 4, std::move(r));
  });
  s.registerFunction("VF_CF", [](xbase::Session& s, Args a) {
    std::string name;
    int counter = 0;
    bool found = vfCf(s, str(a, 0), &name, &counter);
    util::setRef(a, 1, Value::character(name));
    util::setRef(a, 2, Value::number(counter, 3, 0));
    return Value::logical(found);
  });
  s.registerFunction("VF_FUNI", [](xbase::Session& s, Args a) {
    int counter = 0;
    bool found = vfFuni(s, str(a, 0), &counter);
    util::setRef(a, 1, Value::number(counter, 3, 0));
    return Value::logical(found);
  });
  s.registerFunction("HLP_CF", [](xbase::Session& s, Args) { return Value::logical(hlpCf(s)); });
  s.registerFunction("OP_CF",
                     [](xbase::Session& s, Args a) { return Value::logical(opCf(s, str(a, 0))); });
}

}  // namespace payora::engine
