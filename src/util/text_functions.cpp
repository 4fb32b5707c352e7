// Text helpers as functions of stored text: padding, document numbers, splitting, accents,
// locality keys, the password substitution and the small control helpers.
#include <cmath>

#include "platform/xbase/lib/text.h"
#include "platform/xbase/numeric.h"
#include "util/args.h"
#include "util/date_text.h"
#include "util/fatal.h"
#include "util/interaction.h"
#include "util/number_text.h"
#include "util/text.h"
#include "util/util_functions.h"

namespace payora::util {

using xbase::Session;
using xbase::Value;

namespace {

using Args = std::span<Value>;

// What the padding functions pad: texts as they are, numbers and dates in their usual form.
std::string asText(Session& s, const Value& v) {
  if (v.isText()) return v.text();
  if (v.isNumber()) return xbase::formatNumberTrimmed(v);
  if (v.isDate()) return sessionDateText(s, v.day());
  return "";
}

int widthArg(Args a, std::size_t i) {
  double w = numOr(a, i, 0);
  return std::isfinite(w) && w > 0 && w < 65536 ? static_cast<int>(w) : 0;
}

char fillArg(Args a, std::size_t i) {
  std::string f = textOr(a, i, " ");
  return f.empty() ? ' ' : f[0];
}

Value qPadC(Session& s, Args a) {
  return text(padCenter(asText(s, argAt(a, 0)), widthArg(a, 1), fillArg(a, 2)));
}
Value qPadL(Session& s, Args a) {
  return text(padLeft(asText(s, argAt(a, 0)), widthArg(a, 1), fillArg(a, 2)));
}
Value qPadR(Session& s, Args a) {
  const Value& x = argAt(a, 0);
  if (!x.isArray()) return text(padRight(asText(s, x), widthArg(a, 1), fillArg(a, 2)));
  std::vector<std::string> items;
  for (const Value& item : x.items()) items.push_back(asText(s, item));
  std::string breaks = textOr(a, 3, "");
  if (breaks.empty()) breaks = " ,.;:-";
  return text(padRightList(items, widthArg(a, 1), fillArg(a, 2), breaks));
}
Value qPadM(Session& s, Args a) {
  return text(padBetween(asText(s, argAt(a, 0)), asText(s, argAt(a, 1)), widthArg(a, 2)));
}

Value qIncNrDoc(Session&, Args a) {
  const Value& v = argAt(a, 0);
  return v.isText() ? text(nextDocumentNumber(v.text())) : v;
}
Value qMaxNrDoc(Session&, Args a) {
  const Value& v = argAt(a, 0);
  return v.isText() ? text(maxDocumentNumber(v.text())) : v;
}
Value qLeftAlpha(Session&, Args a) { return text(leadingLetters(textOr(a, 0, ""))); }
Value qTrimDbSpace(Session&, Args a) { return text(collapseBlanks(textOr(a, 0, ""))); }
Value qUcars(Session&, Args a) { return text(lowerWithoutBlanks(textOr(a, 0, ""))); }

std::string swapPointAndComma(std::string s) {
  for (char& c : s) c = c == '.' ? ',' : c == ',' ? '.' : c;
  return s;
}

Value qTransform(Session& s, Args a) {
  const Value& value = argAt(a, 0);
  std::string picture = textOr(a, 1, "");
  std::size_t maskStart = 0;
  if (!picture.empty() && picture[0] == '@') {
    std::size_t blank = picture.find(' ');
    maskStart = blank == std::string::npos ? picture.size() : blank;
  }
  picture = picture.substr(0, maskStart) + swapPointAndComma(picture.substr(maskStart));
  Value formatted;
  if (xbase::NativeFunction transform = s.findFunction("TRANSFORM")) {
    Value args[2] = {value, text(picture)};
    formatted = transform(s, std::span<Value>(args, 2));
  }
  if (!formatted.isText()) formatted = text(asText(s, value));
  return text(swapPointAndComma(formatted.text()));
}

std::optional<std::string> separatorArg(Args a, std::size_t i) {
  const Value& v = argAt(a, i);
  if (!v.isText() || v.text().empty()) return std::nullopt;
  return v.text();
}

Value stringList(const std::vector<std::string>& items) {
  xbase::ArrayData out;
  for (const std::string& item : items) out.push_back(text(item));
  return Value::array(std::move(out));
}

Value qSplitStr(Session&, Args a) {
  const Value& t = argAt(a, 0);
  if (!t.isText()) return Value();
  auto result = splitText(t.text(), separatorArg(a, 1), separatorArg(a, 2));
  if (!result) return Value();
  if (!result->nested) return stringList(result->flat);
  xbase::ArrayData out;
  for (const auto& piece : result->pieces) out.push_back(stringList(piece));
  return Value::array(std::move(out));
}

Value qCvChar(Session&, Args a) {
  const Value& t = argAt(a, 0);
  if (!t.isText()) endOnMisuse("tip parametru eronat in q_CvChar()");
  const Value& table = argAt(a, 1);
  if (table.isArray() && table.items().size() >= 2 && table.items()[0].isText() &&
      table.items()[1].isText())
    return text(replaceWithTable(t.text(), table.items()[0].text(), table.items()[1].text()));
  std::string name;
  if (table.isText()) name = xbase::ltrim(table.text());
  if (table.isNumber()) name = integerText(table.num());
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (auto builtIn = replaceWithBuiltIn(t.text(), name)) return text(*builtIn);
  return text(replaceAccents(t.text()));
}

Value qCvLoc(Session&, Args a) {
  std::string name = textOr(a, 0, "");
  std::vector<int> positions;
  std::string key = localityKey(name, &positions);
  xbase::ArrayData pos;
  for (int p : positions) pos.push_back(integer(p));
  return Value::array({text(name), text(key), Value::array(std::move(pos))});
}

Value qEncode(Session&, Args a) {
  const Value& v = argAt(a, 0);
  return v.isText() ? text(encodeBytes(v.text())) : v;
}
Value qDecode(Session&, Args a) {
  const Value& v = argAt(a, 0);
  return v.isText() ? text(decodeBytes(v.text())) : v;
}

Value qKeyboard(Session& s, Args a) {
  InteractionHooks* hooks = interactionHooks(s);
  if (hooks && hooks->keyboard) {
    hooks->keyboard(s, argAt(a, 0));
  } else if (xbase::NativeFunction keyboard = s.findFunction("KEYBOARD")) {
    Value keys = argAt(a, 0);
    keyboard(s, std::span<Value>(&keys, 1));
  }
  return Value();
}

Value qWaitBlock(Session& s, Args a) {
  InteractionHooks* hooks = interactionHooks(s);
  if (hooks && hooks->waitWithHint) return hooks->waitWithHint(s, argAt(a, 0), argAt(a, 1));
  return runAction(s, argAt(a, 1));
}

Value qLoopBlock(Session& s, Args a) {
  const Value& action = argAt(a, 0);
  const Value& condition = argAt(a, 1);
  Value result;
  while (true) {
    Value holds = runAction(s, condition);
    if (!holds.isLogical() || !holds.boolean()) break;
    result = runAction(s, action);
  }
  return result;
}

}  // namespace

void registerTextFunctions(Session& s) {
  s.registerFunction("Q_PADC", qPadC);
  s.registerFunction("Q_PADL", qPadL);
  s.registerFunction("Q_PADR", qPadR);
  s.registerFunction("Q_PADM", qPadM);
  s.registerFunction("Q_INCNRDOC", qIncNrDoc);
  s.registerFunction("Q_MAXNRDOC", qMaxNrDoc);
  s.registerFunction("Q_LEFTALPHA", qLeftAlpha);
  s.registerFunction("Q_TRANSFORM", qTransform);
  s.registerFunction("Q_TRIMDBSPACE", qTrimDbSpace);
  s.registerFunction("Q_UCARS", qUcars);
  s.registerFunction("Q_SPLITSTR", qSplitStr);
  s.registerFunction("Q_CVCHAR", qCvChar);
  s.registerFunction("Q_CVLOC", qCvLoc);
  s.registerFunction("Q_ENCODE", qEncode);
  s.registerFunction("Q_DECODE", qDecode);
  s.registerFunction("Q_KEYBOARD", qKeyboard);
  s.registerFunction("Q_WAITBLOCK", qWaitBlock);
  s.registerFunction("Q_LOOPBLOCK", qLoopBlock);
}

}  // namespace payora::util
