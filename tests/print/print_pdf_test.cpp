// The built-in PDF read back by poppler's tools: a valid file with one page per list page, A4
// portrait or landscape by the list's width, the same text lines as the list (frames and
// Romanian letters of code page 852 included), DejaVu Sans Mono with its bold face for
// emphasis, a whole job of the engine prepared for PDF, and the refusals. Skipped, saying why,
// where pdfinfo or pdftotext are not installed.
#include "print/print_pdf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "print_fixture.h"

namespace payora::print::testing {
namespace {

namespace fs = std::filesystem;

// The output of a shell command, with its exit status.
std::string runCommand(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) {
    *status = -1;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  *status = ::pclose(pipe);
  return out;
}

bool haveTool(const char* tool) {
  int status = 0;
  runCommand(std::string("command -v ") + tool, &status);
  return status == 0;
}

std::string rtrim(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Pages of lines, trailing blanks and the blank lines at the end of each page dropped.
using PageLines = std::vector<std::vector<std::string>>;
PageLines pagesOf(const std::string& text) {
  PageLines pages(1);
  std::string line;
  auto endLine = [&] {
    pages.back().push_back(rtrim(line));
    line.clear();
  };
  for (char c : text) {
    if (c == '\n') {
      endLine();
    } else if (c == '\f') {
      if (!line.empty()) endLine();
      pages.emplace_back();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) endLine();
  for (auto& page : pages)
    while (!page.empty() && page.back().empty()) page.pop_back();
  while (pages.size() > 1 && pages.back().empty()) pages.pop_back();
  return pages;
}

// cairo and fontconfig keep their fonts for the life of the process: they let them go before
// the leak check at exit.
class PdfFontCaches : public ::testing::Environment {
 public:
  void TearDown() override { releasePdfFonts(); }
};
const auto* const kPdfFontCaches = ::testing::AddGlobalTestEnvironment(new PdfFontCaches);

struct PdfInfo {
  int pages = 0;
  double width = 0;
  double height = 0;
};

class PrintPdf : public PrintTest {
 protected:
  void SetUp() override {
    if (!haveTool("pdfinfo") || !haveTool("pdftotext"))
      GTEST_SKIP() << "pdfinfo or pdftotext (poppler-utils) is not installed: the built-in PDF "
                      "cannot be read back here. ./run installs poppler-utils.";
    dir = fs::temp_directory_path() / ("payora_pdf_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  ~PrintPdf() override {
    // PAYORA_KEEP_PDF keeps the files for a look at the pages.
    if (!dir.empty() && !std::getenv("PAYORA_KEEP_PDF")) fs::remove_all(dir);
  }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  PdfInfo info(const std::string& pdf) {
    int status = 0;
    std::string out = runCommand("pdfinfo '" + pdf + "'", &status);
    EXPECT_EQ(status, 0) << "pdfinfo refuses " << pdf << ":\n" << out;
    PdfInfo i;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("Pages:", 0) == 0) i.pages = std::stoi(line.substr(6));
      if (line.rfind("Page size:", 0) == 0)
        std::sscanf(line.c_str() + 10, "%lf x %lf", &i.width, &i.height);
    }
    return i;
  }
  // The text as pdftotext reads it in its physical layout at the list's own character width
  // (its guess of the width from the glyphs moves blanks by one now and then), less the
  // document's left margin.
  PageLines text(const std::string& pdf, const PdfLayout& layout) {
    int status = 0;
    char pitch[32];
    std::snprintf(pitch, sizeof pitch, "%.4f", layout.advance);
    std::string out =
        runCommand("pdftotext -layout -fixed " + std::string(pitch) + " '" + pdf + "' -", &status);
    EXPECT_EQ(status, 0);
    PageLines pages = pagesOf(out);
    std::size_t margin = std::string::npos;
    for (const auto& page : pages)
      for (const auto& line : page)
        if (!line.empty()) margin = std::min(margin, line.find_first_not_of(' '));
    for (auto& page : pages)
      for (auto& line : page) line.erase(0, std::min(margin, line.size()));
    return pages;
  }

  fs::path dir;
};

// A framed list of three pages in code page 852: Romanian letters, emphasis and underline
// toggles, a carriage return that goes back over the line.
const char kFramedList[] =
    "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n"
    "\xBA \x0fSalarii\x0f  \xBA\r\n"
    "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC\r\n"
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xBF\r\n"
    "\xB3\x11Nume\x11  \xB3Suma\xB3\r\n"
    "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xB4\r\n"
    "\xB3\xAD\xEE\xC7\x8C\x83 \xB3  12\xB3\r\n"
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xD9\r\n"
    "\f"
    "  \x0e\xB8\xDD\xC6\xD7\xB6\x0e pagina 2\r\n"
    "\r\n"
    "          total\r  Linia\r\n"
    "\f"
    "Pagina 3 \x0f\x11"
    "accentuat si subliniat\x11\x0f\r\n"
    "\f";

const std::vector<std::vector<std::string>> kFramedText = {
    {"╔══════════╗", "║ Salarii  ║", "╚══════════╝", "┌──────┬────┐", "│Nume  │Suma│",
     "├──────┼────┤", "│şţăîâ │  12│", "└──────┴────┘"},
    {"  ŞŢĂÎÂ pagina 2", "", "  Linia   total"},
    {"Pagina 3 accentuat si subliniat"},
};

TEST_F(PrintPdf, AFramedListReadsBackLineForLineOnThreePortraitPages) {
  std::string pdf = path("framed.pdf");
  std::string message;
  PdfLayout layout;
  ASSERT_TRUE(writeListPdf(kFramedList, pdf, &message, {}, &layout)) << message;
  PdfInfo i = info(pdf);
  EXPECT_EQ(i.pages, 3);
  EXPECT_NEAR(i.width, 595.28, 0.5) << "A4 portrait";
  EXPECT_NEAR(i.height, 841.89, 0.5);
  EXPECT_EQ(text(pdf, layout), kFramedText);
  if (haveTool("pdffonts")) {
    int status = 0;
    std::string fonts = runCommand("pdffonts '" + pdf + "'", &status);
    EXPECT_NE(fonts.find("DejaVuSansMono "), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("DejaVuSansMono-Bold "), std::string::npos) << "emphasis is bold";
    EXPECT_NE(fonts.find("DejaVuSansMono-Oblique "), std::string::npos) << "italic";
  }
}

// An underline is drawn as a rule: on the page's raster, some row of pixels under the first
// line of page 3 is dark across the whole underlined run and not across the plain words before.
TEST_F(PrintPdf, UnderlinedTextHasARuleBelowIt) {
  if (!haveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  std::string pdf = path("framed.pdf");
  std::string message;
  PdfLayout layout;
  ASSERT_TRUE(writeListPdf(kFramedList, pdf, &message, {}, &layout)) << message;
  const double scale = 2;  // 144 dots an inch: two a point
  int status = 0;
  runCommand("pdftoppm -r 144 -gray -f 3 -l 3 '" + pdf + "' '" + path("page") + "'", &status);
  ASSERT_EQ(status, 0);
  std::string pgm;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".pgm") pgm = entry.path().string();
  ASSERT_FALSE(pgm.empty());
  std::ifstream in(pgm, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  in >> magic >> width >> height >> maxval;
  in.get();
  ASSERT_EQ(magic, "P5");
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height);
  in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  const double left = (layout.pageWidth - layout.columns * layout.advance) / 2;
  auto darkAcross = [&](int y, int fromColumn, int columns) {
    int x0 = static_cast<int>((left + (fromColumn + 0.2) * layout.advance) * scale);
    int x1 = static_cast<int>((left + (fromColumn + columns - 0.2) * layout.advance) * scale);
    for (int x = x0; x < x1; ++x)
      if (pixels[static_cast<std::size_t>(y) * width + x] > maxval / 2) return false;
    return true;
  };
  const int top = static_cast<int>(28 * scale);
  const int bottom = static_cast<int>((29 + layout.pitch) * scale);
  bool underlined = false, plain = false;
  for (int y = top; y < bottom && y < height; ++y) {
    underlined = underlined || darkAcross(y, 9, 22);
    plain = plain || darkAcross(y, 0, 8);
  }
  EXPECT_TRUE(underlined) << "no rule under \"accentuat si subliniat\"";
  EXPECT_FALSE(plain) << "a rule under \"Pagina 3\", which is not underlined";
}

TEST_F(PrintPdf, ThePageTurnsToLandscapeForWideListsAndCutsContinuousOnes) {
  struct Case {
    const char* label;
    int columns;
    int lines;
    int pages;
    bool landscape;
  } cases[] = {
      {"80 columns, 66 lines", 80, 66, 1, false},
      {"96 columns still read on portrait", 96, 40, 1, false},
      {"132 columns", 132, 20, 1, true},
      {"a 240 column spreadsheet of a list", 240, 60, 1, true},
      {"a continuous list of 200 lines without form feeds", 60, 200, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string list;
    std::vector<std::string> lines;
    for (int r = 0; r < c.lines; ++r) {
      std::string line = std::to_string(r) + " ";
      line += std::string(c.columns - line.size() - 1, 'x') + "|";
      lines.push_back(line);
      list += line + "\r\n";
    }
    std::string pdf = path("layout.pdf");
    std::string message;
    PdfLayout layout;
    ASSERT_TRUE(writeListPdf(list, pdf, &message, {}, &layout)) << message;
    PdfInfo i = info(pdf);
    EXPECT_EQ(i.pages, c.pages);
    EXPECT_EQ(i.width > i.height, c.landscape) << i.width << " x " << i.height;
    // Every line comes back whole, in order, over however many pages it took.
    std::vector<std::string> back;
    for (const auto& page : text(pdf, layout))
      for (const auto& line : page)
        if (!line.empty()) back.push_back(line);
    EXPECT_EQ(back, lines);
  }
}

TEST_F(PrintPdf, LayoutKeepsTheTextInsideTheMargins) {
  struct Case {
    int columns, lines;
  } cases[] = {{1, 1}, {80, 66}, {132, 66}, {132, 88}, {250, 132}, {40, 132}};
  for (const Case& c : cases) {
    PdfLayout l = choosePdfLayout(c.columns, c.lines);
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.lines));
    EXPECT_LE(l.fontSize, 10.0);
    EXPECT_GT(l.fontSize, 3.0);
    EXPECT_LE(c.lines * l.pitch, l.pageHeight - 2 * 28.0);
    EXPECT_GE(l.pitch, l.fontSize) << "lines never overlap";
    if (c.columns == 80 && c.lines == 66) {
      EXPECT_DOUBLE_EQ(l.fontSize, 10.0);
    }
  }
}

TEST_F(PrintPdf, AJobPreparedForPdfGivesBackItsOwnText) {
  host->folder = dir.string() + "/";
  rows = {{"A", "Popescu", 10.5}, {"A", "Ionescu", 2}, {"B", "Vasilescu", 7.25}};
  for (int i = 0; i < 40; ++i) rows.push_back({"C", "Angajat " + std::to_string(i), i * 1.5});
  JobArgs args = printerJob(24);
  args.title = "Stat de plata";
  args.groups.push_back(
      newGroup(B([](std::span<Value>) { return C("Sectia"); }), {}, groupKey(), false, {}, 0));
  args.groups.push_back(newGroup({}, {}, {}, false, Value(), 0));
  JobRef job = newPrint(args);
  job->emphasis = {false, "<B>", "</B>"};  // a printer's, which the PDF must not keep
  preparePdfJob(*job);
  ASSERT_TRUE(runJob(s, job));
  ASSERT_GE(job->page, 2);
  std::string listPath = host->folder + "TEST.LST";
  std::ifstream in(listPath, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  std::string list = all.str();
  ASSERT_EQ(list.find("<B>"), std::string::npos);
  ASSERT_NE(list.find('\x0f'), std::string::npos) << "emphasis reaches the PDF as a toggle";

  std::string pdf = pdfPathFor(listPath);
  EXPECT_EQ(pdf, host->folder + "TEST.PDF");
  std::string message;
  PdfLayout layout;
  ASSERT_TRUE(writeListPdfFile(listPath, pdf, &message, {job->width, job->pageLength}, &layout))
      << message;
  EXPECT_EQ(info(pdf).pages, job->page);
  std::string plain;
  for (char c : list)
    if (c != '\x0f' && c != '\x0e' && c != '\x11') plain += c;
  EXPECT_EQ(text(pdf, layout), pagesOf(plain));
}

TEST_F(PrintPdf, ADeviceKeepsTheListAndMakesThePdfWhenClosed) {
  std::string listPath = path("DEV.LST");
  std::string message;
  auto device = PdfDevice::open(listPath, pdfPathFor(listPath), {}, &message);
  ASSERT_TRUE(device) << message;
  ASSERT_TRUE(device->write("unu\r\n\f"));
  ASSERT_TRUE(device->write("doi\r\n"));
  ASSERT_TRUE(device->close(&message)) << message;
  EXPECT_EQ(info(path("DEV.PDF")).pages, 2);
  EXPECT_EQ(text(path("DEV.PDF"), choosePdfLayout(3, 1)), (PageLines{{"unu"}, {"doi"}}));
  EXPECT_EQ(fs::file_size(listPath), 11u);
}

TEST_F(PrintPdf, WhatCannotBeWrittenIsRefusedWithItsName) {
  std::string message;
  std::string pdf = path("nu/exista/L.PDF");
  EXPECT_FALSE(writeListPdf("text\r\n", pdf, &message));
  EXPECT_NE(message.find(pdf), std::string::npos) << message;
  EXPECT_FALSE(fs::exists(pdf));
  message.clear();
  EXPECT_FALSE(writeListPdfFile(path("LIPSA.LST"), path("LIPSA.PDF"), &message));
  EXPECT_NE(message.find("LIPSA.LST"), std::string::npos) << message;
  EXPECT_FALSE(fs::exists(path("LIPSA.PDF")));
}

}  // namespace
}  // namespace payora::print::testing
