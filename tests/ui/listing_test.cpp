// The paginated text listing: the page heading with the job code, the date and the page number
// at the right of the first heading line, the body cut at the page length without splitting a
// block that fits on a page, and the list file with form feeds or filled pages.
#include "ui/listing.h"

#include <gtest/gtest.h>

namespace payora::ui {
namespace {

Listing small() {
  Listing l;
  l.code = "cmps s_";
  l.title = "Lista";
  l.date = "13.12.2026";
  l.headings = {"Firma SRL"};
  l.columnTitles = {"Cimp   Denumire"};
  l.pageLength = 14;  // 9 heading lines, 1 at the foot: 4 body lines a page
  return l;
}

TEST(Listing, TheJobCodeNamesAFile) {
  struct Case {
    const char* code;
    const char* file;
  } cases[] = {{"cmps s_", "CMPS_S_"},
               {"abcdefghij", "ABCDEFGH"},
               {"a.b/c", "A_B_C"},
               {"x$%'_@{}", "X$%'_@{}"}};
  for (const auto& c : cases) EXPECT_EQ(listingCode(c.code), c.file) << c.code;
}

TEST(Listing, TheHeadingCarriesCodeDateAndPageAtTheRight) {
  Listing l = small();
  // The widest line sets the width: the page part goes to its right end.
  l.blocks = {{"S_10   Salar de baza" + std::string(25, '.')}};
  const std::vector<std::string> expected = {
      "Firma SRL          CMPS_S_ 13.12.2026 Pag.  1",
      "",
      "                    Lista",
      "",
      std::string(45, '-'),
      "Cimp   Denumire",
      std::string(45, '-'),
  };
  EXPECT_EQ(listingWidth(l), 45);
  EXPECT_EQ(listingHeading(l, 1), expected);
  EXPECT_EQ(listingHeading(l, 12)[0], "Firma SRL          CMPS_S_ 13.12.2026 Pag. 12");
}

TEST(Listing, PagesBreakAtTheLengthAndKeepABlockTogether) {
  Listing l = small();
  l.pageLength = 12;               // 7 heading lines, 1 at the foot: 4 body lines a page
  l.blocks = {{"a1", "a2", "a3"},  // page 1
              {"b1", "b2"},        // does not fit after a: page 2
              {"c1", "c2"},        // fills page 2
              {"d1", "d2", "d3", "d4", "d5", "d6"}};  // longer than a page: split, pages 3-4
  auto pages = listingPages(l);
  ASSERT_EQ(pages.size(), 4u);
  auto bodyOf = [&](std::size_t p) {
    return std::vector<std::string>(pages[p].begin() + 7, pages[p].end());
  };
  EXPECT_EQ(bodyOf(0), (std::vector<std::string>{"a1", "a2", "a3"}));
  EXPECT_EQ(bodyOf(1), (std::vector<std::string>{"b1", "b2", "c1", "c2"}));
  EXPECT_EQ(bodyOf(2), (std::vector<std::string>{"d1", "d2", "d3", "d4"}));
  EXPECT_EQ(bodyOf(3), (std::vector<std::string>{"d5", "d6"}));
  EXPECT_NE(pages[3][0].find("Pag.  4"), std::string::npos);
  // A heading longer than the page still leaves one body line a page.
  l.pageLength = 3;
  l.blocks = {{"x"}, {"y"}};
  EXPECT_EQ(listingPages(l).size(), 2u);
}

TEST(Listing, TheListFileEndsPagesByFormFeedOrFillsThem) {
  Listing l = small();
  l.headings.clear();
  l.title.clear();
  l.columnTitles.clear();
  l.code = "L";
  l.date.clear();
  l.pageLength = 3;  // 1 heading line, 1 at the foot: 1 body line a page
  l.blocks = {{"x"}, {"y"}};
  EXPECT_EQ(listingFileText(l, true), "L Pag.  1\r\nx\r\n\fL Pag.  2\r\ny\r\n\f\x1A");
  EXPECT_EQ(listingFileText(l, false), "L Pag.  1\r\nx\r\n\r\nL Pag.  2\r\ny\r\n\r\n\x1A");
}

}  // namespace
}  // namespace payora::ui
