// Rounding, division, distribution and amounts in words as functions of stored text.
#include <cmath>

#include "util/args.h"
#include "util/rounding.h"
#include "util/util_functions.h"
#include "util/words.h"

namespace payora::util {

using xbase::Session;
using xbase::Value;

namespace {

using Args = std::span<Value>;

int decimalsArg(Args a, std::size_t i, int fallback) {
  double n = numOr(a, i, fallback);
  if (!std::isfinite(n)) return fallback;
  if (n > 15) return 15;
  if (n < -15) return -15;
  return static_cast<int>(std::trunc(n));
}

// The decimals a rounded result shows.
int shownDecimals(int n) { return n < 0 ? 0 : n; }

Value dRound(Session&, Args a) {
  int n = decimalsArg(a, 1, 0);
  return decimal(roundTowardZero(numOr(a, 0, 0), n), shownDecimals(n));
}

Value uRound(Session&, Args a) {
  int n = decimalsArg(a, 1, 0);
  return decimal(roundAwayFromZero(numOr(a, 0, 0), n), shownDecimals(n));
}

Value tRound(Session&, Args a) { return integer(roundNeverToZero(numOr(a, 0, 0))); }
Value oRound(Session&, Args a) { return integer(roundAtLeastOne(numOr(a, 0, 0))); }

Value qDiv(Session& s, Args a) {
  double x = numOr(a, 0, 0), y = numOr(a, 1, 0);
  if (argAt(a, 2).isNumber()) {
    int n = decimalsArg(a, 2, 0);
    return decimal(divideOrZero(x, y, n), shownDecimals(n));
  }
  return decimal(divideOrZero(x, y), s.settings.decimals);
}

Value qRepartN(Session&, Args a) {
  std::optional<double> total;
  if (argAt(a, 0).isNumber()) total = argAt(a, 0).num();
  std::vector<double> weights;
  if (argAt(a, 1).isArray())
    for (const Value& w : argAt(a, 1).items()) weights.push_back(w.isNumber() ? w.num() : 0);
  int n = decimalsArg(a, 3, 0);
  xbase::ArrayData shares;
  for (double share : distribute(total, weights, numOr(a, 2, 1), n))
    shares.push_back(decimal(share, shownDecimals(n)));
  return Value::array(std::move(shares));
}

Value str0(Session&, Args a) {
  return text(zeroPadded(numOr(a, 0, 0), intOr(a, 1, 15, 1, 255), intOr(a, 2, 0, 0, 15)));
}

int lineWidthArg(Args a, std::size_t i) {
  double w = numOr(a, i, 0);
  return std::isfinite(w) && w > 0 && w < 10000 ? static_cast<int>(w) : 0;
}

Value qNrLitere(Session&, Args a) {
  return text(numberInWords(argAt(a, 0), lineWidthArg(a, 1), genderFromText(textOr(a, 2, ""))));
}

std::optional<std::string> currencyArg(Args a, std::size_t i) {
  std::string c = textOr(a, i, "");
  std::size_t b = c.find_first_not_of(' ');
  if (b == std::string::npos) return std::nullopt;
  std::size_t e = c.find_last_not_of(' ');
  return c.substr(b, e - b + 1);
}

Value qMonLitere(Session&, Args a) {
  return text(amountInWords(argAt(a, 0), currencyArg(a, 1), lineWidthArg(a, 2)));
}

Value qLeiLitere(Session&, Args a) {
  return text(amountInWords(argAt(a, 0), std::nullopt, lineWidthArg(a, 1)));
}

}  // namespace

void registerNumberFunctions(Session& s) {
  s.registerFunction("DROUND", dRound);
  s.registerFunction("UROUND", uRound);
  s.registerFunction("TROUND", tRound);
  s.registerFunction("OROUND", oRound);
  s.registerFunction("Q_DIV", qDiv);
  s.registerFunction("Q_REPARTN", qRepartN);
  s.registerFunction("STR0", str0);
  s.registerFunction("Q_NRLITERE", qNrLitere);
  s.registerFunction("Q_MONLITERE", qMonLitere);
  s.registerFunction("Q_LEILITERE", qLeiLitere);
}

}  // namespace payora::util
