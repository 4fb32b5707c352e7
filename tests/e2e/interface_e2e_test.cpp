// The built program in a real terminal: a private tmux server runs it on a fresh sample
// installation; the test types keys and clicks, reads the pane (text and colours) until what
// it expects appears, and checks that leaving gives the terminal back as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/spine_fixture.h"
#include "e2e/installed_sample.h"
#include "e2e/pane_cells.h"
#include "e2e/tmux_pane.h"

namespace payora {
namespace {

namespace fs = std::filesystem;
using testing::SampleInstallation;

using e2e::run;

using e2e::columnOf;
using e2e::highlighted;
using e2e::parsePane;
using ScreenRow = e2e::CellRow;
using e2e::rowText;

class InterfacePane : public e2e::TmuxPane {
 public:
  InterfacePane(const std::string& folder, int cols, int rows)
      : TmuxPane("payora-ui-e2e", folder, cols, rows) {}

  std::vector<ScreenRow> cells() { return parsePane(styledText()); }
  // The row showing `what`, or -1.
  int rowOf(const std::string& what) {
    auto rows = cells();
    for (std::size_t r = 0; r < rows.size(); ++r)
      if (rowText(rows[r]).find(what) != std::string::npos) return static_cast<int>(r);
    return -1;
  }
  // A warning window flashes the message line yellow on red while it beeps, and then forgets the
  // keys typed so far; a key is sent only once the line is back to its colours.
  bool settled() {
    auto rows = cells();
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    if (rows.empty()) return false;
    for (const auto& c : rows.back())
      if (c.fg == "93" && c.bg == "41") return false;  // the sample's WARNING role, GR+/R
    return true;
  }
  bool waitText(const std::string& what) {
    return waitFor([&] { return text().find(what) != std::string::npos && settled(); });
  }
  // The menu bar's row (found by its first two items) and its highlighted item.
  int barRow() {
    auto rows = cells();
    for (std::size_t r = 0; r < rows.size(); ++r)
      if (rowText(rows[r]).find("Perioade│Personal│") != std::string::npos)
        return static_cast<int>(r);
    return -1;
  }
  bool waitHighlighted(const std::string& item) {
    return waitFor([&] {
      int r = barRow();
      return r >= 0 && highlighted(cells()[static_cast<std::size_t>(r)]) == item;
    });
  }
};

using e2e::Size;

class InterfaceE2E : public ::testing::TestWithParam<Size> {
 protected:
  void SetUp() override {
    if (!e2e::haveTmux()) GTEST_SKIP() << "no tmux";
  }
  // Esc, then " Da ": the program ends with 0 and the terminal is as before. (A terminal that
  // was resized meanwhile may have pushed lines of the program's screen into its history, which
  // it then brings back: only the modes are checked then.)
  void leave(InterfacePane& pane, bool resized = false) {
    pane.keys("Escape");
    ASSERT_TRUE(pane.waitText(" Sfirsit program ? ")) << pane.text();
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitText("exit code")) << pane.text();
    std::string shown = pane.text();
    EXPECT_NE(shown.find("exit code 0"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Payora V 7.C0.1 sfirsit : "), std::string::npos) << shown;
    if (!resized) {
      EXPECT_EQ(shown.find("░"), std::string::npos) << shown;
      EXPECT_EQ(shown.find("Perioade"), std::string::npos) << shown;
    }
    EXPECT_EQ(pane.flags(), "alt=0 cursor=1 mouse=0000\n");
  }
};

TEST_P(InterfaceE2E, KeysThroughTheMainMenuAndOut) {
  SampleInstallation inst;
  Size size = GetParam();
  InterfacePane pane(inst.path(), size.cols, size.rows);
  ASSERT_TRUE(pane.waitHighlighted("Salarii")) << pane.text();
  auto rows = pane.cells();
  ASSERT_GE(static_cast<int>(rows.size()), size.rows) << pane.text();
  EXPECT_EQ(rowText(rows[0]).find(" Payora V 7.C0.1 "), 0u) << rowText(rows[0]);
  EXPECT_NE(rowText(rows[0]).find(" / Martie 2026"), std::string::npos) << rowText(rows[0]);
  // The bar spans the screen; the Salarii pull-down is open under it.
  EXPECT_EQ(static_cast<int>(rows[static_cast<std::size_t>(pane.barRow())].size()), size.cols);
  EXPECT_NE(pane.text().find("│ Stat de salarii"), std::string::npos) << pane.text();

  // To the next menu and back: each opens its own pull-down.
  pane.keys("Right");
  ASSERT_TRUE(pane.waitHighlighted("Raportari")) << pane.text();
  ASSERT_TRUE(pane.waitText("│ Declaratia 112")) << pane.text();
  EXPECT_EQ(pane.text().find("Stat de salarii"), std::string::npos) << pane.text();
  pane.keys("Left");
  ASSERT_TRUE(pane.waitHighlighted("Salarii")) << pane.text();
  ASSERT_TRUE(pane.waitText("│ Stat de salarii")) << pane.text();

  // A payroll file opens its own pull-down; its fields are not defined yet and it says so.
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Descriere: cimpuri")) << pane.text();
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText(" nu are inca cimpuri definite")) << pane.text();
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitGone(" nu are inca cimpuri definite")) << pane.text();
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitGone("Descriere: cimpuri")) << pane.text();
  ASSERT_TRUE(pane.waitHighlighted("Salarii")) << pane.text();

