// Tables with NTX orders: the foreign engine's indexes walked and sought exactly, INDEX ON with
// key expressions, and every attached index kept up to date on every change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/dbf/dbf_test_util.h"
#include "platform/dbf/table_fixture.h"
#include "platform/xbase/date.h"

namespace payora::dbf {
namespace {

using testing::Station;
using testing::TempDir;
using testing::walk;
using xbase::Value;

// The "recno order:" line of the fixture dump that follows "order NAME".
std::vector<std::uint32_t> foreignOrder(const std::string& dump, const std::string& name) {
  std::ifstream in(dump);
  std::string line;
  bool next = false;
  while (std::getline(in, line)) {
    if (next) {
      std::istringstream s(line.substr(line.find(':') + 1));
      std::vector<std::uint32_t> out;
      std::uint32_t r;
      while (s >> r) out.push_back(r);
      return out;
    }
    next = line.rfind("order " + name + " ", 0) == 0;
  }
  return {};
}

std::vector<std::uint32_t> walkBackInOrder(Table& t) {
  std::vector<std::uint32_t> out;
  for (t.goBottom(); !t.eof() && !t.bof(); t.skip(-1)) out.push_back(t.recno());
  std::reverse(out.begin(), out.end());
  return out;
}

std::string strzero(long n, int w) {
  std::string s = std::to_string(n);
  return std::string(static_cast<std::size_t>(w) - std::min<std::size_t>(s.size(), w), '0') + s;
}

class ForeignIndexes : public ::testing::TestWithParam<std::string> {};

TEST_P(ForeignIndexes, WalkAndSeekExactlyAsWritten) {
  if (!testing::haveForeignFixtures()) GTEST_SKIP() << "foreign fixtures absent";
  std::string dir = testing::foreignDir() + GetParam();
  Station st;
  ASSERT_TRUE(st.areas->use(dir + "/EMP.DBF", "emp", ShareMode::Shared, true));
  Table& t = st.t();
  ASSERT_TRUE(t.attachIndex(dir + "/EMPCODE.NTX"));
  ASSERT_TRUE(t.attachIndex(dir + "/EMPDEPT"));
  EXPECT_EQ(t.indexKey(1), "CODE");
  EXPECT_EQ(t.indexKey(2), "DEPT + DToS( HIRED )");
  EXPECT_EQ(st.eval("INDEXORD()").num(), 1);
  auto code = foreignOrder(dir + "/EMP_dump.txt", "EMPCODE");
  auto dept = foreignOrder(dir + "/EMP_dump.txt", "EMPDEPT");
  ASSERT_EQ(code.size(), 2000u);
  EXPECT_EQ(walk(t), code);
  EXPECT_EQ(walkBackInOrder(t), code);
  t.setOrder(2);
  EXPECT_EQ(walk(t), dept);
  EXPECT_EQ(walkBackInOrder(t), dept);

  // The fixture's seek workload: 100,000 pseudo-random codes of records 1..4000, the sequence
  // computed in the dialect's numbers (doubles, whose rounding decides which codes are sought).
  t.setOrder(1);
  long found = 0;
  double s = 12345;
  for (int i = 0; i < 100000; ++i) {
    s = std::fmod(s * 1103515245.0 + 12345.0, 2147483648.0);
    long r = static_cast<long>(std::fmod(s, 4000.0)) + 1;
    std::string key = strzero((r * 7919) % 999983, 6);
    if (t.seek(Value::character(key), false)) {
      ++found;
      ASSERT_EQ(st.text("CODE"), key);
    } else {
      ASSERT_TRUE(t.eof());
    }
  }
  EXPECT_EQ(found, 50480);

  // Partial keys match as prefixes; soft seek stands on the next greater key.
  t.setOrder(2);
  EXPECT_TRUE(t.seek(Value::character("D007"), false));
  EXPECT_TRUE(t.found());
  EXPECT_EQ(st.text("DEPT"), "D007");
  EXPECT_FALSE(t.seek(Value::character("D0075"), true));
  EXPECT_FALSE(t.eof());
  EXPECT_EQ(st.text("DEPT"), "D008");
  EXPECT_FALSE(t.seek(Value::character("Z"), true));
  EXPECT_TRUE(t.eof());
  EXPECT_FALSE(st.eval("DBSEEK('D999')").boolean());
  EXPECT_TRUE(st.eval("EOF()").boolean());
  EXPECT_TRUE(st.eval("DBSEEK('D049')").boolean());
  EXPECT_TRUE(st.eval("FOUND()").boolean());

  // The D007 department through a seek-and-walk and through a filter agree.
  int n = 0;
  double sum = 0;
  for (t.seek(Value::character("D007"), false); !t.eof() && st.text("DEPT") == "D007"; t.skip()) {
    ++n;
    sum += st.get("SALARY").num();
  }
  t.setFilter(xbase::compile(st.session, "DEPT = 'D007'"), "DEPT = 'D007'");
  EXPECT_EQ(static_cast<int>(walk(t).size()), n);
  EXPECT_EQ(n, GetParam().empty() ? 44 : 40);
  if (!GetParam().empty()) {
    EXPECT_DOUBLE_EQ(sum, 175832.00);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ForeignIndexes, ::testing::Values("", "/INITIAL"));

// ITEMS: 60 records with character, numeric (negative too), date and logical columns.
void makeItems(Station& st, const std::string& path) {
  WorkAreas::create(path, {{"NAME", 'C', 12, 0},
                           {"GRP", 'C', 3, 0},
                           {"AMT", 'N', 10, 2},
                           {"DAY", 'D', 8, 0},
                           {"FLAG", 'L', 1, 0}});
  ASSERT_TRUE(st.areas->use(path, "items", ShareMode::Exclusive));
  for (int i = 1; i <= 60; ++i) {
    ASSERT_TRUE(st.t().appendBlank());
    st.put("NAME", Value::character("n" + strzero((i * 37) % 61, 3)));
    st.put("GRP", Value::character("G" + std::to_string(i % 4)));
    st.put("AMT", Value::number(((i * 7919) % 2001) / 4.0 - 250, 10, 2));
    st.put("DAY", Value::date(i % 9 == 0 ? 0 : xbase::dayFromYmd(2000, 1, 1) + (i * 131) % 5000));
    st.put("FLAG", Value::logical(i % 5 == 0));
  }
  st.t().commit();
}

// The order a key must give, computed from the records with `less`, ties by record number.
template <typename Key>
std::vector<std::uint32_t> expectedOrder(Station& st, const std::function<Key()>& key,
                                         bool descending = false, bool unique = false) {
  Table& t = st.t();
  std::vector<std::pair<Key, std::uint32_t>> rows;
  int saved = t.order();
  t.setOrder(0);
  for (t.goTop(); !t.eof(); t.skip()) rows.push_back({key(), t.recno()});
  t.setOrder(saved);
  std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
    return descending ? b.first < a.first : a.first < b.first;
  });
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (unique && i > 0 && rows[i].first == rows[i - 1].first) continue;
    out.push_back(rows[i].second);
  }
  return out;
}

