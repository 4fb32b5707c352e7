// The whole file window (OP_SAL) over layouts that do not fit the dictionary or the data: a
// window whose filter names a missing component opens unfiltered after saying so, a window with
// no column to show is refused or gives way to the one shown before, and a window over an empty
// table only beeps at its record menus. None of them ends the session.
#include <gtest/gtest.h>

#include "core/payroll_catalogue.h"
#include "file_window_fixture.h"
#include "workspace/op_sal.h"

namespace payora::workspace {
namespace {

namespace k = term::key;
using testing::layoutRow;
using testing::personnelWindow;

std::string form(const std::string& nr, const std::string& name, const std::string& tipf) {
  return layoutRow({{"FIS", "P_"},
                    {"ORD", "3"},
                    {"NR", nr},
                    {"DENUM", name},
                    {"TIPF", tipf},
                    {"TIP", "ARTICOL"}});
}

class DegradeTest : public testing::FileWindowTest {
 protected:
  bool openPersonal() {
    core::setFis(s, core::salFindex(s, "P_"));
    return opSal(s, {});
  }
  void expectClosed() {
    for (const char* alias : {"p_", "s_", "tfl"})
      EXPECT_EQ(areas().tableOfAlias(alias), nullptr) << alias;
  }
};

TEST_F(DegradeTest, AFilterOnAMissingComponentIsSaidAndTheWindowShowsEveryRecord) {
  layouts({personnelWindow("01", "Dupa cimp lipsa", "P_77", "'x'")});
  open();
  con->when("Cimpul:P_77 absent sau inchis", {k::kEsc});
  con->then("Personal / Dupa cimp lipsa", [&] {
    for (const char* name : {"POPESCU", "IONESCU", "GEORGESCU"})
      EXPECT_NE(con->text().find(name), std::string::npos) << name << "\n" << con->text();
  });
  con->when("", {k::kEsc});
  EXPECT_TRUE(openPersonal());
  expectClosed();
}

// No component of the personnel file is flagged for windows 5 and 6.
TEST_F(DegradeTest, AFirstWindowWithoutColumnsKeepsTheFileFromOpening) {
  layouts({personnelWindow("05", "Goala")});
  open();
  con->when("Fereastra 05 nu are cimpuri de afisat !", {k::kEsc});
  EXPECT_FALSE(openPersonal());
  expectClosed();
}

TEST_F(DegradeTest, AWindowWithoutColumnsChosenLaterLeavesThePreviousOneShown) {
  layouts({personnelWindow("01", "Personal"), personnelWindow("06", "Goala")});
  open();
  con->when("Personal / Personal", {k::kEnter});  // "Fereastra"
  con->when("Goala", {k::kDown, k::kEnter});
  con->when("Fereastra 06 nu are cimpuri de afisat !", {k::kEsc});
  con->then("Personal / Personal",
            [&] { EXPECT_NE(con->text().find("POPESCU"), std::string::npos) << con->text(); });
  con->when("", {k::kEsc});
  EXPECT_TRUE(openPersonal());
  expectClosed();
}

TEST_F(DegradeTest, AnEmptyTableOnlyBeepsAtTheOperationsAndTheRecordMenus) {
  inst.rewrite("SAL/P_.tbl", [](std::string& text) {
    text.resize(text.find("% P_.NTX | SP_03\n") + std::string("% P_.NTX | SP_03\n").size());
  });
  layouts({personnelWindow("01", "Personal"), form("01", "Fisa", "VMS"),
           layoutRow({{"FIS", "P_"},
                      {"ORD", "1"},
                      {"NR", "01"},
                      {"DENUM", "Pe articol"},
                      {"OPER2", "P_07 := P_07"},
                      {"TIP", "OPERATIE"}})});
  open();
  std::size_t before = 0;
  con->then("Personal / Personal", [&] { before = con->beeps().size(); });
  con->when("", {k::f(10)});
  con->then("", [&] { EXPECT_EQ(con->beeps().size(), before + 1); });
  // "Vizual.", "Modif." and "Stergere": each pull-down's form finds no record.
  con->when("", {k::kRight, k::kEnter});
  con->when("Fisa", {k::kEnter});
  con->then("!Fisa", [&] { EXPECT_EQ(con->beeps().size(), before + 2); });
  con->when("", {k::kRight, k::kEnter});
  con->when("Fisa", {k::kEnter});
  con->then("!Fisa", [&] { EXPECT_EQ(con->beeps().size(), before + 3); });
  con->when("", {k::kRight, k::kEnter});  // "Stergere" runs its one form at once
  con->then("", [&] {
    EXPECT_EQ(con->beeps().size(), before + 4);
    EXPECT_EQ(con->text().find("STERGERE"), std::string::npos) << con->text();
  });
  con->when("", {k::kEsc});
  EXPECT_TRUE(openPersonal());
  expectClosed();
}

}  // namespace
}  // namespace payora::workspace
