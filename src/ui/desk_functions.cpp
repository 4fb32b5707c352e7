#include "ui/desk_functions.h"

#include <cmath>
#include <span>

#include "platform/term/keys.h"
#include "ui/calculator.h"
#include "ui/calendar.h"
#include "ui/keys.h"
#include "ui/ui_util.h"

namespace payora::ui {

using xbase::Value;

namespace {

using Args = std::span<Value>;

const Value& arg(Args a, std::size_t i) {
  static const Value nil{};
  return i < a.size() ? a[i] : nil;
}

std::optional<int> position(Args a, std::size_t i) {
  const Value& v = arg(a, i);
  if (!v.isNumber() || !std::isfinite(v.num())) return std::nullopt;
  return static_cast<int>(v.num());
}

Value fCalculator(xbase::Session& s, Args a) {
  const Value& v = arg(a, 0);
  std::optional<double> start;
  if (v.isNumber() && std::isfinite(v.num())) start = v.num();
  return qCalculator(s, start);
}

Value fCalendar(xbase::Session& s, Args a) {
  const Value& d = arg(a, 2);
  std::optional<std::int32_t> date;
  if (d.isDate() && d.day() > 0) date = d.day();
  return qCalendar(s, position(a, 0), position(a, 1), date);
}

Value fHCalendar(xbase::Session& s, Args a) {
  return Value::logical(
      qHCalendar(s, position(a, 0), position(a, 1), textArg(a, 2), textArg(a, 3)));
}

}  // namespace

void registerDeskFunctions(xbase::Session& s) {
  s.registerFunction("Q_CALCULATOR", fCalculator);
  s.registerFunction("Q_CALENDAR", fCalendar);
  s.registerFunction("Q_HCALENDAR", fHCalendar);
}

void registerDeskKeys(xbase::Session& s) {
  setGlobalKey(s, newKey(term::key::f(9), "F9         - Calculator",
                         [&s](const std::string&, int, const std::string&) {
                           qCalculator(s);
                           return Value();
                         }));
  setGlobalKey(s, newKey(term::key::shiftF(9), "Shift F9   - Calendar  ",
                         [&s](const std::string&, int, const std::string&) {
                           qCalendar(s, 2, 53);
                           return Value();
                         }));
}

}  // namespace payora::ui
