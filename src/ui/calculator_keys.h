// The desk calculator's arithmetic: an accumulator, a pending operator, the digits being typed
// and a memory, changed one key at a time. The window (calculator.h) reads the keys and paints;
// this part only decides what a key does to the numbers.
#pragma once

#include <optional>
#include <string>

namespace payora::ui {

struct CalculatorModel {
  std::optional<double> accumulator;
  std::string pending;  // "+", "-", "*", "/", "%" or ""
  std::string input;    // the digits typed, with at most one "."
  double memory = 0;

  double inputValue() const;
  // Starts from a value: the accumulator holds it, the input and the operator are cleared.
  void start(double value);
};

enum class CalcOutcome {
  kDone,            // the key changed the numbers (or left them as they were, rightly)
  kRefused,         // the key cannot be taken now: key beep
  kDivisionByZero,  // the accumulator kept, the operator and the input as they were
  kNotMine,         // not a calculator key
};

// What a key does: digits, "." and ",", Backspace, C, the memory letters W M P S (either case),
// the operators + - * / % and Enter.
CalcOutcome pressCalculatorKey(CalculatorModel& m, int key);

// The accumulator's display: the picture 9999999999999.999999 (20 positions).
std::string accumulatorText(double value);

}  // namespace payora::ui
