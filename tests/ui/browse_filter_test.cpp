// Typed filters of the browse window: key ranges through the index, filter tests on other
// columns, both together, clearing, column changes and scans interrupted by keys.
#include <gtest/gtest.h>

#include "browse_fixture.h"
#include "platform/term/keys.h"
#include "ui/browse_window.h"

namespace payora::ui {
namespace {

using testing::BrowseTest;
using testing::Person;
using xbase::Value;
namespace k = term::key;
using Names = std::vector<std::string>;

std::vector<Person> peopleForFilters() {
  return {{"MARIA", "CLUJ", 5}, {"ABEL", "IASI", 0}, {"ION", "ARAD", -2}, {"ABRAHAM", "CLUJ", 10},
          {"ANA", "BRASOV", 1}, {"DAN", "ARAD", 3},  {"ABC", "Cluj-N", 7}};
}

class BrowseFilterTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    makeTable(peopleForFilters());
    w = browse();
    createWindow(session, w);
    actWindow(session, w);
  }
  void TearDown() override {
    if (w->state == WindowState::kActive) deactWindow(session, true);
    if (w->state == WindowState::kInactive) destroyWindow(session, w);
  }
  std::string filterRowText() {
    return xbase::rtrim(row(w->bottom - 1).substr(static_cast<std::size_t>(w->left) + 1, 30));
  }
  WindowRef w;
};

TEST_F(BrowseFilterTest, TypingIntoTheKeyColumnNarrowsToThePrefixAndBackspaceWidensAgain) {
  type(w, {'a', 'b'});
  EXPECT_EQ(names(w, kRows), (Names{"ABC", "ABEL", "ABRAHAM"}));
  EXPECT_EQ(current(w, kRows), "ABC");
  EXPECT_EQ(filterRowText().substr(0, 2), "AB");
  // End and Home stay inside the range.
  type(w, {k::kEnd});
  EXPECT_EQ(current(w, kRows), "ABRAHAM");
  EXPECT_TRUE(qfEof(session, w) == false);
  type(w, {k::kBackspace, k::kBackspace});
  EXPECT_EQ(names(w, kRows), (Names{"ABC", "ABEL", "ABRAHAM", "ANA", "DAN", "ION", "MARIA"}));
  // A third Backspace has nothing to remove.
  std::size_t before = beeps();
  type(w, {k::kBackspace});
  EXPECT_EQ(beeps(), before + 1);
}

TEST_F(BrowseFilterTest, AKeyPrefixThatNothingHasLeavesTheListBlank) {
  type(w, {'Z'});
  EXPECT_TRUE(names(w, kRows).empty());
  EXPECT_EQ(browseRecno(*w), 0u);
  std::size_t before = beeps();
  type(w, {k::kDown, k::kPgDn});
  EXPECT_EQ(beeps(), before + 2);
  type(w, {k::ctrl('y')});
  EXPECT_EQ(names(w, kRows).size(), 7u);
}

TEST_F(BrowseFilterTest, AFilterOnAnotherColumnKeepsTheOrderAndTwoFiltersCombine) {
  // Ctrl Right to ORAS (order 0: record order), type CLUJ: containment, upper-cased.
  type(w, {k::kCtrlRight, 'c', 'l', 'u', 'j'});
  EXPECT_EQ(names(w, kRows), (Names{"MARIA", "ABRAHAM", "ABC"}));
  // Back to NUME: its order comes back while ORAS keeps its text; type A.
  type(w, {k::kCtrlLeft, 'A'});
  EXPECT_EQ(names(w, kRows), (Names{"ABC", "ABRAHAM"}));
  // Clearing NUME's text with Ctrl Y leaves the CLUJ filter in the index order.
  type(w, {k::ctrl('y')});
  EXPECT_EQ(names(w, kRows), (Names{"ABC", "ABRAHAM", "MARIA"}));
}

TEST_F(BrowseFilterTest, ATextLongerThanTheColumnIsRefusedWithTheKeyBeep) {
  // ORAS is 10 wide: the eleventh character beeps.
  type(w, {k::kCtrlRight});
  std::size_t before = beeps();
  std::vector<int> keys(11, 'x');
  type(w, keys);
  EXPECT_EQ(beeps(), before + 1);
  EXPECT_EQ(filterRowText().substr(11, 10), std::string(10, 'X'));
}

TEST_F(BrowseFilterTest, ACharacterOnAColumnWithoutFilterBeeps) {
  type(w, {k::kCtrlRight, k::kCtrlRight});  // SUMA has no filter test
  EXPECT_EQ(w->selection[1], 3);
  std::size_t before = beeps();
  type(w, {'1'});
  EXPECT_EQ(beeps(), before + 1);
  // Ctrl Right wraps to the first column.
  type(w, {k::kCtrlRight});
  EXPECT_EQ(w->selection[1], 1);
}

TEST_F(BrowseFilterTest, RangeFunctionsAnswerForTheFiltersInForce) {
  type(w, {'A', 'N'});
  EXPECT_EQ(names(w, kRows), (Names{"ANA"}));
  deactWindow(session, false, true);
  EXPECT_TRUE(qfGoTop(session, w));
  EXPECT_EQ(qfSkip(session, w, 1), 0);
  EXPECT_FALSE(qfBof(session, w));
  EXPECT_TRUE(qfFilter(session, w));
  actWindow(session, w);
}

TEST_F(BrowseFilterTest, AKeyDuringAFilterScanInterruptsItAndIsTakenNext) {
  // 3000 records of which only the last matches: the scan stops at the typed Backspace.
  dbf::Table& t = table();
  for (int i = 0; i < 3000; ++i) append(t, {"N" + std::to_string(10000 + i), "SAT", 1});
  append(t, {"ZZ", "UNIC", 1});
  t.unlock();
  type(w, {k::kCtrlRight});
  con.queueKeys({'U', 'N', 'I', 'C'});
  con.queueKeys({k::kBackspace, k::kBackspace, k::kBackspace, k::kBackspace, k::kEsc});
  runWindow(session);
  EXPECT_EQ(xbase::rtrim(filterRowText().substr(11, 10)), "");
  qfStabilize(session, w, false);
  // ORAS is on record order.
  EXPECT_EQ(names(w, kRows).front(), "MARIA");
}

}  // namespace
}  // namespace payora::ui
