// What a whole-file run leaves on the screen: its progress lines go away when it ends and the
// rows show what they covered before it began.
#include <gtest/gtest.h>

#include "calc_file_fixture.h"
#include "platform/term/headless_console.h"

namespace payora::workspace {
namespace {

using testing::operationRow;

class CalcRunScreenTest : public testing::CalcFileTest {};

TEST_F(CalcRunScreenTest, TheWorkRowsAreGivenBackWhenTheRunEnds) {
  // OPER2 makes it a per-record run, so the progress lines are drawn for every record.
  open({operationRow("S_", "01", "", "", "", ".T.")});
  term::HeadlessConsole screen(25, 80);
  ui::attachConsole(s, &screen);
  screen.write(3, 1, "row three", {});
  screen.write(4, 1, "row four", {});
  screen.write(4, 60, "beyond", {});
  ASSERT_TRUE(run("S_", "01"));
  screen.flush();
  ui::attachConsole(s, nullptr);
  EXPECT_EQ(xbase::rtrim(screen.rowText(3)), " row three");
  EXPECT_EQ(screen.rowText(4).substr(0, 10), " row four ");
  EXPECT_EQ(screen.rowText(4).find("Marca"), std::string::npos);
  EXPECT_NE(screen.rowText(4).find("beyond"), std::string::npos);
}

}  // namespace
}  // namespace payora::workspace
