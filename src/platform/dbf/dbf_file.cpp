#include "platform/dbf/dbf_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

#include "platform/dbf/crash_points.h"
#include "platform/dbf/file_error.h"
#include "platform/xbase/session.h"

namespace payora::dbf {

namespace {

// Blocks read by a scan of a shared table, and the most a scan keeps before starting over.
constexpr std::size_t kScanBlockBytes = 32 * 1024;
constexpr std::size_t kScanLimitBytes = 8 * 1024 * 1024;
constexpr std::size_t kCacheBytes = 64 * 1024;
constexpr std::uint64_t kImageLimit = 256ULL * 1024 * 1024;
constexpr std::size_t kChunkBytes = 256 * 1024;  // a chunk of the image holds at most this
}  // namespace

std::unique_ptr<DbfFile> DbfFile::open(const std::string& path, bool readOnly) {
  auto f = std::unique_ptr<DbfFile>(new DbfFile());
  if (int err = f->file_.open(path, readOnly))
    throwSystem(xbase::kErrOpen, path, "Cannot open table", err);
  std::uint8_t prefix[kDbfPrefixSize];
  std::size_t n = f->file_.read(0, prefix, sizeof prefix);
  if (n < kDbfPrefixSize) throwCorrupt(path, "table header is truncated");
  std::uint32_t hlen = announcedHeaderLength({prefix, n});
  std::vector<std::uint8_t> bytes(hlen < kDbfPrefixSize ? kDbfPrefixSize : hlen);
  std::size_t got = f->file_.read(0, bytes.data(), bytes.size());
  bytes.resize(got);
  f->header_ = parseDbfHeader(bytes, path);
  std::uint64_t size = f->file_.size();
  std::uint64_t need = f->header_.headerLength +
                       static_cast<std::uint64_t>(f->header_.recordCount) * f->header_.recordLength;
  if (size < need)
    throwCorrupt(
        path, "the header counts " + std::to_string(f->header_.recordCount) +
                  " records but the file holds only " +
                  std::to_string(size < f->header_.headerLength
                                     ? 0
                                     : (size - f->header_.headerLength) / f->header_.recordLength));
  return f;
}

std::unique_ptr<DbfFile> DbfFile::create(const std::string& path,
                                         const std::vector<FieldSpec>& fields) {
  DbfHeader h = layoutDbf(fields, path);
  auto f = std::unique_ptr<DbfFile>(new DbfFile());
  if (int err = f->file_.create(path))
    throwSystem(xbase::kErrCreate, path, "Cannot create table", err);
  f->header_ = std::move(h);
  f->stampDate();
  auto bytes = serializeDbfHeader(f->header_);
  bytes.push_back(0x1A);
  f->file_.write(0, bytes.data(), bytes.size());
  return f;
}

DbfFile::~DbfFile() {
  try {
    if (file_.isOpen()) flush();
  } catch (const xbase::XbaseError&) {
  }
}

int DbfFile::fieldIndex(std::string_view name) const {
  std::size_t n = name.size();
  while (n > 0 && name[n - 1] == ' ') --n;
  for (std::size_t i = 0; i < header_.fields.size(); ++i) {
    const std::string& f = header_.fields[i].name;
    if (f.size() != n) continue;
    bool same = true;
    for (std::size_t k = 0; k < n && same; ++k)
      same = std::toupper(static_cast<unsigned char>(name[k])) == f[k];
    if (same) return static_cast<int>(i);
  }
  return -1;
}

void DbfFile::setShared(bool shared) {
  if (useImage_) writeDirty();
  useImage_ = false;
  image_.clear();
  image_.shrink_to_fit();
  imageCount_ = 0;
  dirtyLo_ = dirtyHi_ = 0;
  shared_ = shared;
  cacheFirst_ = cacheCount_ = 0;
  if (shared) {
    cache_.clear();
    return;
  }
  const std::uint32_t len = header_.recordLength;
  std::uint64_t bytes = static_cast<std::uint64_t>(header_.recordCount) * len;
  if (bytes > kImageLimit) return;
  chunkShift_ = 0;
  while ((std::size_t{2} << chunkShift_) * len <= kChunkBytes) ++chunkShift_;
  resizeImage(header_.recordCount);
  const std::uint32_t per = 1u << chunkShift_;
  for (std::uint32_t r = 1; r <= imageCount_; r += per) {
    const std::size_t n = static_cast<std::size_t>(std::min(per, imageCount_ - r + 1)) * len;
    if (file_.read(header_.headerLength + static_cast<std::uint64_t>(r - 1) * len, imageAt(r), n) !=
        n) {
      image_.clear();
      imageCount_ = 0;
      throwCorrupt(path(), "the records are cut short by the end of file");
    }
  }
  useImage_ = true;
}

void DbfFile::resizeImage(std::uint32_t count) {
  const std::uint32_t per = 1u << chunkShift_;
  const std::size_t len = header_.recordLength;
  const std::size_t chunks = (static_cast<std::size_t>(count) + per - 1) >> chunkShift_;
  if (image_.size() > chunks) image_.resize(chunks);
  while (image_.size() < chunks)
    image_.push_back(std::make_unique_for_overwrite<char[]>(per * len));
  // Records added are blank, including ones a shrink left behind in a kept chunk.
  for (std::uint32_t r = imageCount_ + 1; r <= count;) {
    const std::uint32_t chunkEnd = ((r - 1) | (per - 1)) + 1;  // last record of r's chunk
    const std::uint32_t last = std::min(count, chunkEnd);
    std::memset(imageAt(r), ' ', (last - r + 1) * len);
    r = last + 1;
  }
  imageCount_ = count;
}

void DbfFile::writeDirty() {
  if (dirtyLo_ == 0) return;
  const std::uint32_t len = header_.recordLength;
  std::uint32_t hi = std::min(dirtyHi_, imageCount_);
  const std::uint32_t per = 1u << chunkShift_;
  for (std::uint32_t r = dirtyLo_; r <= hi;) {
    const std::uint32_t last = std::min(hi, ((r - 1) | (per - 1)) + 1);
    file_.write(header_.headerLength + static_cast<std::uint64_t>(r - 1) * len, imageAt(r),
                static_cast<std::size_t>(last - r + 1) * len);
    r = last + 1;
  }
  dirtyLo_ = dirtyHi_ = 0;
}

std::uint32_t DbfFile::refreshCount() {
  if (!shared_) return header_.recordCount;
  std::uint8_t b[4];
  if (file_.read(4, b, 4) == 4) {
    std::uint32_t count =
        b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    // Another station's count can only cover records it has written completely.
    std::uint64_t size = file_.size();
    std::uint64_t complete =
        size <= header_.headerLength ? 0 : (size - header_.headerLength) / header_.recordLength;
    header_.recordCount = count <= complete ? count : static_cast<std::uint32_t>(complete);
  }
  return header_.recordCount;
}

void DbfFile::readRecord(std::uint32_t recno, char* buf) {
  const std::uint32_t len = header_.recordLength;
  if (useImage_) {
    if (recno >= 1 && recno <= imageCount_)
      std::memcpy(buf, imageAt(recno), len);
    else
      std::memset(buf, ' ', len);  // taken by an append, not written yet
    return;
  }
  if (!shared_) {
    if (cacheFirst_ != 0 && recno >= cacheFirst_ && recno < cacheFirst_ + cacheCount_) {
      std::memcpy(buf, cache_.data() + static_cast<std::size_t>(recno - cacheFirst_) * len, len);
      return;
    }
    // Read ahead only when walking forward; a random read takes just its record.
    bool sequential = cacheFirst_ != 0 && recno == cacheFirst_ + cacheCount_;
    std::uint32_t per =
        sequential || recno == 1 ? static_cast<std::uint32_t>(kCacheBytes / len) : 1;
    if (per < 1) per = 1;
    std::uint32_t last = header_.recordCount;
    std::uint32_t want = recno <= last ? std::min(per, last - recno + 1) : 1;
    cache_.resize(static_cast<std::size_t>(want) * len);
    std::uint64_t off = header_.headerLength + static_cast<std::uint64_t>(recno - 1) * len;
    std::size_t got = file_.read(off, cache_.data(), cache_.size());
    std::uint32_t whole = static_cast<std::uint32_t>(got / len);
    if (whole == 0) {
      cacheFirst_ = cacheCount_ = 0;
      throwCorrupt(path(), "record " + std::to_string(recno) + " is cut short by the end of file");
    }
    cacheFirst_ = recno;
    cacheCount_ = whole;
    std::memcpy(buf, cache_.data(), len);
    return;
  }
  if (scanDepth_ > 0 && readFromScan(recno, buf)) return;
  std::uint64_t off = header_.headerLength + static_cast<std::uint64_t>(recno - 1) * len;
  if (file_.read(off, buf, len) != len)
    throwCorrupt(path(), "record " + std::to_string(recno) + " is cut short by the end of file");
}

bool DbfFile::readFromScan(std::uint32_t recno, char* buf) {
  const std::uint32_t len = header_.recordLength;
  const std::uint32_t per = std::max<std::uint32_t>(1, kScanBlockBytes / len);
  const std::uint32_t block = (recno - 1) / per;
  const std::uint32_t first = block * per + 1;
  ScanBlock* found = nullptr;
  for (auto& [number, b] : scanBlocks_)
    if (number == block) {
      found = &b;
      break;
    }
  if (!found) {
    if (scanBytes_ + static_cast<std::size_t>(per) * len > kScanLimitBytes) forgetScan();
    ScanBlock b;
    b.bytes.resize(static_cast<std::size_t>(per) * len);
    std::size_t got = file_.read(header_.headerLength + static_cast<std::uint64_t>(first - 1) * len,
                                 b.bytes.data(), b.bytes.size());
    b.count = static_cast<std::uint32_t>(got / len);
    b.bytes.resize(static_cast<std::size_t>(b.count) * len);
    scanBytes_ += b.bytes.size();
    scanBlocks_.emplace_back(block, std::move(b));
    found = &scanBlocks_.back().second;
  }
  if (recno - first >= found->count) return false;
  std::memcpy(buf, found->bytes.data() + static_cast<std::size_t>(recno - first) * len, len);
  return true;
}

void DbfFile::endScan() {
  if (scanDepth_ > 0 && --scanDepth_ == 0) forgetScan();
}

void DbfFile::forgetScan() {
  scanBlocks_.clear();
  scanBytes_ = 0;
}

const char* DbfFile::recordInMemory(std::uint32_t recno) const {
  if (!useImage_ || recno < 1 || recno > imageCount_) return nullptr;
  return imageAt(recno);
}

void DbfFile::writeRecord(std::uint32_t recno, const char* buf) {
  const std::uint32_t len = header_.recordLength;
  if (useImage_) {
    if (recno > imageCount_) resizeImage(recno);
    std::memcpy(imageAt(recno), buf, len);
    if (dirtyLo_ == 0 || recno < dirtyLo_) dirtyLo_ = recno;
    if (recno > dirtyHi_) dirtyHi_ = recno;
    headerDirty_ = true;
    return;
  }
  std::uint64_t off = header_.headerLength + static_cast<std::uint64_t>(recno - 1) * len;
  file_.write(off, buf, len);
  for (auto& [number, b] : scanBlocks_) {
    const std::uint32_t per = std::max<std::uint32_t>(1, kScanBlockBytes / len);
    const std::uint32_t first = number * per + 1;
    if (recno >= first && recno - first < b.count)
      std::memcpy(b.bytes.data() + static_cast<std::size_t>(recno - first) * len, buf, len);
  }
  if (cacheFirst_ != 0 && recno >= cacheFirst_ && recno < cacheFirst_ + cacheCount_)
    std::memcpy(cache_.data() + static_cast<std::size_t>(recno - cacheFirst_) * len, buf, len);
  headerDirty_ = true;
}

void DbfFile::stampDate() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  header_.year = tm.tm_year + 1900;
  header_.month = tm.tm_mon + 1;
  header_.day = tm.tm_mday;
}

