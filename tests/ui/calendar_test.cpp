// The month calendar: month moves that keep the day, the grid, the window's keys and clicks,
// and the hand-back of the chosen date into a form's date field or a formatted text field.
#include "ui/calendar.h"

#include <gtest/gtest.h>

#include "platform/term/keys.h"
#include "platform/xbase/date.h"
#include "platform/xbase/lib/dates.h"
#include "support/played_console.h"
#include "ui/calendar_moves.h"
#include "ui/colours.h"
#include "ui/desk_functions.h"
#include "ui/form_window.h"
#include "ui/keys.h"
#include "ui_fixture.h"

namespace payora::ui {
namespace {

using xbase::Value;
namespace k = term::key;

std::int32_t ymd(int y, int m, int d) { return xbase::dayFromYmd(y, m, d); }

TEST(CalendarMoves, AMonthAwayKeepsTheDayWithinThatMonth) {
  struct Case {
    std::int32_t from;
    int months;
    std::int32_t to;
  };
  const Case cases[] = {
      {ymd(2027, 1, 31), 1, ymd(2027, 2, 28)},   {ymd(2027, 2, 28), -1, ymd(2027, 1, 28)},
      {ymd(2028, 1, 31), 1, ymd(2028, 2, 29)},   {ymd(2028, 2, 29), -1, ymd(2028, 1, 29)},
      {ymd(2028, 2, 29), 12, ymd(2029, 2, 28)},  {ymd(2027, 3, 31), -1, ymd(2027, 2, 28)},
      {ymd(2026, 12, 31), 1, ymd(2027, 1, 31)},  {ymd(2027, 1, 15), -1, ymd(2026, 12, 15)},
      {ymd(2027, 5, 31), -12, ymd(2026, 5, 31)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(addMonthsKeepingDay(c.from, c.months), c.to)
        << xbase::dayToDtos(c.from) << " " << c.months;
}

TEST(CalendarMoves, TheGridStartsOnMonday) {
  struct Case {
    std::int32_t day;
    int row, col;
  };
  const Case cases[] = {{ymd(2027, 2, 1), 0, 0},     // a Monday
                        {ymd(2027, 2, 28), 3, 6},    // a Sunday, fourth week
                        {ymd(2026, 12, 1), 0, 1},    // a Tuesday
                        {ymd(2026, 12, 31), 4, 3},   // a Thursday
                        {ymd(2026, 11, 30), 5, 0}};  // November 2026 spans six weeks
  for (const auto& c : cases) {
    GridCell g = gridCellOf(c.day);
    EXPECT_EQ(g.row, c.row) << xbase::dayToDtos(c.day);
    EXPECT_EQ(g.col, c.col) << xbase::dayToDtos(c.day);
    EXPECT_EQ(dayAtCell(c.day, g), c.day);
  }
  EXPECT_EQ(dayAtCell(ymd(2026, 12, 5), {0, 0}), 0);  // 30 November's place
  EXPECT_EQ(dayAtCell(ymd(2027, 2, 5), {4, 0}), 0);   // after 28 February
}

class CalendarTest : public testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    registerDeskFunctions(session);
    registerDeskKeys(session);
  }
  std::int32_t dayOf(const Value& v) { return v.isDate() ? v.day() : -1; }
};

TEST_F(CalendarTest, PgDnFromTheLastOfJanuaryAndBack) {
  con.queueKeys({k::kPgDn, k::kEnter});
  EXPECT_EQ(dayOf(qCalendar(session, 0, 0, ymd(2027, 1, 31))), ymd(2027, 2, 28));
  con.queueKeys({k::kPgUp, k::kEnter});
  EXPECT_EQ(dayOf(qCalendar(session, 0, 0, ymd(2027, 2, 28))), ymd(2027, 1, 28));
  con.queueKeys({k::kPgDn, k::kPgUp, k::kEnter});
  EXPECT_EQ(dayOf(qCalendar(session, 0, 0, ymd(2028, 1, 31))), ymd(2028, 1, 29));
}

TEST_F(CalendarTest, DaysWeeksAndYearsMove) {
  struct Case {
    std::vector<int> keys;
    std::int32_t to;
  };
  const std::int32_t start = ymd(2027, 3, 1);
  const Case cases[] = {
      {{k::kLeft}, ymd(2027, 2, 28)},        {{k::kRight, k::kRight}, ymd(2027, 3, 3)},
      {{k::kUp}, ymd(2027, 2, 22)},          {{k::kDown, k::kDown}, ymd(2027, 3, 15)},
      {{k::kCtrlPgUp}, ymd(2026, 3, 1)},     {{k::kCtrlPgDn, k::kCtrlPgDn}, ymd(2029, 3, 1)},
      {{k::kPgDn, k::kHome}, xbase::today()}};
  for (const auto& c : cases) {
    con.queueKeys(c.keys);
    con.queueKeys({k::kEnter});
    EXPECT_EQ(dayOf(qCalendar(session, 0, 0, start)), c.to) << c.keys.size();
  }
}

TEST_F(CalendarTest, EscGivesNoneAndTheDateAndPlaceAreRemembered) {
  con.queueKeys({k::kRight, k::kEsc});
  EXPECT_TRUE(qCalendar(session, 3, 7, ymd(2027, 6, 10)).isNil());
  con.queueKeys({k::kEnter});
  EXPECT_EQ(dayOf(qCalendar(session)), ymd(2027, 6, 11));
  EXPECT_EQ(*calendarSession(session).top, 3);
  EXPECT_EQ(*calendarSession(session).left, 7);
}

TEST_F(CalendarTest, TheMonthIsShownWithTheHighlightedDay) {
  ::payora::testing::PlayedConsole played(25, 80);
  attachConsole(session, &played);
  played.then("februarie 2027", [&] {
    // 15 February 2027 is the Monday of the third week: grid row 2, first column.
    EXPECT_NE(played.rowText(1).find("februarie 2027"), std::string::npos);
    EXPECT_NE(played.rowText(3).find("Lu Ma Mi Jo Vi Si Du"), std::string::npos);
    EXPECT_EQ(played.rowText(6).substr(1, 21), " 15 16 17 18 19 20 21");
    EXPECT_EQ(played.attrAt(6, 3), roleAttr(session, kSelected));
    EXPECT_EQ(played.attrAt(6, 6), roleAttr(session, kNormal));
    EXPECT_EQ(played.rowText(4).substr(1, 21), "  1  2  3  4  5  6  7");
  });
  played.when("", {k::kEsc});
  qCalendar(session, 0, 0, ymd(2027, 2, 15));
  EXPECT_TRUE(played.unmet.empty()) << (played.unmet.empty() ? "" : played.unmet[0]);
  attachConsole(session, &con);
}

TEST_F(CalendarTest, ADoubleClickOnADayAcceptsIt) {
  // February 2027 at row 0, column 0: 10 February (a Wednesday) is on screen row 5, columns 7-9.
  con.queueMouse(k::kLeftDown, 5, 8);
  con.queueMouse(k::kLeftDouble, 5, 8);
  EXPECT_EQ(dayOf(qCalendar(session, 0, 0, ymd(2027, 2, 1))), ymd(2027, 2, 10));
}

TEST_F(CalendarTest, ShiftF9InsideTheCalendarBeeps) {
  con.queueKeys({k::shiftF(9), k::kEnter});
  EXPECT_EQ(dayOf(qCalendar(session, 0, 0, ymd(2027, 2, 1))), ymd(2027, 2, 1));
  EXPECT_EQ(con.beeps().size(), 1u);
  EXPECT_FALSE(calendarSession(session).busy);
}

class CalendarFormTest : public CalendarTest {
 protected:
  WindowRef form(FieldRef f) {
    f->row = 0;
    f->col = 12;
    return newGetWindow(session, "", 5, 10, 11, 60, std::string("TEST"), {},
                        Value::array({textItem(0, 1, "Data:"), item(f)}));
  }
};

TEST_F(CalendarFormTest, F1InADateFieldHandsTheChosenDateBack) {
  session.assign("DATA", Value::date(ymd(2027, 1, 31)));
  auto w = form(newField(0, 0, "DATA"));
  con.queueKeys({k::kF1, k::kPgDn, k::kEnter, k::kEnter});
  EXPECT_TRUE(isTrue(readForm(session, w)));
  EXPECT_EQ(session.variable("DATA")->day(), ymd(2027, 2, 28));
}

TEST_F(CalendarFormTest, APickListTypesTheDateInTheCallersFormat) {
  session.assign("PER", Value::character("2027.01.31"));
  auto f = newField(0, 0, "PER");
  // As stored text calls it: Q_HCALENDAR(row, col, text, format).
  f->slot(kCargoPickList) = actionBlock([](xbase::Session& s) {
    std::vector<Value> args{Value(), Value(), *s.variable("PER"), Value::character("aaaa.ll.zz")};
    return s.findFunction("Q_HCALENDAR")(s, args);
  });
  auto w = form(f);
  con.queueKeys({k::kF1, k::kPgDn, k::kEnter, k::kEnter});
  EXPECT_TRUE(isTrue(readForm(session, w)));
  EXPECT_EQ(session.variable("PER")->text(), "2027.02.28");
}

TEST_F(CalendarFormTest, AClickOnTheMonthTypesTheYearAndMonthOnly) {
  session.assign("PER", Value::character("2027.03.15"));
  auto f = newField(0, 0, "PER");
  f->slot(kCargoPickList) = actionBlock([](xbase::Session& s) {
    return Value::logical(qHCalendar(s, 0, 0, s.variable("PER")->text(), "aaaa.ll.zz"));
  });
  auto w = form(f);
  // "aprilie 2027" centred on row 1 of a window at column 0: the month name from column 6.
  con.queueKeys({k::kF1, k::kPgDn});
  con.queueMouse(k::kLeftDown, 1, 7);
  con.queueKeys({k::kEnter});
  EXPECT_TRUE(isTrue(readForm(session, w)));
  EXPECT_EQ(session.variable("PER")->text(), "2027.04   ");
}

}  // namespace
}  // namespace payora::ui
