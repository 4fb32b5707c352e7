// Payroll files that the catalogue registers but whose fields the dictionary does not define yet:
// opening one says so and leaves nothing open or created; an operation runs where the table is
// there, and is refused with the same text where it is not.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/payroll_catalogue.h"
#include "file_window_fixture.h"
#include "workspace/op_sal.h"

namespace payora::workspace {
namespace {

namespace k = term::key;
using testing::layoutRow;

class UnmodelledFileTest : public testing::FileWindowTest {
 protected:
  bool run(const std::string& code, const std::string& mode, const std::string& nr = "") {
    core::setFis(s, core::salFindex(s, code));
    OpSalCall c;
    c.mode = mode;
    c.number = nr;
    return opSal(s, c);
  }
  bool exists(const std::string& rel) { return std::filesystem::exists(inst.path(rel)); }
  void expectNothingOpen() {
    for (const char* alias : {"t1", "l_", "s_", "p_", "tfl", "cmps"})
      EXPECT_EQ(areas().tableOfAlias(alias), nullptr) << alias;
  }
};

TEST_F(UnmodelledFileTest, AFileWithoutFieldsOrTableSaysSoAndCreatesNothing) {
  open();
  ASSERT_FALSE(exists("SAL/T1.DBF"));
  con->then("Fisierul Foaie colectiva de prezenta nu are inca cimpuri definite", [&] {
    // The box is titled with the file, nothing else is drawn behind it.
    EXPECT_NE(con->text().find("Foaie colectiva de prezenta"), std::string::npos);
  });
  con->when("", {k::kEsc});
  EXPECT_TRUE(run("T1", " "));
  EXPECT_FALSE(exists("SAL/T1.DBF"));
  EXPECT_FALSE(exists("SAL/T1.NTX"));
  expectNothingOpen();
}

TEST_F(UnmodelledFileTest, AFileWhoseTableExistsButHasNoFieldsSaysTheSame) {
  // The periods file of the fixture is a table the dictionary does not describe.
  open();
  ASSERT_TRUE(exists("SAL/L_.DBF"));
  con->when("Fisierul Perioade nu are inca cimpuri definite", {k::kEnter});
  EXPECT_TRUE(run("L_", ""));
  expectNothingOpen();
}

TEST_F(UnmodelledFileTest, AnOperationRunsOnTheTableWhenThereAndIsRefusedWhenNot) {
  layouts({layoutRow({{"FIS", "L_"},
                      {"ORD", "1"},
                      {"NR", "01"},
                      {"DENUM", "Numarare"},
                      {"TIPF", "-"},
                      {"OPER1", "X_1 := RECCOUNT()"},
                      {"TIP", "OPERATIE"}}),
           layoutRow({{"FIS", "T1"},
                      {"ORD", "1"},
                      {"NR", "01"},
                      {"DENUM", "Numarare"},
                      {"TIPF", "-"},
                      {"OPER1", "X_2 := RECCOUNT()"},
                      {"TIP", "OPERATIE"}})});
  open();
  EXPECT_TRUE(run("L_", "O", "01"));
  EXPECT_EQ(var("X_1"), "12");
  con->when("Fisierul Foaie colectiva de prezenta nu are inca cimpuri definite !", {k::kEsc});
  EXPECT_FALSE(run("T1", "O", "01"));
  EXPECT_EQ(var("X_2"), "NIL");
  EXPECT_FALSE(exists("SAL/T1.DBF"));
  expectNothingOpen();
}

}  // namespace
}  // namespace payora::workspace
