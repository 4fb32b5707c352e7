#include "engine/calc_verbs.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <span>

#include "data/frontend.h"
#include "engine/engine_util.h"
#include "platform/xbase/lib/args.h"
#include "platform/xbase/lib/numbers.h"
#include "platform/xbase/lib/text.h"

namespace payora::engine {

using xbase::Session;
using xbase::Value;

namespace {

// What a calculation keeps between its verbs: the marks of the components whose formulas did
// not match, the component being calculated, and the components whose value was of the wrong
// type (told once per record).
struct CalcState {
  std::set<std::string> unmatched;
  std::set<std::string> mistyped;
  std::string current;
  std::string formula;
  // The symbols of the lists seen lately, each with the codes it was made for.
  struct Symbols {
    std::vector<std::string> codes;
    std::shared_ptr<ComponentSymbols> symbols;
  };
  std::vector<Symbols> symbols;
};

CalcState& state(Session& s) {
  static const char key = 0;
  auto& slot = s.extension(&key);
  if (!slot) slot = std::make_shared<CalcState>();
  return *static_cast<CalcState*>(slot.get());
}

bool madeFor(const std::vector<std::string>& codes, const ComponentList& list) {
  if (codes.size() != list.size()) return false;
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (codes[i] != list[i].code) return false;
  return true;
}

void tellMistyped(Session& s, const Component& c) {
  if (!state(s).mistyped.insert(c.code).second) return;
  data::frontend(s).alert(xbase::rtrim(c.code) + " - tip cimp # tip valoare");
}

// Assigns `v` to the component's variable when it fits, else tells the mismatch once.
void store(Session& s, const Component& c, xbase::Symbol* sym, const Value& v) {
  if (valueFits(c, v))
    s.assign(sym, asStored(c, v));
  else
    tellMistyped(s, c);
}

Value call(Session& s, const Value& block) {
  if (!block.isBlock()) return Value();
  xbase::BlockRef keep = block.blockRef();
  return keep->call(s, {});
}

std::string textOf(const Value* v) { return v && v->isText() ? v->text() : std::string(); }

// Whether a formula applies for the condition component's current value.
bool matches(const std::string& tipf, const std::string& conditionValue, bool hasCondition) {
  if (!tipf.empty() && tipf[0] == '~') return true;
  if (!hasCondition) return false;
  std::string head = tipf.substr(0, std::min(tipf.size(), conditionValue.size()));
  head.resize(conditionValue.size(), ' ');
  return head == conditionValue;
}

// A message component of `fileCode`: "C" or "T", code = file code + "Z" + digit [+ one more].
bool isMessageComponent(const Component& c, std::string_view fileCode) {
  if (c.type != 'C' && c.type != 'T') return false;
  std::string code = xbase::rtrim(c.code);
  const std::size_t n = fileCode.size();
  if (code.size() < n + 2 || code.size() > n + 3) return false;
  if (xbase::upper(code.substr(0, n)) != xbase::upper(std::string(fileCode))) return false;
  return (code[n] == 'Z' || code[n] == 'z') &&
         std::isdigit(static_cast<unsigned char>(code[n + 1]));
}

}  // namespace

std::shared_ptr<const ComponentSymbols> componentSymbols(Session& s, const ComponentList& list) {
  auto& cache = state(s).symbols;
  for (const auto& entry : cache)
    if (madeFor(entry.codes, list)) return entry.symbols;
  // A handful of files are calculated at a time; an older list makes way.
  if (cache.size() >= 8) cache.erase(cache.begin());
  CalcState::Symbols entry;
  entry.symbols = std::make_shared<ComponentSymbols>();
  for (const auto& c : list) {
    entry.codes.push_back(c.code);
    entry.symbols->vars.push_back(s.intern(c.varName()));
    std::string cond = xbase::rtrim(c.cond);
    entry.symbols->conds.push_back(cond.empty() ? nullptr : s.intern(cond));
  }
  cache.push_back(std::move(entry));
  return cache.back().symbols;
}

Value blankValue(const Component& c) {
  switch (c.type) {
    case 'N':
      return Value::number(0, c.width, c.decimals);
    case 'D':
      return Value::date(0);
    case 'L':
      return Value::logical(false);
    case 'M':
      return Value::memo("");
    default:
      return Value::character(std::string(static_cast<std::size_t>(std::max(c.width, 0)), ' '));
  }
}

bool valueFits(const Component& c, const Value& v) {
  switch (c.type) {
    case 'N':
      return v.isNumber();
    case 'D':
      return v.isDate();
    case 'L':
      return v.isLogical();
    default:
      return v.isText();
  }
}

Value asStored(const Component& c, const Value& v) {
  if (c.type == 'N' && v.isNumber())
    return Value::number(xbase::roundDecimal(v.num(), c.decimals), c.width, c.decimals);
  if ((c.type == 'C' || c.type == 'T') && v.isText()) {
    std::string t = v.text();
    t.resize(static_cast<std::size_t>(std::max(c.width, 0)), ' ');
    return Value::character(t);
  }
  return v;
}

void artInit(Session& s, const ComponentList& list) {
  const auto keep = componentSymbols(s, list);
  const auto& syms = *keep;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Component& c = list[i];
    if (!c.open || !c.init.isBlock()) continue;
    store(s, c, syms.vars[i], call(s, c.init));
  }
}