void DbfFile::writeCountAndEof() {
  std::uint8_t b[8];
  encodeHeaderCount(header_, b);
  crashPoint(path(), 0, {reinterpret_cast<const char*>(b), sizeof b});
  file_.write(0, b, 8);
}

std::uint32_t DbfFile::appendRecord(const char* buf,
                                    const std::function<bool(std::uint32_t)>& whileHeld) {
  const std::uint32_t len = header_.recordLength;
  if (!shared_) {
    std::uint32_t recno = header_.recordCount + 1;
    if (whileHeld && !whileHeld(recno)) return 0;
    header_.recordCount = recno;
    if (useImage_) {
      writeRecord(recno, buf);
      return recno;
    }
    std::uint64_t off = header_.headerLength + static_cast<std::uint64_t>(recno - 1) * len;
    file_.write(off, buf, len);
    headerDirty_ = true;
    return recno;
  }
  file_.waitLock(kHeaderLockByte, 1, true);
  std::uint32_t recno = 0;
  try {
    refreshCount();
    recno = header_.recordCount + 1;
    if (whileHeld && !whileHeld(recno)) {
      file_.unlock(kHeaderLockByte, 1);
      return 0;
    }
    std::uint64_t off = header_.headerLength + static_cast<std::uint64_t>(recno - 1) * len;
    std::vector<char> data(buf, buf + len);
    data.push_back(0x1A);
    crashPoint(path(), off, {data.data(), data.size()});
    file_.write(off, data.data(), data.size());
    header_.recordCount = recno;
    stampDate();
    writeCountAndEof();
  } catch (...) {
    file_.unlock(kHeaderLockByte, 1);
    throw;
  }
  file_.unlock(kHeaderLockByte, 1);
  return recno;
}

