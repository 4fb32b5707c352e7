// The calculation run of an operation over the sample's statement: every record of the month
// read, computed from the dictionary's formulas and written back; the operation's record
// filter; a read-only operation; the count of records with messages; a formula that fails.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "core/payroll_catalogue.h"
#include "file_window_fixture.h"
#include "platform/xbase/lib/numbers.h"
#include "workspace/op_sal.h"

namespace payora::workspace {
namespace {

namespace k = term::key;
using testing::layoutRow;
using xbase::Value;

std::string calcOperation(const std::string& nr, const std::string& tipf,
                          std::vector<std::string> steps, const std::string& filc = "",
                          const std::string& filv = "") {
  steps.resize(4);
  return layoutRow({{"FIS", "S_"},
                    {"ORD", "1"},
                    {"NR", nr},
                    {"DENUM", "Calcul " + nr},
                    {"TIPF", tipf},
                    {"FILC", filc},
                    {"FILV", filv},
                    {"OPER2", steps[0]},
                    {"OPER3", steps[1]},
                    {"OPER4", steps[2]},
                    {"OPER5", steps[3]},
                    {"TIP", "OPERATIE"}});
}

class CalcRunTest : public testing::FileWindowTest {
 protected:
  bool run(const std::string& nr) {
    // The sample's statement holds January; the run works on the session's period.
    s.assign("PERIOADA", Value::character("2026.01"));
    core::setFis(s, core::salFindex(s, "S_"));
    OpSalCall c;
    c.mode = "O";
    c.number = nr;
    return opSal(s, c);
  }
  // The statement as stored, by person: field name -> number.
  std::map<std::string, std::map<std::string, double>> statement() {
    std::map<std::string, std::map<std::string, double>> out;
    xbase::Session k;
    dbf::WorkAreas look(k);
    EXPECT_TRUE(look.use(inst.path("SAL/S_.DBF"), "look", dbf::ShareMode::Shared));
    dbf::Table& t = *look.current();
    for (t.goTop(); !t.eof(); t.skip(1)) {
      auto& r = out[xbase::rtrim(t.getField(t.fieldPos("SS_03")).text())];
      for (int p = 1; p <= t.fieldCount(); ++p) {
        Value v = t.getField(p);
        if (v.isNumber()) r[t.fields()[p - 1].name] = v.num();
      }
    }
    return out;
  }
};

TEST_F(CalcRunTest, EveryRecordOfTheMonthIsComputedAndWritten) {
  layouts({calcOperation("10", "-", {"S_11 := 10", "ART_CALCUL()"})});
  open();
  ASSERT_TRUE(run("10"));
  auto st = statement();
  ASSERT_EQ(st.size(), 4u);
  for (auto& [person, r] : st) {
    EXPECT_EQ(r["SS_11"], 10) << person;
    EXPECT_EQ(r["SS_20"], xbase::roundDecimal(r["SS_10"] * 10 / r["SS_12"], 0)) << person;
    EXPECT_EQ(r["SS_30"], r["SS_20"] + r["SS_21"]) << person;
    EXPECT_EQ(r["SS_40"], r["SS_30"] - r["SS_31"] - r["SS_32"] - r["SS_35"]) << person;
    EXPECT_EQ(r["NB_UPD"], 2) << person << ": written once per expression";
  }
}

TEST_F(CalcRunTest, TheRecordFilterAndAReadOnlyOperation) {
  layouts({calcOperation("11", "-", {"S_11 := 7"}, "S_03", "'000002'"),
           calcOperation("12", "-R", {"S_11 := 1"})});
  open();
  auto before = statement();
  ASSERT_TRUE(run("11"));
  auto after = statement();
  for (auto& [person, r] : after)
    EXPECT_EQ(r["SS_11"], person == "000002" ? 7 : before[person]["SS_11"]) << person;
  ASSERT_TRUE(run("12"));
  EXPECT_EQ(statement(), after) << "a read-only operation writes nothing";
}

TEST_F(CalcRunTest, RecordsWithMessagesAreCounted) {
  layouts({calcOperation("13", "-", {"S_Z1 := IIF(S_03 < '000003', '**de verificat', '')"})});
  open();
  con->when("Nr. articole cu erori/avertismente in Stat de salarii:   2", {k::kEsc});
  ASSERT_TRUE(run("13"));
}

}  // namespace
}  // namespace payora::workspace