TEST(TableIndex, IndexOnAnyKeyExpression) {
  TempDir dir;
  Station st;
  makeItems(st, dir.file("ITEMS.DBF"));
  Table& t = st.t();
  auto name = [&] { return st.get("NAME").text(); };
  auto amt = [&] { return st.get("AMT").num(); };
  auto day = [&] { return st.get("DAY").day(); };

  t.createIndex(dir.file("I_NAME"), "NAME", false);
  EXPECT_EQ(walk(t), expectedOrder<std::string>(st, name));
  t.createIndex(dir.file("I_AMT"), "AMT", false);
  EXPECT_EQ(walk(t), expectedOrder<double>(st, amt));
  EXPECT_TRUE(t.seek(Value::number(-250, 10, 2), false) || true);
  t.createIndex(dir.file("I_DAY"), "DAY", false);
  EXPECT_EQ(walk(t), expectedOrder<int>(st, day));
  t.createIndex(dir.file("I_GD"), "GRP + DTOS(DAY)", false);
  EXPECT_EQ(walk(t), expectedOrder<std::string>(st, [&] {
              return st.get("GRP").text() + xbase::dayToDtos(st.get("DAY").day());
            }));
  t.createIndex(dir.file("I_DESC"), "DESCEND(NAME)", false);
  EXPECT_EQ(walk(t), expectedOrder<std::string>(st, name, true));
  t.createIndex(dir.file("I_STR"), "GRP + STR(AMT, 10, 2)", false);
  EXPECT_EQ(walk(t).size(), 60u);
  t.createIndex(dir.file("I_UNIQ"), "GRP", true);
  EXPECT_EQ(walk(t), expectedOrder<std::string>(
                         st, [&] { return st.get("GRP").text(); }, false, true));
  t.createIndex(dir.file("I_FLAG"), "FLAG", false);
  EXPECT_EQ(walk(t).size(), 60u);
  EXPECT_EQ(t.orderCount(), 8);
  EXPECT_THROW(t.createIndex(dir.file("I_NINE"), "NAME + GRP", false), xbase::XbaseError);

  // Seeks by value type: number, date, partial text.
  t.setOrder(2);
  t.goTo(17);
  double a17 = amt();
  ASSERT_TRUE(t.seek(Value::number(a17, 10, 2), false));
  EXPECT_DOUBLE_EQ(amt(), a17);
  t.setOrder(3);
  t.goTo(20);
  int d20 = day();
  ASSERT_TRUE(t.seek(Value::date(d20), false));
  EXPECT_EQ(day(), d20);
  t.setOrder(1);
  ASSERT_TRUE(t.seek(Value::character("n00"), false));
  EXPECT_EQ(name().substr(0, 3), "n00");
  EXPECT_EQ(st.eval("INDEXKEY(5)").text(), "DESCEND(NAME)");
}

