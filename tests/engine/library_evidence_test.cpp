/*
 * Tests how citFiseEv and cit2FiseEv read a person's evidence sheet month by month, going back
 * from the working period. The fixture builds T5.DBF in a temporary folder, opens it in area 5
 * with an index on person code plus period, and fills ten rows. It then parks the sheet on record
 * 4 and returns to area 1. Each test checks the sums, counts or per-month values, and also checks
 * that the caller's area, the sheet's record and its order come back unchanged.
 */
#include "engine/library_evidence.h"

#include "data/access.h"
#include "data/temp_dir.h"
#include "engine/library_fixture.h"
#include "platform/dbf/work_areas.h"

namespace payora::engine {
namespace {

class EvidenceSheets : public LibrarySession {
 protected:
  // One sheet row; its members are written, in order, into the six fields created below.
  struct Row {
    const char* person;
    const char* period;
    const char* mark;
    double amount;
    const char* note;
    bool flag;
  };

  EvidenceSheets() {
    // March 2006 makes the first row fall in the working period itself, which the sums must skip.
    setPeriod(2006, 3);
    auto& areas = data::workAreas(s);
    dbf::WorkAreas::create(dir / "T5.DBF", {{"ST503", 'C', 5, 0},
                                            {"ST500", 'C', 7, 0},
                                            {"ST500M", 'C', 1, 0},
                                            {"ST510", 'N', 10, 2},
                                            {"ST511", 'C', 6, 0},
                                            {"ST513", 'L', 1, 0}});
    // Area 5 holds the sheet; closing it later shows how both functions behave when the sheet is
    // missing.
    areas.selectArea(5);
    EXPECT_TRUE(areas.use(dir / "T5.DBF", "t5", dbf::ShareMode::Exclusive));
    sheet = areas.current();
    sheet->createIndex(dir / "T5.NTX", "ST503+ST500", false);
    const Row rows[] = {
        {"00001", "2006.03", "", 999, "", true},      // the working period itself
        {"00001", "2006.02", "A", 10, "SUB", true},   // a sub-record before its main record
        {"00001", "2006.02", "", 60, "MAIN", false},  //
        {"00002", "2006.02", "", 1000, "", true},     //
        {"00001", "2006.01", "", 50.5, "JAN", true},  //
        {"00001", "2005.09", "", 300, "X", true},     // left out by the condition
        {"00001", "2005.07", "", 200.25, "", true},   //
        {"00001", "2005.06", "", 100.4, "", true},    // old currency: summed, then rounded
        {"00001", "2005.06", "A", 0.3, "", true},     //
        {"00001", "2005.05", "", 100.4, "", true},    // the person's first period
    };
    // Field numbers 1 to 6 follow the order of the field list given to create, so each column
    // lands in the field of the same position.
    for (const Row& r : rows) {
      sheet->appendBlank();
      sheet->putField(1, xbase::Value::character(r.person));
      sheet->putField(2, xbase::Value::character(r.period));
      sheet->putField(3, xbase::Value::character(r.mark));
      sheet->putField(4, xbase::Value::number(r.amount, 10, 2));
      sheet->putField(5, xbase::Value::character(r.note));
      sheet->putField(6, xbase::Value::logical(r.flag));
    }
    sheet->commit();
    // A known record and a different current area give the tests a position to check after each
    // call.
    sheet->goTo(4);
    areas.selectArea(1);
  }

  // The sheet closes before its folder goes.
  ~EvidenceSheets() override { data::workAreas(s).closeAll(); }

  // `wanted` is how many months with data to sum and `allowed` is how many months at most to step
  // back. The default condition drops the rows whose note is X, and the period is the working one
  // set above.
  EvidenceSum sum(const char* person, int wanted, std::optional<int> allowed,
                  xbase::Value condition = xbase::Value::character("ST511 <> 'X'")) {
    return citFiseEv(
        s, {person, xbase::Value::character("ST510"), condition, wanted, allowed, "2006.03"});
  }

