// The periods file worked as a clerk would, in the built program inside a real terminal: opened
// from the "Perioade" menu on a fresh installation, a period added through the form and saved,
// a column searched and another filtered, then the table read back with an independent DBF
// reader: the new record is there whole and nothing else changed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "data/temp_dir.h"
#include "e2e/installed_sample.h"
#include "e2e/tmux_pane.h"

namespace payora {
namespace {

namespace fs = std::filesystem;

// The periods file as python3-dbfread reads it: one line per record, deleted ones marked.
std::string readPeriods(const std::string& folder) {
  std::string script =
      "import dbfread\n"
      "t = dbfread.DBF('" +
      folder +
      "/SAL/L_.DBF', load=True)\n"
      "for r in t.records: print('%s|%s|%s|%s' % (r['SL_00'], r['SL_01'], r['SL_08'], "
      "r['NB_UPD']))\n"
      "for r in t.deleted: print('deleted %s' % r['SL_00'])\n";
  return e2e::runPython(folder + "/read_periods.py", script);
}

using e2e::Size;

class PlainTableE2E : public e2e::InstalledSample<::testing::TestWithParam<e2e::Size>> {};

TEST_P(PlainTableE2E, AClerkAddsAPeriodSearchesAndFiltersAndTheTableHoldsIt) {
  std::string before = readPeriods(folder());
  ASSERT_NE(before.find("2026.12|Decembrie 2026|2026-12-31|0"), std::string::npos) << before;
  Size size = GetParam();
  e2e::TmuxPane pane("payora-plain", folder(), size.cols, size.rows);
  ASSERT_TRUE(pane.waitText("Stat de salarii")) << pane.text();

  // Perioade > Perioade: the file's pull-down, whose first entry opens the window.
  pane.keys("Left");
  pane.keys("Left");
  ASSERT_TRUE(pane.waitText("Initializare perioada")) << pane.text();
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Descriere: cimpuri")) << pane.text();
  EXPECT_EQ(pane.text().find("Functia nu este disponibila inca."), std::string::npos);
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Esc-revenire")) << pane.text();
  ASSERT_TRUE(pane.waitText("2026.01 Ianuarie 2026")) << pane.text();
  ASSERT_TRUE(pane.waitText("ENTER-acceptare")) << pane.text();

  // Adaugare: the form, typed field by field, saved with D.
  pane.keys("Right");
  pane.keys("Right");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("ADAUGARE Perioada")) << pane.text();
  pane.type("2027.01");
  pane.keys("Enter");
  pane.type("Ianuarie 2027");
  pane.keys("Enter");
  pane.type("31012027");
  ASSERT_TRUE(pane.waitText("31/01/2027")) << pane.text();
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Salvati ?")) << pane.text();
  pane.keys("D");
  ASSERT_TRUE(pane.waitGone("ADAUGARE Perioada")) << pane.text();
  ASSERT_TRUE(pane.waitText("2027.01 Ianuarie 2027   ")) << pane.text();
  ASSERT_TRUE(pane.waitText("ENTER-acceptare")) << pane.text();

  // The key column searched through its index: only the periods whose code begins so.
  pane.type("2026.1");
  ASSERT_TRUE(pane.waitGone("2026.09 ")) << pane.text();
  ASSERT_TRUE(pane.waitText("2026.12 Decembrie 2026")) << pane.text();
  EXPECT_EQ(pane.text().find("2027.01 "), std::string::npos) << pane.text();

  // The name column filtered: the typed text cleared from the code, then the name begun.
  for (int i = 0; i < 6; ++i) pane.keys("BSpace");
  ASSERT_TRUE(pane.waitText("2026.05 Mai 2026")) << pane.text();
  pane.keys("C-Right");
  pane.type("Ian");
  ASSERT_TRUE(pane.waitGone("2026.05 ")) << pane.text();
  ASSERT_TRUE(pane.waitText("2026.01 Ianuarie 2026")) << pane.text();
  ASSERT_TRUE(pane.waitText("2027.01 Ianuarie 2027")) << pane.text();

  // Out: the window, the file's pull-down, the program.
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitGone("Esc-revenire")) << pane.text();
  ASSERT_TRUE(pane.waitText("Descriere: cimpuri")) << pane.text();
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitGone("Descriere: cimpuri")) << pane.text();
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitText(" Sfirsit program ? ")) << pane.text();
  // The question flashes the message line as a warning and forgets keys typed meanwhile.
  bool ended = false;
  for (int i = 0; i < 10 && !ended; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    pane.keys("Enter");
    ended = pane.waitFor([&] { return pane.text().find("exit code") != std::string::npos; }, 60);
  }
  ASSERT_TRUE(ended) << pane.text();
  EXPECT_NE(pane.text().find("exit code 0"), std::string::npos) << pane.text();

  // Read back independently: the records before, unchanged, and the new one whole.
  std::string after = readPeriods(folder());
  EXPECT_EQ(after, before + "2027.01|Ianuarie 2027|2027-01-31|1\n");
  // The index still agrees with the table.
  int status = -1;
  std::string check =
      e2e::admin("check '" + folder() + "/SAL/L_.DBF' '" + folder() + "/SAL/L_.NTX'", &status);
  EXPECT_EQ(status, 0) << check;
}

INSTANTIATE_TEST_SUITE_P(Sizes, PlainTableE2E, ::testing::Values(Size{80, 25}, Size{132, 43}),
                         [](const auto& info) {
                           return std::to_string(info.param.cols) + "x" +
                                  std::to_string(info.param.rows);
                         });

}  // namespace
}  // namespace payora
