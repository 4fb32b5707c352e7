#include "ui/calculator_keys.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/term/keys.h"

namespace payora::ui {

namespace {

constexpr int kMaxWhole = 10;
constexpr int kMaxDecimals = 6;

double round6(double v) {
  double r = std::round(v * 1e6) / 1e6;
  return r == 0 ? 0 : r;  // no "-0"
}

bool isOperator(int key) {
  return key == '+' || key == '-' || key == '*' || key == '/' || key == '%';
}

CalcOutcome typeDigit(CalculatorModel& m, char c) {
  // A result on show with nothing pending takes an operator or C first, so that a new number
  // is never glued to a result the user may not have meant to keep.
  if (m.accumulator && m.pending.empty()) return CalcOutcome::kRefused;
  auto point = m.input.find('.');
  if (c == '.') {
    if (point != std::string::npos) return CalcOutcome::kRefused;
    m.input += m.input.empty() ? "0." : ".";
    return CalcOutcome::kDone;
  }
  if (point == std::string::npos) {
    if (static_cast<int>(m.input.size()) >= kMaxWhole) return CalcOutcome::kRefused;
    if (m.input == "0") m.input.clear();
  } else if (static_cast<int>(m.input.size() - point - 1) >= kMaxDecimals) {
    return CalcOutcome::kRefused;
  }
  m.input += c;
  return CalcOutcome::kDone;
}

// An operator key, or Enter (op ""): the pending operator is applied to the accumulator and the
// input, and the key's operator becomes the pending one.
CalcOutcome applyOperator(CalculatorModel& m, const std::string& op) {
  double in = m.inputValue();
  if (!m.accumulator) {
    m.accumulator = round6(in);
  } else if (!m.pending.empty()) {
    double a = *m.accumulator;
    double r = a;
    if (m.pending == "+") r = a + in;
    if (m.pending == "-") r = a - in;
    if (m.pending == "*") r = a * in;
    if (m.pending == "%") r = a * in / 100;
    if (m.pending == "/") {
      if (in == 0) return CalcOutcome::kDivisionByZero;
      r = a / in;
    }
    if (!std::isfinite(r)) return CalcOutcome::kRefused;
    m.accumulator = round6(r);
  } else if (!m.input.empty()) {
    // A result on show and a number typed after C cleared the operator: the number wins.
    m.accumulator = round6(in);
  }
  m.pending = op;
  m.input.clear();
  return CalcOutcome::kDone;
}

}  // namespace

double CalculatorModel::inputValue() const {
  return input.empty() ? 0 : std::strtod(input.c_str(), nullptr);
}

void CalculatorModel::start(double value) {
  accumulator = round6(value);
  pending.clear();
  input.clear();
}

CalcOutcome pressCalculatorKey(CalculatorModel& m, int key) {
  namespace k = term::key;
  if (key == ',') key = '.';
  if ((key >= '0' && key <= '9') || key == '.') return typeDigit(m, static_cast<char>(key));
  if (key == k::kBackspace) {
    if (m.input.empty()) return CalcOutcome::kRefused;
    m.input.pop_back();
    if (m.input == "0") m.input.clear();
    return CalcOutcome::kDone;
  }
  if (isOperator(key)) return applyOperator(m, std::string(1, static_cast<char>(key)));
  if (key == k::kEnter) return applyOperator(m, "");
  const double in = m.inputValue();
  const double acc = m.accumulator.value_or(0);
  switch (key) {
    case 'C':
    case 'c':
      m.accumulator.reset();
      m.pending.clear();
      m.input.clear();
      return CalcOutcome::kDone;
    case 'W':
    case 'w':
      m.memory = in != 0 ? in : acc;
      return CalcOutcome::kDone;
    case 'M':
    case 'm': {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.6f", m.memory);
      std::string t = buf;
      while (t.back() == '0') t.pop_back();
      if (t.back() == '.') t.pop_back();
      if (t == "-0") t = "0";
      m.input = t == "0" ? "" : t;
      return CalcOutcome::kDone;
    }
    case 'P':
    case 'p':
      m.memory = round6(m.memory + (in != 0 ? in : acc));
      return CalcOutcome::kDone;
    case 'S':
    case 's':
      m.memory = round6(m.memory - (!m.input.empty() ? in : acc));
      return CalcOutcome::kDone;
    default:
      return CalcOutcome::kNotMine;
  }
}

std::string accumulatorText(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%20.6f", value);
  std::string t = buf;
  // Beyond the picture's 13 whole digits the display shows stars, as a picture overflow does.
  if (t.size() > 20) return std::string(20, '*');
  return t;
}

}  // namespace payora::ui
