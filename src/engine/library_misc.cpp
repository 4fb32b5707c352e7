/*
 * Small formula helpers: a birth date read from a 13-character personal code, today's date held
 * inside the working month taken from DATAAPPL, a test for digits and blanks, and two functions
 * with fixed answers. The exported functions do the work; the f-wrappers read the argument span
 * and the session settings and return Values.
 */
#include "engine/library_misc.h"

#include <string>

#include "platform/xbase/date.h"
#include "platform/xbase/lib/dates.h"
#include "platform/xbase/lib/text.h"
#include "util/args.h"
#include "util/calendar.h"
#include "util/fatal.h"
#include "util/number_text.h"

namespace payora::engine {

using xbase::Session;
using xbase::Value;

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// Assumes only digits; dataCnp checks the six date characters before calling it.
int number(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

}  // namespace

std::int32_t dataCnp(const Value& cnp, int epoch) {
  std::string text;
  // A number is formatted to 13 places and left-trimmed, so one with fewer digits yields a shorter
  // text, which gives 0 below.
  if (cnp.isNumber())
    text = xbase::ltrim(util::strNumber(cnp.num(), 13, 0));
  else if (cnp.isText())
    text = cnp.text();
  else
    util::endOnMisuse("parametru CNP in q_ValCNP()");
  // The text is not trimmed, so padding blanks also make the length wrong.
  if (text.size() != 13 || text[0] < '1' || text[0] > '9') return 0;
  const std::string_view ymd = std::string_view(text).substr(1, 6);
  for (char c : ymd)
    if (!digit(c)) return 0;
  int year = number(ymd.substr(0, 2));
  switch (text[0]) {
    case '1':
    case '2':
      year += 1900;
      break;
    case '3':
    case '4':
      year += 1800;
      break;
    case '5':
    case '6':
      year += 2000;
      break;
    default:  // residents: the two-digit year in the epoch's hundred years
      // Example: with epoch 1950, year 45 first becomes 1945, which is before the epoch and so
      // becomes 2045; with epoch 1930 it stays 1945.
      year += epoch / 100 * 100;
      if (year < epoch) year += 100;
  }
  return xbase::dayFromYmd(year, number(ymd.substr(2, 2)), number(ymd.substr(4, 2)));
}

// A start of 0 or less means no working month, and the real date is returned unchanged.
std::int32_t dataCurenta(std::int32_t monthStart, std::int32_t today) {
  if (monthStart <= 0) return today;
  if (today < monthStart) return monthStart;
  const std::int32_t last = util::lastDayOfMonth(monthStart);
  // A date before the month gives its first day, and one after it gives its last day.
  return today > last ? last : today;
}

std::int32_t workingMonthStart(Session& s) {
  const Value* d = s.variable("DATAAPPL");
  if (!d || !d->isDate() || d->day() <= 0) return 0;
  const xbase::Ymd ymd = xbase::ymdFromDay(d->day());
  // Only the year and month of DATAAPPL are kept; the day becomes 1, whichever day the
  // installation dates its periods by.
  return xbase::dayFromYmd(ymd.year, ymd.month, 1);
}

bool onlyDigitsAndBlanks(std::string_view text) {
  for (char c : text)
    if (c != ' ' && !digit(c)) return false;
  return true;
}

namespace {

using Args = std::span<Value>;

Value fDataCnp(Session& s, Args a) {
  return Value::date(dataCnp(util::argAt(a, 0), s.settings.epoch));
}

Value fDataCurenta(Session& s, Args) {
  return Value::date(dataCurenta(workingMonthStart(s), xbase::today()));
}

Value fIsAllDigit(Session&, Args a) {
  const Value& t = util::argAt(a, 0);
  return Value::logical(t.isText() && onlyDigitsAndBlanks(t.text()));
}

// The "nomm" register is not kept by this program: its check refuses and its pick list is
// empty, so that stored text naming them still runs.
Value fVfNomm(Session&, Args) { return Value::logical(false); }
// Returns NIL, an empty pick result.
Value fHlpNomm(Session&, Args) { return Value(); }

}  // namespace

void registerMiscFunctions(Session& s) {
  const std::pair<const char*, xbase::NativeFunction> table[] = {
      {"Q_DATACNP", fDataCnp}, {"DATACURENTA", fDataCurenta}, {"ISALLDIGIT", fIsAllDigit},
      {"VF_NOMM", fVfNomm},    {"HLP_NOMM", fHlpNomm},
  };
  for (const auto& [name, fn] : table) s.registerFunction(name, fn);
}

}  // namespace payora::engine
