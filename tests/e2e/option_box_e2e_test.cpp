// Option boxes answer Left and Right (both cyclic), Home and End wherever they are opened from, in
// the built program inside a real terminal, on the sample as `payora-admin init` writes it: the
// statement's calculation confirmed from the file's pull-down of the main menu, as a clerk starts
// the month, and a record operation's confirmation from F10 in the statement's window. The
// calculation answered " Nu " leaves the month as it was; answered " Da " it fills the window.
#include <gtest/gtest.h>

#include <string>

#include "e2e/installed_sample.h"
#include "e2e/pane_cells.h"
#include "e2e/tmux_pane.h"

namespace payora {
namespace {

using e2e::Size;

struct OptionBoxPane : e2e::TmuxPane {
  OptionBoxPane(const std::string& folder, int cols, int rows)
      : TmuxPane("payora-optbox", folder, cols, rows) {}

  // The highlighted button of the option box on screen (" Da " or " Nu "), or "" when the box
  // is not there: the one of the two shown in other colours than the box's body beside them.
  std::string chosen() {
    for (const auto& row : e2e::parsePane(styledText())) {
      int da = e2e::columnOf(row, " Da ");
      int nu = e2e::columnOf(row, " Nu ");
      if (da < 1 || nu < 0) continue;
      const e2e::Cell& body = row[static_cast<std::size_t>(da) - 1];
      auto differs = [&](int col) {
        const e2e::Cell& c = row[static_cast<std::size_t>(col) + 1];
        return c.fg != body.fg || c.bg != body.bg;
      };
      if (differs(da) != differs(nu)) return differs(da) ? " Da " : " Nu ";
    }
    return "";
  }
  bool waitChosen(const std::string& button) {
    return waitFor([&] { return chosen() == button; });
  }
  // Each key in turn and the button it must leave highlighted.
  void walkButtons() {
    struct Step {
      const char* key;
      const char* after;
    };
    for (Step step : {Step{"Home", " Da "},
                      {"Left", " Nu "},
                      {"Left", " Da "},
                      {"Right", " Nu "},
                      {"Right", " Da "},
                      {"End", " Nu "},
                      {"Right", " Da "}}) {
      keys(step.key);
      ASSERT_TRUE(waitChosen(step.after)) << step.key << " should highlight " << step.after << "\n"
                                          << text();
    }
  }
};

class OptionBoxE2E : public ::testing::TestWithParam<Size> {
 protected:
  void SetUp() override {
    if (!e2e::haveTmux()) GTEST_SKIP() << "no tmux";
    int status = -1;
    std::string out = e2e::admin("init '" + folder() + "'", &status);
    ASSERT_EQ(status, 0) << out;
  }
  std::string folder() { return dir.path() + "/inst"; }
  testing::TempDir dir;
};

TEST_P(OptionBoxE2E, TheCalculationsConfirmationAndARecordOperationsAnswerTheArrows) {
  Size size = GetParam();
  OptionBoxPane pane(folder(), size.cols, size.rows);
  // Salarii > Stat de salarii: the file's pull-down, whose operation asks before it runs.
  ASSERT_TRUE(pane.waitText("│ Stat de salarii")) << pane.text();
  for (int i = 0; i < 7; ++i) pane.keys("Down");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Operatia : 01 Calcul salarii")) << pane.text();
  pane.keys("Down");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Executati ?")) << pane.text();
  pane.walkButtons();
  // " Nu ": nothing is calculated, the pull-down is back.
  pane.keys("Left");
  ASSERT_TRUE(pane.waitChosen(" Nu ")) << pane.text();
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitGone("Executati ?")) << pane.text();
  ASSERT_TRUE(pane.waitText("Descriere: cimpuri")) << pane.text();

  // Again, answered " Da " with Right from " Nu ": the month is calculated.
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Executati ?")) << pane.text();
  pane.keys("End");
  pane.keys("Right");
  ASSERT_TRUE(pane.waitChosen(" Da ")) << pane.text();
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitGone("Executati ?")) << pane.text();
  ASSERT_TRUE(pane.waitText("Descriere: cimpuri")) << pane.text();

  // The statement's window, its first record, F10: the record operations; the one chosen asks.
  pane.keys("Home");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Stat de salarii / Stat de salarii")) << pane.text();
  ASSERT_TRUE(pane.waitText("000001 POPESCU ION")) << pane.text();
  pane.keys("Down");
  pane.keys("F10");
  ASSERT_TRUE(pane.waitText("Operatii / ")) << pane.text();
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitGone("Operatii / ")) << pane.text();
  pane.walkButtons();
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitFor([&] { return pane.chosen().empty(); })) << pane.text();
  ASSERT_TRUE(pane.waitText("Stat de salarii / Stat de salarii")) << pane.text();
}

INSTANTIATE_TEST_SUITE_P(Sizes, OptionBoxE2E, ::testing::Values(Size{80, 25}, Size{132, 43}));

}  // namespace
}  // namespace payora
