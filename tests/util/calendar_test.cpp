#include "util/calendar.h"

#include <gtest/gtest.h>

#include <fstream>

#include "misuse.h"
#include "platform/xbase/date.h"
#include "platform/xbase/session.h"
#include "util/calendar_source.h"
#include "util/romanian_holidays.h"
#include "values.h"

namespace payora::util {
namespace {

using testing::date;
using testing::misuseMessage;
using testing::str;
using xbase::dayFromYmd;
using xbase::Value;

Value list(std::initializer_list<Value> items) { return Value::array(xbase::ArrayData(items)); }

TEST(OrthodoxEaster, KnownYears) {
  // Easter Sunday of the Romanian Orthodox Church, from its published calendars.
  struct Case {
    int year, month, day;
  } cases[] = {{2000, 4, 30}, {2010, 4, 4},  {2011, 4, 24}, {2014, 4, 20}, {2017, 4, 16},
               {2018, 4, 8},  {2019, 4, 28}, {2020, 4, 19}, {2021, 5, 2},  {2022, 4, 24},
               {2023, 4, 16}, {2024, 5, 5},  {2025, 4, 20}, {2026, 4, 12}, {2027, 5, 2}};
  for (const Case& c : cases) {
    MovableFeasts f = movableFeasts(c.year);
    SCOPED_TRACE(c.year);
    EXPECT_EQ(f.easterSunday, dayFromYmd(c.year, c.month, c.day));
    EXPECT_EQ(f.goodFriday, f.easterSunday - 2);
    EXPECT_EQ(f.easterMonday, f.easterSunday + 1);
    EXPECT_EQ(f.pentecostSunday, f.easterSunday + 49);
    EXPECT_EQ(f.pentecostMonday, f.easterSunday + 50);
  }
  EXPECT_EQ(movableFeasts(2021).pentecostSunday, dayFromYmd(2021, 6, 20));
  EXPECT_EQ(movableFeasts(2026).pentecostMonday, dayFromYmd(2026, 6, 1));  // with 1 June
}

TEST(HolidayTest, FixedDaysAndMovableCodesInTheirPairing) {
  Value none = list({});
  // 1 December is a holiday whatever its weekday.
  for (int y : {2020, 2021, 2022, 2023, 2024, 2025, 2026})
    EXPECT_TRUE(isNonWorkingDay(date(y, 12, 1), none, list({str("12.01")}))) << y;
  EXPECT_FALSE(isNonWorkingDay(date(2021, 12, 2), none, list({str("12.01")})));
  // "rusa1" is the Easter Sunday, "past1" the Pentecost Sunday (2 May and 20 June 2021).
  EXPECT_TRUE(isNonWorkingDay(date(2021, 5, 2), none, list({str("rusa1")})));
  EXPECT_FALSE(isNonWorkingDay(date(2021, 5, 2), none, list({str("past1")})));
  EXPECT_TRUE(isNonWorkingDay(date(2021, 6, 20), none, list({str("past1")})));
  EXPECT_TRUE(isNonWorkingDay(date(2021, 5, 3), none, list({str("RUSA2")})));
  EXPECT_TRUE(isNonWorkingDay(date(2021, 6, 21), none, list({str("Past2 Rusalii")})));
  EXPECT_FALSE(isNonWorkingDay(date(2021, 5, 3), none, list({str("past2")})));
  // The Good Friday code: 30 April 2021, 10 April 2026.
  EXPECT_TRUE(isNonWorkingDay(date(2021, 4, 30), none, list({str("vmare")})));
  EXPECT_TRUE(isNonWorkingDay(date(2026, 4, 10), none, list({str("VMARE")})));
  EXPECT_FALSE(isNonWorkingDay(date(2026, 4, 10), none, list({str("rusa1"), str("rusa2")})));
  // Entries that are neither a code nor a real "ll.zz" never match; non-texts are skipped.
  EXPECT_FALSE(isNonWorkingDay(date(2021, 2, 28), none,
                               list({str("02.30"), str("xx"), Value::integer(1), str("")})));
}

TEST(HolidayTest, NonWorkingWeekdaysAreNumbersOneToSeven) {
  Value none = list({});
  Value weekend = list({Value::integer(6), Value::integer(7)});
  EXPECT_TRUE(isNonWorkingDay(date(2026, 12, 12), weekend, none));   // Saturday
  EXPECT_TRUE(isNonWorkingDay(date(2026, 12, 13), weekend, none));   // Sunday
  EXPECT_FALSE(isNonWorkingDay(date(2026, 12, 14), weekend, none));  // Monday
  // Entries that are not numbers 1..7 do not count, and do not make the week full.
  Value odd = list({Value::integer(1), Value::integer(2), Value::integer(3), Value::integer(4),
                    Value::integer(5), Value::integer(6), Value::integer(8), str("7")});
  EXPECT_FALSE(isNonWorkingDay(date(2026, 12, 13), odd, none));
}

TEST(HolidayTest, MisuseEndsTheSessionWithItsMessage) {
  Value none = list({});
  Value all = list({Value::integer(1), Value::integer(2), Value::integer(3), Value::integer(4),
                    Value::integer(5), Value::integer(6), Value::integer(7)});
  struct Case {
    Value date, weekdays, holidays;
    std::string message;
  } cases[] = {
      {str("01.12.2021"), none, none, "parametrul data nu este data calendaristica in q_ZiSarb()"},
      {Value::date(0), none, none, "parametrul data este vid in q_ZiSarb()"},
      {date(2021, 1, 1), str("6,7"), none, "parametrul aZile_Neluc nu este vector in q_ZiSarb()"},
      {date(2021, 1, 1), all, none,
       "toate zilele saptaminii sint marcate ca zile nelucr.in q_ZiSarb() !"},
      {date(2021, 1, 1), none, Value(), "parametrul aZile_Sarb nu este vector in q_ZiSarb()"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(misuseMessage([&] { isNonWorkingDay(c.date, c.weekdays, c.holidays); }), c.message);
}

// Working days per month under Romanian law, counted by hand from the calendar: weekdays minus
// the legal holidays that fall on them (2025: Good Friday 18 April, Easter 20-21 April, Pentecost
// 8-9 June; 2026: Good Friday 10 April, Easter 12-13 April, Pentecost 31 May-1 June).
TEST(WorkingDays, EveryMonthOf2025And2026MatchesTheLaw) {
  struct Year {
    int year;
    int days[12];
  } years[] = {{2025, {18, 20, 21, 20, 21, 20, 23, 20, 22, 23, 20, 20}},
               {2026, {18, 20, 22, 20, 20, 21, 23, 21, 22, 22, 20, 21}}};
  for (const Year& y : years) {
    for (int m = 1; m <= 12; ++m) {
      std::int32_t first = dayFromYmd(y.year, m, 1);
      std::int32_t last = dayFromYmd(y.year, m, xbase::daysInMonth(y.year, m));
      EXPECT_EQ(countWorkingDays(first, last, romanianWeekend(), romanianLegalHolidays()),
                y.days[m - 1])
          << y.year << "." << m;
    }
  }
}

// The sample installation's parameters text carries the same list.
TEST(WorkingDays, SampleInstallationListsTheLegalHolidays) {
  std::ifstream in(PAYORA_SOURCE_DIR "/sample/parameters.txt");
  ASSERT_TRUE(in) << "sample/parameters.txt";
  std::string line, holidaysLine;
  while (std::getline(in, line))
    if (line.rfind("ZILE_SARB", 0) == 0) holidaysLine = line;
  std::vector<std::string> entries;
  for (std::size_t q = holidaysLine.find('"'); q != std::string::npos;) {
    std::size_t end = holidaysLine.find('"', q + 1);
    ASSERT_NE(end, std::string::npos);
    entries.push_back(holidaysLine.substr(q + 1, end - q - 1));
    q = holidaysLine.find('"', end + 1);
  }
  EXPECT_EQ(entries, romanianLegalHolidays());
}

TEST(WorkingDays, InstallationSourceFeedsTheSessionTest) {
  xbase::Session s;
  // Defaults: both lists empty, so every day works.
  EXPECT_FALSE(isNonWorkingDay(s, dayFromYmd(2026, 12, 13)));
  setCalendarSource(
      s, std::make_shared<FixedCalendarSource>(romanianWeekend(), romanianLegalHolidays()));
  EXPECT_TRUE(isNonWorkingDay(s, dayFromYmd(2026, 12, 13)));
  EXPECT_TRUE(isNonWorkingDay(s, dayFromYmd(2026, 1, 7)));
  EXPECT_FALSE(isNonWorkingDay(s, dayFromYmd(2026, 1, 8)));
}

TEST(WorkingDays, UnreadableParametersAreReportedAndCountEmpty) {
  struct Broken : CalendarSource {
    std::vector<std::string> shown;
    bool readHolidays(xbase::Session&, Value& list) override {
      list = Value::character("garbage");
      return false;
    }
    bool readNonWorkingWeekdays(xbase::Session&, Value&) override { return false; }
    void showMessage(xbase::Session&, const std::string& text) override { shown.push_back(text); }
  };
  xbase::Session s;
  auto broken = std::make_shared<Broken>();
  setCalendarSource(s, broken);
  EXPECT_FALSE(isNonWorkingDay(s, dayFromYmd(2026, 12, 1)));
  EXPECT_EQ(broken->shown, (std::vector<std::string>{"Citire nereusita parametru ZILE_SARB !",
                                                     "Citire nereusita parametru ZILE_NELUC !"}));
}

TEST(Weekdays, NumbersNamesAndMonthEnds) {
  EXPECT_EQ(weekdayNumber(dayFromYmd(2026, 12, 13)), 7);  // Sunday
  EXPECT_EQ(weekdayNumber(dayFromYmd(2026, 12, 14)), 1);  // Monday
  EXPECT_EQ(weekdayNumber(0), 0);
  EXPECT_EQ(weekdayNameOf(dayFromYmd(2026, 12, 12)), "simbata");
  EXPECT_EQ(weekdayNameOf(dayFromYmd(2026, 12, 16)), "miercuri");
  EXPECT_EQ(weekdayNameOf(0), "");
  EXPECT_EQ(monthNameOf(dayFromYmd(2026, 9, 3)), "septembrie");
  EXPECT_EQ(monthNameOf(0), "");
  EXPECT_EQ(lastDayOfMonth(dayFromYmd(2024, 2, 10)), dayFromYmd(2024, 2, 29));
  EXPECT_EQ(lastDayOfMonth(dayFromYmd(2026, 12, 31)), dayFromYmd(2026, 12, 31));
  EXPECT_EQ(lastDayOfMonth(0), 0);
}

}  // namespace
}  // namespace payora::util
