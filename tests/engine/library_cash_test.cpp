#include "engine/library_cash.h"

#include "core/payroll_catalogue.h"
#include "data/access.h"
#include "data/registry.h"
#include "data/temp_dir.h"
#include "engine/library_cash_list.h"
#include "engine/library_functions.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/lib/stdlib.h"
#include "platform/xbase/lib/text.h"
#include "ui/messages.h"
#include "ui/ui_fixture.h"

namespace payora::engine {
namespace {

std::vector<Denomination> notes(std::vector<long long> lei) {
  std::vector<Denomination> out;
  for (std::size_t j = 0; j < lei.size(); ++j)
    out.push_back({"S8UM" + std::to_string(j) + "T", std::to_string(lei[j]), lei[j] * 100});
  return out;
}

CashList cashList(std::vector<long long> lei, std::vector<long long> available,
                  std::vector<double> toPay) {
  CashList list;
  list.notes = notes(lei);
  list.available.counts = available;
  for (std::size_t j = 0; j < lei.size(); ++j)
    list.available.covered += lei[j] * 100 * available[j];
  char name = 'A';
  for (double amount : toPay) {
    CashRow p;
    p.name = std::string(1, name++);
    p.toPay = static_cast<Bani>(amount * 100);
    p.covered = 12345;  // left over from an earlier run
    p.counts.assign(lei.size(), 9);
    list.payees.push_back(p);
  }
  list.last.counts.assign(lei.size(), 9);
  return list;
}

struct Expected {
  std::vector<std::vector<long long>> counts;  // per payee
  std::vector<double> rest;                    // per payee
  std::vector<long long> lastCounts;
  double lastCovered;
};

void expectShared(CashList& list, const Expected& e) {
  ASSERT_EQ(shareCash(list), "");
  for (std::size_t i = 0; i < list.payees.size(); ++i) {
    const CashRow& p = list.payees[i];
    EXPECT_EQ(p.counts, e.counts[i]) << p.name;
    EXPECT_EQ(p.rest, static_cast<Bani>(e.rest[i] * 100)) << p.name;
    EXPECT_EQ(p.covered + p.rest, p.toPay) << p.name;
  }
  EXPECT_EQ(list.last.counts, e.lastCounts);
  EXPECT_EQ(list.last.covered, static_cast<Bani>(e.lastCovered * 100));
  EXPECT_EQ(checkCash(list), "");
}

TEST(CashBreakdown, DivisibleNotesPayFromTheSmallestUp) {
  // 100, 50, 10, 5 and 1 lei: 730 lei for 693.50; the 50 bani cannot be paid in notes.
  CashList list = cashList({100, 50, 10, 5, 1}, {5, 2, 10, 4, 10}, {236, 157.5, 300});
  ASSERT_TRUE(divisibleNotes(list.notes));
  expectShared(
      list,
      {{{2, 0, 3, 1, 1}, {1, 1, 0, 1, 2}, {2, 1, 4, 1, 5}}, {0, 0.5, 0}, {0, 0, 3, 1, 2}, 37});
  EXPECT_EQ(list.last.toPay, 3700);
}

TEST(CashBreakdown, SmallNotesInGroupsStandInForMissingLargeOnes) {
  // No 50 lei notes: groups of five 10 lei notes are shared in proportion to what is left.
  CashList list = cashList({100, 50, 10}, {1, 0, 20}, {150, 100});
  expectShared(list, {{{0, 0, 10}, {0, 0, 10}}, {50, 0}, {1, 0, 0}, 100});
}

TEST(CashBreakdown, ValuesThatDoNotDivideShareInProportion) {
  struct Case {
    CashList list;
    Expected expected;
  } cases[] = {
      {cashList({50, 20}, {3, 5}, {110, 140}), {{{1, 3}, {2, 2}}, {0, 0}, {0, 0}, 0}},
      // A payee without room for a 50 lei note gets none; a 20 lei note stays in the cash.
      {cashList({50, 20}, {1, 3}, {30, 80}), {{{0, 1}, {1, 1}}, {10, 10}, {0, 1}, 20}},
  };
  for (auto& c : cases) {
    ASSERT_FALSE(divisibleNotes(c.list.notes));
    expectShared(c.list, c.expected);
  }
}

TEST(CashBreakdown, TotalsThatDoNotAgreeLeaveThePayeesReset) {
  struct Case {
    CashList list;
    std::string message;
  } cases[] = {
      {cashList({100, 50}, {1, 0}, {150}), "Total monetar < total de plata ! Diferenta: -50"},
      {cashList({50, 20}, {4, 2}, {250.5}), "Total monetar # total de plata ! Diferenta: -10.50"},
      {cashList({50, 20}, {6, 0}, {250}), "Total monetar # total de plata ! Diferenta: 50"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(shareCash(c.list), c.message);
    for (const CashRow& p : c.list.payees) {
      EXPECT_EQ(p.covered, p.toPay);
      EXPECT_EQ(p.rest, 0);
      EXPECT_EQ(p.counts, std::vector<long long>(c.list.notes.size(), 0));
    }
    EXPECT_EQ(c.list.last.counts, std::vector<long long>(c.list.notes.size(), 0));
  }
}

TEST(CashBreakdown, TheCheckFindsTheFirstInconsistency) {
  CashList good = cashList({50, 20}, {3, 5}, {110, 140});
  ASSERT_EQ(shareCash(good), "");
  struct Case {
    std::function<void(CashList&)> spoil;
    std::string message;
  } cases[] = {
      {[](CashList& l) { l.payees[1].rest = -100, l.payees[1].covered += 100; },
       "Rest negativ la B !"},
      {[](CashList& l) { l.payees[0].covered -= 100; }, "Repartizare eronata la A !"},
      {[](CashList& l) { l.last.counts[1] = 1; }, "Repartizarea monedei 20 este eronata!"},
      {[](CashList& l) { l.payees[0].counts[0] = 4; }, "Repartizarea monedei 50 este eronata!"},
      {[](CashList& l) { l.last.covered = 100; }, "Total monetar # suma valori de platit + rest"},
  };
  for (const auto& c : cases) {
    CashList l = good;
    c.spoil(l);
    EXPECT_EQ(checkCash(l), c.message);
  }
}

// The payment list S8 in a table: the cash record, two payees, a record of another kind and
// the last record, with the denominations 50 and 20 lei as components.
class CashPaymentList : public ui::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    xbase::registerStandardLibrary(session);
    registerLibraryFunctions(session);
    core::buildPayrollCatalogue(session);
    data::Registry(session).reset();
    setComponents({{"S8U   ", ""},
                   {"S8UM0 ", ""},
                   {"S8UM0T", "50"},
                   {"S8UM1 ", ""},
                   {"S8UM1T", "20"},
                   {"S8UM2T", "?"}});
    auto& areas = data::workAreas(session);
    dbf::WorkAreas::create(dir / "S8.DBF", {{"SS8U", 'C', 1, 0},
                                            {"SS8U04", 'C', 10, 0},
                                            {"SS8UMR", 'N', 10, 2},
                                            {"SS8UMT", 'N', 10, 2},
                                            {"SS8UMU", 'N', 10, 2},
                                            {"SS8UM0T", 'N', 4, 0},
                                            {"SS8UM0", 'N', 4, 0},
                                            {"SS8UM1T", 'N', 4, 0},
                                            {"SS8UM1", 'N', 4, 0},
                                            {"NB_UPD", 'N', 3, 0}});
    areas.selectArea(7);
    ASSERT_TRUE(areas.use(dir / "S8.DBF", "s8", dbf::ShareMode::Exclusive));
    table = areas.current();
    struct Row {
      const char* su;
      const char* name;
      double toPay, covered;
      int n50, n20;
    } rows[] = {{"0", "CASA", 0, 250, 3, 5},
                {"1", "ION", 110, 0, 0, 0},
                {"0", "ALTUL", 0, 0, 0, 0},
                {"1", "ANA", 140, 0, 0, 0},
                {"0", "REST", 0, 0, 0, 0}};
    for (const Row& r : rows) {
      table->appendBlank();
      table->putField(1, xbase::Value::character(r.su));
      table->putField(2, xbase::Value::character(r.name));
      table->putField(3, xbase::Value::number(r.toPay, 10, 2));
      table->putField(4, xbase::Value::number(r.covered, 10, 2));
      table->putField(6, xbase::Value::number(r.n50, 4, 0));
      table->putField(8, xbase::Value::number(r.n20, 4, 0));
    }
    table->commit();
    table->goTo(2);
    areas.selectArea(1);
    ui::setBat(session, true);
  }
  void TearDown() override { data::workAreas(session).closeAll(); }

