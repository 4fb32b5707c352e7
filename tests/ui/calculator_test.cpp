// The desk calculator: its arithmetic key by key, the window's refusals and messages, and the
// hand-back of the accumulator into a form's numeric field.
#include "ui/calculator.h"

#include <gtest/gtest.h>

#include "platform/term/keys.h"
#include "support/played_console.h"
#include "ui/calculator_keys.h"
#include "ui/desk_functions.h"
#include "ui/form_window.h"
#include "ui/keys.h"
#include "ui/memo_editor.h"
#include "ui_fixture.h"

namespace payora::ui {
namespace {

using xbase::Value;
namespace k = term::key;

std::vector<int> keysOf(const std::string& typed) {
  std::vector<int> keys;
  for (char c : typed) keys.push_back(c == '\n' ? k::kEnter : c == '<' ? k::kBackspace : c);
  return keys;
}

struct ModelCase {
  const char* name;
  const char* typed;  // "\n" is Enter, "<" Backspace
  std::optional<double> accumulator;
  const char* input;
  double memory;
  int refused;  // keys answered with the key beep
};

class CalculatorKeysTest : public ::testing::TestWithParam<ModelCase> {};

TEST_P(CalculatorKeysTest, KeysChangeTheNumbers) {
  const ModelCase& c = GetParam();
  CalculatorModel m;
  int refused = 0;
  for (int key : keysOf(c.typed))
    if (pressCalculatorKey(m, key) == CalcOutcome::kRefused) ++refused;
  EXPECT_EQ(m.accumulator.has_value(), c.accumulator.has_value());
  if (m.accumulator && c.accumulator) {
    EXPECT_DOUBLE_EQ(*m.accumulator, *c.accumulator);
  }
  EXPECT_EQ(m.input, c.input);
  EXPECT_DOUBLE_EQ(m.memory, c.memory);
  EXPECT_EQ(refused, c.refused);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalculatorKeysTest,
    ::testing::Values(ModelCase{"Percent", "200%15\n", 30, "", 0, 0},
                      ModelCase{"ChainLeftToRight", "2+3*4\n", 20, "", 0, 0},
                      ModelCase{"CommaIsThePoint", "1,5+1.25\n", 2.75, "", 0, 0},
                      ModelCase{"RoundedToSixDecimals", "2/3\n", 0.666667, "", 0, 0},
                      ModelCase{"DigitAfterAResultRefused", "1+1\n5", 2, "", 0, 1},
                      ModelCase{"OperatorThenDigitAccepted", "1+1\n+5", 2, "5", 0, 0},
                      ModelCase{"SecondPointRefused", "1.2.3", std::nullopt, "1.23", 0, 1},
                      ModelCase{"TenWholeDigitsAtMost", "12345678901", std::nullopt, "1234567890",
                                0, 1},
                      ModelCase{"SixDecimalsAtMost", "0.1234567", std::nullopt, "0.123456", 0, 1},
                      ModelCase{"BackspaceTakesTheLastCharacter", "12<", std::nullopt, "1", 0, 0},
                      ModelCase{"ClearKeepsTheMemory", "7W3+C", std::nullopt, "", 7, 0},
                      // Memory keys: with input they take the input, without it the accumulator.
                      ModelCase{"StoreTakesTheInput", "5W", std::nullopt, "5", 5, 0},
                      ModelCase{"StoreTakesTheAccumulatorWithoutInput", "4+4\nw", 8, "", 8, 0},
                      ModelCase{"AddToMemory", "5WC3p", std::nullopt, "3", 8, 0},
                      ModelCase{"AddTheAccumulator", "5WC2+1\nP", 3, "", 8, 0},
                      ModelCase{"SubtractFromMemory", "5WC2S", std::nullopt, "2", 3, 0},
                      ModelCase{"SubtractTheAccumulator", "9+1\ns", 10, "", -10, 0},
                      ModelCase{"RecallIntoTheInput", "2.5W+C9*m", 9, "2.5", 2.5, 0},
                      ModelCase{"RecalledValueIsComputed", "12W+C3*M\n", 36, "", 12, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CalculatorKeys, DivisionByZeroKeepsTheAccumulator) {
  CalculatorModel m;
  for (int key : keysOf("10/0")) pressCalculatorKey(m, key);
  EXPECT_EQ(pressCalculatorKey(m, k::kEnter), CalcOutcome::kDivisionByZero);
  ASSERT_TRUE(m.accumulator);
  EXPECT_DOUBLE_EQ(*m.accumulator, 10);
  EXPECT_EQ(m.pending, "/");
}

TEST(CalculatorKeys, TheDisplayFollowsThePicture) {
  EXPECT_EQ(accumulatorText(30), "           30.000000");
  EXPECT_EQ(accumulatorText(-1.5), "           -1.500000");
  EXPECT_EQ(accumulatorText(1e14), std::string(20, '*'));
}

class CalculatorTest : public testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    registerDeskFunctions(session);
    registerDeskKeys(session);
  }
  double result(const Value& v) { return v.isNumber() ? v.num() : -999; }
};

TEST_F(CalculatorTest, DivisionByZeroIsToldAndTheAccumulatorKept) {
  ::payora::testing::PlayedConsole played(25, 80);
  attachConsole(session, &played);
  played.type("", "10/0", {k::kEnter});
  played.then("Impartire cu 0 !!!", [&] {});
  played.when("", {k::kEsc});
  Value r = qCalculator(session);
  EXPECT_DOUBLE_EQ(result(r), 10);
  EXPECT_TRUE(played.unmet.empty()) << (played.unmet.empty() ? "" : played.unmet[0]);
  EXPECT_EQ(played.beeps().size(), 1u);
  attachConsole(session, &con);
}

TEST_F(CalculatorTest, TheDisplayShowsTheAccumulatorWithItsOperatorAndTheInput) {
  ::payora::testing::PlayedConsole played(25, 80);
  attachConsole(session, &played);
  played.type("", "12.5*3");
  played.then("", [&] {
    // The window stands at row 0, columns 53-79; the display's lines are rows 2 and 3.
    EXPECT_EQ(played.rowText(2).substr(55, 23), "           12.500000 * ");
    EXPECT_EQ(played.rowText(3).substr(55, 23), std::string(22, ' ') + "3");
  });
  played.when("", {k::kEsc});
  qCalculator(session);
  EXPECT_TRUE(played.unmet.empty()) << (played.unmet.empty() ? "" : played.unmet[0]);
  attachConsole(session, &con);
}

TEST_F(CalculatorTest, ADigitAfterAResultBeepsAndTheResultStays) {
  con.queueText("200%15");
  con.queueKeys({k::kEnter, '7', k::kEsc});
  Value r = qCalculator(session);
  EXPECT_DOUBLE_EQ(result(r), 30);
  EXPECT_EQ(con.beeps().size(), 1u);
}

TEST_F(CalculatorTest, AStartingValueIsAResultThatTakesAnOperatorFirst) {
  con.queueKeys({'5', '-', '5', k::kEnter, k::kEsc});
  EXPECT_DOUBLE_EQ(result(qCalculator(session, 12.0)), 7);
  EXPECT_EQ(con.beeps().size(), 1u);
}

TEST_F(CalculatorTest, F9InsideTheCalculatorBeeps) {
  con.queueText("3");
  con.queueKeys({k::f(9), '+', k::kEsc});
  Value r = qCalculator(session);
  EXPECT_DOUBLE_EQ(result(r), 3);
  EXPECT_EQ(con.beeps().size(), 1u);
  EXPECT_FALSE(calculatorSession(session).busy);
}

TEST_F(CalculatorTest, TheAccumulatorAndMemoryLastForTheSession) {
  con.queueText("6W+");
  con.queueKeys({k::kEsc});
  qCalculator(session);
  // The pending "+" and the memory are still there: MR Enter adds the memory.
  con.queueText("M");
  con.queueKeys({k::kEnter, k::kEsc});
  EXPECT_DOUBLE_EQ(result(qCalculator(session)), 12);
}

TEST_F(CalculatorTest, AClickOnAButtonCountsAsItsKey) {
  // The first window stands at row 0, its right edge on the last column.
  int top = 0, left = 79 - 26;
  con.queueText("4");
  con.queueMouse(k::kLeftDown, top + 10, left + 14);  // "*"
  con.queueText("2");
  con.queueMouse(k::kLeftDown, top + 16, left + 20);  // "Enter"
  con.queueKeys({k::kEsc});
  EXPECT_DOUBLE_EQ(result(qCalculator(session)), 8);
}

TEST_F(CalculatorTest, ArrowsMoveTheWindowAndTheEdgesBeep) {
  con.queueKeys({k::kRight, k::kLeft, k::kDown, k::kHome, k::kUp, k::kEsc});
  qCalculator(session);
  auto& cs = calculatorSession(session);
  EXPECT_EQ(*cs.top, 0);
  EXPECT_EQ(*cs.left, 0);
  // Right at the right edge, Up at the top.
  EXPECT_EQ(con.beeps().size(), 2u);
  con.queueKeys({k::kEnd, k::kEsc});
  qCalculator(session);
  // 22 rows stand above the message line of a 25-row screen.
  EXPECT_EQ(*cs.top, 2);
  EXPECT_EQ(*cs.left, 53);
}

TEST_F(CalculatorTest, AnEditorBeingEditedGetsTheNumberWithoutTrailingZeros) {
  MemoEditCall c{5, 0, 12, 79, std::string("Nota"), "Total: "};
  con.queueKeys({k::kEnd, k::f(9), '2', '5', '/', '2', k::kEnter, k::kCtrlW});
  auto kept = editMemo(session, c);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, "Total: 12.5");
}

TEST_F(CalculatorTest, OverOtherWindowsEnterOnlyComputes) {
  MemoEditCall c{5, 0, 12, 79, std::string("Nota"), "x"};
  c.editable = false;
  con.queueKeys({k::f(9), '2', '+', '3', k::kEnter, k::kEnter, k::kEsc, k::kEsc});
  EXPECT_FALSE(editMemo(session, c));
  EXPECT_DOUBLE_EQ(*calculatorSession(session).model.accumulator, 5);
}

class CalculatorFormTest : public CalculatorTest {
 protected:
  WindowRef form(FieldRef f) {
    f->row = 0;
    f->col = 12;
    return newGetWindow(session, "", 5, 10, 11, 60, std::string("TEST"), {},
                        Value::array({textItem(0, 1, "Suma:"), item(f)}));
  }
};

TEST_F(CalculatorFormTest, F1InANumericFieldHandsTheAccumulatorBack) {
  session.assign("SUMA", Value::number(250, 10, 2));
  auto w = form(newField(0, 0, "SUMA", "9999999.99"));
  // The calculator starts with the field's value; Enter computes and hands the result back.
  con.queueKeys({k::kF1, '*', '2', '.', '5', k::kEnter, k::kEnter});
  EXPECT_TRUE(isTrue(readForm(session, w)));
  EXPECT_DOUBLE_EQ(session.variable("SUMA")->num(), 625);
}

TEST_F(CalculatorFormTest, EscHandsNothingBack) {
  session.assign("SUMA", Value::number(250, 10, 2));
  auto w = form(newField(0, 0, "SUMA", "9999999.99"));
  con.queueKeys({k::kF1, '+', '1', k::kEsc, k::kEnter});
  EXPECT_TRUE(isTrue(readForm(session, w)));
  EXPECT_DOUBLE_EQ(session.variable("SUMA")->num(), 250);
}

}  // namespace
}  // namespace payora::ui
