// The browse window with its operations bar (Q_FILEMENU), mouse clicks, and a browse that
// follows what other stations did to the table when it repaints.
#include <gtest/gtest.h>

#include "browse_fixture.h"
#include "platform/term/keys.h"
#include "platform/xbase/compiler.h"
#include "ui/browse_functions.h"
#include "ui/browse_object.h"
#include "ui/browse_window.h"
#include "ui/menu_functions.h"
#include "ui/menus.h"

namespace payora::ui {
namespace {

using testing::BrowseTest;
using testing::Person;
using testing::SnapshotConsole;
using xbase::Value;
namespace k = term::key;
using Names = std::vector<std::string>;

std::vector<Person> peopleForPair() {
  return {{"MARIA", "CLUJ", 5}, {"ABEL", "IASI", 0}, {"ION", "ARAD", -2}, {"DAN", "ARAD", 3}};
}

TEST_F(BrowseTest, EnterRunsTheHighlightedBarCommandOnTheCurrentRecordAndArrowsMoveTheBar) {
  makeTable(peopleForPair());
  std::vector<std::string> ran;
  auto record = [&](const std::string& what) {
    return [&, what] {
      ran.push_back(what + ":" + xbase::rtrim(field("NUME").text()));
      return Value::logical(true);
    };
  };
  auto bar = newMenuBar(session, "", 1, 0, 79, std::nullopt, {},
                        {{"Modificare", record("M"), {}, {}}, {"Stergere", record("S"), {}, {}}});
  auto w = newFileWindow(session, "", 4, std::nullopt, 20, std::nullopt, std::nullopt, {},
                         columns(), {1, 1, 1, 1});
  con.queueKeys({k::kDown, k::kEnter, k::kRight, k::kEnter, k::kEsc});
  Value r = fileMenu(session, w, bar);
  EXPECT_TRUE(r.isLogical() && !r.boolean());
  EXPECT_EQ(ran, (Names{"M:DAN", "S:DAN"}));
  EXPECT_EQ(bar->selection[0], 2);
  // Both windows are gone and the browse is back out of menu mode.
  EXPECT_EQ(w->state, WindowState::kNotCreated);
  EXPECT_EQ(bar->state, WindowState::kNotCreated);
  EXPECT_NE(w->type.find('*'), std::string::npos);
}

// The same pair built by stored text: a bar of Q_NEWBCMD commands (one with a pull-down of
// Q_NEWPCMD options) from Q_NEWMENUBAR, run by Q_FILEMENU over the browse window.
TEST_F(BrowseTest, StoredTextBuildsTheBarAndRunsThePair) {
  makeTable(peopleForPair());
  registerBrowseFunctions(session);
  registerMenuFunctions(session);
  auto w = newFileWindow(session, "", 4, std::nullopt, 20, std::nullopt, std::nullopt, {},
                         columns(), {1, 1, 1, 1});
  session.declarePublic("W", windowValue(w));
  session.declarePublic("X_RAN", Value::character(""));
  // The pull-down stays open after its option ran: one Esc closes it, the next leaves the pair.
  con.queueKeys({k::kDown, k::kEnter, k::kRight, k::kEnter, k::kDown, k::kEnter, k::kEsc, k::kEsc});
  Value r = xbase::evaluate(
      session,
      "Q_FILEMENU(W, Q_NEWMENUBAR('', 1, 0, NIL, 79, NIL, NIL, {"
      "Q_NEWBCMD('Modificare', {|| X_RAN := X_RAN + 'M:' + TRIM(NUME) + ';', .T.}), "
      "Q_NEWBCMD('Liste', {Q_NEWPCMD('Lista 1', {|| X_RAN := X_RAN + 'L1;', .T.}), "
      "Q_NEWPCMD('Lista 2', {|| X_RAN := X_RAN + 'L2:' + TRIM(NUME) + ';', .T.})})}, {1, 1}))");
  EXPECT_TRUE(r.isLogical() && !r.boolean());
  EXPECT_EQ(session.variable("X_RAN")->text(), "M:DAN;L2:DAN;");
}

TEST_F(BrowseTest, TypingInThePairFiltersTheBrowse) {
  makeTable(peopleForPair());
  std::string seen;
  auto bar = newMenuBar(session, "", 1, 0, 79, std::nullopt, {},
                        {{"Vizualizare",
                          [&] {
                            seen = xbase::rtrim(field("NUME").text());
                            return Value::logical(true);
                          },
                          {},
                          {}}});
  auto w = newFileWindow(session, "", 4, std::nullopt, 20, std::nullopt, std::nullopt, {},
                         columns(), {1, 1, 1, 1});
  con.queueKeys({'I', k::kEnter, k::kEsc});
  fileMenu(session, w, bar);
  EXPECT_EQ(seen, "ION");
}

TEST_F(BrowseTest, ClicksSelectRowsAndFilterColumnsAndTheEscZoneCloses) {
  makeTable(peopleForPair());
  auto w = browse();
  createWindow(session, w);
  actWindow(session, w);
  int top = w->top + 3;
  // A click on the third row, then on the ORAS filter zone.
  auto click = [&](int r, int c) {
    con.queueMouse(k::kLeftDown, r, c);
    con.queueMouse(k::kLeftUp, r, c);
    con.queueTimeout();
  };
  click(top + 2, w->left + 3);
  click(w->bottom - 1, w->left + 13);
  con.queueKey(k::kEsc);
  runWindow(session);
  qfStabilize(session, w, false);
  EXPECT_EQ(current(w, kRows), "ION");
  EXPECT_EQ(w->selection[1], 2);
  // The Esc zone of the message line ends the run with false.
  MouseZone esc;
  for (const auto& z : w->mouseZones)
    if (z.id == "x") esc = z;
  ASSERT_EQ(esc.id, "x");
  click(esc.top + 1, esc.left + 1);
  Value r = runWindow(session);
  EXPECT_TRUE(r.isLogical() && !r.boolean());
  deactWindow(session, true);
  destroyWindow(session, w);
}

TEST_F(BrowseTest, ARepaintFollowsRecordsDeletedAndAddedByAnotherStation) {
  makeTable(peopleForPair());
  auto w = browse();
  createWindow(session, w);
  actWindow(session, w);
  type(w, {k::kDown});  // DAN
  EXPECT_EQ(current(w, kRows), "DAN");
  // Another station deletes DAN and adds ZOE.
  areas().selectArea(2);
  ASSERT_TRUE(areas().use(path, "other"));
  dbf::Table& other = *areas().current();
  ASSERT_TRUE(other.attachIndex(dir / "PERS.NTX"));
  other.setOrder(1);
  ASSERT_TRUE(other.seek(Value::character("DAN"), false));
  ASSERT_TRUE(other.lockRecord());
  other.deleteRecord();
  other.commit();
  append(other, {"ZOE", "ARAD", 1});
  other.unlock();
  other.flush();
  areas().selectArea(1);
  type(w, {k::ctrl('l')});
  EXPECT_EQ(current(w, kRows), "ION");
  EXPECT_EQ(names(w, kRows), (Names{"ABEL", "ION", "MARIA", "ZOE"}));
  // A record number past the end of a file that shrank settles on the last record.
  deactWindow(session, false, true);
  qfRefrPos(session, w, 999, false);
  EXPECT_EQ(current(w, kRows), "ZOE");
  qfRefrCurrent(session, w, false);
  EXPECT_EQ(browseRecno(*w), 5u);
  actWindow(session, w);
  deactWindow(session, true);
  destroyWindow(session, w);
}

TEST_F(BrowseTest, AWindowOverAnAreaWithoutTableSaysSoAndReturns) {
  makeTable(peopleForPair());
  auto w = newFileWindow(session, "", 2, std::nullopt, 20, std::nullopt, std::nullopt, {},
                         columns(), {7, 1, 1, 0});
  SnapshotConsole snap{25, 80};
  attachConsole(session, &snap);
  snap.queueKey(' ');
  Value r = popupWindow(session, w);
  EXPECT_TRUE(r.isLogical() && !r.boolean());
  EXPECT_NE(snap.lastWith("nu este deschis").find("Fisierul ferestrei nu este deschis !"),
            std::string::npos);
}

}  // namespace
}  // namespace payora::ui
