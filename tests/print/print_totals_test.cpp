// Group totals: numeric slots add the values rounded to the picture's decimals, character slots
// keep the common value ("" of every line, "U" of the non-empty lines) or blank; the summary
// prints the totals alone, still over every record; group footers are emphasised.
#include <gtest/gtest.h>

#include "print_fixture.h"

namespace payora::print::testing {
namespace {

class PrintTotals : public PrintTest {
 protected:
  // A job grouped by section with a totals line of the column totals below each section.
  JobRef sectionJob(const Value& nameSlot, std::optional<bool> summary = {}) {
    JobArgs j = printerJob(40);
    Value columnTotals = B([](std::span<Value>) { return C(""); });
    j.groups.push_back(newGroup({}, columnTotals, groupKey(), false,
                                Value::array({nameSlot, Value::integer(0)}), 0));
    j.groups.push_back(newGroup({}, {}, {}, false, {}, 0));
    JobRef job = newPrint(j);
    job->summary = summary;
    return job;
  }
  std::vector<std::string> body() {
    std::vector<std::string> all = lines();
    return std::vector<std::string>(all.begin() + 2, all.end() - 1);
  }
};

TEST_F(PrintTotals, NumericTotalsAddValuesRoundedToThePicture) {
  // 0.006 prints as 0.01: the total is what the lines show (0.03), not what the values add up
  // to (0.018).
  rows = {{"A", "Ion", 0.006}, {"A", "Ion", 0.006}, {"A", "Ion", 0.006}};
  ASSERT_TRUE(runJob(s, sectionJob(Value())));
  const std::vector<std::string> expected = {
      "Ion                0.01",
      "Ion                0.01",
      "Ion                0.01",
      "                   0.03",
  };
  EXPECT_EQ(body(), expected);
}

TEST_F(PrintTotals, CharacterTotalsShowTheCommonValueOrBlank) {
  struct Case {
    const char* label;
    const char* slot;
    std::vector<std::string> names;
    const char* shown;  // the name column of the totals line
  } cases[] = {
      {"all equal", "", {"Ion", "Ion"}, "Ion"},
      {"one differs", "", {"Ion", "Ana"}, ""},
      {"a blank differs from a value", "", {"Ion", ""}, ""},
      {"all blank", "", {"", ""}, ""},
      {"U skips blanks", "U", {"", "Ion", "", "Ion"}, "Ion"},
      {"U with two values", "U", {"Ion", "", "Ana"}, ""},
      {"another slot prints nothing", "X", {"Ion", "Ion"}, ""},
  };
  for (const Case& c : cases) {
    rows.clear();
    at = 0;
    ports->sink->clear();
    for (const std::string& n : c.names) rows.push_back({"A", n, 1});
    ASSERT_TRUE(runJob(s, sectionJob(C(c.slot)))) << c.label;
    std::vector<std::string> b = body();
    ASSERT_EQ(b.size(), c.names.size() + 1) << c.label;
    std::string total = std::string(c.shown);
    total += std::string(15 - total.size(), ' ') + "    " + std::to_string(c.names.size()) + ".00";
    EXPECT_EQ(b.back(), total) << c.label;
  }
}

TEST_F(PrintTotals, SummaryPrintsOnlyTheTotalsOfEveryRecord) {
  rows = {{"A", "Ion", 1}, {"A", "Ion", 2}, {"B", "Ana", 4}, {"B", "Ana", 8}, {"C", "Dan", 16}};
  ASSERT_TRUE(runJob(s, sectionJob(C(""), true)));
  const std::vector<std::string> expected = {
      "Ion                3.00",
      "Ana               12.00",
      "Dan               16.00",
  };
  EXPECT_EQ(body(), expected);
}

TEST_F(PrintTotals, GroupFootersAreEmphasisedAndDetailTotalsOnlyInTheSummary) {
  struct Case {
    const char* label;
    bool totalsAtDetail;
    std::optional<bool> summary;
    const char* footer;
  } cases[] = {
      {"group footer", false, std::nullopt, "<B>Total A</B>"},
      {"detail footer of a full listing", true, false, "Total A"},
      {"detail footer of a summary", true, true, "<B>Total A</B>"},
  };
  for (const Case& c : cases) {
    rows = {{"A", "Ion", 1}};
    at = 0;
    ports->sink->clear();
    JobArgs j = printerJob(40);
    Value footer = B([](std::span<Value> a) { return C("Total " + a[1].text()); });
    if (c.totalsAtDetail) {
      j.groups.push_back(newGroup({}, footer, groupKey(), false, {}, 0));
    } else {
      j.groups.push_back(newGroup({}, footer, groupKey(), false, {}, 0));
      j.groups.push_back(newGroup({}, {}, {}, false, {}, 0));
    }
    JobRef job = newPrint(j);
    job->emphasis = {false, "<B>", "</B>"};
    job->summary = c.summary;
    ASSERT_TRUE(runJob(s, job)) << c.label;
    std::vector<std::string> all = lines();
    EXPECT_EQ(all[all.size() - 2], c.footer) << c.label;
  }
}

TEST_F(PrintTotals, NestedGroupsTotalEachLevel) {
  // A grand total above the sections: its slots add every record of every section.
  rows = {{"A", "Ion", 1}, {"A", "Ion", 2}, {"B", "Ana", 4}};
  JobArgs j = printerJob(40);
  Value columnTotals = B([](std::span<Value>) { return C(""); });
  Value slots = Value::array({C("U"), Value::integer(0)});
  j.groups.push_back(newGroup({}, columnTotals, {}, false, slots, 0));
  j.groups.push_back(newGroup({}, columnTotals, groupKey(), false, slots, 0));
  j.groups.push_back(newGroup({}, {}, {}, false, {}, 0));
  ASSERT_TRUE(runJob(s, newPrint(j)));
  const std::vector<std::string> expected = {
      "Ion                1.00", "Ion                2.00", "Ion                3.00",
      "Ana                4.00", "Ana                4.00", "                   7.00",
  };
  EXPECT_EQ(body(), expected);
}

}  // namespace
}  // namespace payora::print::testing
