#include "ui/browse_window.h"

#include <gtest/gtest.h>

#include "browse_fixture.h"
#include "platform/term/keys.h"

namespace payora::ui {
namespace {

using testing::BrowseTest;
using testing::Person;
using xbase::Value;
namespace k = term::key;

std::vector<Person> sample() {
  return {{"MARIA", "CLUJ", 5},    {"ABEL", "IASI", 0},  {"ION", "ARAD", -2},
          {"ABRAHAM", "CLUJ", 10}, {"ANA", "BRASOV", 1}, {"DAN", "ARAD", 3}};
}

TEST_F(BrowseTest, OpensOnTheIndexOrderWithHeadersFilterRowAndTheFirstRecordCurrent) {
  makeTable(sample());
  auto w = browse();
  con.queueKey(k::kEsc);
  Value r = popupWindow(session, w);
  EXPECT_TRUE(r.isLogical() && !r.boolean());
  // The picture while it ran is gone; reopen without running to read it.
  createWindow(session, w);
  EXPECT_EQ(names(w, kRows),
            (std::vector<std::string>{"ABEL", "ABRAHAM", "ANA", "DAN", "ION", "MARIA"}));
  EXPECT_EQ(current(w, kRows), "ABEL");
  std::string header = row(w->top + 1);
  EXPECT_NE(header.find("Nume"), std::string::npos);
  EXPECT_NE(header.find("Oras"), std::string::npos);
  EXPECT_NE(header.find("Suma"), std::string::npos);
  // Amounts through the column's picture.
  EXPECT_NE(row(w->top + 3).find("    0.00"), std::string::npos);
  destroyWindow(session, w);
}

TEST_F(BrowseTest, LineAndPageMovesStopAtTheEndsWithTheKeyBeep) {
  std::vector<Person> many;
  for (int i = 0; i < 40; ++i) many.push_back({"P" + std::to_string(100 + i), "X", 1});
  makeTable(many);
  auto w = browse();
  createWindow(session, w);
  actWindow(session, w);
  // Down twice, PgDn: the current record moves 2 lines, then one page of 13.
  type(w, {k::kDown, k::kDown, k::kPgDn});
  EXPECT_EQ(current(w, kRows), "P115");
  // End, then Down at the last record beeps; Home twice: the second press beeps.
  std::size_t before = beeps();
  type(w, {k::kEnd, k::kDown});
  EXPECT_EQ(current(w, kRows), "P139");
  EXPECT_EQ(beeps(), before + 1);
  type(w, {k::kHome});
  EXPECT_EQ(current(w, kRows), "P100");
  before = beeps();
  type(w, {k::kHome, k::kUp, k::kPgUp});
  EXPECT_EQ(beeps(), before + 3);
  EXPECT_EQ(names(w, kRows).front(), "P100");
  deactWindow(session, true);
  destroyWindow(session, w);
}

TEST_F(BrowseTest, DownAtTheLastRowScrollsTheListByOne) {
  std::vector<Person> many;
  for (int i = 0; i < 30; ++i) many.push_back({"P" + std::to_string(100 + i), "X", 1});
  makeTable(many);
  auto w = browse();
  createWindow(session, w);
  actWindow(session, w);
  type(w, std::vector<int>(kRows, k::kDown));
  auto shown = names(w, kRows);
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(kRows));
  EXPECT_EQ(shown.front(), "P101");
  EXPECT_EQ(shown.back(), "P113");
  EXPECT_EQ(current(w, kRows), "P113");
  EXPECT_EQ(browseRecno(*w), 14u);
  deactWindow(session, true);
  destroyWindow(session, w);
}

}  // namespace
}  // namespace payora::ui