  void setComponents(const std::vector<std::pair<const char*, const char*>>& comps) {
    xbase::ArrayData items;
    for (const auto& [code, title] : comps) {
      Component c;
      c.code = code;
      c.type = 'N';
      c.width = 4;
      c.tf = title;
      // The "?" denomination is closed: only open ones count.
      c.open = std::string(title) != "?";
      items.push_back(toValue(c));
    }
    const int row = core::salFindex(session, "S8");
    session.variable("X_FISIERE")
        ->items()[static_cast<std::size_t>(row - 1)]
        .items()[core::kRowComponents - 1] = xbase::Value::array(std::move(items));
    core::setFis(session, row);
  }

  // Each record as "name covered/rest n50/n20 (mirrors)".
  std::vector<std::string> records() {
    std::vector<std::string> out;
    const std::uint32_t here = table->recno();
    for (std::uint32_t r = 1; r <= table->recCount(); ++r) {
      table->goTo(r);
      char buf[96];
      std::snprintf(buf, sizeof buf, "%s %g/%g %g/%g (%g/%g)",
                    xbase::rtrim(table->getField(2).text()).c_str(), table->getField(4).num(),
                    table->getField(5).num(), table->getField(6).num(), table->getField(8).num(),
                    table->getField(7).num(), table->getField(9).num());
      out.push_back(buf);
    }
    table->goTo(here);
    return out;
  }

