#include "platform/dbf/ntx_page_log.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dbf/bytes.h"
#include "platform/dbf/crash_points.h"
#include "platform/dbf/ntx_page.h"
#include "platform/xbase/error.h"

namespace payora::dbf {

namespace {

// Frame layout: magic (8), CRC-32 of every byte after it (4), frame length (4), entry count (4),
// zero (4), then per entry the page offset (4) and the page image (1024).
constexpr char kMagic[8] = {'P', 'Y', 'N', 'T', 'X', 'L', 'O', 'G'};
constexpr std::size_t kHead = 24;
constexpr std::size_t kEntry = 4 + kNtxPageSize;
// More entries than any update of a 4 GB index could write means the head is garbage.
constexpr std::uint32_t kMaxEntries = 1u << 22;
// The mapped part of the log: an update splitting every level of a deep tree writes far less.
constexpr std::size_t kMapSize = 64 * 1024;

void writeAll(int fd, std::uint64_t offset, const std::uint8_t* buf, std::size_t len,
              const std::string& path) {
  crashPoint(path, offset, {reinterpret_cast<const char*>(buf), len});
  std::size_t done = 0;
  while (done < len) {
    ssize_t n = ::pwrite(fd, buf + done, len - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ntxSystemError(xbase::kErrWrite, path, "Write error in", errno);
    }
    done += static_cast<std::size_t>(n);
  }
}

// Bytes read, fewer only at the end of the file.
std::size_t readSome(int fd, std::uint64_t offset, std::uint8_t* buf, std::size_t len,
                     const std::string& path) {
  std::size_t done = 0;
  while (done < len) {
    ssize_t n = ::pread(fd, buf + done, len - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ntxSystemError(xbase::kErrRead, path, "Read error in", errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace

NtxPageLog::NtxPageLog(std::string indexPath, bool readOnly)
    : indexPath_(std::move(indexPath)), path_(pathFor(indexPath_)), readOnly_(readOnly) {}

NtxPageLog::~NtxPageLog() {
  if (map_) ::munmap(map_, kMapSize);
  if (fd_ >= 0) ::close(fd_);
}

void NtxPageLog::map() {
  if (map_ || readOnly_) return;
  openFile(true);
  struct stat st;
  if (::fstat(fd_, &st) != 0)
    ntxSystemError(xbase::kErrRead, path_, "Cannot read the size of", errno);
  // Never made shorter: another station may have mapped it, or written a longer frame.
  if (static_cast<std::uint64_t>(st.st_size) < kMapSize && ::ftruncate(fd_, kMapSize) != 0)
    ntxSystemError(xbase::kErrWrite, path_, "Cannot size the page log", errno);
  void* p = ::mmap(nullptr, kMapSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (p != MAP_FAILED) map_ = static_cast<std::uint8_t*>(p);  // else every write is a pwrite
}

bool NtxPageLog::openFile(bool create) {
  if (fd_ >= 0) return true;
  int flags = (readOnly_ ? O_RDONLY : O_RDWR) | O_CLOEXEC | (create ? O_CREAT : 0);
  fd_ = ::open(path_.c_str(), flags, 0666);
  if (fd_ >= 0) return true;
  if (errno == ENOENT && !create) return false;
  ntxSystemError(create ? xbase::kErrCreate : xbase::kErrOpen, path_, "Cannot open the page log",
                 errno);
}

void NtxPageLog::begin() {
  frame_.resize(kHead);
  count_ = 0;
}

std::uint8_t* NtxPageLog::add(std::uint32_t offset) {
  const std::size_t at = frame_.size();
  frame_.resize(at + kEntry);
  put32(frame_.data() + at, offset);
  ++count_;
  return frame_.data() + at + 4;
}

void NtxPageLog::seal() {
  std::uint8_t* h = frame_.data();
  std::memcpy(h, kMagic, sizeof kMagic);
  put32(h + 12, static_cast<std::uint32_t>(frame_.size()));
  put32(h + 16, static_cast<std::uint32_t>(count_));
  put32(h + 20, 0);
  put32(h + 8, crcOf(h + 12, frame_.size() - 12));
}

void NtxPageLog::write() {
  map();
  if (map_ && frame_.size() <= kMapSize) {
    crashPoint(path_, 0, {reinterpret_cast<const char*>(frame_.data()), frame_.size()});
    std::memcpy(map_, frame_.data(), frame_.size());
  } else {
    writeAll(fd_, 0, frame_.data(), frame_.size(), path_);
  }
}

void NtxPageLog::apply(int indexFd) const {
  for (std::size_t i = 0; i < count_; ++i)
    writeAll(indexFd, offsetAt(i), pageAt(i), kNtxPageSize, indexPath_);
}

void NtxPageLog::clear() {
  static const std::uint8_t kZero[sizeof kMagic] = {};
  if (fd_ < 0) return;
  if (map_) {
    crashPoint(path_, 0, {reinterpret_cast<const char*>(kZero), sizeof kZero});
    std::memset(map_, 0, sizeof kZero);
  } else {
    writeAll(fd_, 0, kZero, sizeof kZero, path_);
  }
  // A frame past the mapped part came from an exclusive index's flush (no other station has the
  // index open): the room it took is given back, down to the part that may be mapped.
  if (frame_.size() > kMapSize) {
    (void)!::ftruncate(fd_, kMapSize);
    frame_.clear();
    frame_.shrink_to_fit();
    count_ = 0;
  }
}

void NtxPageLog::reset() {
  // Not truncated: another station may still have it mapped.
  if (openFile(false)) clear();
}

bool NtxPageLog::readLeftover() {
  count_ = 0;
  if (!openFile(false)) return false;
  frame_.resize(kHead);
  if (readSome(fd_, 0, frame_.data(), kHead, path_) < kHead) return false;
  const std::uint8_t* h = frame_.data();
  if (std::memcmp(h, kMagic, sizeof kMagic) != 0) return false;
  const std::uint32_t length = get32(h + 12), entries = get32(h + 16);
  if (entries == 0 || entries > kMaxEntries || length != kHead + entries * kEntry) return false;
  const std::uint32_t crc = get32(h + 8);
  frame_.resize(length);
  if (readSome(fd_, kHead, frame_.data() + kHead, length - kHead, path_) < length - kHead)
    return false;
  if (crcOf(frame_.data() + 12, length - 12) != crc) return false;
  count_ = entries;
  // The header comes first and every page is a whole page past it.
  for (std::size_t i = 0; i < count_; ++i) {
    const std::uint32_t off = offsetAt(i);
    if ((i == 0) != (off == 0) || off % kNtxPageSize != 0) {
      count_ = 0;
      return false;
    }
  }
  return true;
}

std::uint32_t NtxPageLog::offsetAt(std::size_t i) const {
  return get32(frame_.data() + kHead + i * kEntry);
}

const std::uint8_t* NtxPageLog::pageAt(std::size_t i) const {
  return frame_.data() + kHead + i * kEntry + 4;
}

}  // namespace payora::dbf