std::uint32_t DbfFile::reserveAppend() {
  header_.recordCount += 1;
  headerDirty_ = true;
  return header_.recordCount;
}

void DbfFile::flush() {
  if (file_.readOnly()) return;
  if (useImage_) writeDirty();
  if (!headerDirty_) return;
  headerDirty_ = false;
  stampDate();
  if (shared_) {
    // The count on disk is kept by the append section; only the date changes here.
    std::uint8_t full[8];
    encodeHeaderCount(header_, full);
    file_.write(1, full + 1, 3);
    return;
  }
  writeCountAndEof();
  std::uint8_t eof = 0x1A;
  file_.write(
      header_.headerLength + static_cast<std::uint64_t>(header_.recordCount) * header_.recordLength,
      &eof, 1);
}

void DbfFile::truncateTo(std::uint32_t count) {
  if (useImage_) {
    resizeImage(count);
    writeDirty();
  }
  header_.recordCount = count;
  cacheFirst_ = cacheCount_ = 0;
  std::uint64_t end =
      header_.headerLength + static_cast<std::uint64_t>(count) * header_.recordLength;
  file_.truncate(end);
  std::uint8_t eof = 0x1A;
  file_.write(end, &eof, 1);
  stampDate();
  writeCountAndEof();
  headerDirty_ = false;
}

}  // namespace payora::dbf
