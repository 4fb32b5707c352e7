// Tables in work areas: movement, deleted records, filters, scans, pack and zap, fields by
// name through the runtime, whole-table operations.
#include "platform/dbf/table.h"

#include <gtest/gtest.h>

#include "platform/dbf/dbf_test_util.h"
#include "platform/dbf/table_fixture.h"
#include "platform/dbf/table_ops.h"
#include "platform/xbase/date.h"

namespace payora::dbf {
namespace {

using testing::Station;
using testing::TempDir;
using testing::walk;
using xbase::Value;

// PEOPLE: 10 records, CODE "P01".."P10", DEPT "D1"/"D2" alternating, PAY = 100*i.
void makePeople(Station& st, const std::string& path, ShareMode mode = ShareMode::Exclusive) {
  WorkAreas::create(path, {{"CODE", 'C', 3, 0},
                           {"DEPT", 'C', 2, 0},
                           {"PAY", 'N', 8, 2},
                           {"BORN", 'D', 8, 0},
                           {"OK", 'L', 1, 0},
                           {"NOTE", 'M', 10, 0}});
  ASSERT_TRUE(st.areas->use(path, "people", mode));
  for (int i = 1; i <= 10; ++i) {
    ASSERT_TRUE(st.t().appendBlank());
    char code[8];
    std::snprintf(code, sizeof code, "P%02d", i);
    st.put("CODE", Value::character(code));
    st.put("DEPT", Value::character(i % 2 ? "D1" : "D2"));
    st.put("PAY", Value::number(100.0 * i, 8, 2));
    st.put("BORN", Value::date(xbase::dayFromYmd(1980 + i, 1, 1)));
    st.put("OK", Value::logical(i % 3 != 0));
    st.put("NOTE", Value::memo(i == 4 ? std::string(3000, 'n') : std::string()));
  }
  st.t().flush();
}

std::vector<std::uint32_t> walkBack(Table& t) {
  std::vector<std::uint32_t> out;
  for (t.goBottom(); !t.bof() && !t.eof(); t.skip(-1)) out.push_back(t.recno());
  return out;
}

TEST(Table, MovesThroughRecordsWithEofAndBof) {
  TempDir dir;
  Station st;
  makePeople(st, dir.file("PEOPLE.DBF"));
  Table& t = st.t();
  EXPECT_EQ(t.recCount(), 10u);
  EXPECT_EQ(walk(t), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  t.goBottom();
  EXPECT_EQ(t.recno(), 10u);
  t.skip();
  EXPECT_TRUE(t.eof());
  EXPECT_EQ(t.recno(), 11u);
  EXPECT_EQ(st.text("CODE"), "");  // the phantom record reads blank
  t.skip(-1);
  EXPECT_EQ(t.recno(), 10u);
  t.goTop();
  t.skip(-1);
  EXPECT_TRUE(t.bof());
  EXPECT_EQ(t.recno(), 1u);
  t.goTo(7);
  EXPECT_EQ(st.text("CODE"), "P07");
  t.skip(-3);
  EXPECT_EQ(t.recno(), 4u);
  EXPECT_EQ(st.get("NOTE").text(), std::string(3000, 'n'));
  t.goTo(99);
  EXPECT_TRUE(t.eof());
  // The runtime sees the same through the table functions and bare field names.
  t.goTo(3);
  EXPECT_EQ(st.eval("RECNO()").num(), 3);
  EXPECT_EQ(st.eval("CODE + DEPT").text(), "P03D1");
  EXPECT_EQ(st.eval("people->PAY").num(), 300);
  EXPECT_EQ(st.eval("FIELDPOS('pay')").num(), 3);
  EXPECT_EQ(st.eval("FIELDGET(1)").text(), "P03");
  EXPECT_EQ(st.eval("ALIAS()").text(), "PEOPLE");
  EXPECT_EQ(st.eval("SELECT('people')").num(), 1);
  EXPECT_TRUE(st.eval("USED()").boolean());
  EXPECT_EQ(st.eval("RECCOUNT()").num(), 10);
}

TEST(Table, DeletedRecordsAreHiddenByTheSessionSetting) {
  TempDir dir;
  Station st;
  makePeople(st, dir.file("PEOPLE.DBF"));
  Table& t = st.t();
  for (std::uint32_t r : {1u, 2u, 5u, 10u}) {
    t.goTo(r);
    t.deleteRecord();
  }
  t.goTo(5);
  EXPECT_TRUE(t.deleted());
  EXPECT_EQ(walk(t), (std::vector<std::uint32_t>{3, 4, 6, 7, 8, 9}));
  EXPECT_EQ(walkBack(t), (std::vector<std::uint32_t>{9, 8, 7, 6, 4, 3}));
  t.goTo(2);
  t.recall();
  EXPECT_EQ(walk(t).front(), 2u);
  st.session.settings.deleted = false;
  EXPECT_EQ(walk(t).size(), 10u);
}

TEST(Table, FiltersLocateAndScans) {
  TempDir dir;
  Station st;
  makePeople(st, dir.file("PEOPLE.DBF"));
  Table& t = st.t();
  t.setFilter(xbase::compile(st.session, "DEPT = 'D2' .AND. PAY > 300"),
              "DEPT = 'D2' .AND. PAY > 300");
  EXPECT_EQ(walk(t), (std::vector<std::uint32_t>{4, 6, 8, 10}));
  EXPECT_EQ(walkBack(t), (std::vector<std::uint32_t>{10, 8, 6, 4}));
  EXPECT_EQ(st.eval("DBFILTER()").text(), "DEPT = 'D2' .AND. PAY > 300");
  t.clearFilter();
  EXPECT_EQ(walk(t).size(), 10u);

  EXPECT_TRUE(t.locate(xbase::compile(st.session, "PAY >= 450")));
  EXPECT_EQ(t.recno(), 5u);
  EXPECT_TRUE(t.continueLocate());
  EXPECT_EQ(t.recno(), 6u);
  EXPECT_FALSE(t.locate(xbase::compile(st.session, "PAY > 5000")));
  EXPECT_TRUE(t.eof());
  EXPECT_FALSE(t.found());

  double sum = 0;
  long n =
      t.eval([&] { sum += st.get("PAY").num(); }, t.predicate(xbase::compile(st.session, "OK")));
  EXPECT_EQ(n, 7);
  EXPECT_DOUBLE_EQ(sum, 100.0 * (1 + 2 + 4 + 5 + 7 + 8 + 10));
}

TEST(Table, PackAndZapNeedExclusiveUse) {
  TempDir dir;
  {
    Station st;
    makePeople(st, dir.file("PEOPLE.DBF"));
    st.t().goTo(2);
    st.t().deleteRecord();
    st.t().goTo(9);
    st.t().deleteRecord();
    st.t().pack();
    EXPECT_EQ(st.t().recCount(), 8u);
    st.session.settings.deleted = false;
    std::vector<std::string> codes;
    for (st.t().goTop(); !st.t().eof(); st.t().skip()) codes.push_back(st.text("CODE"));
    EXPECT_EQ(codes,
              (std::vector<std::string>{"P01", "P03", "P04", "P05", "P06", "P07", "P08", "P10"}));
    st.t().goTo(3);
    EXPECT_EQ(st.get("NOTE").text(), std::string(3000, 'n'));  // memos follow their records
  }
  Station st;
  ASSERT_TRUE(st.areas->use(dir.file("PEOPLE.DBF"), "", ShareMode::Shared));
  EXPECT_THROW(st.t().pack(), xbase::XbaseError);
  EXPECT_THROW(st.t().zap(), xbase::XbaseError);
  st.areas->close();
  ASSERT_TRUE(st.areas->use(dir.file("PEOPLE.DBF"), "", ShareMode::Exclusive));
  st.t().zap();
  EXPECT_EQ(st.t().recCount(), 0u);
  EXPECT_TRUE(st.t().eof());
  EXPECT_TRUE(st.t().bof());
  st.areas->close();
  EXPECT_EQ(testing::readAll(dir.file("PEOPLE.DBT")).size(), 512u);
}

// An exclusive table is held in memory in pieces of a few records when its records are wide:
// records on either side of each piece's edge, changed, packed away and appended again, must
// reach the file exactly.
TEST(Table, WideRecordsHeldInMemorySurviveChangesPackAndReopen) {
  TempDir dir;
  const std::string path = dir.file("WIDE.DBF");
  auto body = [](int i, int round) {
    return std::string(static_cast<std::size_t>(3000 + i % 7),
                       static_cast<char>('A' + (i + round) % 26));
  };
  std::vector<std::pair<int, std::string>> model;  // CODE and BODY of each record in order
  {
    Station st;
    WorkAreas::create(path, {{"CODE", 'N', 5, 0}, {"BODY", 'C', 4000, 0}});
    ASSERT_TRUE(st.areas->use(path, "wide", ShareMode::Exclusive));
    for (int i = 1; i <= 300; ++i) {
      ASSERT_TRUE(st.t().appendBlank());
      st.put("CODE", Value::integer(i));
      st.put("BODY", Value::character(body(i, 0)));
      model.emplace_back(i, body(i, 0));
    }
    for (std::uint32_t r : {1u, 63u, 64u, 65u, 128u, 129u, 300u}) {
      st.t().goTo(r);
      st.put("BODY", Value::character(body(static_cast<int>(r), 1)));
      model[r - 1].second = body(static_cast<int>(r), 1);
    }
    for (std::uint32_t r = 3; r <= 300; r += 3) {
      st.t().goTo(r);
      st.t().deleteRecord();
    }
    st.t().pack();
    std::erase_if(model, [](const auto& m) { return m.first % 3 == 0; });
    for (int i = 301; i <= 340; ++i) {
      ASSERT_TRUE(st.t().appendBlank());
      if (i % 2) continue;  // left blank over the room the packed records had
      st.put("CODE", Value::integer(i));
      st.put("BODY", Value::character(body(i, 2)));
    }
    for (int i = 301; i <= 340; ++i) model.emplace_back(i % 2 ? 0 : i, i % 2 ? "" : body(i, 2));
    st.t().flush();
  }
  Station st;
  ASSERT_TRUE(st.areas->use(path, "wide", ShareMode::Shared));
  ASSERT_EQ(st.t().recCount(), model.size());
  for (std::size_t i = 0; i < model.size(); ++i) {
    st.t().goTo(static_cast<std::uint32_t>(i + 1));
    EXPECT_EQ(st.get("CODE").num(), model[i].first) << "record " << i + 1;
    EXPECT_EQ(st.text("BODY"), model[i].second) << "record " << i + 1;
  }
}

TEST(Table, WritesNeedALockAndRefuseBadValues) {
  TempDir dir;
  {
    Station st;
    makePeople(st, dir.file("PEOPLE.DBF"));
  }
  Station st;
  ASSERT_TRUE(st.areas->use(dir.file("PEOPLE"), "p", ShareMode::Shared));
  st.t().goTo(1);
  try {
    st.put("DEPT", Value::character("XX"));
    FAIL() << "an unlocked write went through";
  } catch (const xbase::XbaseError& e) {
    EXPECT_EQ(e.info().genCode, xbase::kErrUnlocked);
  }
  ASSERT_TRUE(st.t().lockRecord());
  EXPECT_THROW(st.put("PAY", Value::number(1e9, 0, 0)), xbase::XbaseError);
  EXPECT_THROW(st.put("PAY", Value::character("1")), xbase::XbaseError);
  st.put("DEPT", Value::character("XX"));
  st.t().unlock();
  st.t().goTo(1);
  EXPECT_EQ(st.text("DEPT"), "XX");
  // Read-only tables refuse every write.
  st.areas->close();
  ASSERT_TRUE(st.areas->use(dir.file("PEOPLE"), "p", ShareMode::Shared, true));
  EXPECT_THROW(st.t().appendBlank(), xbase::XbaseError);
}

TEST(Table, OpenErrorsGoToTheHandlerWithTheSystemCode) {
  TempDir dir;
  Station st;
  xbase::ErrorInfo seen;
  st.session.setErrorHandler([&](xbase::Session&, xbase::ErrorInfo& e) {
    seen = e;
    return xbase::ErrorAnswer::fail();
  });
  EXPECT_FALSE(st.areas->use(dir.file("NOPE"), "", ShareMode::Shared));
  EXPECT_EQ(seen.genCode, xbase::kErrOpen);
  EXPECT_EQ(seen.osCode, 2);
  EXPECT_EQ(seen.subsystem, "DBFNTX");
  EXPECT_EQ(seen.filename, dir.file("NOPE.DBF"));
  EXPECT_FALSE(st.areas->netErr());
  EXPECT_FALSE(st.areas->used());
}

TEST(TableOps, CopyStructureAppendFromAndSdfRoundTrip) {
  TempDir dir;
  Station st;
  makePeople(st, dir.file("PEOPLE.DBF"));
  st.t().goTo(3);
  st.t().deleteRecord();
  st.t().commit();
  copyStructure(st.t(), dir.file("COPY.DBF"));
  st.areas->selectArea(2);
  ASSERT_TRUE(st.areas->use(dir.file("COPY.DBF"), "copy", ShareMode::Exclusive));
  EXPECT_EQ(structureOf(st.t()).size(), 6u);
  EXPECT_EQ(appendFrom(st.t(), dir.file("PEOPLE.DBF")), 9);
  st.t().goTo(3);
  EXPECT_EQ(st.text("CODE"), "P04");
  EXPECT_EQ(st.get("NOTE").text(), std::string(3000, 'n'));

  EXPECT_EQ(sdfExport(st.t(), dir.file("OUT.TXT")), 9);
  std::string text = testing::readAll(dir.file("OUT.TXT"));
  EXPECT_EQ(text.substr(0, 22), "P01D1  100.0019810101T");
  EXPECT_EQ(text.substr(22, 2), "\r\n");
  EXPECT_EQ(text.back(), '\x1A');

  WorkAreas::create(dir.file("BACK.DBF"), {{"CODE", 'C', 3, 0},
                                           {"DEPT", 'C', 2, 0},
                                           {"PAY", 'N', 8, 2},
                                           {"BORN", 'D', 8, 0},
                                           {"OK", 'L', 1, 0}});
  st.areas->selectArea(3);
  ASSERT_TRUE(st.areas->use(dir.file("BACK.DBF"), "back", ShareMode::Exclusive));
  EXPECT_EQ(sdfImport(st.t(), dir.file("OUT.TXT")), 9);
  st.t().goTo(9);
  EXPECT_EQ(st.text("CODE"), "P10");
  EXPECT_DOUBLE_EQ(st.get("PAY").num(), 1000);
  EXPECT_EQ(st.get("BORN").day(), xbase::dayFromYmd(1990, 1, 1));
  EXPECT_TRUE(st.get("OK").boolean());
  // A short or left-aligned line still reads.
  testing::writeAll(dir.file("IN.TXT"), "ZZ9Q1  12.5\nABC\n");
  EXPECT_EQ(sdfImport(st.t(), dir.file("IN.TXT")), 2);
  st.t().goTo(10);
  EXPECT_DOUBLE_EQ(st.get("PAY").num(), 12.5);
  st.t().goTo(11);
  EXPECT_EQ(st.text("CODE"), "ABC");
  EXPECT_EQ(st.get("BORN").day(), 0);
}

TEST(TableOps, CreateFromAStructureListThroughTheRuntime) {
  TempDir dir;
  Station st;
  st.session.assign("CPATH", Value::character(dir.file("NEW.DBF")));
  EXPECT_TRUE(st.eval("DBCREATE(CPATH, {{'A','C',300,0},{'B','N',6,2},{'M','M',10,0}})").boolean());
  EXPECT_TRUE(st.eval("DBUSEAREA(.T., NIL, CPATH, 'nw', .F.)").boolean());
  EXPECT_EQ(st.eval("LEN(DBSTRUCT())").num(), 3);
  EXPECT_EQ(st.eval("DBSTRUCT()[1][3]").num(), 300);
  EXPECT_TRUE(st.eval("DBAPPEND()").boolean());
  st.eval("FIELDPUT(2, 3.25)");
  st.eval("FIELDPUT(3, 'memo text')");
  st.eval("DBCOMMIT()");
  EXPECT_EQ(st.eval("nw->M").text(), "memo text");
  EXPECT_DOUBLE_EQ(st.eval("B").num(), 3.25);
}

}  // namespace
}  // namespace payora::dbf
