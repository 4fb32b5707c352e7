#include "engine/library_attendance.h"

#include <map>

#include "data/access.h"
#include "engine/formula_fixture.h"
#include "engine/library_fixture.h"
#include "engine/library_templates.h"

namespace payora::engine {
namespace {

// June 2021 under the Romanian calendar: 1 June and the Pentecost Monday (21) are holidays.
const std::string kJune = "-XXX--XXXXX--XXXXX---XXXX--XXX";

// An attendance string from one code per day.
std::string att(const std::vector<std::string>& codes) {
  std::string out;
  for (const auto& c : codes) out += c + ",";
  return out;
}

// The June string of a full-time worker: 8 hours on working days, "-" on the others, with
// some days replaced.
std::string juneWith(const std::map<int, std::string>& changes) {
  std::vector<std::string> codes;
  for (std::size_t i = 0; i < kJune.size(); ++i) {
    auto it = changes.find(static_cast<int>(i) + 1);
    codes.push_back(it != changes.end() ? it->second : kJune[i] == 'X' ? " 8" : " -");
  }
  return att(codes);
}

TEST(AttendanceInit, WritesTheCodeOnWorkingDaysOfTheEmployment) {
  // Monday 3 May 2021 to Sunday 9 May; hired on Wednesday the 5th, leave on Thursday the 6th.
  struct Case {
    std::int32_t hire, leave, from, to;
    std::optional<std::string> code2;
    std::string expected;
    int count;
  } cases[] = {
      {0, 0, 0, 0, {}, " 8, 8, 8, 8, 8, -, -,", 5},
      {ymd(2021, 5, 5), 0, 0, 0, {}, "  ,  , 8, 8, 8, -, -,", 3},
      {ymd(2021, 5, 5), 0, ymd(2021, 5, 6), ymd(2021, 5, 7), "CO", "  ,  , 8,CO, 8, -, -,", 3},
      // Without a start the interval is not used; without an end it runs to the end.
      {0, 0, 0, ymd(2021, 5, 7), "CO", " 8, 8, 8, 8, 8, -, -,", 5},
      {0, 0, ymd(2021, 5, 6), 0, {}, " 8, 8, 8,  ,  , -, -,", 5},
      {0, ymd(2021, 5, 4), 0, 0, {}, " 8, 8,  ,  ,  , -, -,", 2},
  };
  for (const auto& c : cases) {
    AttendanceInit in{ymd(2021, 5, 3), "XXXXX--", c.hire, c.leave, " 8", c.from, c.to, c.code2};
    int count = -1;
    EXPECT_EQ(prezInit(in, count), c.expected);
    EXPECT_EQ(count, c.count) << c.expected;
  }
  // Blank template positions (no day) stay blank.
  int count = 0;
  EXPECT_EQ(prezInit({ymd(2021, 5, 3), "X -", 0, 0, "CO", 0, 0, {}}, count), "CO,  , -,");
  EXPECT_EQ(count, 1);
  // A missing code or a short second code keeps every day three positions wide.
  EXPECT_EQ(prezInit({ymd(2021, 5, 3), "X-", 0, 0, "", 0, 0, {}}, count), "  , -,");
  EXPECT_EQ(prezInit({ymd(2021, 5, 3), "XX", 0, 0, " 8", ymd(2021, 5, 4), 0, "M"}, count),
            " 8,M ,");
}

TEST(AttendanceValidation, ChecksEveryDayAgainstTheTemplateAndTheRubric) {
  const std::vector<std::string> terms = {"CO", "CM", "xx", "xa", "xB"};
  const std::string tpl = "XX-X ";
  struct Case {
    std::string att, message;
  } cases[] = {
      {att({" 8", " 8", " -", "10", "  "}), ""},
      {att({" 8", " 8", " -", " 8", "  "}) + "      ", ""},  // padded to the field's width
      {att({" 7", " 8", " -", " 8", "  "}), "Tip prezenta: 7 <  8 in zi lucratoare !"},
      {att({" 8", " 8", " 4", " 8", "  "}), ""},
      {att({" 8", "CO", " -", "CM", "  "}), ""},
      {att({" 8", " 8", "CO", " 8", "  "}), "Tip prezenta:CO nepermis in zi nelucratoare !"},
      {att({" -", " 8", " -", " 8", "  "}), "Tip prezenta: - nepermis in zi lucratoare !"},
      {att({" 8", " 8", " -", " 8", " 8"}), "Tip prezenta: 8 in zi inexistenta !"},
      {att({"ZZ", " 8", " -", " 8", "  "}), "Tip prezenta:ZZ eronat !"},
      {att({"25", " 8", " -", " 8", "  "}), "Tip prezenta:25 eronat !"},
      {att({"3a", " 8", "3a", " 8", "  "}), ""},
      {att({"3B", " 8", " -", " 8", "  "}), ""},
      {att({"9B", " 8", " -", " 8", "  "}), "Tip prezenta:9B eronat !"},
      {att({" 8", " 8", "3B", " 8", "  "}), "Tip prezenta:3B nepermis in zi nelucratoare !"},
      {att({"0a", " 8", " -", " 8", "  "}), "Tip prezenta:0a eronat !"},
      // The first failing day stops the check.
      {att({"ZZ", " 7", " -", " 8", "  "}), "Tip prezenta:ZZ eronat !"},
      {" 8, 8, -,8,  ,", kBadAlignment},
      {" 8; 8, -, 8,  ,", kBadAlignment},
      {" 8,,8, -, 8,  ,", kBadAlignment},
      {att({" 8", " 8", " -"}), kBadAlignment},
  };
  for (const auto& c : cases) EXPECT_EQ(prezValidMessage(tpl, c.att, 8, terms), c.message) << c.att;
}

TEST(AttendanceCount, EachModeCountsItsHours) {
  // 1 June 2021 (a holiday), Wednesday 2 to Friday 4, Saturday 5, Sunday 6.
  const std::string tpl = "-XXX--";
  const std::string hours = att({"10", "10", " 6", "CO", " 4", " -"});
  const std::string kinds = att({"  ", "4a", "3B", "9B", " 2", " -"});
  struct Case {
    std::string att, mode;
    double expected;
  } cases[] = {
      {hours, "x=", 30}, {hours, "x<", 22},   {hours, "x>", 8},  {hours, "x>,X", 4},
      {hours, "--", 4},  {hours, "--,N", 16}, {hours, "-", 10},  {hours, "CO", 8},
      {hours, "CM", 0},  {hours, "", 0},      {hours, "  ", 0},  {kinds, "xa", 4},
      {kinds, "xB", 5},  {kinds, "xc", 0},    {kinds, "x=", 18},
  };
  for (const auto& c : cases)
    EXPECT_EQ(prezCalcul(tpl, c.att, 8, c.mode, ymd(2021, 6, 1)), c.expected)
        << c.mode << " " << c.att;
  // Days that do not exist for the person are skipped.
  EXPECT_EQ(prezCalcul(" XXX  ", hours, 8, "x=", ymd(2021, 6, 1)), 16);
}

ActiveDaysInput june(const std::string& attendance, std::int32_t hire, std::int32_t leave,
                     std::optional<int> initial = {}) {
  return {kJune, attendance, ymd(2021, 6, 1), ymd(2021, 6, 30), hire, leave, "CF,CM", initial};
}

TEST(ActiveDays, SuspensionsLastUntilTheNextWorkingDayWithAnotherCode) {
  const std::string full = juneWith({});
  // Suspended from Friday 18 June: the weekend and the holiday of the 21st stay suspended.
  const std::string cf18 = juneWith({{18, "CF"}});
  const std::string endCf = juneWith({{29, "CF"}, {30, "CM"}});
  const std::string cf14 = juneWith({{14, "CF"}});
  struct Case {
    ActiveDaysInput in;
    int calendarDays, lastState;
  } cases[] = {
      {june(full, 0, 0), 30, 1},
      {june(full, ymd(2021, 6, 15), 0), 16, 1},
      {june(cf18, ymd(2021, 6, 15), 0), 12, 1},
      {june(endCf, 0, 0), 28, 0},
      {june(endCf, 0, ymd(2021, 6, 28)), 28, 1},
      // Hired on Saturday 12: the weekend takes the state of Monday 14, or the initial one.
      {june(full, ymd(2021, 6, 12), 0), 19, 1},
      {june(cf14, ymd(2021, 6, 12), 0), 16, 1},
      {june(full, ymd(2021, 6, 12), 0, 0), 17, 1},
      {june(cf14, ymd(2021, 6, 12), 0, 1), 18, 1},
      // Outside the period.
      {june(full, ymd(2021, 7, 1), 0), 0, 0},
      {june(full, 0, ymd(2021, 5, 31)), 0, 0},
      // A range without working days keeps the initial state.
      {june(full, ymd(2021, 6, 5), ymd(2021, 6, 6)), 2, 1},
      {june(full, ymd(2021, 6, 5), ymd(2021, 6, 6), 0), 0, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(prezZiCal(c.in), c.calendarDays) << c.in.att << " " << c.in.hire;
    EXPECT_EQ(prezZiUlt(c.in), c.lastState) << c.in.att << " " << c.in.hire;
  }
}

class AttendanceFunctions : public LibrarySession {
 protected:
  AttendanceFunctions() {
    s.assign("TPL", xbase::Value::character(kJune));
    s.assign("ATT", xbase::Value::character(juneWith({{18, "CF"}})));
    s.assign("HIRE", xbase::Value::date(ymd(2021, 6, 15)));
    s.assign("NOD", xbase::Value::date(0));
  }
};

TEST_F(AttendanceFunctions, StoredTextCallsThemWithTheWorkingPeriod) {
  EXPECT_EQ(eval("PREZ_ZICAL(TPL, ATT, HIRE, NOD, 'CF')").num(), 12);
  EXPECT_EQ(eval("PREZ_ZICAL(TPL, ATT, HIRE, , 'CF', 0)").num(), 12);
  EXPECT_EQ(eval("PREZ_ZIULT(TPL, ATT, , , 'CF')").num(), 1);
  EXPECT_EQ(eval("PREZ_CALCUL(TPL, ATT, 8, 'CF')").num(), 8);
  EXPECT_EQ(eval("PREZ_CALCUL(TPL, ATT, 8, 'x=')").num(), 19 * 8);
  // A working date on the month's last day counts the days from the 1st all the same: the
  // 4th is Friday 4 June, not Saturday 3 July.
  s.assign("DATAAPPL", xbase::Value::date(ymd(2021, 6, 30)));
  EXPECT_EQ(eval("PREZ_CALCUL('   -', '  ,  ,  , 6,', 8, '-')").num(), 6);
  EXPECT_EQ(eval("PREZ_CALCUL('   -', '  ,  ,  , 6,', 8, '--')").num(), 0);
  // Another period: the same strings fall on other days.
  setPeriod(2021, 7);
  EXPECT_EQ(eval("PREZ_ZICAL(TPL, ATT, HIRE, NOD, 'CF')").num(), 27);

  s.assign("N", xbase::Value::integer(-1));
  xbase::Value first = xbase::Value::date(ymd(2021, 6, 1));
  s.assign("D1", first);
  EXPECT_EQ(eval("PREZ_INIT(D1, 'X-X', , , ' 8', @N)").text(), " 8, -, 8,");
  EXPECT_EQ(s.variable("N")->num(), 2);
  EXPECT_EQ(eval("PREZ_INIT(D1, 'X-X', , , ' 8', @N, D1, , 'CO')").text(), "CO, -,CO,");
}

TEST_F(AttendanceFunctions, MisusedArgumentsEndTheSession) {
  struct Case {
    std::string call, message;
  } cases[] = {
      {"PREZ_ZICAL('', ATT, , , 'CF')", "Parametru perioada incorecta!"},
      {"PREZ_ZICAL(TPL, 5, , , 'CF')", "Parametru prezenta incorecta!"},
      {"PREZ_ZIULT(TPL, ATT, , , '')", "Parametru lista stari suspendare incorecta!"},
      {"PREZ_ZICAL(TPL, ATT, 'x', , 'CF')", "Parametru data angajarii incorecta!"},
      {"PREZ_ZIULT(TPL, ATT, , 1, 'CF')", "Parametru data lichidarii incorecta!"},
      {"PREZ_ZICAL(TPL, ATT, , , 'CF', 2)", "Parametru stare initiala incorecta!"},
      {"PREZ_ZICAL(TPL, ATT, , , 'CF', '1')", "Parametru stare initiala incorecta!"},
      {"PREZ_ZICAL(TPL, ATT, HIRE, HIRE - 1, 'CF')",
       "Eroare parametrii Data angajarii > Data lichidarii!"},
      {"PREZ_ZICAL(TPL, ATT, HIRE, HIRE, 'CF')", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(endMessage(c.call), c.message) << c.call;
}

}  // namespace
}  // namespace payora::engine

namespace payora::engine {
namespace {

// The attendance rubric read from the typed-term dictionary `dict`.
class AttendanceRubric : public FormulaFixture {
 protected:
  AttendanceRubric() {
    registerLibraryFunctions(s);
    dbf::WorkAreas::create(
        dir / "DICT.DBF",
        {{"RUB", 'C', 12, 0}, {"TERM", 'C', 15, 0}, {"LUNG", 'N', 2, 0}, {"DEN", 'C', 40, 0}});
    auto& areas = data::workAreas(s);
    const int keep = areas.currentArea();
    areas.selectArea(areas.firstFreeArea(150));
    EXPECT_TRUE(areas.use(dir / "DICT.DBF", "tmp", dbf::ShareMode::Exclusive));
    for (const char* term : {"CO", "CM", "xx"}) {
      areas.current()->appendBlank();
      areas.current()->putField(1, xbase::Value::character("PREZ"));
      areas.current()->putField(2, xbase::Value::character(term));
      areas.current()->putField(3, xbase::Value::number(2, 2, 0));
    }
    areas.current()->commit();
    areas.close();
    areas.selectArea(keep);
    registerEntry("dict", "DICT", "");
  }
};

TEST_F(AttendanceRubric, TheFormCheckUsesTheRubricTerms) {
  s.assign("TPL", xbase::Value::character("XX-"));
  struct Case {
    const char* call;
    bool valid;
  } cases[] = {
      {"PREZ_VALID(TPL, ' 8,CO, -,', 8, 'PREZ')", true},
      {"PREZ_VALID(TPL, ' 8,CF, -,', 8, 'PREZ')", false},
      {"PREZ_VALID(TPL, ' 8, 6, -,', 8, 'PREZ')", false},
      {"PREZ_VALID(TPL, ' 8,CO, -,', 8, 'ABSENTE')", false},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.call).boolean(), c.valid) << c.call;
}

}  // namespace
}  // namespace payora::engine