  xbase::Value eval(const std::string& text) { return xbase::evaluate(session, text); }

  testing::TempDir dir;
  dbf::Table* table = nullptr;
};

TEST_F(CashPaymentList, SharesAndChecksTheFile) {
  EXPECT_TRUE(eval("FIS_MONREPARTIZARE()").boolean());
  EXPECT_EQ(records(), (std::vector<std::string>{"CASA 250/0 3/5 (0/0)", "ION 110/0 1/3 (1/3)",
                                                 "ALTUL 0/0 0/0 (0/0)", "ANA 140/0 2/2 (2/2)",
                                                 "REST 0/0 0/0 (0/0)"}));
  EXPECT_EQ(table->recno(), 2u);
  EXPECT_EQ(data::workAreas(session).currentArea(), 1);
  table->goTo(2);
  EXPECT_EQ(table->getField(10).num(), 1);  // the update counter was raised
  EXPECT_TRUE(eval("FIS_MONVERIFICARE()").isNil());
  EXPECT_NE(row(24).find("Repartizare corecta !"), std::string::npos);

  // A count spoiled by hand is found.
  table->goTo(4);
  table->putField(6, xbase::Value::number(3, 4, 0));
  table->commit();
  eval("FIS_MONVERIFICARE()");
  EXPECT_EQ(ui::uiState(session).batchMessages.back(), "*** Repartizarea monedei 50 este eronata!");
}

TEST_F(CashPaymentList, TotalsThatDoNotAgreeAreToldAndThePayeesReset) {
  table->goTo(1);
  table->putField(4, xbase::Value::number(240, 10, 2));
  table->commit();
  EXPECT_TRUE(eval("FIS_MONREPARTIZARE()").boolean());
  EXPECT_EQ(ui::uiState(session).batchMessages.back(),
            "*** Total monetar # total de plata ! Diferenta: -10");
  EXPECT_EQ(records()[1], "ION 110/0 0/0 (0/0)");
  EXPECT_EQ(records()[4], "REST 0/0 0/0 (0/0)");
}

TEST_F(CashPaymentList, ACountChangedByHandMovesItsDifferenceToTheLastRecord) {
  eval("FIS_MONREPARTIZARE()");
  // The payee ION of the form: one more 50 lei note than on record.
  session.assign("S8U", xbase::Value::character("1"));
  session.assign("S8UM0T", xbase::Value::number(1, 4, 0));
  session.assign("S8UM0", xbase::Value::number(2, 4, 0));
  session.assign("S8UM1T", xbase::Value::number(3, 4, 0));
  session.assign("S8UM1", xbase::Value::number(3, 4, 0));
  EXPECT_EQ(eval("MON_TOTRIND()").num(), 1 * 50 + 3 * 20);
  EXPECT_EQ(eval("MON_CALCREST('S8UM0')").num(), 2);
  EXPECT_EQ(records()[4], "REST -50/0 -1/0 (-1/0)");
  // Checked again without another change: nothing more moves.
  EXPECT_EQ(eval("MON_CALCREST('S8UM0')").num(), 2);
  EXPECT_EQ(records()[4], "REST -50/0 -1/0 (-1/0)");
  // A cash record gives back to it.
  session.assign("S8U", xbase::Value::character("0"));
  session.assign("S8UM1", xbase::Value::number(5, 4, 0));
  eval("MON_CALCREST('S8UM1')");
  EXPECT_EQ(records()[4], "REST -10/0 -1/2 (-1/2)");
  EXPECT_EQ(table->recno(), 2u);

  try {
    eval("MON_CALCREST('S8UM2')");
    ADD_FAILURE() << "a closed denomination was accepted";
  } catch (const xbase::SessionEnd& e) {
    EXPECT_EQ(e.message(), "Nume cimp eronat in formula de calcul: S8UM2");
  }
}

TEST_F(CashPaymentList, ADenominationTitleMustBeANumber) {
  setComponents({{"S8UM0T", "50 lei"}});
  try {
    eval("MON_TOTRIND()");
    ADD_FAILURE() << "a title that is not a number was accepted";
  } catch (const xbase::SessionEnd& e) {
    EXPECT_EQ(e.message(), "Tipul cimpului S8UM0T nu este numeric !");
  }
}

}  // namespace
}  // namespace payora::engine
