#include "engine/library_inverse.h"

#include <cmath>

#include "engine/calc_verbs.h"
#include "engine/formula_fixture.h"
#include "engine/library_functions.h"

namespace payora::engine {
namespace {

// Net pay of a gross: 41.5 % of contributions and tax, rounded to whole lei.
struct Payslip {
  xbase::Session& s;
  int recalcs = 0;
  double net = 0;
  void recalc() {
    ++recalcs;
    net = std::round(s.variable("GROSS")->num() * 0.585);
  }
};

TEST(InverseCalculation, FindsTheGrossForAWantedNet) {
  xbase::Session s;
  s.assign("GROSS", xbase::Value::number(0, 10, 2));
  Payslip pay{s};
  struct Case {
    double target;
    int exponent;
    double gross;
  } cases[] = {
      {3000, 3, 5128},  // 5128 * 0.585 = 2999.88
      {3000, 4, 5128},
      {585, 2, 1000},
      {0, 3, 0},  // already there
  };
  for (const auto& c : cases) {
    s.assign("GROSS", xbase::Value::number(0, 10, 2));
    pay.recalc();
    InverseProblem p{"GROSS",  c.exponent, [&] { return std::optional<double>(pay.net); },
                     c.target, 100,        [&] { pay.recalc(); }};
    int used = -1;
    EXPECT_TRUE(inverseCalc(s, p, used)) << c.target;
    EXPECT_EQ(s.variable("GROSS")->num(), c.gross) << c.target;
    EXPECT_EQ(pay.net, c.target);
    EXPECT_EQ(s.variable("GROSS")->decimals(), 2);
    EXPECT_GE(used, 0);
  }
}

TEST(InverseCalculation, StopsBelowTheTargetWhenNoValueReachesIt) {
  // Whole lei of gross give nets in steps of 2: 1001 is never reached.
  xbase::Session s;
  s.assign("GROSS", xbase::Value::number(0, 10, 2));
  double net = 0;
  InverseProblem p{"GROSS", 3,   [&] { return std::optional<double>(net); },
                   1001,    100, [&] { net = 2 * s.variable("GROSS")->num(); }};
  int used = 0;
  EXPECT_TRUE(inverseCalc(s, p, used));
  EXPECT_EQ(s.variable("GROSS")->num(), 500);
  EXPECT_EQ(net, 1000);
}

TEST(InverseCalculation, AnExhaustedBudgetPutsTheValueBack) {
  xbase::Session s;
  s.assign("GROSS", xbase::Value::number(250, 10, 2));
  Payslip pay{s};
  pay.recalc();
  InverseProblem p{"GROSS", 3, [&] { return std::optional<double>(pay.net); },
                   3000,    5, [&] { pay.recalc(); }};
  int used = 0;
  EXPECT_FALSE(inverseCalc(s, p, used));
  EXPECT_EQ(used, 5);
  EXPECT_EQ(s.variable("GROSS")->num(), 250);
  EXPECT_EQ(pay.net, std::round(250 * 0.585));  // recalculated with the value put back

  // A result that falls as the value rises never gets there.
  p.result = [&] { return std::optional<double>(-pay.net); };
  p.budget = 100;
  EXPECT_FALSE(inverseCalc(s, p, used));
  EXPECT_EQ(s.variable("GROSS")->num(), 250);
  // Neither does a result that is not a number, nor a variable that is not one.
  p.result = [] { return std::optional<double>(); };
  EXPECT_FALSE(inverseCalc(s, p, used));
  s.assign("GROSS", xbase::Value::character("x"));
  EXPECT_FALSE(inverseCalc(s, p, used));
}

class InverseFunctions : public FormulaFixture {
 protected:
  InverseFunctions() {
    registerLibraryFunctions(s);
    registerCalcVerbs(s);
    auto make = [&](const char* code, const char* formula) {
      Component c;
      c.code = code;
      c.type = 'N';
      c.width = 10;
      c.decimals = 2;
      if (formula)
        c.formulas.push_back({"~", xbase::Value::block(xbase::compileBlock(s, formula)), formula});
      return c;
    };
    // S_020 the net of the gross S_010; S_030 asks for an inverse while the record is being
    // calculated, which must not start another one.
    ComponentList list = {make("S_010 ", nullptr), make("S_020 ", "ROUND(S_010 * 0.585, 0)"),
                          make("S_030 ", "IIF(INV_CALCUL('S_010', 3, 'S_020', 1) == NIL, 7, 8)")};
    xbase::ArrayData items;
    for (const auto& c : list) items.push_back(toValue(c));
    rowOf("S_")[core::kRowComponents - 1] = xbase::Value::array(std::move(items));
    for (const char* v : {"S_010", "S_020", "S_030"}) s.assign(v, xbase::Value::number(0, 10, 2));
  }
};

TEST_F(InverseFunctions, StoredTextRecalculatesTheRecordAfterEachChange) {
  s.assign("N", xbase::Value::integer(0));
  EXPECT_TRUE(eval("INV_CALCUL('S_010', 3, 'S_020', 3000, @N)").boolean());
  EXPECT_EQ(s.variable("S_010")->num(), 5128);
  EXPECT_EQ(s.variable("S_020")->num(), 3000);
  EXPECT_EQ(s.variable("S_030")->num(), 7);  // the inner call returned nothing
  EXPECT_GT(s.variable("N")->num(), 10);

  // A budget given by reference, too small: the gross goes back.
  s.assign("N", xbase::Value::integer(3));
  EXPECT_FALSE(eval("INV_RECALCUL('S_010', 3, {|| S_020 }, 4000, @N)").boolean());
  EXPECT_EQ(s.variable("N")->num(), 3);
  EXPECT_EQ(s.variable("S_010")->num(), 5128);
  EXPECT_EQ(s.variable("S_020")->num(), 3000);
  // Once done, another inverse may run.
  EXPECT_TRUE(eval("INV_CALCUL('S_010', 2, 'S_020', 585)").boolean());
  EXPECT_EQ(s.variable("S_010")->num(), 1000);
}

}  // namespace
}  // namespace payora::engine
