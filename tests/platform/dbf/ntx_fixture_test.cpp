// Index files written by another engine: read, walk and seek them exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dbf/ntx_file.h"
#include "platform/xbase/error.h"

namespace payora::dbf {
namespace {

const std::string kDir = std::string(PAYORA_FOREIGN_FIXTURES) + "/";

// The record numbers of an order as the other engine lists them in its dump.
std::vector<uint32_t> dumpOrder(const std::string& dumpFile, const std::string& order) {
  std::ifstream in(dumpFile);
  std::string line;
  bool inOrder = false;
  while (std::getline(in, line)) {
    if (line.rfind("order " + order + " ", 0) == 0) inOrder = true;
    if (inOrder && line.rfind("  recno order:", 0) == 0) {
      std::istringstream ss(line.substr(14));
      std::vector<uint32_t> out;
      for (uint32_t r; ss >> r;) out.push_back(r);
      return out;
    }
  }
  return {};
}

std::string code(uint32_t i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06u", static_cast<unsigned>((uint64_t{i} * 7919) % 999983));
  return buf;
}

struct FixtureIndex {
  const char* folder;
  const char* file;
  const char* order;
  const char* expr;
  int keySize;
};

class ForeignIndex : public ::testing::TestWithParam<FixtureIndex> {};

TEST_P(ForeignIndex, WalksBothWaysInTheOtherEnginesOrder) {
  const FixtureIndex& c = GetParam();
  const std::string dir = kDir + c.folder;
  auto ntx = NtxFile::open(dir + c.file, true);
  EXPECT_EQ(ntx->keyExpr(), c.expr);
  EXPECT_EQ(ntx->keySize(), c.keySize);
  EXPECT_FALSE(ntx->unique());
  EXPECT_EQ(ntx->validate(), "");

  std::vector<uint32_t> expected = dumpOrder(dir + "EMP_dump.txt", c.order);
  ASSERT_EQ(expected.size(), 2000u);
  std::vector<uint32_t> forward;
  for (bool ok = ntx->first(); ok; ok = ntx->next()) forward.push_back(ntx->recno());
  EXPECT_TRUE(ntx->eof());
  EXPECT_EQ(forward, expected);

  std::vector<uint32_t> backward;
  for (bool ok = ntx->last(); ok; ok = ntx->prev()) backward.push_back(ntx->recno());
  EXPECT_TRUE(ntx->bof());
  EXPECT_EQ(ntx->recno(), expected.front());  // stays on the first entry
  std::vector<uint32_t> reversed(expected.rbegin(), expected.rend());
  EXPECT_EQ(backward, reversed);

  std::vector<NtxEntry> all = ntx->entries();
  ASSERT_EQ(all.size(), 2000u);
  for (size_t i = 0; i < all.size(); ++i) {
    ASSERT_EQ(all[i].recno, expected[i]);
    ASSERT_TRUE(ntx->find(all[i].key, all[i].recno)) << i;
    ASSERT_EQ(ntx->recno(), all[i].recno);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ForeignIndex,
    ::testing::Values(FixtureIndex{"INITIAL/", "EMPCODE.NTX", "EMPCODE", "CODE", 6},
                      FixtureIndex{"INITIAL/", "EMPDEPT.NTX", "EMPDEPT", "DEPT + DToS( HIRED )",
                                   12},
                      FixtureIndex{"", "EMPCODE.NTX", "EMPCODE", "CODE", 6},
                      FixtureIndex{"", "EMPDEPT.NTX", "EMPDEPT", "DEPT + DToS( HIRED )", 12}));

// The reference run computes the sequence in the dialect's numbers (doubles), whose rounding of
// s * 1103515245 is part of which codes are sought.
TEST(ForeignIndex, PseudoRandomSeeksFindTheReferenceCount) {
  auto ntx = NtxFile::open(kDir + "EMPCODE.NTX", true);
  const double n = 2000;
  double s = 12345;
  int found = 0;
  for (int i = 0; i < 100000; ++i) {
    s = std::fmod(s * 1103515245.0 + 12345.0, 2147483648.0);
    auto rec = static_cast<uint32_t>(std::fmod(s, 2 * n) + 1);
    if (ntx->seek(code(rec), false)) {
      ++found;
      ASSERT_EQ(ntx->recno(), rec);
    } else {
      ASSERT_TRUE(ntx->eof());
    }
  }
  EXPECT_EQ(found, 50480);
}

TEST(ForeignIndex, PartialAndSoftSeeksOnTheDepartmentOrder) {
  auto ntx = NtxFile::open(kDir + "INITIAL/EMPDEPT.NTX", true);
  // Department D007 in the initial state: records i with i % 50 == 7.
  ASSERT_TRUE(ntx->seek("D007", false));
  int count = 0;
  for (bool ok = true; ok && ntx->key().compare(0, 4, "D007") == 0; ok = ntx->next()) {
    EXPECT_EQ(ntx->recno() % 50, 7u);
    ++count;
  }
  EXPECT_EQ(count, 40);

  EXPECT_FALSE(ntx->seek("D0075", false));
  EXPECT_TRUE(ntx->eof());
  EXPECT_FALSE(ntx->seek("D0075", true));  // soft: the next department
  EXPECT_EQ(ntx->key().substr(0, 4), "D008");
  EXPECT_FALSE(ntx->seek("E", true));
  EXPECT_TRUE(ntx->eof());
  EXPECT_TRUE(ntx->seek("", false));  // an empty key matches the first entry
  EXPECT_EQ(ntx->key().substr(0, 4), "D000");
}

TEST(ForeignIndex, UpdatedFixtureHasAFreeListAndRaisedVersion) {
  auto before = NtxFile::open(kDir + "INITIAL/EMPDEPT.NTX", true);
  auto after = NtxFile::open(kDir + "EMPDEPT.NTX", true);
  EXPECT_GT(after->version(), before->version());
  EXPECT_EQ(after->validate(), "");
}

}  // namespace
}  // namespace payora::dbf
