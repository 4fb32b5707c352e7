#include "engine/library_templates.h"

#include <algorithm>
#include <map>

#include "engine/engine_util.h"
#include "platform/xbase/date.h"
#include "platform/xbase/lib/text.h"
#include "ui/form_validators.h"
#include "util/args.h"
#include "util/calendar.h"
#include "util/calendar_source.h"

namespace payora::engine {

using xbase::Session;
using xbase::Value;

namespace {

constexpr std::string_view kInitials = "LMMJVSD";

int dayOfMonth(std::int32_t d) { return d > 0 ? xbase::ymdFromDay(d).day : 0; }

char lastDigit(int n) { return static_cast<char>('0' + n % 10); }

char initialOf(std::int32_t d) {
  int w = util::weekdayNumber(d);
  return w >= 1 && w <= 7 ? kInitials[static_cast<std::size_t>(w - 1)] : ' ';
}

std::string orBlank(std::string s) { return s.empty() ? std::string(" ") : s; }

// Whether `d` is one of the listed legal holidays (the weekly pattern gives the weekend).
class HolidayTest {
 public:
  explicit HolidayTest(const std::vector<std::string>& list) : list_(list) {}
  bool operator()(std::int32_t d) {
    if (d <= 0 || list_.empty()) return false;
    int year = xbase::ymdFromDay(d).year;
    auto it = feasts_.find(year);
    if (it == feasts_.end()) it = feasts_.emplace(year, util::movableFeasts(year)).first;
    return std::any_of(list_.begin(), list_.end(), [&](const std::string& e) {
      return util::holidayEntryMatches(e, d, it->second);
    });
  }

 private:
  const std::vector<std::string>& list_;
  std::map<int, util::MovableFeasts> feasts_;
};

}  // namespace

std::string perZile(std::int32_t start, std::int32_t end) {
  std::string out;
  const int first = dayOfMonth(start);
  for (int i = 1; i <= dayOfMonth(end); ++i) out += lastDigit(first + i - 1);
  return orBlank(out);
}

std::string perNumeZile(std::int32_t start, std::int32_t end) {
  std::string out;
  if (start > 0)
    for (int i = 1; i <= dayOfMonth(end); ++i) out += initialOf(start + i - 1);
  return orBlank(out);
}

std::string perInit(std::int32_t start, std::int32_t end, std::string_view pattern,
                    const std::vector<std::string>& holidays) {
  std::string out;
  HolidayTest holiday(holidays);
  if (start > 0) {
    for (int i = 1; i <= dayOfMonth(end); ++i) {
      const std::int32_t d = start + i - 1;
      const std::size_t w = static_cast<std::size_t>(util::weekdayNumber(d) - 1);
      char c = w < pattern.size() ? pattern[w] : ' ';
      if (c == 'X' && holiday(d)) c = '-';
      out += c;
    }
  }
  return orBlank(out);
}

std::vector<std::string> installationHolidays(Session& s) {
  util::CalendarSource& source = util::calendarSource(s);
  Value list = Value::array();
  if (!source.readHolidays(s, list)) {
    source.showMessage(s, "Citire nereusita parametru ZILE_SARB !");
    return {};
  }
  std::vector<std::string> out;
  if (list.isArray())
    for (const Value& v : list.items())
      if (v.isText()) out.push_back(v.text());
  return out;
}

std::string perInit(Session& s, std::int32_t start, std::int32_t end, std::string_view pattern) {
  return perInit(start, end, pattern, installationHolidays(s));
}

bool perValid(std::int32_t first, std::int32_t last, std::string_view tpl) {
  const std::string t = xbase::rtrim(tpl);
  if (first <= 0 || last <= 0) return false;
  if (static_cast<long long>(t.size()) != static_cast<long long>(last) - first + 1) return false;
  return t.find_first_not_of("X-") == std::string::npos;
}

int perCalcul(std::string_view tpl, char c) {
  const std::string t = xbase::rtrim(tpl);
  return static_cast<int>(std::count(t.begin(), t.end(), c));
}

std::string prezZile(std::int32_t start, std::string_view tpl) {
  const std::string t = xbase::rtrim(tpl);
  std::string out;
  const int first = dayOfMonth(start);
  for (std::size_t i = 0; i < t.size(); ++i)
    out += std::string(" ") + lastDigit(first + static_cast<int>(i)) + " ";
  return orBlank(out);
}

std::string prezNumeZile(std::int32_t start, std::string_view tpl) {
  const std::string t = xbase::rtrim(tpl);
  std::string out;
  if (start > 0)
    for (std::size_t i = 0; i < t.size(); ++i) {
      const char initial = initialOf(start + static_cast<std::int32_t>(i));
      out += t[i] == '-' ? std::string("[") + initial + "]" : std::string(" ") + initial + " ";
    }
  return orBlank(out);
}

namespace {

using Args = std::span<Value>;

Value fPerZile(Session&, Args a) { return Value::character(perZile(dateArg(a, 0), dateArg(a, 1))); }
Value fPerNumeZile(Session&, Args a) {
  return Value::character(perNumeZile(dateArg(a, 0), dateArg(a, 1)));
}
Value fPerInit(Session& s, Args a) {
  return Value::character(perInit(s, dateArg(a, 0), dateArg(a, 1), util::textOr(a, 2, "")));
}
Value fPerValid(Session& s, Args a) {
  return Value::logical(
      ui::qValid(s, perValid(dateArg(a, 0), dateArg(a, 1), util::textOr(a, 2, "")), kBadTemplate));
}
Value fPerCalcul(Session&, Args a) {
  const std::string c = util::textOr(a, 1, "");
  return Value::integer(c.empty() ? 0 : perCalcul(util::textOr(a, 0, ""), c[0]));
}
Value fPrezZile(Session&, Args a) {
  return Value::character(prezZile(dateArg(a, 0), util::textOr(a, 1, "")));
}
Value fPrezNumeZile(Session&, Args a) {
  return Value::character(prezNumeZile(dateArg(a, 0), util::textOr(a, 1, "")));
}

}  // namespace

void registerTemplateFunctions(Session& s) {
  const std::pair<const char*, xbase::NativeFunction> table[] = {
      {"PER_ZILE", fPerZile},           {"PER_NUMEZILE", fPerNumeZile}, {"PER_INIT", fPerInit},
      {"PER_VALID", fPerValid},         {"PER_CALCUL", fPerCalcul},     {"PREZ_ZILE", fPrezZile},
      {"PREZ_NUMEZILE", fPrezNumeZile},
  };
  for (const auto& [name, fn] : table) s.registerFunction(name, fn);
}

}  // namespace payora::engine
