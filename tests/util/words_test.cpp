#include "util/words.h"

#include <gtest/gtest.h>

#include "misuse.h"
#include "values.h"

namespace payora::util {
namespace {

using testing::misuseMessage;
using testing::num;
using xbase::Value;

TEST(AmountInWords, ExamplesAndEveryGroupRule) {
  struct Case {
    Value amount;
    std::string words;
  } cases[] = {
      {num(1234.5), "Unamiedouasutetreizecisipatru lei 50 bani"},
      {num(21), "Douazecisiunu lei 00 bani"},
      {num(1), "Un leu 00 bani"},
      {num(2000000), "Douamilioane lei 00 bani"},
      {num(2), "Doi lei 00 bani"},
      {num(11), "Unsprezece lei 00 bani"},
      {num(12), "Douasprezece lei 00 bani"},
      {num(16), "Saisprezece lei 00 bani"},
      {num(20), "Douazeci lei 00 bani"},
      {num(60), "Saizeci lei 00 bani"},
      {num(100), "Unasuta lei 00 bani"},
      {num(101), "Unasutaunu lei 00 bani"},
      {num(200), "Douasute lei 00 bani"},
      {num(1000), "Unamie lei 00 bani"},
      {num(1001), "Unamieunu lei 00 bani"},
      {num(2000), "Douamii lei 00 bani"},
      {num(2001000), "Douamilioaneunamie lei 00 bani"},
      {num(1000000000), "Unmiliard lei 00 bani"},
      {num(0.07), "Zero lei 07 bani"},
      {num(5.678), "Cinci lei 68 bani"},
      {num(1.995), "Doi lei 00 bani"},  // the subunits round up into the lei
      {Value::character("1234.5"), "Unamiedouasutetreizecisipatru lei 50 bani"},
      {Value::character(" 19.999"), "Douazeci lei 00 bani"},
      {Value::character("7"), "Sapte lei 00 bani"},
      {num(1234567890123.0), "*** lei"},
  };
  for (const Case& c : cases) EXPECT_EQ(amountInWords(c.amount), c.words);
}

TEST(NumberInWords, GendersAndLargeGroups) {
  struct Case {
    double n;
    Gender g;
    std::string words;
  } cases[] = {
      {1, Gender::Masculine, "unu"},
      {1, Gender::Feminine, "una"},
      {1, Gender::Neuter, "unu"},
      {2, Gender::Masculine, "doi"},
      {2, Gender::Feminine, "doua"},
      {2, Gender::Neuter, "doua"},
      {21, Gender::Feminine, "douazecisiuna"},
      {14, Gender::Masculine, "patrusprezece"},
      {212, Gender::Masculine, "douasutedouasprezece"},
      {2002, Gender::Feminine, "douamiidoua"},
      {21000, Gender::Masculine, "douazecisiunamii"},
      {21000000, Gender::Masculine, "douazecisiunumilioane"},
      {3000000000, Gender::Masculine, "treimiliarde"},
      {0, Gender::Masculine, "zero"},
      {999999999999, Gender::Masculine,
       "nouasutenouazecisinouamiliardenouasutenouazecisinouamilioane"
       "nouasutenouazecisinouamiinouasutenouazecisinoua"},
      {1000000000000, Gender::Masculine, "***"},
  };
  for (const Case& c : cases) EXPECT_EQ(numberInWords(num(c.n), 0, c.g), c.words) << c.n;
  EXPECT_EQ(numberInWords(Value::character("0001"), 0), "unu");
  EXPECT_EQ(numberInWords(Value::character("12.75"), 0), "douasprezece");
  EXPECT_EQ(genderFromText("f"), Gender::Feminine);
  EXPECT_EQ(genderFromText("N"), Gender::Neuter);
  EXPECT_EQ(genderFromText(""), Gender::Masculine);
}

TEST(NumberInWords, LineWidthBreaksBetweenGroups) {
  EXPECT_EQ(numberInWords(num(1234567), 35),
            "unmiliondouasutetreizecisipatrumii-cincisutesaizecisisapte");
  // Two groups filling a line exactly: the next group starts the next line, no padding.
  EXPECT_EQ(numberInWords(num(1234567), 34),
            "unmiliondouasutetreizecisipatrumiicincisutesaizecisisapte");
  // A width below 35 counts as none.
  EXPECT_EQ(numberInWords(num(1234567), 20),
            "unmiliondouasutetreizecisipatrumiicincisutesaizecisisapte");
  EXPECT_EQ(numberInWords(num(1e13), 40), std::string(40, '*'));
  std::string text = amountInWords(num(1234567.89), std::nullopt, 35);
  EXPECT_EQ(text, "Unmiliondouasutetreizecisipatrumii-cincisutesaizecisisapte lei 89 bani");
  std::string padded = amountInWords(num(3), std::nullopt, 40);
  EXPECT_EQ(padded, "Trei lei 00 bani" + std::string(24, '-'));
}

TEST(AmountInWords, OtherCurrencyHasNoSubunitWord) {
  EXPECT_EQ(amountInWords(num(12.3), std::string("EUR")), "Douasprezece EUR 30");
  // One unit of a foreign currency is not "un leu".
  EXPECT_EQ(amountInWords(num(1), std::string("EUR")), "Unu EUR 00");
}

TEST(AmountInWords, BadArgumentsEndTheSession) {
  EXPECT_EQ(misuseMessage([] { numberInWords(num(-5)); }), "parametru q_NrLitere");
  EXPECT_EQ(misuseMessage([] { numberInWords(Value::character("12a")); }), "parametru q_NrLitere");
  EXPECT_EQ(misuseMessage([] { numberInWords(Value::character("  ")); }), "parametru q_NrLitere");
  EXPECT_EQ(misuseMessage([] { numberInWords(Value::logical(true)); }), "parametru q_NrLitere");
  EXPECT_EQ(misuseMessage([] { amountInWords(Value::date(2451545)); }), "parametru q_LeiLiter");
  EXPECT_EQ(misuseMessage([] { amountInWords(Value()); }), "parametru q_LeiLiter");
  EXPECT_EQ(misuseMessage([] { amountInWords(Value::character("12.3x")); }),
            "parametru q_NrLitere");
}

}  // namespace
}  // namespace payora::util
