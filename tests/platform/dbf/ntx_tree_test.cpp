// The index tree against a simple model: inserts, removals, splits, merges, bulk builds, seeks
// and a cursor that keeps its place while the tree changes under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ntx_temp.h"
#include "platform/dbf/ntx_file.h"
#include "platform/xbase/error.h"

namespace payora::dbf {
namespace {

using testing::NtxTempDir;
using Model = std::set<std::pair<std::string, uint32_t>>;

std::vector<std::pair<std::string, uint32_t>> walkEntries(NtxFile& ntx) {
  std::vector<std::pair<std::string, uint32_t>> out;
  for (bool ok = ntx.first(); ok; ok = ntx.next()) out.emplace_back(ntx.key(), ntx.recno());
  return out;
}

std::vector<std::pair<std::string, uint32_t>> asVector(const Model& m) {
  return {m.begin(), m.end()};
}

std::string randomKey(std::mt19937& rng, int size, int alphabet) {
  std::string k(size, ' ');
  std::uniform_int_distribution<int> d(0, alphabet - 1);
  for (char& c : k) c = static_cast<char>('A' + d(rng));
  return k;
}

TEST(NtxKeys, NumericDateLogicalAndCharacterEncodings) {
  struct {
    double v;
    int size, dec;
    const char* key;
  } cases[] = {
      {-1234.50, 10, 2, ",,,+*)(.',"},
      {1234.5, 10, 2, "0001234.50"},
      {0, 5, 0, "00000"},
      {-0.001, 6, 2, "000.00"},  // rounds to zero: sorts as zero
      {7, 3, 0, "007"},
      {-7, 3, 0, ",,%"},
      {123456, 4, 0, "****"},  // does not fit, as STR() shows it
  };
  for (const auto& c : cases) EXPECT_EQ(ntxNumericKey(c.v, c.size, c.dec), c.key) << c.v;
  // Negative keys sort below positive ones and in numeric order among themselves.
  std::vector<double> values = {-1000, -999.99, -5, -0.5, 0, 0.5, 5, 999.99};
  for (size_t i = 1; i < values.size(); ++i)
    EXPECT_LT(ntxNumericKey(values[i - 1], 10, 2), ntxNumericKey(values[i], 10, 2)) << values[i];
  EXPECT_EQ(ntxDateKey(2451545), "20000101");
  EXPECT_EQ(ntxDateKey(0), "        ");
  EXPECT_EQ(ntxLogicalKey(true), "T");
  EXPECT_EQ(ntxCharKey("AB", 4), "AB  ");
  EXPECT_EQ(ntxCharKey("ABCDEF", 4), "ABCD");
}

TEST(NtxTree, CreatesAnEmptyIndexWithTheClassicHeader) {
  NtxTempDir dir;
  auto ntx = NtxFile::create(dir.file("E.NTX"), "Upper(NAME)", 20, 0, true);
  EXPECT_FALSE(ntx->first());
  EXPECT_TRUE(ntx->eof());
  EXPECT_FALSE(ntx->seek("X", true));
  EXPECT_FALSE(ntx->prev());
  EXPECT_EQ(ntx->validate(), "");
  ntx.reset();
  auto again = NtxFile::open(dir.file("E.NTX"), false);
  EXPECT_EQ(again->keyExpr(), "Upper(NAME)");
  EXPECT_EQ(again->keySize(), 20);
  EXPECT_TRUE(again->unique());
  EXPECT_EQ(std::filesystem::file_size(dir.file("E.NTX")), 2048u);
}

TEST(NtxTree, RejectsImpossibleCreations) {
  NtxTempDir dir;
  EXPECT_THROW(NtxFile::create(dir.file("A.NTX"), "X", 0, 0, false), xbase::XbaseError);
  EXPECT_THROW(NtxFile::create(dir.file("A.NTX"), "X", 300, 0, false), xbase::XbaseError);
  EXPECT_THROW(NtxFile::create(dir.file("A.NTX"), std::string(300, 'X'), 10, 0, false),
               xbase::XbaseError);
  try {
    NtxFile::create(dir.file("missing/A.NTX"), "X", 10, 0, false);
    FAIL();
  } catch (const xbase::XbaseError& e) {
    EXPECT_EQ(e.info().genCode, xbase::kErrCreate);
    EXPECT_EQ(e.info().osCode, 2);
    EXPECT_EQ(e.info().filename, dir.file("missing/A.NTX"));
  }
  try {
    NtxFile::open(dir.file("NONE.NTX"), false);
    FAIL();
  } catch (const xbase::XbaseError& e) {
    EXPECT_EQ(e.info().genCode, xbase::kErrOpen);
    EXPECT_EQ(e.info().osCode, 2);
    EXPECT_EQ(e.info().subsystem, "DBFNTX");
  }
}

// Random inserts and removals, small and large keys (few and many entries per page), checked
// against the model and the structural check after every batch.
class RandomUpdates : public ::testing::TestWithParam<std::tuple<int, int, bool>> {};

TEST_P(RandomUpdates, MatchModelAfterEveryBatch) {
  auto [keySize, alphabet, shared] = GetParam();
  NtxTempDir dir;
  auto ntx = NtxFile::create(dir.file("R.NTX"), "K", keySize, 0, false);
  ntx->setShared(shared);
  std::mt19937 rng(keySize * 31 + alphabet);
  Model model;
  uint32_t nextRec = 1;
  for (int batch = 0; batch < 30; ++batch) {
    // Grow for a while, then shrink below where we started, then grow again.
    int inserts = batch < 12 ? 400 : batch < 24 ? 60 : 300;
    int removals = batch < 12 ? 80 : batch < 24 ? 420 : 100;
    for (int i = 0; i < inserts; ++i) {
      std::string k = randomKey(rng, keySize, alphabet);
      ASSERT_TRUE(ntx->insert(k, nextRec));
      model.emplace(k, nextRec++);
    }
    for (int i = 0; i < removals && !model.empty(); ++i) {
      auto it = model.begin();
      std::advance(it, std::uniform_int_distribution<size_t>(0, model.size() - 1)(rng));
      ASSERT_TRUE(ntx->remove(it->first, it->second));
      model.erase(it);
    }
    EXPECT_FALSE(ntx->remove("no such key", 1));
    ASSERT_EQ(ntx->validate(), "") << "batch " << batch;
    ASSERT_EQ(walkEntries(*ntx), asVector(model)) << "batch " << batch;
  }
  // Everything removed: a single empty page again, the rest on the free list.
  for (const auto& [k, r] : Model(model)) ASSERT_TRUE(ntx->remove(k, r));
  EXPECT_FALSE(ntx->first());
  EXPECT_EQ(ntx->validate(), "");
  ntx->flush();
  auto size = std::filesystem::file_size(dir.file("R.NTX"));
  // Pages on the free list are used again before the file grows.
  for (uint32_t r = 1; r <= 500; ++r) ntx->insert(randomKey(rng, keySize, alphabet), r);
  ntx->flush();
  EXPECT_EQ(std::filesystem::file_size(dir.file("R.NTX")), size);
  EXPECT_EQ(ntx->validate(), "");
  EXPECT_EQ(ntx->count(), 500u);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RandomUpdates,
                         ::testing::Values(std::make_tuple(6, 26, true),
                                           std::make_tuple(6, 3, false),  // many duplicates
                                           std::make_tuple(120, 26, true),
                                           std::make_tuple(256, 4, false)));

TEST(NtxTree, ReopenedFileHoldsWhatWasWritten) {
  NtxTempDir dir;
  Model model;
  std::mt19937 rng(7);
  {
    auto ntx = NtxFile::create(dir.file("P.NTX"), "K", 8, 0, false);
    ntx->setShared(false);  // changes kept in memory until closed
    for (uint32_t r = 1; r <= 3000; ++r) {
      std::string k = randomKey(rng, 8, 10);
      ntx->insert(k, r);
      model.emplace(k, r);
    }
  }
  auto ntx = NtxFile::open(dir.file("P.NTX"), true);
  EXPECT_EQ(ntx->validate(), "");
  EXPECT_EQ(walkEntries(*ntx), asVector(model));
}

TEST(NtxTree, BulkBuildFillsPagesAndAcceptsLaterUpdates) {
  NtxTempDir dir;
  for (size_t n : {0u, 1u, 62u, 63u, 64u, 125u, 4000u, 20000u}) {
    auto ntx = NtxFile::create(dir.file("B.NTX"), "CODE", 6, 0, false);
    std::vector<NtxEntry> sorted;
    for (uint32_t i = 1; i <= n; ++i) sorted.push_back({ntxNumericKey(i * 3, 6, 0), i});
    ntx->build(sorted);
    ASSERT_EQ(ntx->validate(), "") << n;
    std::vector<NtxEntry> got = ntx->entries();
    ASSERT_EQ(got.size(), n);
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(got[i].recno, sorted[i].recno);
    if (n == 20000) {
      // Full pages: about 20000 / 62 leaves and a few branches.
      EXPECT_LT(std::filesystem::file_size(dir.file("B.NTX")), (20000 / 62 + 12) * 1024u);
    }
    // Keys between the built ones go into the built pages.
    for (uint32_t i = 1; i <= 300; ++i) ntx->insert(ntxNumericKey(i * 3 + 1, 6, 0), 100000 + i);
    for (uint32_t i = 1; i <= std::min<size_t>(n, 300); i += 2)
      ASSERT_TRUE(ntx->remove(ntxNumericKey(i * 3, 6, 0), i));
    ASSERT_EQ(ntx->validate(), "") << n;
  }
}

// Keys laid out by record number, as a table's index build holds them, sorted and built into
// an index: unsigned byte order (bytes past 0x7F after the rest), then record number, for key
// sizes that do and do not fill whole words, with many equal keys.
TEST(NtxTree, BuildFromRecordsSortsKeysAsUnsignedBytesThenRecordNumber) {
  NtxTempDir dir;
  const unsigned char alphabet[] = {0x00, ' ', '0', 'A', 0x7F, 0x80, 0xC3, 0xFF};
  std::mt19937 rng(7);
  for (size_t size : {1u, 3u, 4u, 5u, 9u, 13u}) {
    for (uint32_t n : {0u, 1u, 2u, 700u, 9000u}) {
      std::vector<char> keys(n * size);
      std::uniform_int_distribution<int> d(0, size > 4 ? 2 : 7);  // long keys: few distinct
      for (char& c : keys) c = static_cast<char>(alphabet[d(rng) + (size > 4 ? 5 : 0)]);
      std::vector<std::pair<std::string, uint32_t>> expected;
      for (uint32_t r = 1; r <= n; ++r)
        expected.emplace_back(std::string(keys.data() + (r - 1) * size, size), r);
      std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        int c = std::memcmp(a.first.data(), b.first.data(), a.first.size());
        return c < 0 || (c == 0 && a.second < b.second);
      });
      std::vector<uint32_t> order = ntxSortRecords(keys.data(), size, n);
      ASSERT_EQ(order.size(), n);
      for (uint32_t i = 0; i < n; ++i)
        ASSERT_EQ(order[i], expected[i].second) << "size " << size << ", n " << n << ", at " << i;
      for (bool unique : {false, true}) {
        auto ntx = NtxFile::create(dir.file("R.NTX"), "K", static_cast<int>(size), 0, unique);
        ntx->buildFromRecords(keys.data(), order);
        ASSERT_EQ(ntx->validate(), "") << size << " " << n;
        auto want = expected;
        if (unique)
          want.erase(std::unique(want.begin(), want.end(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; }),
                     want.end());
        ASSERT_EQ(walkEntries(*ntx), want)
            << "size " << size << ", n " << n << ", unique " << unique;
      }
    }
  }
}

