// Damaged index files give an error naming the file, never a crash, a hang or a wrong walk.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ntx_temp.h"
#include "platform/dbf/ntx_file.h"
#include "platform/xbase/error.h"

namespace payora::dbf {
namespace {

using testing::NtxTempDir;

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = v >> 8;
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}

// A three-level index of 6-byte keys; answers the root page offset.
uint32_t makeIndex(const std::string& path) {
  auto ntx = NtxFile::create(path, "CODE", 6, 0, false);
  std::vector<NtxEntry> sorted;
  for (uint32_t i = 1; i <= 5000; ++i) sorted.push_back({ntxNumericKey(i, 6, 0), i});
  ntx->build(sorted);
  ntx.reset();
  return get32(readBytes(path), 4);
}

struct Damage {
  const char* name;
  std::function<void(std::vector<uint8_t>&, uint32_t root)> apply;
  const char* expect;  // part of the description
};

TEST(NtxDamage, EveryDamageIsReportedWithTheFileName) {
  const uint32_t firstItem = 2 + 2 * 63;  // 6-byte keys: 62 items per page
  std::vector<Damage> cases = {
      {"signature", [](auto& b, uint32_t) { put16(b, 0, 0x0042); }, "not an NTX index"},
      {"key size", [](auto& b, uint32_t) { put16(b, 14, 0); }, "key size"},
      {"item size", [](auto& b, uint32_t) { put16(b, 12, 99); }, "key size"},
      {"max items", [](auto& b, uint32_t) { put16(b, 18, 900); }, "item count"},
      {"half items", [](auto& b, uint32_t) { put16(b, 20, 0); }, "half-page"},
      {"root outside", [](auto& b, uint32_t) { put32(b, 4, 0x7FFFFC00); }, "root page"},
      {"root unaligned", [](auto& b, uint32_t) { put32(b, 4, 1500); }, "root page"},
      {"free list outside", [](auto& b, uint32_t) { put32(b, 8, 0x100000); }, "free page list"},
      {"item count", [](auto& b, uint32_t root) { put16(b, root, 700); }, "holds 700 items"},
      {"item offset", [](auto& b, uint32_t root) { put16(b, root + 2, 1020); }, "outside the page"},
      {"child outside", [&](auto& b, uint32_t root) { put32(b, root + firstItem, 0x00F00000); },
       "outside the file"},
      {"child is itself", [&](auto& b, uint32_t root) { put32(b, root + firstItem, root); },
       "outside the file"},
      {"leaf and branch mixed", [&](auto& b, uint32_t root) { put32(b, root + firstItem, 0); },
       "mixes"},
      {"pages loop",
       [&](auto& b, uint32_t root) {
         // The first child's first child points back to the root.
         uint32_t child = get32(b, root + firstItem);
         put32(b, child + firstItem, root);
       },
       "loop"},
      {"truncated", [](auto& b, uint32_t) { b.resize(1500); }, "too short"},
      {"header only", [](auto& b, uint32_t) { b.resize(600); }, "too short"},
  };
  NtxTempDir dir;
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.name);
    const std::string path = dir.file("D.NTX");
    uint32_t root = makeIndex(path);
    auto bytes = readBytes(path);
    d.apply(bytes, root);
    writeBytes(path, bytes);
    std::string description;
    try {
      auto ntx = NtxFile::open(path, true);
      std::string fault = ntx->validate();
      if (!fault.empty()) description = fault;
      for (bool ok = ntx->first(); ok; ok = ntx->next()) {
      }
      ntx->seek("004000", false);
      ntx->last();
    } catch (const xbase::XbaseError& e) {
      EXPECT_EQ(e.info().genCode, xbase::kErrCorruption);
      EXPECT_EQ(e.info().subsystem, "DBFNTX");
      EXPECT_EQ(e.info().filename, path);
      if (description.empty()) description = e.info().description;
    }
    EXPECT_NE(description.find(d.expect), std::string::npos) << description;
  }
}

TEST(NtxDamage, UpdatesOnADamagedPageFailCleanly) {
  NtxTempDir dir;
  const std::string path = dir.file("D.NTX");
  uint32_t root = makeIndex(path);
  auto bytes = readBytes(path);
  put16(bytes, root, 700);
  writeBytes(path, bytes);
  auto ntx = NtxFile::open(path, false);
  EXPECT_THROW(ntx->insert("000100", 9), xbase::XbaseError);
  EXPECT_THROW(ntx->remove("000100", 100), xbase::XbaseError);
  // Rebuilding replaces the damaged pages.
  ntx->build({{"000001", 1}});
  EXPECT_EQ(ntx->validate(), "");
  EXPECT_EQ(ntx->count(), 1u);
}

}  // namespace
}  // namespace payora::dbf
