// The parameter readers under their stored names. A parameter list is an array of {name, value}
// arrays; readers fill the caller's array in place (arrays are shared), so the list may be
// passed by value or by reference.
#include <span>

#include "core/core_util.h"
#include "core/parameters.h"
#include "core/parameters_editor.h"
#include "core/parameters_text.h"

namespace payora::core {

namespace {

using xbase::Session;
using xbase::Value;

Value arg(std::span<Value> args, std::size_t i) { return i < args.size() ? args[i] : Value(); }

std::string subMemoArg(std::span<Value> args, std::size_t i) {
  std::string name = textArg(args, i);
  return name.empty() ? std::string(kParametersSubMemo) : name;
}

// The name of a list element, or nullptr when the element is not a {name, value} pair.
const std::string* pairName(const Value& item) {
  if (!item.isArray() || item.items().empty() || !item.items()[0].isText()) return nullptr;
  return &item.items()[0].text();
}

Value pairValue(const Parameter& p) {
  return Value::array(xbase::ArrayData{Value::character(p.name), p.value});
}

Value toArray(const ParameterList& list) {
  xbase::ArrayData items;
  items.reserve(list.size());
  for (const auto& p : list) items.push_back(pairValue(p));
  return Value::array(std::move(items));
}

// Puts what was read into the caller's list: values of names present are replaced, the other
// names are appended.
void mergeInto(Value& target, const ParameterList& read) {
  if (!target.isArray()) target = Value::array();
  xbase::ArrayData& items = target.items();
  for (const auto& p : read) {
    bool replaced = false;
    for (auto& item : items) {
      const std::string* name = pairName(item);
      if (!name || !sameName(*name, p.name)) continue;
      auto& pair = item.items();
      if (pair.size() < 2) pair.resize(2);
      pair[1] = p.value;
      replaced = true;
      break;
    }
    if (!replaced) items.push_back(pairValue(p));
  }
}

// XPARAM_SCT(subMemo, section, list) -> logical
Value xparamSct(Session& session, std::span<Value> args) {
  ParameterList read;
  if (!readSection(session, subMemoArg(args, 0), textArg(args, 1), read))
    return Value::logical(false);
  if (args.size() >= 3) mergeInto(args[2], read);
  return Value::logical(true);
}

// XPARAM_SSCT(subMemo, section, list, text) -> logical
Value xparamSsct(Session& session, std::span<Value> args) {
  ParameterList read;
  readSectionText(session, textArg(args, 3), textArg(args, 1), read);
  if (args.size() >= 3) mergeInto(args[2], read);
  return Value::logical(true);
}

// XPARAM_ISCT(subMemo, section, list, file) -> logical
Value xparamIsct(Session& session, std::span<Value> args) {
  ParameterList read;
  if (!readSectionFile(session, textArg(args, 1), read, textArg(args, 3)))
    return Value::logical(false);
  if (args.size() >= 3) mergeInto(args[2], read);
  return Value::logical(true);
}

// XPARAM_SGM(subMemo) -> text
Value xparamSgm(Session& session, std::span<Value> args) {
  return Value::character(stateSubMemo(session, subMemoArg(args, 0)).value_or(std::string()));
}

// XPARAM_GV(list, name, @value) -> logical
Value xparamGv(Session&, std::span<Value> args) {
  if (args.empty() || !args[0].isArray()) return Value::logical(false);
  const std::string name = textArg(args, 1);
  for (const auto& item : args[0].items()) {
    const std::string* itemName = pairName(item);
    if (!itemName || !sameName(*itemName, name)) continue;
    if (args.size() >= 3) args[2] = item.items().size() >= 2 ? item.items()[1] : Value();
    return Value::logical(true);
  }
  return Value::logical(false);
}

// XPARAM_V(section, name, default) -> value
Value xparamV(Session& session, std::span<Value> args) {
  return parameterValue(session, textArg(args, 0), textArg(args, 1), arg(args, 2));
}

// XPARAM_GDANU(section, name, default) -> logical
Value xparamGdanu(Session& session, std::span<Value> args) {
  return Value::logical(
      parameterYes(session, textArg(args, 0), textArg(args, 1), textArg(args, 2)));
}

// XPARAM_LIST(section, prefix) -> list
Value xparamList(Session& session, std::span<Value> args) {
  return toArray(parametersWithPrefix(session, textArg(args, 0), textArg(args, 1)));
}

// XPARAM_EV(section, prefix, suffix, default) -> value
Value xparamEv(Session& session, std::span<Value> args) {
  return parameterByPrefix(session, textArg(args, 0), textArg(args, 1), textArg(args, 2),
                           arg(args, 3));
}

}  // namespace

void registerParameterFunctions(Session& session) {
  session.registerFunction("XPARAM_SCT", xparamSct);
  session.registerFunction("XPARAM_SSCT", xparamSsct);
  session.registerFunction("XPARAM_ISCT", xparamIsct);
  session.registerFunction("XPARAM_SGM", xparamSgm);
  session.registerFunction("XPARAM_GV", xparamGv);
  session.registerFunction("XPARAM_V", xparamV);
  session.registerFunction("XPARAM_GDANU", xparamGdanu);
  session.registerFunction("XPARAM_LIST", xparamList);
  session.registerFunction("XPARAM_EV", xparamEv);
  registerParameterEditorFunctions(session);
}

}  // namespace payora::core