TEST(NtxTree, UniqueIndexKeepsTheFirstRecordOfEachKey) {
  NtxTempDir dir;
  auto ntx = NtxFile::create(dir.file("U.NTX"), "DEPT", 4, 0, true);
  EXPECT_TRUE(ntx->insert("D001", 5));
  EXPECT_FALSE(ntx->insert("D001", 2));
  EXPECT_TRUE(ntx->insert("D002", 1));
  EXPECT_EQ(walkEntries(*ntx),
            (std::vector<std::pair<std::string, uint32_t>>{{"D001", 5}, {"D002", 1}}));
  ntx->build({{"A", 1}, {"A", 2}, {"B", 3}});
  EXPECT_EQ(ntx->count(), 2u);
}

TEST(NtxTree, SeeksExactSoftAndByPrefix) {
  NtxTempDir dir;
  auto ntx = NtxFile::create(dir.file("S.NTX"), "NAME", 6, 0, false);
  ntx->insert("BETA", 2);
  ntx->insert("ALPHA", 1);
  ntx->insert("BETTER", 3);
  ntx->insert("DELTA", 4);
  ntx->insert("BETA", 9);  // a duplicate key: ordered by record number
  struct {
    const char* key;
    bool soft, found;
    uint32_t recno;  // 0: eof
  } cases[] = {
      {"BETA", false, true, 2},   {"BET", false, true, 2},     {"BETT", false, true, 3},
      {"C", false, false, 0},     {"C", true, false, 4},       {"BETA  ", false, true, 2},
      {"Z", true, false, 0},      {"A", false, true, 1},       {"ALPHA1", true, false, 2},
      {"DELTA ", false, true, 4}, {"DELTA X", false, true, 4},  // longer than the key: cut
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ntx->seek(c.key, c.soft), c.found) << c.key;
    EXPECT_EQ(ntx->recno(), c.recno) << c.key;
    EXPECT_EQ(ntx->eof(), c.recno == 0) << c.key;
  }
  ASSERT_TRUE(ntx->find("BETA", 9));
  EXPECT_TRUE(ntx->next());
  EXPECT_EQ(ntx->recno(), 3u);
  EXPECT_FALSE(ntx->find("BETA", 4));
  EXPECT_TRUE(ntx->eof());
  EXPECT_TRUE(ntx->prev());  // from eof: the last entry
  EXPECT_EQ(ntx->recno(), 4u);
}

