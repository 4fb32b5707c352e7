/*
 * Tests three helpers: the birth date derived from a 13-digit personal code, today's date kept
 * inside the working month, and digit checks. The last block reaches them through stored text.
 * Invalid codes give day 0 rather than an error; only a wrong argument type ends the session.
 */
#include "engine/library_misc.h"

#include "engine/library_fixture.h"

namespace payora::engine {
namespace {

// Digits 1 and 2 give the 1900s, 3 gives the 1800s, and 5 and 6 give the 2000s. Digits 7 and 9
// place the two-digit year in the window starting at 1950, so 85 gives 1985 and 30 gives 2030.
// Month 13, 29 February 2021, a first digit 0, twelve characters, a blank and a letter each give
// 0.
TEST(PersonalCodeBirthDate, CenturyFromTheFirstDigit) {
  struct Case {
    xbase::Value cnp;
    std::int32_t expected;
  } cases[] = {
      {xbase::Value::character("1850101123456"), ymd(1985, 1, 1)},
      {xbase::Value::character("2991231123456"), ymd(1999, 12, 31)},
      {xbase::Value::character("3991231123456"), ymd(1899, 12, 31)},
      {xbase::Value::character("5010203123456"), ymd(2001, 2, 3)},
      {xbase::Value::character("6200229123456"), ymd(2020, 2, 29)},
      // Residents: the two-digit year in the epoch (1950..2049).
      {xbase::Value::character("7850101123456"), ymd(1985, 1, 1)},
      {xbase::Value::character("9300101123456"), ymd(2030, 1, 1)},
      {xbase::Value::number(1850101123456.0, 13, 0), ymd(1985, 1, 1)},
      {xbase::Value::character("1851301123456"), 0},
      {xbase::Value::character("6210229123456"), 0},
      {xbase::Value::character("0850101123456"), 0},
      {xbase::Value::character("185010112345"), 0},
      {xbase::Value::character(" 850101123456"), 0},
      {xbase::Value::character("18501x1123456"), 0},
      {xbase::Value::number(185010112345.0, 12, 0), 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dataCnp(c.cnp, 1950), c.expected) << (c.cnp.isText() ? c.cnp.text() : "number");
}

// A today before the month gives its first day, and one after it gives its last day. A zero month
// start returns today unchanged.
TEST(WorkingMonthToday, TodayIsKeptWithinTheWorkingMonth) {
  const std::int32_t june = ymd(2021, 6, 1);
  EXPECT_EQ(dataCurenta(june, ymd(2021, 6, 17)), ymd(2021, 6, 17));
  EXPECT_EQ(dataCurenta(june, ymd(2021, 6, 30)), ymd(2021, 6, 30));
  EXPECT_EQ(dataCurenta(june, ymd(2021, 5, 31)), june);
  EXPECT_EQ(dataCurenta(june, ymd(2021, 7, 1)), ymd(2021, 6, 30));
  EXPECT_EQ(dataCurenta(0, ymd(2021, 7, 1)), ymd(2021, 7, 1));
}

class MiscFunctions : public LibrarySession {};

TEST_F(MiscFunctions, StoredTextCallsThem) {
  EXPECT_EQ(eval("Q_DATACNP('5010203123456')").day(), ymd(2001, 2, 3));
  EXPECT_EQ(endMessage("Q_DATACNP(.T.)"), "parametru CNP in q_ValCNP()");
  EXPECT_EQ(eval("DATACURENTA()").day(), ymd(2021, 6, 30));  // the clock is past June 2021
  struct Case {
    const char* expr;
    bool expected;
  } digits[] = {{"ISALLDIGIT('12 3')", true}, {"ISALLDIGIT('')", true},
                {"ISALLDIGIT('12a')", false}, {"ISALLDIGIT('-1')", false},
                {"ISALLDIGIT(12)", false},    {"VF_NOMM()", false}};
  for (const auto& c : digits) EXPECT_EQ(eval(c.expr).boolean(), c.expected) << c.expr;
  EXPECT_TRUE(eval("HLP_NOMM()").isNil());
}

}  // namespace
}  // namespace payora::engine
