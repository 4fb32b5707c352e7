// The library's dialogs on the headless console, typed as a clerk types them.
#include "engine/formula_fixture.h"
#include "engine/library_functions.h"
#include "engine/library_prompts.h"
#include "engine/library_ronrol.h"
#include "platform/term/keys.h"
#include "platform/xbase/date.h"
#include "support/played_console.h"
#include "ui/form_functions.h"
#include "ui/ui_fixture.h"
#include "ui/ui_state.h"
#include "workspace/workspace_functions.h"

namespace payora::engine {
namespace {

using xbase::Value;
namespace k = term::key;

// Every test gets a fresh 25 by 80 scripted console attached to the session, and the form and
// library functions are registered on top of the standard library.
class LibraryDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    session.declarePublic("APELBAT", Value::logical(false));
    ui::attachConsole(session, &con);
    ui::setPalettes(session, ui::testing::samplePalettes());
    xbase::registerStandardLibrary(session);
    ui::registerFormFunctions(session);
    registerLibraryFunctions(session);
  }
  void TearDown() override {
    // Each screen text a step waited for but never saw is reported. Steps left in the queue mean
    // the dialog ended earlier than the script expected.
    for (const auto& u : con.unmet) ADD_FAILURE() << "never shown: " << u;
    EXPECT_TRUE(con.steps.empty()) << con.steps.size() << " steps left unplayed";
  }
  Value eval(const std::string& text) { return xbase::evaluate(session, text); }
  // The variable must exist, since the result is dereferenced without a check.
  Value var(const std::string& name) { return *session.variable(name); }

  xbase::Session session;
  testing::PlayedConsole con{25, 80};
};

// Each validated field gets one rejected entry, answered at its error screen, before a valid one.
// The fields run in order: first document number, date, account, copies and two D/N answers.
TEST_F(LibraryDialogs, PaymentOrderParametersAreAskedAndHandedBack) {
  session.assign("NR", Value::character("000001"));
  session.assign("DT", Value::date(0));
  session.assign("CONT", Value::character("1"));
  session.assign("EX", Value::integer(1));
  session.assign("BS", Value::character("N"));
  session.assign("BAS", Value::logical(true));
  con.when("LISTARE OPT/FVT", {k::ctrl('y')});
  con.type("Numarul primului document:", "123", {k::kEnter});
  con.type("", "15062021", {k::kEnter});
  // Only accounts 1 and 2 are listed in the call, so 3 is refused.
  con.type("- obl. bugete asig.sociale:", "3", {k::kEnter});  // not an account of the company
  con.when("Eroare !", {k::ctrl('y')});
  con.type("", "2", {k::kEnter});
  con.type("", "0", {k::kEnter});  // no copies
  con.when("Eroare interval: 1 - 9", {k::ctrl('y')});
  con.type("", "2", {k::kEnter});
  // The lowercase d is stored as "D", as checked below.
  con.type("", "d", {k::kEnter});
  con.type("", "x", {k::kEnter});  // neither D nor N
  con.when("Introduceti D pentru DA sau N pentru NU !", {k::ctrl('y')});
  con.type("", "n", {k::kEnter});
  // The pair {2, 'BRD'} gives BRD the number 2. The number-one "D/N" variable BAS started as
  // logical true and comes back logical false from the answer "n".
  EXPECT_TRUE(eval("OPT_GETPARAM(@NR, @DT, @CONT, {'BCR', {2, 'BRD'}}, @EX, @BS, @BAS)").boolean());
  // The entered text replaces "000001" as typed, with no leading zeros added.
  EXPECT_EQ(var("NR").text(), "123");
  EXPECT_EQ(var("DT").day(), xbase::dayFromYmd(2021, 6, 15));
  EXPECT_EQ(var("CONT").text(), "2");
  EXPECT_EQ(var("EX").num(), 2);
  EXPECT_EQ(var("BS").text(), "D");
  EXPECT_FALSE(var("BAS").boolean());
}

// F1 on the account field lists the accounts numbered by position, and Down then Enter takes the
// second one. CONT started as the integer 1 and ends as the integer 2.
TEST_F(LibraryDialogs, PaymentOrderAccountsArePickedWithF1) {
  session.assign("NR", Value::character("7"));
  session.assign("DT", Value::date(xbase::dayFromYmd(2021, 6, 1)));
  session.assign("CONT", Value::integer(1));
  // Without copies and flags the form has three fields; the account keeps its number type.
  con.when("LISTARE OPT/FVT", {k::kEnter, k::kEnter, k::kF1});
  con.when("2 - BRD", {k::kDown, k::kEnter});
  con.when("", {k::kEnter});
  EXPECT_TRUE(eval("OPT_GETPARAM(@NR, @DT, @CONT, {'BCR', 'BRD'})").boolean());
  EXPECT_EQ(var("CONT").num(), 2);
  EXPECT_EQ(var("NR").text(), "7");

  // Abandoned: nothing changes.
  con.type("LISTARE OPT/FVT", "99", {k::kEsc});
  // The teardown requires every queued step to be played, so the dialog must consume this timeout
  // too.
  con.steps.push_back({"", [](testing::PlayedConsole& c) { c.queueTimeout(); }});
  EXPECT_FALSE(eval("OPT_GETPARAM(@NR, @DT, @CONT, {'BCR'})").boolean());
  EXPECT_EQ(var("NR").text(), "7");
}