TEST(NtxTree, CursorKeepsItsPlaceWhileTheTreeChanges) {
  NtxTempDir dir;
  auto ntx = NtxFile::create(dir.file("C.NTX"), "K", 4, 0, false);
  std::vector<NtxEntry> sorted;
  for (uint32_t i = 0; i < 2000; ++i) sorted.push_back({ntxNumericKey(i * 2, 4, 0), i + 1});
  ntx->build(sorted);
  ASSERT_TRUE(ntx->seek("1000", false));
  ASSERT_EQ(ntx->recno(), 501u);
  // Many inserts split the pages under the cursor; it still moves from where it stood.
  for (uint32_t i = 0; i < 2000; ++i) ntx->insert(ntxNumericKey(i * 2 + 1, 4, 0), 5000 + i);
  ASSERT_TRUE(ntx->next());
  EXPECT_EQ(ntx->key(), "1001");
  ASSERT_TRUE(ntx->prev());
  EXPECT_EQ(ntx->key(), "1000");
  // Its own entry removed: next gives the following one, prev the preceding one.
  ASSERT_TRUE(ntx->remove("1000", 501));
  ASSERT_TRUE(ntx->next());
  EXPECT_EQ(ntx->key(), "1001");
  ASSERT_TRUE(ntx->remove("1001", 5500));
  ASSERT_TRUE(ntx->prev());
  EXPECT_EQ(ntx->key(), "0999");
  // Walking while changing the key of every entry passed (like REPLACE in index order).
  ntx->first();
  int steps = 0;
  while (!ntx->eof() && ntx->key() < "5000") {
    std::string k = ntx->key();
    uint32_t r = ntx->recno();
    ntx->next();
    ASSERT_TRUE(ntx->remove(k, r));
    ASSERT_TRUE(ntx->insert("9" + k.substr(1), r));
    ++steps;
  }
  EXPECT_EQ(steps, 3998);
  EXPECT_EQ(ntx->validate(), "");
}

TEST(NtxTree, ReadOnlyIndexRefusesUpdates) {
  NtxTempDir dir;
  NtxFile::create(dir.file("R.NTX"), "K", 4, 0, false)->insert("A", 1);
  auto ntx = NtxFile::open(dir.file("R.NTX"), true);
  EXPECT_TRUE(ntx->first());
  try {
    ntx->insert("B", 2);
    FAIL();
  } catch (const xbase::XbaseError& e) {
    EXPECT_EQ(e.info().genCode, xbase::kErrReadonly);
  }
}

}  // namespace
}  // namespace payora::dbf
