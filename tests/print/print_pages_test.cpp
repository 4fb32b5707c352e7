// Pagination: the page layout, page ranges written from the first requested page (the pages
// before it computed on the null device), the eject rules, continuous listing, group titles
// repeated " (continuare)" on a new page, records kept whole on a page, and Esc ending the job
// with every setting restored.
#include <gtest/gtest.h>

#include "print_fixture.h"

namespace payora::print::testing {
namespace {

class PrintPages : public PrintTest {
 protected:
  void addRows(int n, const std::string& group = "A") {
    for (int i = 1; i <= n; ++i) {
      std::string number = std::to_string(rows.size() + 1);
      rows.push_back(
          {group, "N" + std::string(2 - std::min<std::size_t>(2, number.size()), '0') + number, 1});
    }
  }
  // One page per group: a key group with a page break above the detail level.
  void pageEveryGroup(JobArgs& j) {
    j.groups.push_back(newGroup({}, {}, groupKey(), true, {}, 0));
    j.groups.push_back(newGroup({}, {}, {}, false, {}, 0));
  }
};

TEST_F(PrintPages, APageIsHeaderColumnTitlesAndTheRecordsThatFit) {
  addRows(9);
  JobRef job = newPrint(printerJob(10));  // body rows 2..8: seven records a page
  ASSERT_TRUE(runJob(s, job));
  const std::vector<std::string> expected = {
      "Firma  TEST 13.12.2026 Pag.  1", "     Nume           Suma",
      "N01                1.00",        "N02                1.00",
      "N03                1.00",        "N04                1.00",
      "N05                1.00",        "N06                1.00",
      "N07                1.00",        "\fFirma  TEST 13.12.2026 Pag.  2",
      "     Nume           Suma",       "N08                1.00",
      "N09                1.00",        "\f",
  };
  EXPECT_EQ(lines(), expected);
  EXPECT_EQ(job->page, 2);
}

TEST_F(PrintPages, EvenPagesShiftToTheirOwnOffset) {
  addRows(9);
  JobArgs j = printerJob(10);
  j.leftOdd = 2;
  j.leftEven = 6;
  JobRef job = newPrint(j);
  job->initSequence = "<I>";
  job->fonts = {"<F1>", "<F2>", "", ""};
  job->lpiSequence = "<6>";
  job->cpiSequence = "<10>";
  ASSERT_TRUE(runJob(s, job));
  std::vector<std::string> all = lines();
  // The start sequence: initialisation, font, line density, character density.
  EXPECT_EQ(all[0], "<I><F1><6><10>  Firma  TEST 13.12.2026 Pag.  1");
  EXPECT_EQ(all[2], "  N01                1.00");
  EXPECT_EQ(all[9], "\f      Firma  TEST 13.12.2026 Pag.  2");
  EXPECT_EQ(all[10], "           Nume           Suma");
  EXPECT_EQ(all[11], "      N08                1.00");
  EXPECT_EQ(pgOffset(*job), 6);
}

TEST_F(PrintPages, PagesBeforeTheFirstAreComputedButNotWritten) {
  struct Case {
    int first, last;
    std::vector<int> written;
    const char* firstRecord;  // the first record line written
  } cases[] = {
      {0, 0, {1, 2, 3}, "N01"}, {2, 0, {2, 3}, "N08"}, {2, 2, {2}, "N08"},
      {3, 9, {3}, "N15"},       {4, 0, {}, nullptr},   {0, 1, {1}, "N01"},
  };
  for (const Case& c : cases) {
    rows.clear();
    at = 0;
    ports->sink->clear();
    addRows(20);  // pages of 7, 7 and 6 records
    JobArgs j = printerJob(10);
    JobRef job = newPrint(j);
    job->initSequence = "<INIT>";
    job->firstPage = c.first;
    job->lastPage = c.last;
    std::string label = std::to_string(c.first) + "-" + std::to_string(c.last);
    // Reaching the last requested page ends the job quietly: what was asked for was printed.
    EXPECT_TRUE(runJob(s, job)) << label;
    EXPECT_EQ(pagesWritten(), c.written) << label;
    EXPECT_TRUE(host->warnings.empty()) << label;
    const std::string& out = *ports->sink;
    if (!c.firstRecord) {
      EXPECT_EQ(out, "") << label;
      continue;
    }
    // The start sequence opens the real output once, right before the first page's header.
    EXPECT_EQ(out.rfind("<INIT>Firma", 0), 0u) << label;
    EXPECT_EQ(out.find("<INIT>", 1), std::string::npos) << label;
    EXPECT_EQ(lines()[2], std::string(c.firstRecord) + "                1.00") << label;
  }
}

TEST_F(PrintPages, EjectRulesEndEachPage) {
  using K = EjectStep::Kind;
  struct Case {
    const char* label;
    std::optional<EjectRule> rule;
    // Where each page's header line is, and whether a form feed precedes it.
    std::vector<std::pair<int, bool>> headers;
  } cases[] = {
      {"form feed by default", std::nullopt, {{0, false}, {3, true}, {6, true}}},
      {"fill to the page length", EjectRule{{K::Fill, 0}}, {{0, false}, {10, false}, {20, false}}},
      {"line feeds", EjectRule{{K::LineFeeds, 2}}, {{0, false}, {4, false}, {8, false}}},
      {"two pages a sheet",
       EjectRule{{K::Fill, 0}, {K::FormFeed, 0}},
       {{0, false}, {10, false}, {13, true}}},
  };
  for (const Case& c : cases) {
    rows.clear();
    at = 0;
    ports->sink->clear();
    addRows(1, "A");
    addRows(1, "B");
    addRows(1, "C");
    JobArgs j = printerJob(10);
    pageEveryGroup(j);
    j.eject = c.rule;
    ASSERT_TRUE(runJob(s, newPrint(j))) << c.label;
    std::vector<std::string> all = lines();
    std::vector<std::pair<int, bool>> headers;
    for (int i = 0; i < static_cast<int>(all.size()); ++i) {
      std::size_t at = all[i].find("Firma");
      if (at != std::string::npos) headers.push_back({i, at > 0 && all[i][at - 1] == '\f'});
    }
    EXPECT_EQ(headers, c.headers) << c.label;
  }
}

TEST_F(PrintPages, ContinuousListingSeparatesPagesByFourLineFeeds) {
  addRows(2, "A");
  addRows(2, "B");
  JobArgs j = printerJob(9999);
  pageEveryGroup(j);
  j.eject = EjectRule{{EjectStep::Kind::LineFeeds, 4}};
  ASSERT_TRUE(runJob(s, newPrint(j)));
  const std::string& out = *ports->sink;
  EXPECT_NE(out.find("N02                1.00\r\n\r\n\r\n\r\nFirma  TEST 13.12.2026 Pag.  2"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find('\f'), std::string::npos);
  EXPECT_EQ(pagesWritten(), (std::vector<int>{1, 2}));
}

TEST_F(PrintPages, GroupTitlesAreRepeatedOnTheNextPageAsContinued) {
  addRows(8, "A");
  addRows(1, "B");
  JobArgs j = printerJob(10);
  Value title = B([](std::span<Value> a) { return C("Sectia " + a[1].text()); });
  j.groups.push_back(newGroup(title, {}, groupKey(), false, {}, 0));
  j.groups.push_back(newGroup({}, {}, {}, false, {}, 0));
  ASSERT_TRUE(runJob(s, newPrint(j)));
  const std::vector<std::string> expected = {
      "Firma  TEST 13.12.2026 Pag.  1",
      "     Nume           Suma",
      "Sectia A",
      "N01                1.00",
      "N02                1.00",
      "N03                1.00",
      "N04                1.00",
      "N05                1.00",
      "N06                1.00",
      "\fFirma  TEST 13.12.2026 Pag.  2",
      "     Nume           Suma",
      "Sectia A (continuare)",
      "N07                1.00",
      "N08                1.00",
      "Sectia B",
      "N09                1.00",
      "\f",
  };
  EXPECT_EQ(lines(), expected);
}

TEST_F(PrintPages, AWrappedRecordMovesWholeToTheNextPage) {
  addRows(5);
  rows.push_back({"A", "Salar de baza lunar brut", 2});
  JobArgs j = printerJob(10);
  j.columns[0] =
      newColumn(C("Nume"), field([](const Row& r) { return C(r.name); }), "", Value::logical(true));
  j.columns[0].width = 15;
  j.columns[0].title = {"Nume"};
  for (auto& c : j.columns) c.width = 10;
  ASSERT_TRUE(runJob(s, newPrint(j)));
  std::vector<std::string> all = lines();
  // Page 1: rows 2..6 hold N01..N05; the three lines of the sixth record do not fit in two.
  ASSERT_EQ(all.size(), 13u);
  EXPECT_EQ(all[6], "N05" + std::string(11, ' ') + "1.00");
  EXPECT_EQ(all[7], "\fFirma TEST 13.12.2026 Pag.  2");
  EXPECT_EQ(all[9], "Salar de" + std::string(6, ' ') + "2.00");
  EXPECT_EQ(all[10], "baza lunar");
  EXPECT_EQ(all[11], "brut");
  EXPECT_EQ(all[12], "\f");
}

TEST_F(PrintPages, MultiLineValuesPrintEachRecordOnItsLines) {
  addRows(2);
  JobArgs j = printerJob(20);
  Value lines2 = Value::array({field([](const Row& r) { return C(r.name); }),
                               field([](const Row& r) { return C("(" + r.group + ")"); })});
  j.columns[0] = newColumn(C("Nume"), lines2);
  j.columns[0].width = 15;
  ASSERT_TRUE(runJob(s, newPrint(j)));
  std::vector<std::string> all = lines();
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all[2], "N01                1.00");
  EXPECT_EQ(all[3], "(A)");
  EXPECT_EQ(all[4], "N02                1.00");
  EXPECT_EQ(all[5], "(A)");
}

TEST_F(PrintPages, EscEndsTheJobAndRestoresEverySetting) {
  addRows(5);
  JobArgs j = printerJob(10);
  // The text of the first record switches emphasis on and never off; the job switches the
  // group titles' emphasis off for itself.
  j.columns[0].values = {field([](const Row& r) { return C(r.name + "\x0f"); })};
  j.before = B([this](std::span<Value>) {
    stEscSecv(s, "grtitl", false);
    return Value();
  });
  JobRef job = newPrint(j);
  job->emphasis = {false, "<B>", "</B>"};
  host->escAt = 3;  // the first page, the first record, then Esc before the second record
  EXPECT_FALSE(runJob(s, job));

  const std::vector<std::string> expected = {
      "Firma  TEST 13.12.2026 Pag.  1",
      "     <B>Nume</B>           <B>Suma</B>",
      "N01<B>" + std::string(16, ' ') + "1.00",
      "",
      "Listare intrerupta !</B>",
      "\f",
  };
  EXPECT_EQ(lines(), expected);
  EXPECT_EQ(host->warnings, std::vector<std::string>{"Listare intrerupta !"});
  PrintState& st = printState(s);
  EXPECT_EQ(st.job, nullptr);
  EXPECT_EQ(st.out, nullptr);
  EXPECT_EQ(st.prow, 0);
  EXPECT_EQ(st.pcol, 0);
  EXPECT_TRUE(stEscSecv(s, "grtitl", std::nullopt)) << "the job's own switch is undone";
  EXPECT_FALSE(job->emphasis.active);
  EXPECT_EQ(job->depth, 0);
  EXPECT_EQ(job->currentColumn, 1);
  EXPECT_EQ(host->statusShown, 1);
  EXPECT_EQ(host->statusOpen, 0) << "the status line is put back";
  EXPECT_EQ(host->keyboardClears, 1);
  EXPECT_EQ(s.variable("Q_XDEVOUTIND"), nullptr);

  // The engine is ready for the next job.
  host->escAt = 0;
  ports->sink->clear();
  at = 0;
  EXPECT_TRUE(runJob(s, newPrint(printerJob(10))));
  EXPECT_EQ(pagesWritten(), std::vector<int>{1});
}

}  // namespace
}  // namespace payora::print::testing
