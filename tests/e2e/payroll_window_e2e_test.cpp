// The payroll file windows worked as a clerk would, in the built program inside a real
// terminal: the personnel file opened from "Personal", moved in, searched by its key column and
// switched to another window; the payroll statement's check operation run from its pull-down
// with its confirmation (the event log then read with an independent DBF reader), and the
// statement's own window opened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "data/temp_dir.h"
#include "e2e/installed_sample.h"
#include "e2e/tmux_pane.h"

namespace payora {
namespace {

// The event log as python3-dbfread reads it: operation, phase and text, one line each.
std::string readEvents(const std::string& folder) {
  std::string script =
      "import dbfread\n"
      "for r in dbfread.DBF('" +
      folder +
      "/SYS/HLOG.DBF'):\n"
      "    print('%s|%s|%s|%s|%s' % (r['SC01'], r['SD01'], r['SD02'], r['SC03'], r['SD03']))\n";
  return e2e::runPython(folder + "/read_events.py", script);
}

using e2e::Size;

class PayrollWindowE2E : public e2e::InstalledSample<::testing::TestWithParam<e2e::Size>> {};

TEST_P(PayrollWindowE2E, AClerkWorksThePersonnelFileAndRunsTheStatementsCheck) {
  Size size = GetParam();
  e2e::TmuxPane pane("payora-salwin", folder(), size.cols, size.rows);
  ASSERT_TRUE(pane.waitText("Stat de salarii")) << pane.text();

  // Personal > Personal: the file's pull-down, whose first entry opens its file window.
  pane.keys("Left");
  ASSERT_TRUE(pane.waitText("Deduceri personale")) << pane.text();
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Descriere: cimpuri")) << pane.text();
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Personal / Personal")) << pane.text();
  ASSERT_TRUE(pane.waitText("000004 DUMITRESCU")) << pane.text();
  for (const char* item : {"Fereastra", "Vizual.", "Modif.", "Adaugare", "Stergere", "Esc-revenire",
                           "Marca", "Prenume"})
    EXPECT_NE(pane.text().find(item), std::string::npos) << item << "\n" << pane.text();

  // Down into the records, then the key column searched through its index.
  pane.keys("Down");
  pane.keys("Down");
  pane.type("00000");
  ASSERT_TRUE(pane.waitText("00000")) << pane.text();
  pane.type("3");
  ASSERT_TRUE(pane.waitGone("POPESCU")) << pane.text();
  EXPECT_NE(pane.text().find("000003 GEORGESCU"), std::string::npos) << pane.text();
  EXPECT_EQ(pane.text().find("DUMITRESCU"), std::string::npos) << pane.text();
  pane.keys("C-y");
  ASSERT_TRUE(pane.waitText("POPESCU")) << pane.text();

  // Fereastra: the other file window, titled after it, starting on its second column. Left
  // hands the keyboard back to the bar, which takes it as a move (round to "Esc-revenire").
  pane.keys("Left");
  pane.keys("Right");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Date de angajare")) << pane.text();
  pane.keys("Down");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Personal / Date de angajare")) << pane.text();
  ASSERT_TRUE(pane.waitText("1800512400011")) << pane.text();
  // Code fields show in capitals, as their picture says.
  EXPECT_NE(pane.text().find("2019.03.01           6500 CONTABIL"), std::string::npos)
      << pane.text();

  // Esc leaves the window for the file's pull-down, and the menu.
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitGone("Personal / Date de angajare")) << pane.text();
  ASSERT_TRUE(pane.waitText("Descriere: cimpuri")) << pane.text();
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitGone("Descriere: cimpuri")) << pane.text();

  // Salarii > Stat de salarii: its pull-down lists the check operation.
  pane.keys("Right");
  ASSERT_TRUE(pane.waitText("Tichete de masa")) << pane.text();
  for (int i = 0; i < 7; ++i) pane.keys("Down");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Operatia : 01 Verificare stat de salarii")) << pane.text();
  pane.keys("Down");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Executati ?")) << pane.text();
  EXPECT_NE(pane.text().find("Numara articolele statului de salarii;"), std::string::npos)
      << pane.text();
  EXPECT_NE(pane.text().find(" Da "), std::string::npos) << pane.text();
  pane.keys("Enter");  // " Da " is the default
  ASSERT_TRUE(pane.waitGone("Executati ?")) << pane.text();
  ASSERT_TRUE(pane.waitText("Descriere: cimpuri")) << pane.text();
  std::string events = readEvents(folder());
  EXPECT_NE(events.find("s_|O|>|01|Verificare stat de salarii"), std::string::npos) << events;

  // The statement's own window, from the pull-down's first entry.
  pane.keys("Up");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Stat de salarii / Stat de salarii")) << pane.text();
  ASSERT_TRUE(pane.waitText("Rest plata")) << pane.text();
  EXPECT_NE(pane.text().find("4182"), std::string::npos) << pane.text();
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitGone("Stat de salarii / Stat de salarii")) << pane.text();
  ASSERT_TRUE(pane.waitText("Descriere: cimpuri")) << pane.text();
}

INSTANTIATE_TEST_SUITE_P(Sizes, PayrollWindowE2E, ::testing::Values(Size{80, 25}, Size{132, 43}));

}  // namespace
}  // namespace payora