void artCalcul(Session& s, const ComponentList& list, char mode, std::string_view after) {
  auto& st = state(s);
  std::string from = after.empty() ? "" : xbase::padRight(xbase::upper(after), 6);
  // Cleared on every way out but a failing formula's, which the run reports first.
  struct Clear {
    CalcState& st;
    bool failed = true;
    ~Clear() {
      if (!failed) st.current.clear(), st.formula.clear();
    }
  } clear{st};
  const auto keep = componentSymbols(s, list);
  const auto& syms = *keep;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Component& c = list[i];
    if (!from.empty() && xbase::upper(xbase::padRight(c.code, 6)) <= from) continue;
    if (!c.open) continue;
    if (mode == 'R' && (c.fg.find('M') != std::string::npos || c.fg.find('C') != std::string::npos))
      continue;
    st.current = xbase::rtrim(c.code);
    const bool hasCondition = syms.conds[i] != nullptr;
    const std::string conditionValue =
        hasCondition ? textOf(symbolValue(syms.conds[i])) : std::string();
    const CalcFormula* chosen = nullptr;
    for (const auto& f : c.formulas)
      if (matches(f.tipf, conditionValue, hasCondition)) {
        chosen = &f;
        break;
      }
    if (c.formulas.empty() || chosen)
      st.unmatched.erase(c.code);
    else
      st.unmatched.insert(c.code);
    if (!chosen || !chosen->closure.isBlock()) continue;
    st.formula = chosen->text;
    Value v = call(s, chosen->closure);
    if (v.isNil() && c.init.isBlock()) v = call(s, c.init);
    if (v.isNil()) v = blankValue(c);
    store(s, c, syms.vars[i], v);
  }
  clear.failed = false;
}

void clearUnmatched(Session& s) {
  auto& st = state(s);
  st.unmatched.clear();
  st.mistyped.clear();
}

std::string artEroare(Session& s, const ComponentList& list) {
  auto& st = state(s);
  if (st.unmatched.empty()) return "";
  std::string codes;
  for (const auto& c : list)
    if (st.unmatched.count(c.code)) codes += (codes.empty() ? "" : ", ") + xbase::rtrim(c.code);
  if (codes.empty()) return "";
  return "*** " + codes + " fara frm. de calcul adecvat";
}

int messageLevel(std::string_view m) {
  int n = 0;
  while (n < 3 && n < static_cast<int>(m.size()) && m[static_cast<std::size_t>(n)] == '*') ++n;
  return n == 0 ? 3 : n;
}

std::string mesajEroare(Session& s, const ComponentList& list, std::string_view fileCode,
                        bool all) {
  if (std::string unmatched = artEroare(s, list); !unmatched.empty()) return unmatched;
  std::vector<const Component*> carriers;
  for (const auto& c : list)
    if (isMessageComponent(c, fileCode)) carriers.push_back(&c);
  std::string out;
  for (int level = 3; level >= 1; --level) {
    for (const Component* c : carriers) {
      std::string m = xbase::rtrim(textOf(s.variable(c->varName())));
      if (xbase::ltrim(m).empty() || messageLevel(m) != level) continue;
      if (m[0] != '*') m = "*** " + m;
      if (!all) return m;
      out += (out.empty() ? "" : ";") + m;
    }
  }
  return out;
}

const std::string& currentCalcComponent(Session& s) { return state(s).current; }
const std::string& currentCalcFormula(Session& s) { return state(s).formula; }
void setCurrentCalcComponent(Session& s, std::string code) {
  state(s).current = std::move(code);
  if (state(s).current.empty()) state(s).formula.clear();
}

void registerCalcVerbs(Session& s) {
  using Args = std::span<Value>;
  s.registerFunction("ART_INIT", [](Session& s, Args) {
    if (auto l = componentList(s)) artInit(s, *l);
    return Value();
  });
  s.registerFunction("ART_CALCUL", [](Session& s, Args a) {
    const Value& after = xbase::lib::argAt(a, 0);
    if (auto l = componentList(s)) artCalcul(s, *l, 'C', after.isText() ? after.text() : "");
    return Value::logical(true);
  });
  s.registerFunction("ART_RECALCUL", [](Session& s, Args) {
    if (auto l = componentList(s)) artCalcul(s, *l, 'R');
    return Value::logical(true);
  });
  s.registerFunction("ART_EROARE", [](Session& s, Args) {
    auto l = componentList(s);
    return Value::character(l ? artEroare(s, *l) : "");
  });
  s.registerFunction("MESAJEROARE", [](Session& s, Args a) {
    auto l = componentList(s);
    const Value& all = xbase::lib::argAt(a, 0);
    return Value::character(
        l ? mesajEroare(s, *l, currentFileCode(s), all.isLogical() && all.boolean()) : "");
  });
  s.registerFunction("CALC_FLD", [](Session& s, Args a) {
    const Value& code = xbase::lib::argAt(a, 0);
    if (code.isText()) setCurrentCalcComponent(s, xbase::rtrim(code.text()));
    return Value::character(currentCalcComponent(s));
  });
}

}  // namespace payora::engine
