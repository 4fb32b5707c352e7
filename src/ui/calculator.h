// The desk calculator: a window over any screen with an accumulator and a memory. When the
// caller is a numeric form field, a numeric browse column with a picture, or an editor being
// edited, Enter ends it and types the accumulator into the caller after Ctrl Y (537).
#pragma once

#include <optional>

#include "platform/xbase/session.h"
#include "platform/xbase/value.h"
#include "ui/calculator_keys.h"

namespace payora::ui {

// What the calculator keeps for the session: the numbers, its place and whether it is open.
struct CalculatorSession {
  CalculatorModel model;
  std::optional<int> top;
  std::optional<int> left;
  bool busy = false;
};
CalculatorSession& calculatorSession(xbase::Session& s);

// Q_CALCULATOR(value): the accumulator when the calculator ends (none when it holds none); a
// second calculator while one is open gets the key beep and none.
xbase::Value qCalculator(xbase::Session& s, std::optional<double> value = std::nullopt);

inline constexpr const char* kCalcHandBack = "Enter      - Revenire cu numarul din acumulator";
inline constexpr const char* kCalcDivisionByZero = "  Impartire cu 0 !!! ";

}  // namespace payora::ui