  // F7: the information window, closed by Esc.
  pane.keys("F7");
  ASSERT_TRUE(pane.waitText("INFORMATII")) << pane.text();
  EXPECT_NE(pane.text().find("Regim:  ■ Consultare si actualizare partajata"), std::string::npos)
      << pane.text();
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitGone("INFORMATII")) << pane.text();

  // Shift F1: the help menu; its first page lists the bar's exit keys.
  pane.keys("S-F1");
  ASSERT_TRUE(pane.waitText("Ajutor")) << pane.text();
  EXPECT_NE(pane.text().find("Taste de iesire"), std::string::npos) << pane.text();
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Esc        - Terminare program")) << pane.text();
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitGone("Esc        - Terminare program")) << pane.text();
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitGone("Ajutor")) << pane.text();

  // Esc and " Nu " stay in the program.
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitText(" Sfirsit program ? ")) << pane.text();
  pane.keys("Right");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitGone(" Sfirsit program ? ")) << pane.text();
  ASSERT_TRUE(pane.waitHighlighted("Salarii")) << pane.text();

  leave(pane);
}

TEST_P(InterfaceE2E, MouseClicksOnTheBar) {
  SampleInstallation inst;
  Size size = GetParam();
  InterfacePane pane(inst.path(), size.cols, size.rows);
  ASSERT_TRUE(pane.waitHighlighted("Salarii")) << pane.text();
  int bar = pane.barRow();
  auto row = pane.cells()[static_cast<std::size_t>(bar)];
  int personal = columnOf(row, "Personal");
  int raportari = columnOf(row, "Raportari");
  ASSERT_GE(personal, 0);
  ASSERT_GE(raportari, 0);

  pane.click(bar, raportari + 2);
  ASSERT_TRUE(pane.waitHighlighted("Raportari")) << pane.text();
  ASSERT_TRUE(pane.waitText("│ Declaratia 112")) << pane.text();
  pane.click(bar, personal);
  ASSERT_TRUE(pane.waitHighlighted("Personal")) << pane.text();
  ASSERT_TRUE(pane.waitGone("Declaratia 112")) << pane.text();

  leave(pane);
}

// The terminal shrinks and grows: the screen keeps the size it had at start and comes back
// whole, the message line where it was, and clicks still land.
TEST_P(InterfaceE2E, ResizedTerminalKeepsTheScreen) {
  SampleInstallation inst;
  Size size = GetParam();
  InterfacePane pane(inst.path(), size.cols, size.rows);
  ASSERT_TRUE(pane.waitHighlighted("Salarii")) << pane.text();
  int bar = pane.barRow();
  int raportari = columnOf(pane.cells()[static_cast<std::size_t>(bar)], "Raportari");
  int messageLine = pane.rowOf("Help   Fx   Esc");
  ASSERT_EQ(messageLine, size.rows - 1) << pane.text();
  pane.resize(size.cols - 20, size.rows - 6);
  ASSERT_TRUE(pane.waitFor([&] { return pane.rowOf("Help   Fx   Esc") < 0; })) << pane.text();
  pane.resize(size.cols + 10, size.rows + 4);
  ASSERT_TRUE(pane.waitFor([&] { return pane.rowOf("Help   Fx   Esc") == messageLine; }))
      << pane.text();
  ASSERT_TRUE(pane.waitHighlighted("Salarii")) << pane.text();
  EXPECT_NE(pane.text().find("│ Stat de salarii"), std::string::npos) << pane.text();
  pane.click(bar, raportari);
  ASSERT_TRUE(pane.waitHighlighted("Raportari")) << pane.text();
  leave(pane, true);
}

// Killed from outside, the program still gives the terminal back: no mouse reports, the
// cursor shown, the screen it found.
TEST(InterfaceE2EKill, TerminatedProgramGivesTheTerminalBack) {
  if (!e2e::haveTmux()) GTEST_SKIP() << "no tmux";
  SampleInstallation inst;
  InterfacePane pane(inst.path(), 80, 25);
  ASSERT_TRUE(pane.waitHighlighted("Salarii")) << pane.text();
  EXPECT_EQ(pane.flags(), "alt=1 cursor=0 mouse=1001\n");
  int pid = pane.programPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_TRUE(pane.waitText("exit code 143")) << pane.text();
  EXPECT_EQ(pane.flags(), "alt=0 cursor=1 mouse=0000\n");
  EXPECT_EQ(pane.text().find("Perioade"), std::string::npos) << pane.text();
}

INSTANTIATE_TEST_SUITE_P(Sizes, InterfaceE2E, ::testing::Values(Size{80, 25}, Size{132, 43}),
                         [](const auto& info) {
                           return std::to_string(info.param.cols) + "x" +
                                  std::to_string(info.param.rows);
                         });

}  // namespace
}  // namespace payora
