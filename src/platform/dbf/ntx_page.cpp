#include "platform/dbf/ntx_page.h"

#include <cerrno>
#include <cstring>

#include "platform/dbf/bytes.h"
#include "platform/xbase/error.h"

namespace payora::dbf {

namespace {

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

bool soundPointer(uint32_t offset, uint64_t fileSize) {
  return offset >= kNtxPageSize && offset % kNtxPageSize == 0 &&
         static_cast<uint64_t>(offset) + kNtxPageSize <= fileSize;
}

}  // namespace

void ntxCorrupt(const std::string& filename, const std::string& what) {
  xbase::ErrorInfo e;
  e.genCode = xbase::kErrCorruption;
  e.subsystem = "DBFNTX";
  e.subCode = 1012;
  e.filename = filename;
  e.description = "Corruption detected in index " + filename + ": " + what;
  throw xbase::XbaseError(std::move(e));
}

void ntxSystemError(int genCode, const std::string& filename, const std::string& action, int err) {
  xbase::ErrorInfo e;
  e.genCode = genCode;
  e.subsystem = "DBFNTX";
  e.filename = filename;
  e.osCode = err == ENOENT ? 2 : (err == EACCES || err == EPERM || err == EROFS) ? 5 : err;
  e.description = action + " " + filename + ": " + std::strerror(err);
  e.canRetry = genCode == xbase::kErrOpen || genCode == xbase::kErrCreate;
  throw xbase::XbaseError(std::move(e));
}

int ntxMaxItems(int keySize) {
  int m = static_cast<int>((kNtxPageSize - 2) / (keySize + 10)) - 1;
  if (m & 1) --m;
  return m;
}

NtxHeader decodeNtxHeader(const uint8_t* p, uint64_t fileSize, const std::string& filename) {
  NtxHeader h;
  h.signature = get16(p);
  h.version = get16(p + 2);
  h.root = get32(p + 4);
  h.freeList = get32(p + 8);
  h.itemSize = get16(p + 12);
  h.keySize = get16(p + 14);
  h.decimals = get16(p + 16);
  h.maxItems = get16(p + 18);
  h.halfItems = get16(p + 20);
  if ((h.signature & 0xFF) != kNtxSignature) ntxCorrupt(filename, "not an NTX index header");
  if (h.keySize == 0 || h.keySize > 340 || h.itemSize != h.keySize + 8)
    ntxCorrupt(filename, "impossible key size " + std::to_string(h.keySize));
  if (h.maxItems < 2 || (h.maxItems + 1u) * (h.itemSize + 2u) + 2u > kNtxPageSize)
    ntxCorrupt(filename, "impossible page item count " + std::to_string(h.maxItems));
  if (h.halfItems < 1 || h.halfItems > h.maxItems / 2)
    ntxCorrupt(filename, "impossible half-page item count " + std::to_string(h.halfItems));
  if (!soundPointer(h.root, fileSize))
    ntxCorrupt(filename, "root page " + hex(h.root) + " outside the file");
  if (h.freeList != 0 && !soundPointer(h.freeList, fileSize))
    ntxCorrupt(filename, "free page list " + hex(h.freeList) + " outside the file");
  const char* expr = reinterpret_cast<const char*>(p + 22);
  h.keyExpr.assign(expr, strnlen(expr, kNtxExprSize));
  h.unique = p[kNtxUniqueOffset] != 0;
  return h;
}

void encodeNtxHeader(const NtxHeader& h, uint8_t* p) {
  std::memset(p, 0, kNtxPageSize);
  put16(p, h.signature);
  put16(p + 2, h.version);
  put32(p + 4, h.root);
  put32(p + 8, h.freeList);
  put16(p + 12, h.itemSize);
  put16(p + 14, h.keySize);
  put16(p + 16, h.decimals);
  put16(p + 18, h.maxItems);
  put16(p + 20, h.halfItems);
  std::memcpy(p + 22, h.keyExpr.data(), std::min<size_t>(h.keyExpr.size(), kNtxExprSize - 1));
  p[kNtxUniqueOffset] = h.unique ? 1 : 0;
}

NtxNode decodeNtxPage(const uint8_t* p, const NtxHeader& h, uint32_t offset, uint64_t fileSize,
                      const std::string& filename) {
  const int count = get16(p);
  // Named only when something is wrong: decoding is on the path of every page read.
  auto where = [offset] { return "page " + hex(offset); };
  if (count > h.maxItems)
    ntxCorrupt(filename, where() + " holds " + std::to_string(count) + " items, more than " +
                             std::to_string(h.maxItems));
  const uint32_t firstItem = 2 + 2 * (h.maxItems + 1u);
  NtxNode node;
  node.items.resize(count + 1);
  int children = 0;
  for (int i = 0; i <= count; ++i) {
    uint32_t at = get16(p + 2 + 2 * i);
    if (at < firstItem || at + h.itemSize > kNtxPageSize)
      ntxCorrupt(filename,
                 where() + " has item offset " + std::to_string(at) + " outside the page");
    NtxItem& it = node.items[i];
    it.child = get32(p + at);
    if (it.child != 0) {
      ++children;
      if (!soundPointer(it.child, fileSize) || it.child == offset)
        ntxCorrupt(filename, where() + " points to page " + hex(it.child) + " outside the file");
    }
    if (i < count) {
      it.recno = get32(p + at + 4);
      it.key.assign(reinterpret_cast<const char*>(p + at + 8), h.keySize);
    }
  }
  if (children != 0 && children != count + 1)
    ntxCorrupt(filename, where() + " mixes leaf items and child pointers");
  return node;
}

void encodeNtxPage(const NtxNode& node, const NtxHeader& h, uint8_t* p) {
  encodeNtxItems(h, node.count(), p,
                 [&](int i, uint32_t* child, uint32_t* recno, std::size_t* keyLen) {
                   const NtxItem& it = node.items[static_cast<std::size_t>(i)];
                   *child = it.child;
                   *recno = it.recno;
                   *keyLen = it.key.size();
                   return it.key.data();
                 });
}

}  // namespace payora::dbf
