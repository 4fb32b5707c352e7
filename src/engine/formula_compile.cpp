#include "engine/formula_compile.h"

#include <memory>
#include <vector>

#include "core/payroll_catalogue.h"
#include "data/registry.h"
#include "engine/component_list.h"
#include "engine/dictionary_tables.h"
#include "engine/engine_util.h"
#include "engine/formula_scan.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/lib/text.h"

namespace payora::engine {

using xbase::Session;
using xbase::Value;

namespace {

// What a translator was built from: each payroll file code of the catalogue with its
// registered key ("\1" when it has none), in catalogue order. The FIL_ variable of each code
// is interned once: symbols live as long as the session, so a cache check reads each
// registered index without looking a name up.
struct Inputs {
  const void* rows = nullptr;  // the X_FISIERE array the inputs were read from
  std::vector<xbase::Symbol*> fil;
  std::vector<std::pair<std::string, std::string>> codeKeys;
};

const std::string kNoKey = "\1";

const std::string* keyOf(xbase::Symbol* fil, const Value* keys) {
  if (!fil->defined() || !fil->value().isNumber()) return &kNoKey;
  int index = static_cast<int>(fil->value().num());
  if (index < 1 || !keys || !keys->isArray() || index > static_cast<int>(keys->items().size()) ||
      !keys->items()[index - 1].isText())
    return &kNoKey;
  return &keys->items()[index - 1].text();
}

bool rowCode(const Value& row, char code[2]) {
  if (!row.isArray() || row.items().empty() || !row.items()[0].isText()) return false;
  const std::string& c = row.items()[0].text();
  if (c.size() != 2) return false;
  code[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(c[0])));
  code[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(c[1])));
  return true;
}

Inputs readInputs(Session& s) {
  Inputs in;
  const xbase::ArrayData* rows = catalogueRows(s);
  in.rows = rows;
  if (!rows) return in;
  const Value* keys = s.variable("Q_FILEKEY");
  char code[2];
  for (const auto& row : *rows) {
    if (!rowCode(row, code)) continue;
    std::string c(code, 2);
    xbase::Symbol* fil = s.intern(data::filVariable(c));
    in.fil.push_back(fil);
    in.codeKeys.emplace_back(c, *keyOf(fil, keys));
  }
  return in;
}

bool sameInputs(Session& s, const Inputs& in) {
  const xbase::ArrayData* rows = catalogueRows(s);
  if (rows != in.rows || !rows) return false;
  const Value* keys = s.variable("Q_FILEKEY");
  std::size_t i = 0;
  char code[2];
  for (const auto& row : *rows) {
    if (!rowCode(row, code)) continue;
    if (i >= in.codeKeys.size() || in.codeKeys[i].first != std::string_view(code, 2) ||
        *keyOf(in.fil[i], keys) != in.codeKeys[i].second)
      return false;
    ++i;
  }
  return i == in.codeKeys.size();
}

struct CachedTranslator {
  std::string fileCode;
  Inputs inputs;
  std::shared_ptr<const Translator> translator;
};

struct TranslatorCache {
  std::vector<CachedTranslator> entries;
};

const int kCacheKey = 0;

Value emptyValue(const Component& c) {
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

// Whether every component the text names exists.
bool referencesKnown(const Translator& t, std::string_view text, const FormulaEntry& entry) {
  bool known = true;
  cmpsExpr(
      text, [&](std::string_view c) { return t.isFileCode(c); },
      [&](std::string_view id) {
        std::string padded = xbase::padRight(xbase::upper(id), 6);
        if (entry.own && xbase::upper(id.substr(0, 2)) == xbase::upper(entry.fileCode)) {
          if (!findComponent(*entry.own, padded)) known = false;
        } else if (entry.exists && !entry.exists(padded)) {
          known = false;
        }
        return std::string(id);
      });
  return known;
}

// The type of the text's value over empty component variables of the file; "" when it cannot
// be told (names that only exist at run time, errors that depend on the values).
std::string probeType(Session& s, std::string_view text, const FormulaEntry& entry) {
  xbase::PrivateScope scope(s);
  if (entry.own)
    for (const auto& c : *entry.own) scope.declare(c.varName(), emptyValue(c));
  std::string type = xbase::typeOf(s, text);
  if (type == "M") type = "C";
  return type.size() == 1 && type != "U" ? type : "";
}

}  // namespace

