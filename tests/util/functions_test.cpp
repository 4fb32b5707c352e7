// The registered functions, called the way the evaluator calls them: by name, with their
// argument order, by-reference arguments written back into the argument list.
#include <gtest/gtest.h>

#include <vector>

#include "misuse.h"
#include "platform/xbase/date.h"
#include "util/calendar_source.h"
#include "util/romanian_holidays.h"
#include "util/util_functions.h"
#include "values.h"

namespace payora::util {
namespace {

using testing::date;
using testing::misuseMessage;
using testing::num;
using testing::str;
using xbase::dayFromYmd;
using xbase::Value;

class Functions : public ::testing::Test {
 protected:
  void SetUp() override { registerUtilFunctions(session); }

  Value call(const char* name, std::vector<Value>& args) {
    xbase::NativeFunction fn = session.findFunction(name);
    EXPECT_NE(fn, nullptr) << name;
    if (!fn) return Value();
    return fn(session, std::span<Value>(args));
  }
  Value call(const char* name, std::vector<Value>&& args) { return call(name, args); }

  xbase::Session session;
};

TEST_F(Functions, EveryStoredNameIsRegistered) {
  for (const char* name :
       {"Q_ZISARB",      "X_ZISARB",    "Q_DOW",         "Q_CDOW",        "Q_CMONTH",
        "Q_LDOM",        "Q_DTOC",      "Q_CTOD",        "Q_DIFDATE",     "Q_DIFYEAR",
        "Q_DIFMONTH",    "Q_DIFDAY",    "Q_ADDPERIOADA", "Q_DIFPERIOADE", "Q_GETDATESEC",
        "Q_TIMER",       "Q_DATETIME",  "DROUND",        "UROUND",        "TROUND",
        "OROUND",        "Q_DIV",       "Q_REPARTN",     "STR0",          "Q_NRLITERE",
        "Q_MONLITERE",   "Q_LEILITERE", "Q_PADC",        "Q_PADL",        "Q_PADR",
        "Q_PADM",        "Q_INCNRDOC",  "Q_MAXNRDOC",    "Q_LEFTALPHA",   "Q_TRANSFORM",
        "Q_TRIMDBSPACE", "Q_UCARS",     "Q_SPLITSTR",    "Q_CVCHAR",      "Q_CVLOC",
        "Q_ENCODE",      "Q_DECODE",    "Q_KEYBOARD",    "Q_WAITBLOCK",   "Q_LOOPBLOCK",
        "Q_VALCNP",      "Q_VALCIF",    "Q_VALCIFCIF",   "Q_VALCIFEXT",   "FIRM_VALCIF",
        "Q_VERIFIBAN",   "EXT_CRC"})
    EXPECT_NE(session.findFunction(name), nullptr) << name;
  EXPECT_NE(session.findFunction("q_zisarb"), nullptr);
}

TEST_F(Functions, ByReferenceResultsComeBackInTheArguments) {
  std::vector<Value> dif = {date(2021, 2, 28), date(2021, 1, 31), Value(), Value(), Value()};
  EXPECT_TRUE(call("Q_DIFDATE", dif).boolean());
  EXPECT_EQ(dif[2].num(), 0);
  EXPECT_EQ(dif[3].num(), 1);
  EXPECT_EQ(dif[4].num(), 0);

  std::vector<Value> per = {str("2021.11"), str("bad"), str("old")};
  EXPECT_EQ(call("Q_DIFPERIOADE", per).num(), 0);
  EXPECT_EQ(per[2].text(), "Tip parametrii incorecti!");
  per = {str("2021.11"), str("2022.02"), str("old")};
  EXPECT_EQ(call("Q_DIFPERIOADE", per).num(), 3);
  EXPECT_EQ(per[2].text(), "");

  std::vector<Value> cnp = {str("1850612123458"), str("F"), Value(), Value(), Value()};
  EXPECT_FALSE(call("Q_VALCNP", cnp).boolean());
  EXPECT_EQ(cnp[4].text(), "CNP: cifra sex incorecta 1");

  std::vector<Value> cif = {num(1234565), Value(), Value(), Value()};
  EXPECT_TRUE(call("Q_VALCIF", cif).boolean());
  EXPECT_EQ(cif[2].text(), "1234565");

  std::vector<Value> iban = {Value(), str("ro49aaaa1b31007593840000")};
  EXPECT_FALSE(call("Q_VERIFIBAN", iban).boolean());
  EXPECT_EQ(iban[0].text(), "Nu este cifra sau litera: a");

  std::vector<Value> crc = {str("J12/345/2005"), Value(), Value(), Value(), Value()};
  EXPECT_TRUE(call("EXT_CRC", crc).boolean());
  EXPECT_EQ(crc[1].text(), "J12");
  EXPECT_EQ(crc[2].num(), 345);
  EXPECT_EQ(crc[3].num(), 2005);

  // Fewer arguments than by-reference slots is not an error.
  EXPECT_TRUE(call("EXT_CRC", {str("J12/345/2005")}).boolean());
}

TEST_F(Functions, CalendarThroughTheRegistry) {
  Value weekend = Value::array({Value::integer(6), Value::integer(7)});
  xbase::ArrayData holidays;
  for (const std::string& h : romanianLegalHolidays()) holidays.push_back(Value::character(h));
  EXPECT_TRUE(call("Q_ZISARB", {date(2026, 4, 10), weekend, Value::array(holidays)}).boolean());
  EXPECT_FALSE(call("Q_ZISARB", {date(2026, 4, 9), weekend, Value::array(holidays)}).boolean());
  EXPECT_EQ(misuseMessage([&] {
              call("Q_ZISARB", {date(2026, 4, 9), weekend});
            }),
            "parametrul aZile_Sarb nu este vector in q_ZiSarb()");
  setCalendarSource(
      session, std::make_shared<FixedCalendarSource>(romanianWeekend(), romanianLegalHolidays()));
  EXPECT_TRUE(call("X_ZISARB", {date(2026, 1, 24)}).boolean());
  EXPECT_EQ(misuseMessage([&] { call("X_ZISARB", {str("x")}); }),
            "parametrul data nu este data calendaristica in q_ZiSarb()");

  EXPECT_EQ(call("Q_DOW", {date(2026, 12, 13)}).num(), 7);
  EXPECT_EQ(call("Q_DOW", {str("x")}).num(), 0);
  EXPECT_EQ(call("Q_CDOW", {date(2026, 12, 12)}).text(), "simbata");
  EXPECT_EQ(call("Q_CMONTH", {Value::date(0)}).text(), "");
  EXPECT_EQ(call("Q_LDOM", {date(2026, 2, 3)}).day(), dayFromYmd(2026, 2, 28));
  EXPECT_EQ(call("Q_DTOC", {date(2026, 2, 3), str("zz l..l aaaa")}).text(), "03 februarie 2026");
  session.settings.dateFormat = "dd.mm.yyyy";
  EXPECT_EQ(call("Q_DTOC", {date(2026, 2, 3)}).text(), "03.02.2026");
  EXPECT_EQ(call("Q_CTOD", {str("03.02.2026")}).day(), dayFromYmd(2026, 2, 3));
  EXPECT_EQ(call("Q_CTOD", {str("2026.02.03"), str("aaaa.ll.zz")}).day(), dayFromYmd(2026, 2, 3));
  EXPECT_EQ(call("Q_CTOD", {num(5)}).day(), 0);
  EXPECT_EQ(call("Q_ADDPERIOADA", {str("2021.12"), num(1)}).text(), "2022.01");
  EXPECT_EQ(call("Q_ADDPERIOADA", {str("2021.12"), str("1")}).text(), "");
  EXPECT_EQ(call("Q_DIFDAY", {date(2021, 3, 1), date(2021, 2, 1)}).num(), 28);
  EXPECT_EQ(call("Q_DIFMONTH", {date(2021, 3, 10), date(2019, 5, 20)}).num(), 21);
  EXPECT_EQ(call("Q_DIFYEAR", {date(2021, 3, 10), date(2019, 5, 20)}).num(), 1);
}

TEST_F(Functions, ClockAndStopwatch) {
  std::vector<Value> now = {Value(), Value()};
  call("Q_GETDATESEC", now);
  EXPECT_TRUE(now[0].isDate());
  EXPECT_GT(now[0].day(), dayFromYmd(2020, 1, 1));
  EXPECT_GE(now[1].num(), 0);
  EXPECT_LT(now[1].num(), 86400);
  std::vector<Value> dt = {Value(), Value()};
  call("Q_DATETIME", dt);
  EXPECT_EQ(dt[1].text().size(), 8u);
  EXPECT_TRUE(call("Q_TIMER", {str("?")}).isNil());
  EXPECT_EQ(call("Q_TIMER", {str("<")}).num(), 0);
  EXPECT_GE(call("Q_TIMER", {str("?")}).num(), 0);
  EXPECT_GE(call("Q_TIMER", {str(">")}).num(), 0);
  EXPECT_TRUE(call("Q_TIMER", {str("?")}).isNil());
}

TEST_F(Functions, NumbersAndWordsThroughTheRegistry) {
  EXPECT_DOUBLE_EQ(call("DROUND", {num(2.349), num(2)}).num(), 2.34);
  EXPECT_EQ(call("DROUND", {num(2.349), num(2)}).decimals(), 2);
  EXPECT_DOUBLE_EQ(call("UROUND", {num(-2.341), num(2)}).num(), -2.35);
  EXPECT_EQ(call("TROUND", {num(0.2)}).num(), 1);
  EXPECT_EQ(call("OROUND", {num(0)}).num(), 0);
  EXPECT_EQ(call("Q_DIV", {num(10), num(0)}).num(), 0);
  EXPECT_DOUBLE_EQ(call("Q_DIV", {num(10), num(3), num(2)}).num(), 3.33);
  EXPECT_EQ(call("Q_DIV", {str("10"), num(3)}).num(), 0);
  Value shares =
      call("Q_REPARTN", {num(100), Value::array({num(1), num(1), num(1)}), num(100.0 / 3), num(2)});
  ASSERT_TRUE(shares.isArray());
  EXPECT_DOUBLE_EQ(shares.items()[0].num(), 33.34);
  EXPECT_EQ(call("STR0", {num(42), num(5)}).text(), "00042");
  EXPECT_EQ(call("Q_NRLITERE", {num(2001000)}).text(), "douamilioaneunamie");
  EXPECT_EQ(call("Q_NRLITERE", {num(2), Value(), str("F")}).text(), "doua");
  EXPECT_EQ(call("Q_NRLITERE", {num(1234567890123.0)}).text(), "***");
  EXPECT_EQ(call("Q_MONLITERE", {num(5.678)}).text(), "Cinci lei 68 bani");
  EXPECT_EQ(call("Q_MONLITERE", {num(12.3), str("EUR")}).text(), "Douasprezece EUR 30");
  EXPECT_EQ(call("Q_LEILITERE", {num(1)}).text(), "Un leu 00 bani");
  EXPECT_EQ(misuseMessage([&] { call("Q_NRLITERE", {Value::logical(true)}); }),
            "parametru q_NrLitere");
  EXPECT_EQ(misuseMessage([&] { call("Q_LEILITERE", {Value()}); }), "parametru q_LeiLiter");
}

TEST_F(Functions, TextThroughTheRegistry) {
  EXPECT_EQ(call("Q_PADL", {Value::integer(5), num(4), str("0")}).text(), "0005");
  EXPECT_EQ(call("Q_PADL", {num(5), num(6)}).text(), "  5.00");
  EXPECT_EQ(call("Q_PADR", {str("abcdef"), num(3)}).text(), "abc");
  EXPECT_EQ(call("Q_PADC", {str("ab"), num(4), str("*")}).text(), "*ab*");
  EXPECT_EQ(call("Q_PADR", {Value::array({str(" a "), str("b")}), num(5)}).text(), "a b  ");
  EXPECT_EQ(call("Q_PADM", {str("a"), str("b"), num(4)}).text(), "a  b");
  EXPECT_EQ(call("Q_INCNRDOC", {str("AB0099/X")}).text(), "AB0100/X");
  EXPECT_EQ(call("Q_INCNRDOC", {str("999")}).text(), "000");
  EXPECT_EQ(call("Q_MAXNRDOC", {str("AB0099/X")}).text(), "AB9999/X");
  EXPECT_EQ(call("Q_LEFTALPHA", {str("AB12")}).text(), "AB");
  EXPECT_EQ(call("Q_TRIMDBSPACE", {str("a   b")}).text(), "a b");
  EXPECT_EQ(call("Q_UCARS", {str("A B")}).text(), "ab");
  Value split = call("Q_SPLITSTR", {str("a=1;b=2"), str(";"), str("=")});
  ASSERT_TRUE(split.isArray());
  ASSERT_EQ(split.items().size(), 2u);
  EXPECT_EQ(split.items()[1].items()[1].text(), "2");
  EXPECT_TRUE(call("Q_SPLITSTR", {str("a"), Value(), Value()}).isNil());
  EXPECT_TRUE(call("Q_SPLITSTR", {str(""), str(";")}).items().empty());
  EXPECT_EQ(call("Q_CVCHAR", {str("\xB8tef\xC7n")}).text(), "Stefan");
  EXPECT_EQ(call("Q_CVCHAR", {str("abc"), Value::array({str("a"), str("z")})}).text(), "zbc");
  EXPECT_EQ(call("Q_CVCHAR", {str("\x82"), str("437")}).text(), "e");
  EXPECT_EQ(misuseMessage([&] { call("Q_CVCHAR", {num(1)}); }),
            "tip parametru eronat in q_CvChar()");
  Value loc = call("Q_CVLOC", {str("Cluj (CJ)")});
  ASSERT_EQ(loc.items().size(), 3u);
  EXPECT_EQ(loc.items()[0].text(), "Cluj (CJ)");
  EXPECT_EQ(loc.items()[1].text(), "CLUJ");
  EXPECT_EQ(loc.items()[2].items().size(), 4u);
  Value encoded = call("Q_ENCODE", {str("parola")});
  EXPECT_EQ(call("Q_DECODE", {encoded}).text(), "parola");
  // Without a console the waiting window only runs the action; without a block, nothing runs.
  EXPECT_EQ(call("Q_WAITBLOCK", {Value(), num(7)}).num(), 7);
  EXPECT_TRUE(call("Q_LOOPBLOCK", {num(1), Value::logical(false)}).isNil());
  EXPECT_TRUE(call("Q_KEYBOARD", {str("x")}).isNil());
}

}  // namespace
}  // namespace payora::util
