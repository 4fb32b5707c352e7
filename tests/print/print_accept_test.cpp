// Accepting the print dialog: paper length and the eject rule, character density, margins of
// odd and even pages (both-sided paper mirrors them), and the first printer and paper chosen by
// "U" group.
#include "print/print_accept.h"

#include <gtest/gtest.h>

namespace payora::print {
namespace {

using K = EjectStep::Kind;
const EjectStep kFF{K::FormFeed, 0};
const EjectStep kFill{K::Fill, 0};

TEST(PrintAccept, PageLengthAgainstPaperGivesTheEjectRule) {
  struct Case {
    int page, paper, lpi;
    const char* message;  // "" when accepted
    EjectRule eject;
  } cases[] = {
      {9999, 9999, 6, "", {{K::LineFeeds, 4}}},  // continuous listing
      {72, 9999, 6, "", {kFill}},                // continuous paper
      {72, 72, 6, "", {kFF}},                    // one page a sheet
      {40, 72, 6, "", {kFF}},                    // less than two pages a sheet
      {33, 72, 6, "", {kFill, kFF}},             // two pages a sheet
      {24, 72, 6, "", {kFill, kFill, kFF}},      // three pages a sheet
      {80, 72, 6, "Lg.pagina:80 > lg.hartie:72", {}},
      {80, 72, 8, "", {kFF}},  // 8 lines per inch: 96 lines
      {9999, 72, 6, "Lg.pagina:9999 > lg.hartie:72", {}},
  };
  for (const Case& c : cases) {
    LengthCheck r = checkLength(c.page, c.paper, c.lpi);
    std::string label = std::to_string(c.page) + "/" + std::to_string(c.paper);
    EXPECT_EQ(r.ok, std::string(c.message).empty()) << label;
    EXPECT_EQ(r.message, c.message) << label;
    if (r.ok) {
      EXPECT_EQ(r.eject, c.eject) << label;
    }
  }
  EXPECT_EQ(paperLines(72, 8), 96);
}

TEST(PrintAccept, DensityIsTheFirstDefinedThatHoldsTheText) {
  const Densities all{true, true, true, true};
  struct Case {
    int text, paper;
    Densities defined;
    int cpi;
    const char* message;
  } cases[] = {
      {80, 80, all, 10, ""},
      {96, 80, {true, true, true, false}, 12, ""},
      {132, 80, {true, true, true, false}, 17, ""},  // 16.67 per inch: 133 characters
      {96, 80, {true, false, true, false}, 17, ""},
      {150, 80, all, 20, ""},
      {137, 80, {true, false, true, false}, 0, "Lat.pagina:137 > lat.hartie:133"},
      // A printer that defines no density prints at its own 10 per inch.
      {80, 80, {}, 10, ""},
      {90, 80, {}, 0, "Lat.pagina:90 > lat.hartie:80"},
  };
  for (const Case& c : cases) {
    DensityChoice r = chooseDensity(c.text, c.paper, c.defined);
    EXPECT_EQ(r.cpi, c.cpi) << c.text << " on " << c.paper;
    EXPECT_EQ(r.message, c.message) << c.text << " on " << c.paper;
  }
}

TEST(PrintAccept, MarginsCentreTheTextAndMirrorOnBothSidedPaper) {
  struct Case {
    const char* label;
    int paper, text;
    Margins job;
    bool bothSides;
    Margins expected;
  } cases[] = {
      {"blank right margin gets spread", 80, 60, {10, 0, 10, 0}, false, {14, 6, 14, 6}},
      {"both sides mirror the even pages", 80, 60, {10, 0, 10, 0}, true, {14, 6, 6, 14}},
      {"too little room: taken from the margins", 136, 132, {10, 0, 10, 0}, false, {4, 0, 4, 0}},
      {"no room and no margins", 80, 80, {0, 0, 0, 0}, true, {0, 0, 0, 0}},
      {"already mirrored stays as computed", 80, 60, {12, 4, 4, 12}, true, {14, 6, 8, 12}},
      {"one side: even pages take the odd margins", 80, 60, {12, 4, 4, 12}, false, {14, 6, 14, 6}},
  };
  for (const Case& c : cases) {
    Margins m = computeMargins(c.paper, c.text, c.job, c.bothSides);
    EXPECT_EQ(m, c.expected) << c.label << ": " << m.leftOdd << "," << m.rightOdd << " / "
                             << m.leftEven << "," << m.rightEven;
    // Whatever fits fills the paper's width exactly, on both page kinds.
    if (c.text <= c.paper) {
      EXPECT_EQ(m.leftOdd + c.text + m.rightOdd, c.paper) << c.label;
      EXPECT_EQ(m.leftEven + c.text + m.rightEven, c.paper) << c.label;
    }
  }
}

TEST(PrintAccept, InitialPrinterAndPaperFollowTheirGroups) {
  const std::vector<PrinterChoiceInfo> printers = {
      {"SYSTEM", "U", {}, false},
      {"MATRIX", "U0", {true, false, true, false}, false},
      {"EPSON", "UI", {true, true, true, false}, true},
      {"LASER", "U2", {true, true, true, true}, true},
  };
  const std::vector<PaperChoiceInfo> papers = {
      {"C132", "U0", 136, 9999},
      {"C80", "UI", 80, 72},
      {"A4", "U2", 80, 70},
      {"A4L", "U2U3", 116, 48},
  };
  struct Case {
    const char* label;
    const char* printer;
    const char* paper;
    int pageLength, width;
    InitialChoice expected;
  } cases[] = {
      {"both given", "LASER", "C80", 60, 80, {"LASER", "C80", 6}},
      {"printer given: paper of its group", "EPSON", "", 60, 80, {"EPSON", "C80", 6}},
      {"paper given: printer of its group", "", "A4L", 40, 80, {"LASER", "A4L", 6}},
      {"neither: U0 first", "", "", 60, 132, {"MATRIX", "C132", 6}},
      {"no page length: from UI", "", "", 0, 80, {"EPSON", "C80", 6}},
      {"longer than the paper: 8 lpi", "", "", 90, 80, {"MATRIX", "C132", 6}},
      {"too wide for UI: U2 at 20 cpi", "", "", 0, 150, {"LASER", "A4", 6}},
      {"unknown codes count as none", "NONE", "NONE", 0, 80, {"EPSON", "C80", 6}},
      {"nothing holds it", "", "", 0, 400, {"", "", 6}},
  };
  for (const Case& c : cases) {
    InitialChoice r = chooseInitial(c.printer, c.paper, c.pageLength, c.width, printers, papers);
    EXPECT_EQ(r.printer, c.expected.printer) << c.label;
    EXPECT_EQ(r.paper, c.expected.paper) << c.label;
    EXPECT_EQ(r.lpi, c.expected.lpi) << c.label;
  }
  // Without the continuous paper, a long page needs 8 lines per inch on the UI pair.
  std::vector<PaperChoiceInfo> cut(papers.begin() + 1, papers.end());
  InitialChoice r = chooseInitial("", "", 90, 80, printers, cut);
  EXPECT_EQ(r.printer, "EPSON");
  EXPECT_EQ(r.paper, "C80");
  EXPECT_EQ(r.lpi, 8);
}

TEST(PrintAccept, StoredSequencesBecomeBytes) {
  struct Case {
    const char* stored;
    std::string bytes;
  } cases[] = {
      {"1B,45,",
       "\x1b"
       "E"},
      {"1b 40 0F", "\x1b@\x0f"},  // any separator; the last one may be missing
      {"20,", ""},                // a single blank counts as empty
      {"20,20,", "  "},
      {"", ""},
      {"1B,XY,45,", "\x1b"},  // stops at what is not hexadecimal
  };
  for (const Case& c : cases) EXPECT_EQ(sequenceBytes(c.stored), c.bytes) << c.stored;
}

TEST(PrintAccept, TheInitialisationMarkerSaysHowThePrinterIsDriven) {
  using D = PrinterDrive::Kind;
  struct Case {
    std::string init;
    D kind;
    const char* printer;
    std::string sequence;
  } cases[] = {
      {"\x1b"
       "DOS\x1b@",
       D::Port, "", "\x1b@"},
      {"\x1b"
       "WIN\x1bpLaser birou\x1b@",
       D::System, "Laser birou", "\x1b@"},
      {"\x1b"
       "WISx\x1bpPDF",
       D::System, "", "x\x1bpPDF"},  // the name must follow at once
      {"\x1b"
       "WIS\x1bpPDF",
       D::System, "PDF", ""},
      {"\x1b@", D::Unmarked, "", "\x1b@"},
  };
  for (const Case& c : cases) {
    PrinterDrive d = printerDrive(c.init);
    EXPECT_EQ(d.kind, c.kind) << c.printer;
    EXPECT_EQ(d.systemPrinter, c.printer);
    EXPECT_EQ(d.sequence, c.sequence) << c.printer;
  }
}

TEST(PrintAccept, DestinationSetsModeCodeAndPrinterControl) {
  struct Case {
    const char* destination;
    const char* message;
    const char* mode;
    const char* code;
    bool keepsPrinter;
  } cases[] = {
      {"IMPRIMANTA", "", "P", "STAT", true},
      {"DISC", "", "D", "STAT", true},
      {"ECRAN", "", "D", "ECRAN03", false},
      {"TEXT2", "", "D", "TEXT203", false},
      {"TEXT0", "Destinatie TEXT1,TEXT2,...,TEXT9 !", "", "", false},
      {"TEXT12", "Destinatie TEXT1,TEXT2,...,TEXT9 !", "", "", false},
      {"PLOTTER", "Destinatie eronata !", "", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checkDestination(c.destination), c.message) << c.destination;
    if (*c.message) continue;
    JobArgs args;
    args.code = "stat";
    args.eject = EjectRule{kFill, kFF};
    JobRef job = newPrint(args);
    job->initSequence = "<I>";
    job->emphasis = {false, "<B>", "</B>"};
    job->rightOdd = 4;
    applyDestination(*job, c.destination, "03");
    EXPECT_EQ(job->mode, c.mode) << c.destination;
    EXPECT_EQ(job->code, c.code) << c.destination;
    EXPECT_EQ(job->initSequence == "<I>", c.keepsPrinter) << c.destination;
    EXPECT_EQ(job->emphasis.on == "<B>", c.keepsPrinter) << c.destination;
    EXPECT_EQ(job->leftOdd == 10 && job->rightOdd == 4, c.keepsPrinter) << c.destination;
    // Pages read on the screen are filled to their length instead of form-fed.
    const EjectRule expected = c.keepsPrinter ? EjectRule{kFill, kFF} : EjectRule{kFill, kFill};
    EXPECT_EQ(*job->eject, expected) << c.destination;
  }
}

}  // namespace
}  // namespace payora::print