std::shared_ptr<const Translator> sessionTranslator(Session& s, std::string_view fileCode) {
  auto& slot = s.extension(&kCacheKey);
  if (!slot) slot = std::make_shared<TranslatorCache>();
  auto& cache = *static_cast<TranslatorCache*>(slot.get());
  std::string code = xbase::upper(xbase::alltrim(fileCode));
  for (auto& e : cache.entries)
    if (e.fileCode == code) {
      if (sameInputs(s, e.inputs)) return e.translator;
      cache.entries.clear();  // the catalogue or the registry changed: every entry is stale
      break;
    }
  CachedTranslator entry;
  entry.fileCode = code;
  entry.inputs = readInputs(s);
  std::vector<std::string> codes;
  std::map<std::string, std::string> keys;
  for (const auto& [c, key] : entry.inputs.codeKeys) {
    codes.push_back(c);
    if (key != kNoKey) keys[c] = key;
  }
  entry.translator = std::make_shared<const Translator>(code, codes, std::move(keys));
  cache.entries.push_back(std::move(entry));
  return cache.entries.back().translator;
}

void installFormulaTranslation(Session& s) {
  setFormulaTranslator(s, [](Session& session, std::string_view fileCode, std::string_view text) {
    return sessionTranslator(session, fileCode)->variableMode(text);
  });
}

Value buildBlock(Session& s, std::string_view text) {
  std::string t = xbase::rtrim(text);
  if (xbase::alltrim(t).empty()) return Value();
  return Value::block(xbase::compileBlock(s, "{|| " + t + " }"));
}

Value compileComponentFormula(Session& s, std::string_view code, std::string_view stored,
                              std::string_view translated) {
  try {
    return buildBlock(s, translated);
  } catch (const xbase::XbaseError& e) {
    xbase::ErrorInfo info = e.info();
    info.description = "Cimpul " + xbase::rtrim(code) + ": " + info.description;
    info.operation = xbase::rtrim(stored);
    info.canDefault = true;
    info.canSubstitute = true;
    Value v = s.raise(std::move(info));
    return v.isBlock() ? v : Value();
  }
}

ValidationFormula buildValidation(Session& s, std::string_view fileCode, std::string_view code,
                                  std::string_view stored) {
  SplitValidation split = splitValidation(stored);
  if (split.op.empty()) return {};
  std::string translated = sessionTranslator(s, fileCode)->variableMode(split.formula);
  return {compileComponentFormula(s, code, stored, translated), split.op};
}

bool passesValidation(Session& s, const Value& closure, std::string_view op,
                      const std::function<bool()>& builtIn) {
  auto formula = [&] {
    if (!closure.isBlock()) return true;
    Value v = closure.blockObj().call(s, {});
    return v.isLogical() && v.boolean();
  };
  auto check = [&] { return builtIn ? builtIn() : true; };
  if (!closure.isBlock() || op.empty()) return check();
  if (op == ".AND.~") return check() && formula();
  if (op == ".OR.~") return check() || formula();
  if (op == "~.AND.") return formula() && check();
  if (op == "~.OR.") return formula() || check();
  return check();
}

std::string checkFormula(Session& s, FormulaField field, std::string_view text,
                         const FormulaEntry& entry) {
  const std::string refused =
      field == FormulaField::ExportColumn ? "Eroare de sintaxa !" : "Formula eronata !";
  std::string t = xbase::alltrim(text);
  if (t.empty()) return "";
  auto held = sessionTranslator(s, entry.fileCode);  // stored text may change the catalogue
  const Translator& tr = *held;
  std::string checked = t, typed = t;
  if (field == FormulaField::Validation) {
    SplitValidation split = splitValidation(t);
    if (split.op.empty()) return refused;
    // The missing operand of the operator stands for the form's own check.
    checked = split.op.front() == '~' ? t + ".T." : ".T." + t;
    typed = split.formula;
  }
  std::string compiled = field == FormulaField::Initialisation ? checked : tr.variableMode(checked);
  try {
    xbase::compile(s, compiled);
  } catch (const xbase::XbaseError&) {
    return refused;
  }
  if (!referencesKnown(tr, checked, entry)) return refused;
  char expected = 0;
  if (field == FormulaField::Calculation) expected = cmptipClipTip(entry.type, true);
  if (field == FormulaField::Validation) expected = 'L';
  if (expected) {
    std::string type = probeType(s, tr.variableMode(typed), entry);
    if (!type.empty() && type[0] != expected) return refused;
  }
  return "";
}

}  // namespace payora::engine
