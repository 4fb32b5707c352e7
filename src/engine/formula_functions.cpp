// The translation services, the lookup and the small services of formulas, callable by name
// from stored text.
#include "engine/formula_functions.h"

#include <span>

#include "engine/component_list.h"
#include "engine/dictionary_tables.h"
#include "engine/engine_util.h"
#include "engine/formula_compile.h"
#include "engine/formula_help.h"
#include "engine/formula_lookup.h"
#include "engine/formula_scan.h"
#include "engine/formula_services.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/lib/args.h"
#include "platform/xbase/lib/text.h"

namespace payora::engine {

namespace {

using xbase::Session;
using xbase::Value;
using xbase::lib::argAt;
using xbase::lib::intArg;
using Args = std::span<Value>;

Value text(std::string t) { return Value::character(std::move(t)); }
Value yes(bool b) { return Value::logical(b); }

std::shared_ptr<const Translator> currentTranslator(Session& s) {
  return sessionTranslator(s, currentFileCode(s));
}

Value fCmpsExpr(Session& s, Args a) {
  const Value& mapper = argAt(a, 1);
  auto held = currentTranslator(s);  // the mapper may change the catalogue
  const Translator& t = *held;
  return text(cmpsExpr(
      str(a, 0), [&](std::string_view c) { return t.isFileCode(c); },
      [&](std::string_view id) {
        if (!mapper.isBlock()) return std::string(id);
        Value arg = Value::character(std::string(id));
        Value r = mapper.blockObj().call(s, std::span<Value>(&arg, 1));
        return r.isText() ? r.text() : std::string(id);
      }));
}
Value fCmpsFld(Session&, Args a) { return text(cmpsFld(str(a, 0))); }
Value fCvImpi(Session& s, Args a) {
  return text(currentTranslator(s)->variableReference(str(a, 0)));
}
Value fTrsfAlias(Session&, Args a) { return text(salTrsfAlias(str(a, 0), str(a, 1), str(a, 2))); }
Value fCmpsId(Session& s, Args a) { return text(currentTranslator(s)->firstReference(str(a, 0))); }
Value fCmpsExprc(Session&, Args a) { return text(cmpsExprc(str(a, 0), str(a, 1), str(a, 2))); }
Value fF2Expr(Session&, Args a) { return text(salF2Expr(str(a, 0), str(a, 1))); }
Value fCmpsTran(Session&, Args a) { return text(cmpsTran(str(a, 0), str(a, 1), str(a, 2))); }
Value fFldIncl(Session&, Args a) { return yes(cmpsFldIncl(str(a, 0), str(a, 1))); }
Value fIsIKey(Session& s, Args a) { return yes(cmpsIsIKey(s, str(a, 0))); }
Value fBldCb(Session& s, Args a) {
  try {
    return buildBlock(s, str(a, 0));
  } catch (const xbase::XbaseError& e) {
    xbase::ErrorInfo info = e.info();
    info.canDefault = true;
    Value v = s.raise(std::move(info));
    return v.isBlock() ? v : Value();
  }
}
// BLDFVAL(text, @operator): the closure; the operator is handed back by reference.
Value fBldFVal(Session& s, Args a) {
  std::string code = currentFileCode(s);
  ValidationFormula v = buildValidation(s, code, code, str(a, 0));
  if (a.size() > 1) a[1] = text(v.op);
  return v.closure;
}
Value fHContVer(Session& s, Args a) { return yes(hContVer(s, str(a, 0))); }
Value fImpi(Session& s, Args a) { return impi(s, str(a, 0), str(a, 1), str(a, 2)); }
Value fNoSearch(Session& s, Args a) {
  if (a.empty()) return text(noSearch(s));
  return text(setNoSearch(s, str(a, 0)));
}
Value fVfCode(Session& s, Args a) {
  return yes(salVfCode(s, argAt(a, 0), argAt(a, 1), static_cast<int>(intArg(a, 2, 1))));
}
Value fChDubla(Session& s, Args a) {
  return yes(salChDubla(s, argAt(a, 0), static_cast<int>(intArg(a, 1, 1)), str(a, 2), str(a, 3)));
}
Value fXFisObj(Session& s, Args a) {
  return getXFisObj(s, str(a, 0), static_cast<int>(intArg(a, 1, 0)));
}
Value fIFld(Session& s, Args a) { return text(salIFld(s, str(a, 0))); }
Value fNumePer(Session& s, Args a) {
  if (s.evalState.noEffects) return yes(true);
  return yes(schNumePer(s, str(a, 0)));
}
// DIFDATEYM(later, earlier, @years, @months).
Value fDifDateYM(Session& s, Args a) {
  int years = 0;
  double months = 0;
  bool ok = argAt(a, 0).isDate() && argAt(a, 1).isDate() &&
            difDateYM(argAt(a, 0).day(), argAt(a, 1).day(), &years, &months);
  if (a.size() > 2) a[2] = Value::integer(years);
  if (a.size() > 3) a[3] = Value::number(months, 0, s.settings.decimals);
  return yes(ok);
}
// SAL_GPARAM(@value, title, fieldTitle, helpExpression, validExpression).
Value fGParam(Session& s, Args a) {
  Value value = argAt(a, 0);
  bool ok = salGParam(s, value, argAt(a, 1), argAt(a, 2), argAt(a, 3), argAt(a, 4));
  if (ok && !a.empty()) a[0] = value;
  return yes(ok);
}
Value fHlpFormule(Session& s, Args a) {
  if (s.evalState.noEffects) return Value();
  hlpFormule(s, static_cast<int>(intArg(a, 0, 5)), static_cast<int>(intArg(a, 1, 10)), str(a, 2));
  return Value();
}
// Q_TYPE(text): the type letter of an expression text ("UE" for a syntax error), the check
// every formula field makes when it is left.
Value fQType(Session& s, Args a) {
  return text(argAt(a, 0).isText() ? xbase::typeOf(s, str(a, 0)) : "UE");
}
Value fAllDigit(Session&, Args a) { return yes(argAt(a, 0).isText() && isAllDigit(str(a, 0))); }
Value fUt(Session&, Args) { return text(ut()); }
Value fTrue(Session&, Args) { return yes(true); }
Value fVerSalLib(Session&, Args) { return text("3.1"); }

}  // namespace

void registerFormulaFunctions(Session& s) {
  const std::pair<const char*, xbase::NativeFunction> table[] = {
      {"CMPS_EXPR", fCmpsExpr},
      {"CMPS_FLD", fCmpsFld},
      {"CVIMPI", fCvImpi},
      {"SAL_TRSFALIAS", fTrsfAlias},
      {"CMPS_ID", fCmpsId},
      {"CMPS_EXPRC", fCmpsExprc},
      {"SAL_F2EXPR", fF2Expr},
      {"CMPS_TRAN", fCmpsTran},
      {"CMPS_FLDINCL", fFldIncl},
      {"CMPS_ISIKEY", fIsIKey},
      {"BLDCB", fBldCb},
      {"BLDFVAL", fBldFVal},
      {"HCONTVER", fHContVer},
      {"IMPI", fImpi},
      {"X_NOSEARCH", fNoSearch},
      {"SAL_VFCODE", fVfCode},
      {"SAL_CHDUBLA", fChDubla},
      {"GET_XFISOBJ", fXFisObj},
      {"SAL_IFLD", fIFld},
      {"SCH_NUMEPER", fNumePer},
      {"DIFDATEYM", fDifDateYM},
      {"X_ISALLDIGIT", fAllDigit},
      {"UT", fUt},
      {"_", fTrue},
      {"VER_SALLIB", fVerSalLib},
      {"SAL_GPARAM", fGParam},
      {"HLP_FORMULE", fHlpFormule},
      {"Q_TYPE", fQType},
  };
  for (const auto& [name, fn] : table) s.registerFunction(name, fn);
  registerExternalFileFunctions(s);
  installFormulaTranslation(s);
}

}  // namespace payora::engine
