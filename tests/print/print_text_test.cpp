// The pure text rules: cutting a line at break characters, the header line's parts, the job
// code as a file name, picture decimals and the printer target pattern.
#include "print/print_text.h"

#include <gtest/gtest.h>

#include "print/print_device.h"
#include "print/print_job.h"

namespace payora::print {
namespace {

TEST(PrintText, StrLineCutsAtTheLastBreakThatFits) {
  struct Case {
    const char* text;
    int width;
    const char* breaks;
    const char* line;
    const char* rest;
  } cases[] = {
      {"Salar de baza lunar", 10, " .,;", "Salar de", "baza lunar"},
      {"abc def", 10, " .,;", "abc def", ""},
      // A non-blank break stays on the line it ends.
      {"Salar,baza;x", 7, " .,;", "Salar,", "baza;x"},
      // A blank just past the width: the line fills the column exactly.
      {"abcde fgh", 5, " .,;", "abcde", "fgh"},
      // No break that fits: cut at the width.
      {"abcdefghijkl", 5, " .,;", "abcde", "fghijkl"},
      // A point just past the width would make the line one too long.
      {"abcd. efgh", 4, " .,;", "abcd", ". efgh"},
      {"ab-cd-ef", 5, "-", "ab-", "cd-ef"},
      {"ab cd", 0, " ", "a", "b cd"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(strLine(text, c.width, c.breaks), c.line) << c.text << " / " << c.width;
    EXPECT_EQ(text, c.rest) << c.text << " / " << c.width;
  }
  EXPECT_EQ(wrappedLineCount("Salar de baza lunar brut", 10, " .,;"), 3);
  EXPECT_EQ(wrappedLineCount("", 10, " "), 1);
}

TEST(PrintText, HeaderLineCarriesCodeDateAndPageAtTheRight) {
  struct Case {
    const char* heading;
    int width;
    const char* parts;
    int page;
    const char* line;
  } cases[] = {
      {"Firma", 30, "", 1, "Firma  TEST 13.12.2026 Pag.  1"},
      {"Firma", 20, "P", 12, "Firma        Pag. 12"},
      {"Firma", 20, "CD", 12, "Firma TEST 13.12.2026"},
      {"Firma", 20, "P", 123, "Firma        Pag.123"},
      // A heading wider than its room keeps one blank before the parts.
      {"Societatea Exemplu SRL", 20, "P", 1, "Societatea Exemplu SRL Pag.  1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(headerLine(c.heading, c.width, c.parts, "TEST", "13.12.2026", c.page), c.line)
        << c.heading << " " << c.parts;
}

TEST(PrintText, JobCodeNamesTheListFile) {
  struct Case {
    const char* code;
    const char* file;
  } cases[] = {{"stat s_", "STAT_S_.LST"},  {"abcdefghij", "ABCDEFGH.LST"},
               {"a.b/c\\d", "A_B_C_D.LST"}, {"$%'_@{}!", "$%'_@{}!.LST"},
               {"#()&x", "#()&X.LST"},      {"\xC6x", "_X.LST"}};
  for (const Case& c : cases) EXPECT_EQ(listFileName(c.code), c.file) << c.code;
}

TEST(PrintText, PictureDecimalsCountDigitPlacesAfterThePoint) {
  struct Case {
    const char* picture;
    int decimals;
  } cases[] = {{"99999.99", 2}, {"@Z 999,999.999", 3}, {"@E 99.9", 1},
               {"$$$.$*", 2},   {"999999", 0},         {"@Z", -1},
               {"", -1},        {"99.X9", 1}};
  for (const Case& c : cases) EXPECT_EQ(pictureDecimals(c.picture), c.decimals) << c.picture;
}

TEST(PrintText, TargetPatternReplacesItsRuns) {
  TargetParts p;
  p.code = "STAT_S";
  p.year = 2026;
  p.month = 12;
  p.day = 3;
  p.hour = 9;
  p.minute = 5;
  p.second = 7;
  p.station = "03";
  p.application = "S";
  struct Case {
    const char* pattern;
    const char* name;
  } cases[] = {
      {"PRN", "PRN"},
      {"LPT1", "LPT1"},
      {"cccc.LST", "AT_S.LST"},
      {"cccccccccc.LST", "STAT_S.LST"},  // a run longer than the code takes all of it
      {"Ptttttt", "P090507"},
      {"Ptttt", "P0507"},
      {"Ptt", "P07"},
      {"Pttttt", "P0507t"},  // the longest run that fits, then what is left
      {"aaaallzz", "20261203"},
      {"aallzz", "261203"},
      {"Lss_x", "L03_S"},
      {"c_ss", "S_03"},
  };
  for (const Case& c : cases) EXPECT_EQ(targetName(c.pattern, p), c.name) << c.pattern;
}

}  // namespace
}  // namespace payora::print
