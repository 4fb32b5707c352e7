#include "engine/dictionary_functions.h"

#include <span>

#include "data/frontend.h"
#include "engine/component.h"
#include "engine/component_list.h"
#include "engine/data_structure.h"
#include "engine/dictionary_ops.h"
#include "engine/dictionary_picklist.h"
#include "engine/dictionary_tables.h"
#include "engine/engine_util.h"
#include "engine/export_formula.h"
#include "platform/dbf/table.h"
#include "platform/xbase/lib/args.h"
#include "platform/xbase/lib/text.h"
#include "util/args.h"

namespace payora::engine {

namespace {

using xbase::Session;
using xbase::Value;
using xbase::lib::argAt;
using Args = std::span<Value>;

Value textArray(const std::vector<std::string>& items) {
  xbase::ArrayData a;
  for (const auto& i : items) a.push_back(Value::character(i));
  return Value::array(std::move(a));
}
// The code of the current cmps record: the component the window's operations act on.
std::string currentComponent(Session& s) {
  dbf::Table* t = openTable(s, kCmpsAlias);
  return t && !t->eof() ? fieldText(*t, "COMP") : std::string();
}
bool alertIfAny(Session& s, const std::string& message) {
  if (!message.empty()) data::frontend(s).alert(message);
  return message.empty();
}

}  // namespace

void registerDictionaryFunctions(Session& s) {
  s.registerFunction("HLP_CMPS", [](Session& s, Args a) {
    auto num = [&a](std::size_t i) -> std::optional<int> {
      const Value& v = argAt(a, i);
      if (!v.isNumber()) return std::nullopt;
      return static_cast<int>(v.num());
    };
    return Value::logical(hlpCmps(s, num(0), num(1), num(2), argAt(a, 3), str(a, 4)));
  });
  s.registerFunction("VF_CMPS", [](Session& s, Args a) {
    std::string name;
    int counter = 0;
    bool found = vfCmps(s, str(a, 0), &name, &counter);
    util::setRef(a, 1, Value::character(name));
    util::setRef(a, 2, Value::number(counter, 3, 0));
    return Value::logical(found);
  });
  s.registerFunction("VF_CMPF",
                     [](Session& s, Args a) { return Value::logical(vfCmpf(s, str(a, 0))); });
  s.registerFunction("CMPS_BLDCMPLIST", [](Session& s, Args) {
    componentList(s);
    return Value();
  });
  s.registerFunction("Q_MODCIMP",
                     [](Session& s, Args a) { return Value::logical(modCimp(s, str(a, 0))); });
  s.registerFunction("BLDINDORD", [](Session& s, Args) {
    xbase::ArrayData out;
    for (const auto& l : bldIndOrd(s)) out.push_back(l.empty() ? Value() : Value::character(l));
    return Value::array(std::move(out));
  });
  s.registerFunction("CMPTIP_CLIPTIP", [](Session&, Args a) {
    std::string t = str(a, 0);
    bool memo = xbase::upper(str(a, 1)) == "D";
    return Value::character(std::string(1, cmptipClipTip(t.empty() ? ' ' : t[0], memo)));
  });
  s.registerFunction("CMPS_BLDSTR", [](Session& s, Args) {
    xbase::ArrayData out;
    for (const auto& f : cmpsBldStr(s))
      out.push_back(
          Value::array({Value::character(f.name), Value::character(std::string(1, f.type)),
                        Value::integer(f.width), Value::integer(f.decimals)}));
    return Value::array(std::move(out));
  });
  s.registerFunction("CMPS_SALSTR", [](Session& s, Args a) {
    std::optional<dbf::FieldSpec> extra;
    std::string code = str(a, 0);
    if (!xbase::rtrim(code).empty()) {
      auto d = readDefinition(s, currentComponent(s));
      if (d) extra = storageField(code, d->type, d->width, d->decimals);
    }
    return Value::logical(alertIfAny(s, rebuildReport(cmpsSalStr(s, extra))));
  });
  s.registerFunction("CMPS_REFERIT", [](Session& s, Args) {
    std::string ref = referenceOf(s, currentComponent(s));
    alertIfAny(s, ref);
    return Value::logical(!ref.empty());
  });
  s.registerFunction("CMPS_OPER", [](Session& s, Args a) {
    std::string op = str(a, 0), kind = str(a, 1);
    auto num = [&](std::size_t i) {
      const Value& v = argAt(a, i);
      if (v.isNumber()) return static_cast<int>(v.num());
      return v.isText() ? std::atoi(v.text().c_str()) : 0;
    };
    OpResult r = moveFlags(s, op.empty() ? ' ' : static_cast<char>(std::toupper(op[0])),
                           kind.empty() ? ' ' : kind[0], num(2), num(3));
    alertIfAny(s, r.message);
    return Value::logical(r.ok);
  });
  s.registerFunction("CMPE_GETOPER", [](Session& s, Args a) {
    const Value& n = argAt(a, 1);
    return textArray(cmpeGetOper(s, str(a, 0), n.isNumber() ? static_cast<int>(n.num()) : 1));
  });
  s.registerFunction("CMPE_PUTOPER", [](Session&, Args a) {
    return Value::character(cmpePutOper(texts(argAt(a, 0)), texts(argAt(a, 1))));
  });
}

}  // namespace payora::engine
