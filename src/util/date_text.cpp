#include "util/date_text.h"

#include <cctype>
#include <cstdio>

#include "platform/xbase/date.h"
#include "platform/xbase/lib/dates.h"
#include "util/calendar.h"
#include "util/text.h"

namespace payora::util {

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

bool tokenAt(const std::string& fmt, std::size_t i, std::string_view token) {
  return fmt.compare(i, token.size(), token) == 0;
}

std::string digits(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  std::string s = buf;
  return s.substr(s.size() - width);
}

// The dialect's VAL() of a part: leading blanks skipped, digits read up to the first other char.
int partValue(const std::string& part) {
  std::size_t i = 0;
  while (i < part.size() && part[i] == ' ') ++i;
  int v = 0;
  for (; i < part.size() && isDigit(part[i]); ++i) v = v * 10 + (part[i] - '0');
  return v;
}

}  // namespace

int windowYear(int twoDigitYear, int epoch) {
  int y = epoch / 100 * 100 + twoDigitYear % 100;
  if (y < epoch) y += 100;
  return y;
}

std::string formatDate(std::int32_t day, std::string_view format, std::optional<char> fill) {
  const std::string fmt = lowered(format);
  const bool empty = day <= 0;
  const char blank = fill.value_or(' ');
  xbase::Ymd d = xbase::ymdFromDay(day);
  std::string out;
  for (std::size_t i = 0; i < fmt.size();) {
    auto put = [&](int value, int width, std::size_t tokenLen) {
      out += empty ? std::string(width, blank) : digits(value, width);
      i += tokenLen;
    };
    if (tokenAt(fmt, i, "aaaa")) {
      put(d.year, 4, 4);
    } else if (tokenAt(fmt, i, "l..l")) {
      out += empty ? std::string(4, blank) : std::string(monthName(d.month));
      i += 4;
    } else if (tokenAt(fmt, i, "aa")) {
      put(d.year % 100, 2, 2);
    } else if (tokenAt(fmt, i, "ll")) {
      put(d.month, 2, 2);
    } else if (tokenAt(fmt, i, "zz")) {
      put(d.day, 2, 2);
    } else {
      out += format[i];
      ++i;
    }
  }
  return out;
}

std::int32_t parseDate(std::string_view textIn, std::string_view formatIn, int epoch) {
  std::string text(textIn);
  std::string format(formatIn);
  std::string fmt = lowered(format);
  std::size_t namePos = fmt.find("l..l");
  if (namePos != std::string::npos) {
    if (namePos > text.size()) return 0;
    std::string rest = lowered(std::string_view(text).substr(namePos));
    int month = 0;
    for (int m = 1; m <= 12 && month == 0; ++m)
      if (rest.compare(0, monthName(m).size(), monthName(m)) == 0) month = m;
    if (month == 0) return 0;
    text.replace(namePos, monthName(month).size(), digits(month, 2));
    format.replace(namePos, 4, "ll");
    fmt.replace(namePos, 4, "ll");
  }
  if (text.size() != fmt.size()) return 0;
  if (fmt.find("aa") == std::string::npos || fmt.find("ll") == std::string::npos ||
      fmt.find("zz") == std::string::npos)
    return 0;
  std::string year, month, dayPart;
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    char f = fmt[i], c = text[i];
    std::string* part = f == 'a' ? &year : f == 'l' ? &month : f == 'z' ? &dayPart : nullptr;
    if (part) {
      if (!isDigit(c) && c != ' ') return 0;
      *part += c;
    } else if (c != format[i]) {
      return 0;
    }
  }
  for (const std::string* part : {&year, &month, &dayPart})
    if (part->empty() || part->back() == ' ') return 0;
  int y = partValue(year);
  if (year.size() != 4) y = windowYear(y, epoch);
  return xbase::dayFromYmd(y, partValue(month), partValue(dayPart));
}

std::string sessionDateText(const xbase::Session& session, std::int32_t day) {
  return xbase::dtoc(session, day);
}

std::int32_t sessionDateParse(const xbase::Session& session, std::string_view text) {
  return xbase::ctod(session, text);
}

}  // namespace payora::util
