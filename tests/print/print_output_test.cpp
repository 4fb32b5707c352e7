// Output: the printer's sequences in Q_PDEVOUT (attribute toggles, fonts, the conversion table,
// element kinds, raw text), Q_XDEVOUTIND during the call, list files with CR LF line ends under
// the job's file-safe code, the outputs that cannot be opened, and a whole job run from stored
// text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/xbase/compiler.h"
#include "print_fixture.h"

namespace payora::print::testing {
namespace {

namespace fs = std::filesystem;

class PrintOutput : public PrintTest {
 protected:
  ~PrintOutput() override {
    if (!dir.empty()) fs::remove_all(dir);
  }
  std::string tempDir() {
    dir = fs::temp_directory_path() / ("payora_print_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir.string() + "/";
  }
  static std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
  fs::path dir;
};

TEST_F(PrintOutput, PDevOutWritesThePrintersSequences) {
  JobRef job = newPrint(printerJob(60));
  job->emphasis = {false, "<B>", "</B>"};
  job->italic = {false, "<I>", "</I>"};
  job->underline = {false, "<U>", "</U>"};
  job->fonts = {"<F1>", "<F2>", "<F3>", "<F4>"};
  job->font = 2;
  job->conversion = std::string(128, '?');
  job->conversion[0xC6 - 128] = 'a';
  ASSERT_TRUE(begPrint(s, job));
  struct Case {
    const char* label;
    std::string text;
    bool raw;
    const char* element;
    const char* bytes;
    int advance;  // columns the print head moved
  } cases[] = {
      {"emphasis toggles",
       "ab\x0f"
       "cd\x0f",
       false, "", "ab<B>cd</B>", 4},
      {"italic toggles",
       "\x0e"
       "x\x0e",
       false, "", "<I>x</I>", 1},
      {"underline toggles",
       "\x11"
       "u\x11",
       false, "", "<U>u</U>", 1},
      {"a font by number",
       "\x15"
       "3z",
       false, "", "<F3>z", 1},
      {"another character: the job's font",
       "\x15"
       "0z",
       false, "", "<F2>z", 1},
      {"converted letters", "\xC6\x80", false, "", "a?", 2},
      {"raw text is left alone", "\x0f\xC6", true, "", "\x0f\xC6", 0},
      {"a title is emphasised", "T", false, "titl", "<B>T</B>", 1},
      {"so are column titles", "T", false, "capt", "<B>T</B>", 1},
      {"an unknown element is not", "T", false, "xyz", "T", 1},
  };
  PrintState& st = printState(s);
  for (const Case& c : cases) {
    ports->sink->clear();
    int before = st.pcol;
    pdevOut(s, C(c.text), {}, c.raw, c.element);
    EXPECT_EQ(*ports->sink, c.bytes) << c.label;
    EXPECT_EQ(st.pcol - before, c.advance) << c.label;
  }
  // Switched off, an element kind prints plain; the previous setting is answered.
  EXPECT_TRUE(stEscSecv(s, "titl", false));
  ports->sink->clear();
  pdevOut(s, C("T"), {}, false, "titl");
  EXPECT_EQ(*ports->sink, "T");
  EXPECT_FALSE(stEscSecv(s, "titl", true));
  endPrint(s);
}

TEST_F(PrintOutput, DevOutIndicatorExistsOnlyDuringTheCall) {
  // The amounts' formatting runs inside the output call: it sees the indicator.
  std::optional<bool> seen;
  static std::optional<bool>* probe;
  probe = &seen;
  s.registerFunction("Q_TRANSFORM", [](xbase::Session& ss, std::span<Value>) {
    const Value* v = ss.variable("Q_XDEVOUTIND");
    *probe = v && v->isLogical() && v->boolean();
    return C("1.234,50");
  });
  ASSERT_TRUE(begPrint(s, newPrint(printerJob(60))));
  ports->sink->clear();
  pdevOut(s, N(1234.5, 2), "@, 99,999.99");
  EXPECT_EQ(seen, std::optional<bool>(true));
  EXPECT_EQ(*ports->sink, "1.234,50");
  EXPECT_EQ(s.variable("Q_XDEVOUTIND"), nullptr);
  endPrint(s);
}

TEST_F(PrintOutput, AListFileIsNamedByTheCodeWithCrLfLines) {
  host->folder = tempDir();
  rows = {{"A", "Ion", 1}, {"A", "Ana", 2}};
  JobArgs j = printerJob(60);
  j.mode = "D";
  j.code = "stat s/1";
  JobRef job = newPrint(j);
  ASSERT_TRUE(runJob(s, job));
  fs::path file = dir / "STAT_S_1.LST";
  ASSERT_TRUE(fs::exists(file));
  std::string text = readAll(file);
  EXPECT_EQ(text.rfind("Firma STAT_S_1 13.12.2026 Pag.  1\r\n", 0), 0u) << text;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') {
      EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "a bare line feed at " << i;
    }
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "the last line is ended too";
  EXPECT_EQ(text.find('\f'), std::string::npos) << "a list file is not ejected at its end";
  EXPECT_EQ(host->recorded, 2) << "recorded when it starts and when it ends";
  ASSERT_EQ(job->time.size(), 5u);
  EXPECT_EQ(job->time[2], ':');
}

TEST_F(PrintOutput, APrinterFileEndingInLstAppearsOnlyWhenWhole) {
  std::string folder = tempDir();
  host->target = folder + "OUT.LST";
  rows = {{"A", "Ion", 1}};
  JobRef job = newPrint(printerJob(60));
  ASSERT_TRUE(begPrint(s, job));
  EXPECT_TRUE(fs::exists(dir / "OUT.~~~"));
  EXPECT_FALSE(fs::exists(dir / "OUT.LST"));
  EXPECT_TRUE(report(s, job));
  endPrint(s);
  EXPECT_TRUE(fs::exists(dir / "OUT.LST"));
  EXPECT_FALSE(fs::exists(dir / "OUT.~~~"));
}

TEST_F(PrintOutput, AnOutputThatCannotOpenRefusesTheJob) {
  struct Case {
    const char* label;
    const char* mode;
    const char* folder;
    const char* target;
    bool ports;
    const char* message;
  } cases[] = {
      {"no list folder", "D", "", "PRN", true, "Catalogul de liste absent !"},
      {"no destination chosen", "", "", "PRN", true, "Destinatia listei nu este aleasa !"},
      {"missing spool folder", "P", "", "/nonexistent-payora/spool/X", true,
       "Cat.spooler inexistent: /nonexistent-payora/spool/ !"},
      // Printer output is supplied by the printer layer; without it nothing pretends to print.
      {"no printer output installed", "P", "", "PRN", false,
       "Iesirea la imprimanta nu este configurata: PRN !"},
  };
  for (const Case& c : cases) {
    host->errors.clear();
    host->folder = c.folder;
    host->target = c.target;
    setPrinterPorts(s, c.ports ? ports : nullptr);
    JobArgs j = printerJob(60);
    j.mode = c.mode;
    EXPECT_FALSE(begPrint(s, newPrint(j))) << c.label;
    EXPECT_EQ(host->errors, std::vector<std::string>{c.message}) << c.label;
    EXPECT_EQ(host->statusOpen, 0) << c.label;
    EXPECT_EQ(printState(s).job, nullptr) << c.label;
  }
}

TEST_F(PrintOutput, APrinterNotReadyIsAbandonedUnlessTheTestSwitchIsOff) {
  ports->readyNow = false;
  ::unsetenv("TEST_LPT1");
  EXPECT_FALSE(begPrint(s, newPrint(printerJob(60))));
  EXPECT_EQ(host->errors, std::vector<std::string>{" Imprimanta NEOPERATIONALA ! "});
  EXPECT_EQ(host->statusOpen, 0);
  ::setenv("TEST_LPT1", "OFF", 1);
  EXPECT_TRUE(begPrint(s, newPrint(printerJob(60))));
  endPrint(s);
  ::unsetenv("TEST_LPT1");
}

TEST_F(PrintOutput, StoredTextBuildsAndRunsAJob) {
  xbase::evaluate(s, "N := 0");
  xbase::evaluate(s,
                  "J := Q_NEWPRINT('P', 'lista 1', 'Personal', 'Firma', {|| 'Lista de personal'},"
                  " NIL, {Q_NEWPCOLUMN('Nume      ', {|| 'Ion' + STR(N, 1)}),"
                  " Q_NEWPCOLUMN(' Suma', {|| N * 1.5}, '99.99')}, {}, 20, 0, 1, 0, 0, NIL,"
                  " {|| N := N + 1}, {|| N < 2})");
  ASSERT_TRUE(xbase::evaluate(s, "Q_BEGPRINT(J)").boolean());
  EXPECT_TRUE(xbase::evaluate(s, "Q_REPORT(J)").boolean());
  EXPECT_EQ(xbase::evaluate(s, "J:PAGE").num(), 1);
  xbase::evaluate(s, "Q_ENDPRINT(J)");
  const std::vector<std::string> expected = {
      "Firma LISTA_1 13.12.2026 Pag.  1",
      "Lista de personal",
      "   Nume   Suma",
      "Ion0       0.00",
      "Ion1       1.50",
      "\f",
  };
  EXPECT_EQ(lines(), expected);
  EXPECT_EQ(printState(s).job, nullptr);

  xbase::evaluate(s, "T := 'Salar de baza lunar'");
  EXPECT_EQ(xbase::evaluate(s, "Q_STRLINE(@T, 10)").text(), "Salar de");
  EXPECT_EQ(s.variable("T")->text(), "baza lunar");
}

}  // namespace
}  // namespace payora::print::testing