// The fields are: amount due, received in RON and ROL, given back in RON and ROL, and a
// confirmation. The difference is received minus due minus given back, as in 20 - 12.34 - 8 =
// -0.34. That last case still is not settled, though nothing is left either to receive or to give
// back.
TEST(RonRolBalance, WhatIsLeftToReceiveAndToGiveBack) {
  struct Case {
    RonRolAmounts in;
    double toReceive, toReturn, difference;
  } cases[] = {
      {{12.34, 0, 0, 0, 0, ""}, 12.34, 0, -12.34},
      {{12.34, 20, 200000, 0, 0, ""}, 0, 7.66, 7.66},
      {{12.34, 20, 200000, 7.66, 76600, ""}, 0, 0, 0},
      {{12.34, 10, 100000, 0, 0, ""}, 2.34, 0, -2.34},
      {{12.34, 20, 200000, 8, 80000, ""}, 0, 0, -0.34},
  };
  for (const auto& c : cases) {
    RonRolBalance b = ronRolBalance(c.in);
    EXPECT_DOUBLE_EQ(b.toReceive, c.toReceive);
    EXPECT_DOUBLE_EQ(b.toReturn, c.toReturn);
    EXPECT_DOUBLE_EQ(b.difference, c.difference);
    EXPECT_EQ(b.settled(), c.difference == 0 && c.toReceive == 0 && c.toReturn == 0);
  }
}

TEST_F(LibraryDialogs, RonRolCalculatorEndsWhenSettledAndConfirmed) {
  // 20 lei received in ROL, 7.66 given back in RON.
  con.when("Calculator RON-ROL", {k::kEnter});
  // 200000 ROL is entered, and the result holds 20 RON for it; 7.66 RON pairs with 76600 ROL, a
  // ratio of 10000.
  con.type("", "200000", {k::kEnter});
  con.type("7.66", "7.66", {k::kEnter, k::kEnter});  // shown as still to give back
  con.type("", "D", {k::kEnter});
  // The result array holds, in order, the amount due, the received RON and ROL, the returned RON
  // and ROL, and the confirmation.
  Value r = eval("Q_CALCRONROL(12.34)");
  ASSERT_TRUE(r.isArray());
  const auto& a = r.items();
  EXPECT_DOUBLE_EQ(a[0].num(), 12.34);
  EXPECT_DOUBLE_EQ(a[1].num(), 20);
  EXPECT_DOUBLE_EQ(a[2].num(), 200000);
  EXPECT_DOUBLE_EQ(a[3].num(), 7.66);
  EXPECT_DOUBLE_EQ(a[4].num(), 76600);
  EXPECT_EQ(a[5].text(), "D");
}

TEST_F(LibraryDialogs, RonRolCalculatorRepeatsUntilSettledAndEscResets) {
  // 20 lei received and "D" although 7.66 are still to give back: the dialog comes again.
  con.type("De plata:", "20", {k::kEnter, k::kEnter, k::kEnter, k::kEnter});
  con.type("", "D", {k::kEnter});
  con.when("Calculator RON-ROL", {k::kEsc});
  con.steps.push_back({"", [](testing::PlayedConsole& c) { c.queueTimeout(); }});
  // The label array makes "De plata:" appear on the form, which the first step waits for. After
  // Esc the array still comes back, with the received amounts zeroed and the confirmation emptied.
  Value r = eval("Q_CALCRONROL(12.34, {'De plata:'})");
  const auto& a = r.items();
  EXPECT_DOUBLE_EQ(a[1].num(), 0);
  EXPECT_DOUBLE_EQ(a[2].num(), 0);
  EXPECT_EQ(a[5].text(), "");
}

// components() replaces the whole component list of the S_ row with one five-wide component
// labelled "Marca". The type it is given decides whether SAL_GMARCA prompts at all.
class PersonCodePrompt : public FormulaFixture {
 protected:
  PersonCodePrompt() {
    ui::attachConsole(s, &con);
    ui::setPalettes(s, ui::testing::samplePalettes());
    s.declarePublic("APELBAT", Value::logical(false));
    ui::registerFormFunctions(s);
    workspace::registerWorkspaceFunctions(s);
    registerLibraryFunctions(s);
  }
  void components(char type) {
    Component c;
    c.code = "S_03  ";
    c.type = type;
    c.width = 5;
    c.tg = "Marca";
    c.fieldPos = 1;
    rowOf("S_")[core::kRowComponents - 1] = Value::array({toValue(c)});
  }
  testing::PlayedConsole con{25, 80};
};

TEST_F(PersonCodePrompt, AsksForACodeOfThePersonnelFile) {
  components('C');
  s.assign("M", Value::character("00001"));
  con.when("Marca", {k::ctrl('y')});
  con.type("", "00009", {k::kEnter});  // not in P_
  con.when("Inexistent !", {k::ctrl('y')});
  con.type("", "00002", {k::kEnter});
  EXPECT_TRUE(eval("SAL_GMARCA(@M)").boolean());
  EXPECT_EQ(s.variable("M")->text(), "00002");

  // Esc leaves M as the previous successful call set it.
  con.when("Marca", {k::kEsc});
  con.steps.push_back({"", [](testing::PlayedConsole& c) { c.queueTimeout(); }});
  EXPECT_FALSE(eval("SAL_GMARCA(@M)").boolean());
  EXPECT_EQ(s.variable("M")->text(), "00002");

  // With a numeric component no step is scripted, so the call must return false without showing
  // the prompt.
  components('N');
  EXPECT_FALSE(eval("SAL_GMARCA(@M)").boolean());
  // This fixture has no teardown, so unseen screens are checked here.
  for (const auto& u : con.unmet) ADD_FAILURE() << "never shown: " << u;
}

}  // namespace
}  // namespace payora::engine
