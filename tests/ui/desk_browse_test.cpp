// The calculator and the calendar over a browse window: what they hand back is typed into the
// filter of the current column.
#include <gtest/gtest.h>

#include "browse_fixture.h"
#include "platform/term/keys.h"
#include "ui/browse_window.h"
#include "ui/calendar.h"
#include "ui/desk_functions.h"
#include "ui/form_filters.h"

namespace payora::ui {
namespace {

using testing::BrowseTest;
using xbase::Value;
namespace k = term::key;
using Names = std::vector<std::string>;

class DeskBrowseTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    registerDeskFunctions(session);
    registerDeskKeys(session);
    makeTable({{"MARIA", "CLUJ", 5}, {"ABEL", "IASI", 0}, {"ION", "ARAD", 12.5}});
    FColumnSpec nume{"Nume      ", [this] { return field("NUME"); }};
    FColumnSpec suma{"Suma    ", [this] { return field("SUMA"); }, "99999.99"};
    suma.filterTest = [this](const Value& v, const std::string& t) { return fNum(session, v, t); };
    // A date written year first, as the payroll windows show dates.
    FColumnSpec data{"Data      ", [this] {
                       return Value::character(xbase::rtrim(field("NUME").text()) == "ION"
                                                   ? "2027.02.28"
                                                   : "2026.05.01");
                     }};
    data.picture = "@X";
    data.filterTest = [](const Value& v, const std::string& t) {
      std::string p = xbase::rtrim(t);
      return v.isText() && v.text().compare(0, p.size(), p) == 0;
    };
    data.filterHelp = [this](Value& column) {
      qHCalendar(session, std::nullopt, std::nullopt, colFilterText(column), "aaaa.ll.zz");
    };
    w = newFileWindow(
        session, "", 2, std::nullopt, 20, std::nullopt, std::nullopt, {},
        {newFColumn(session, nume), newFColumn(session, suma), newFColumn(session, data)},
        {1, 1, 1, 1});
    createWindow(session, w);
    actWindow(session, w);
  }
  void TearDown() override {
    if (w->state == WindowState::kActive) deactWindow(session, true);
    if (w->state == WindowState::kInactive) destroyWindow(session, w);
  }
  WindowRef w;
};

TEST_F(DeskBrowseTest, TheCalculatorFillsTheFilterOfANumericColumn) {
  // On the amount column: F9, 25 / 2, Enter hands 12.50 to the column's filter.
  type(w, {k::kCtrlRight});
  type(w, {k::f(9), '2', '5', '/', '2', k::kEnter});
  EXPECT_EQ(names(w, kRows), (Names{"ION"}));
  EXPECT_NE(row(w->bottom - 1).find("12.50"), std::string::npos) << row(w->bottom - 1);
}

TEST_F(DeskBrowseTest, TheCalendarFillsTheFilterOfADateColumn) {
  type(w, {k::kCtrlRight});
  type(w, {k::kCtrlRight});
  // The calendar starts on the date typed into the filter.
  std::vector<int> keys;
  for (char c : std::string("2027.01.31")) keys.push_back(c);
  type(w, keys);
  type(w, {k::kF1, k::kPgDn, k::kEnter});
  EXPECT_EQ(names(w, kRows), (Names{"ION"}));
  EXPECT_NE(row(w->bottom - 1).find("2027.02.28"), std::string::npos) << row(w->bottom - 1);
}

}  // namespace
}  // namespace payora::ui
