/*
 * Tests the working-day template, a string with one character per day of a range where X is a
 * working day and - a rest day. perInit lays a seven-character weekly pattern, Monday first, over
 * the range and then marks the given holidays as rest. The header helpers print the last digit or
 * the weekday initial of each day, and their prez forms widen each day to three characters with
 * rest days in brackets. An empty result is always one blank.
 */
#include "engine/library_templates.h"

#include "engine/library_fixture.h"

namespace payora::engine {
namespace {

const std::vector<std::string>& holidays() { return util::romanianLegalHolidays(); }

// May 2021 begins on a Saturday; Monday 3 May is the Orthodox Easter Monday.
const std::string kMay2021 = "---XXXX--XXXXX--XXXXX--XXXXX--X";

// 1 May 2021 is a Saturday, so the first day takes the sixth pattern character, a dash.
TEST(WorkingDayTemplate, FollowsTheWeeklyPatternAndTheLegalHolidays) {
  struct Case {
    int year, month;
    std::string pattern;
    std::vector<std::string> holidays;
    std::string expected;
  } cases[] = {
      {2021, 5, "XXXXX--", holidays(), kMay2021},
      {2021, 5, "XXXXX--", {}, "--XXXXX--XXXXX--XXXXX--XXXXX--X"},
      // 1 June (Children's day) and the Pentecost Monday, 21 June.
      {2021, 6, "XXXXX--", holidays(), "-XXX--XXXXX--XXXXX---XXXX--XXX"},
      // A pattern working every day still rests on the legal holidays.
      {2021, 12, "XXXXXXX", holidays(), "-XXXXXXXXXXXXXXXXXXXXXXX--XXXXX"},
      {2021, 2, "XXXX---", holidays(), "XXXX---XXXX---XXXX---XXXX---"},
  };
  for (const auto& c : cases) {
    const std::int32_t first = ymd(c.year, c.month, 1);
    const std::int32_t last = ymd(c.year, c.month, xbase::daysInMonth(c.year, c.month));
    EXPECT_EQ(perInit(first, last, c.pattern, c.holidays), c.expected) << c.year << "." << c.month;
    EXPECT_TRUE(perValid(first, last, c.expected));
  }
}

TEST(WorkingDayTemplate, HeadersWalkFromTheStartDate) {
  const std::int32_t may1 = ymd(2021, 5, 1), may31 = ymd(2021, 5, 31);
  EXPECT_EQ(perZile(may1, may31), "1234567890123456789012345678901");
  EXPECT_EQ(perNumeZile(may1, may31), "SDLMMJVSDLMMJVSDLMMJVSDLMMJVSDL");
  // 1 September 2021 is a Wednesday: "M" of miercuri.
  EXPECT_EQ(perNumeZile(ymd(2021, 9, 1), ymd(2021, 9, 30)).substr(0, 7), "MJVSDLM");
  EXPECT_EQ(prezZile(may1, "XX-"), " 1  2  3 ");
  // The days follow the calendar from the start date for as long as the template runs, past 31 May
  // into 1 and 2 June.
  EXPECT_EQ(prezZile(ymd(2021, 5, 29), "XXXX"), " 9  0  1  2 ");
  // The brackets follow the template's dashes, not the weekday, so the working Sunday D stays
  // unbracketed.
  EXPECT_EQ(prezNumeZile(ymd(2021, 9, 1), "XX--X"), " M  J [V][S] D ");
  // Trailing blanks of a stored template are no days.
  EXPECT_EQ(prezZile(may1, "X  "), " 1 ");
}

TEST(WorkingDayTemplate, EmptyResultsAreOneBlank) {
  EXPECT_EQ(perZile(0, 0), " ");
  EXPECT_EQ(perNumeZile(0, ymd(2021, 5, 31)), " ");
  EXPECT_EQ(perInit(0, ymd(2021, 5, 31), "XXXXX--", {}), " ");
  EXPECT_EQ(prezZile(ymd(2021, 5, 1), "   "), " ");
  EXPECT_EQ(prezNumeZile(ymd(2021, 5, 1), ""), " ");
}

TEST(WorkingDayTemplate, ValidityAndCounts) {
  const std::int32_t may1 = ymd(2021, 5, 1), may31 = ymd(2021, 5, 31);
  // Trailing blanks are accepted. A short template, an unknown character, a leading blank or a
  // reversed range fails.
  EXPECT_TRUE(perValid(may1, may31, kMay2021 + "   "));
  EXPECT_FALSE(perValid(may1, may31, kMay2021.substr(1)));
  EXPECT_FALSE(perValid(may1, may31, "x" + kMay2021.substr(1)));
  EXPECT_FALSE(perValid(may1, may31, " " + kMay2021.substr(1)));
  EXPECT_FALSE(perValid(may31, may1, kMay2021));
  EXPECT_EQ(perCalcul(kMay2021, 'X'), 20);
  EXPECT_EQ(perCalcul(kMay2021, '-'), 11);
  // Blanks are never counted, even when asked for.
  EXPECT_EQ(perCalcul(kMay2021 + "  ", ' '), 0);
}

class TemplateFunctions : public LibrarySession {};

TEST_F(TemplateFunctions, StoredTextReachesThemWithTheInstallationCalendar) {
  s.assign("D1", xbase::Value::date(ymd(2021, 5, 1)));
  s.assign("D2", xbase::Value::date(ymd(2021, 5, 31)));
  // Without a holiday list, PER_INIT uses the fixture's installation calendar, so 3 May comes out
  // as rest.
  EXPECT_EQ(eval("PER_INIT(D1, D2, 'XXXXX--')").text(), kMay2021);
  EXPECT_EQ(eval("PER_ZILE(D1, D2)").text(), "1234567890123456789012345678901");
  EXPECT_EQ(eval("PER_NUMEZILE(D1, D1)").text(), "S");
  EXPECT_EQ(eval("PER_CALCUL(PER_INIT(D1, D2, 'XXXXX--'), 'X')").num(), 20);
  EXPECT_TRUE(eval("PER_VALID(D1, D2, PER_INIT(D1, D2, 'XXXXX--'))").boolean());
  EXPECT_FALSE(eval("PER_VALID(D1, D2, 'XX')").boolean());
  EXPECT_EQ(eval("PREZ_ZILE(D1, 'XX')").text(), " 1  2 ");
  EXPECT_EQ(eval("PREZ_NUMEZILE(D1, 'X-')").text(), " S [D]");
}

}  // namespace
}  // namespace payora::engine