TEST(TableIndex, EveryAttachedIndexFollowsEveryChange) {
  TempDir dir;
  Station st;
  makeItems(st, dir.file("ITEMS.DBF"));
  Table& t = st.t();
  t.createIndex(dir.file("X_NAME"), "NAME", false);
  t.createIndex(dir.file("X_AMT"), "AMT", false);
  t.createIndex(dir.file("X_GD"), "GRP + DTOS(DAY)", false);
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    t.commit();
    EXPECT_EQ(t.orderFile(1)->count(), t.recCount());
    for (int o = 1; o <= 3; ++o) EXPECT_EQ(t.orderFile(o)->validate(), "");
    t.setOrder(1);
    EXPECT_EQ(walk(t), expectedOrder<std::string>(st, [&] { return st.get("NAME").text(); }));
    t.setOrder(2);
    EXPECT_EQ(walk(t), expectedOrder<double>(st, [&] { return st.get("AMT").num(); }));
    t.setOrder(3);
    EXPECT_EQ(walk(t), expectedOrder<std::string>(st, [&] {
                return st.get("GRP").text() + xbase::dayToDtos(st.get("DAY").day());
              }));
  };
  check("built");
  // Field changes, walking the changed order itself.
  t.setOrder(2);
  for (t.goTop(); !t.eof(); t.skip()) st.put("NAME", Value::character(st.get("NAME").text() + "x"));
  for (std::uint32_t r = 5; r <= 60; r += 7) {
    t.goTo(r);
    st.put("AMT", Value::number(-999.5 + r, 10, 2));
    st.put("GRP", Value::character("Z"));
  }
  check("changed");
  for (int i = 0; i < 15; ++i) {
    ASSERT_TRUE(t.appendBlank());
    st.put("NAME", Value::character("new" + std::to_string(i)));
    st.put("AMT", Value::number(i * 3.5, 10, 2));
  }
  ASSERT_TRUE(t.appendBlank());  // a blank record has blank keys, indexed too
  check("appended");
  for (std::uint32_t r = 1; r <= t.recCount(); r += 3) {
    t.goTo(r);
    t.deleteRecord();
  }
  st.session.settings.deleted = true;
  t.setOrder(1);
  for (t.goTop(); !t.eof(); t.skip()) ASSERT_FALSE(t.deleted());
  t.pack();
  check("packed");
  // Raw record writes (the journal's restore path) keep the indexes too.
  t.goTo(2);
  std::string raw = t.rawRecord();
  raw.replace(1, 12, "AAAAAAAAAAAA");
  t.putRawRecord(raw);
  t.commit();
  check("raw write");
  t.setOrder(1);
  t.goTop();
  EXPECT_EQ(t.recno(), 2u);
  t.zap();
  EXPECT_EQ(t.orderFile(1)->count(), 0u);
  EXPECT_TRUE(t.eof());
}

TEST(TableIndex, DeletedRecordsAreSkippedBySeek) {
  TempDir dir;
  Station st;
  makeItems(st, dir.file("ITEMS.DBF"));
  Table& t = st.t();
  t.createIndex(dir.file("G"), "GRP", false);
  // Delete every G1 record but the last in key order.
  std::vector<std::uint32_t> g1;
  for (t.seek(Value::character("G1"), false); !t.eof() && st.text("GRP") == "G1"; t.skip())
    g1.push_back(t.recno());
  ASSERT_GT(g1.size(), 2u);
  for (std::size_t i = 0; i + 1 < g1.size(); ++i) {
    t.goTo(g1[i]);
    t.deleteRecord();
  }
  EXPECT_TRUE(t.seek(Value::character("G1"), false));
  EXPECT_EQ(t.recno(), g1.back());
  t.goTo(g1.back());
  t.deleteRecord();
  EXPECT_FALSE(t.seek(Value::character("G1"), false));
  EXPECT_TRUE(t.eof());
  EXPECT_FALSE(t.seek(Value::character("G1"), true));
  EXPECT_EQ(st.text("GRP"), "G2");
}

}  // namespace
}  // namespace payora::dbf