  testing::TempDir dir;
  dbf::Table* sheet = nullptr;
};

TEST_F(EvidenceSheets, SumsTheMonthsBeforeTheWorkingPeriod) {
  struct Case {
    const char* person;
    int wanted;
    std::optional<int> allowed;
    xbase::Value condition;
    double sum;
    int found, scanned;
  } cases[] = {
      // 70 + 50.5 + 200.25 after June 2005, 100.7 + 100.4 = 201.1 rounded to 201 up to it.
      {"00001", 12, 24, xbase::Value::character("ST511 <> 'X'"), 521.75, 5, 10},
      {"00001", 12, {}, xbase::Value::character("ST511 <> 'X'"), 521.75, 5, 10},
      {"00001", 12, 24, xbase::Value(), 821.75, 6, 10},
      {"00001", 2, 24, xbase::Value::character("ST511 <> 'X'"), 120.5, 2, 2},
      {"00001", 12, 3, xbase::Value::character("ST511 <> 'X'"), 120.5, 2, 3},
      {"00001", 0, 24, xbase::Value::character("ST511 <> 'X'"), 0, 0, 0},
      {"00002", 12, 24, xbase::Value(), 1000, 1, 1},
      {"00003", 12, 24, xbase::Value(), 0, 0, 0},
  };
  for (const auto& c : cases) {
    EvidenceSum r = sum(c.person, c.wanted, c.allowed, c.condition);
    EXPECT_DOUBLE_EQ(r.sum, c.sum) << c.person << " " << c.wanted;
    EXPECT_EQ(r.found, c.found) << c.person << " " << c.wanted;
    EXPECT_EQ(r.scanned, c.scanned) << c.person << " " << c.wanted;
  }
  // The caller's area and the sheet's record are as they were.
  EXPECT_EQ(data::workAreas(s).currentArea(), 1);
  EXPECT_EQ(sheet->recno(), 4u);
  EXPECT_EQ(sheet->order(), 1);
  // Without an index on the person code the sheet is read from the top.
  sheet->clearIndexes();
  EvidenceSum r = sum("00001", 12, 24);
  EXPECT_DOUBLE_EQ(r.sum, 521.75);
  EXPECT_EQ(r.found, 5);
}

// cit2FiseEv returns one value per month starting at 2006.02. The sub-record and main record of a
// month add up for a number, as 10 + 60 = 70. A month without rows gives the empty value of the
// expression's type, such as 0, "" or false.
TEST_F(EvidenceSheets, OneValuePerMonthGoingBack) {
  auto months = [&](const char* person, const char* expr) {
    return cit2FiseEv(s, person, "2006.02", 4, xbase::Value::character(expr)).items();
  };
  auto numbers = months("00001", "ST510");
  ASSERT_EQ(numbers.size(), 4u);
  EXPECT_EQ(numbers[0].num(), 70);
  EXPECT_EQ(numbers[1].num(), 50.5);
  EXPECT_EQ(numbers[2].num(), 0);
  EXPECT_TRUE(numbers[3].isNumber());
  auto texts = months("00001", "TRIM(ST511)");
  EXPECT_EQ(texts[0].text(), "MAIN");  // the main record's text replaces the sub-record's
  EXPECT_EQ(texts[1].text(), "JAN");
  EXPECT_EQ(texts[2].text(), "");
  auto flags = months("00001", "ST513");
  // False because the main record's flag replaces the sub-record's true, as the text does.
  EXPECT_FALSE(flags[0].boolean());
  EXPECT_TRUE(flags[1].boolean());
  EXPECT_FALSE(flags[2].boolean());
  auto nobody = months("00009", "ST511");
  EXPECT_TRUE(nobody[0].isText());
  EXPECT_EQ(sheet->recno(), 4u);
  // With the sheet's area closed, the sum is 0 and the months come back nil.
  data::workAreas(s).close(5);
  EXPECT_EQ(sum("00001", 12, 24).sum, 0);
  EXPECT_TRUE(months("00001", "ST510")[0].isNil());
}

TEST_F(EvidenceSheets, StoredTextAndItsArgumentErrors) {
  // F and N are passed by reference and receive the found and scanned counts. The condition is
  // given here as a code block instead of text.
  s.assign("F", xbase::Value::integer(0));
  s.assign("N", xbase::Value::integer(0));
  EXPECT_EQ(eval("CIT_FISEEV('00001', 'ST510', {|| ST511 <> 'X'}, 12, @F, 24, @N)").num(), 521.75);
  EXPECT_EQ(s.variable("F")->num(), 5);
  EXPECT_EQ(s.variable("N")->num(), 10);
  EXPECT_EQ(eval("LEN(CIT2_FISEEV('00001', '2006.02', 3, 'ST510'))").num(), 3);
  struct Case {
    const char* call;
    const char* message;
  } cases[] = {
      {"CIT_FISEEV(1, 'ST510', '', 1, , 1)", "parametru Marca in cit_FiseEv()"},
      {"CIT_FISEEV('00001', 5, '', 1, , 1)", "parametru Expresie in cit_FiseEv()"},
      {"CIT_FISEEV('00001', 'ST510', 5, 1, , 1)", "parametru Conditie in cit_FiseEv()"},
      {"CIT_FISEEV('00001', 'ST510', '', '1', , 1)",
       "parametru NumarLuni/NumarMaximLuni in cit_FiseEv()"},
      {"CIT_FISEEV('00001', 'ST510', '', 1, , '1')",
       "parametru NumarLuni/NumarMaximLuni in cit_FiseEv()"},
      {"CIT2_FISEEV(1, '2006.02', 3, 'ST510')", "parametru Marca in cit2_FiseEv()"},
      {"CIT2_FISEEV('00001', '2006.13', 3, 'ST510')", "parametru Perioada in cit2_FiseEv()"},
      {"CIT2_FISEEV('00001', '2006.02', '3', 'ST510')", "parametru nLuni in cit2_FiseEv()"},
  };
  for (const auto& c : cases) EXPECT_EQ(endMessage(c.call), c.message) << c.call;
}

}  // namespace
}  // namespace payora::engine
