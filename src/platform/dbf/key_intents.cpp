#include "platform/dbf/key_intents.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/dbf/bytes.h"
#include "platform/dbf/crash_points.h"
#include "platform/dbf/file_error.h"
#include "platform/dbf/os_file.h"

namespace payora::dbf {

namespace {

constexpr std::size_t kFlagsPage = 4096;
constexpr std::size_t kFlagsAt = 64;  // flag of slot i at kFlagsAt + i
constexpr int kSlots = 256;
constexpr std::size_t kSlotSize = 16 * 1024;
constexpr std::uint64_t kSlotLockBase = kLockBase + 1024;  // + slot, on this file
constexpr std::uint32_t kNoteMagic = 0x544E494B;           // "KINT"
constexpr std::size_t kNoteHead = 20;  // magic, CRC, length, record number, index count

std::uint64_t slotOffset(int i) { return kFlagsPage + static_cast<std::uint64_t>(i) * kSlotSize; }

void append16(std::vector<std::uint8_t>& out, std::size_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

bool slotLock(int fd, int i, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(kSlotLockBase + static_cast<std::uint64_t>(i));
  fl.l_len = 1;
  int rc;
  do {
    rc = ::fcntl(fd, F_OFD_SETLK, &fl);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

std::uint8_t flagOf(std::uint8_t* flags, int i) {
  return std::atomic_ref<std::uint8_t>(flags[kFlagsAt + static_cast<std::size_t>(i)])
      .load(std::memory_order_acquire);
}

// The note of slot `bytes`, false when it is not a whole one.
bool decodeNote(const std::uint8_t* p, std::size_t size, KeyIntent& out) {
  if (size < kNoteHead || get32(p) != kNoteMagic) return false;
  const std::uint32_t length = get32(p + 8);
  if (length < kNoteHead || length > size || crcOf(p + 8, length - 8) != get32(p + 4)) return false;
  out.recno = get32(p + 12);
  const std::uint32_t count = get32(p + 16);
  std::size_t at = kNoteHead;
  auto take16 = [&](std::size_t& v) {
    if (at + 2 > length) return false;
    v = static_cast<std::size_t>(p[at] | (p[at + 1] << 8));
    at += 2;
    return true;
  };
  for (std::uint32_t k = 0; k < count; ++k) {
    KeyIntent::Index ix;
    std::size_t n = 0;
    if (!take16(n) || at + n + 1 > length) return false;
    ix.path.assign(reinterpret_cast<const char*>(p + at), n);
    at += n;
    ix.hasOld = p[at++] != 0;
    if (!take16(n) || at + n > length) return false;
    ix.oldKey.assign(reinterpret_cast<const char*>(p + at), n);
    at += n;
    out.indexes.push_back(std::move(ix));
  }
  return at == length;
}

}  // namespace

KeyIntents::KeyIntents(std::string tablePath)
    : tablePath_(std::move(tablePath)), path_(pathFor(tablePath_)) {}

KeyIntents::~KeyIntents() {
  if (slotMap_) ::munmap(slotMap_, kSlotSize);
  if (flags_) ::munmap(flags_, kFlagsPage);
  if (fd_ >= 0) ::close(fd_);  // lets go of the slot
}

void KeyIntents::ensureSize(std::uint64_t size) {
  struct stat st;
  if (::fstat(fd_, &st) != 0) throwSystem(xbase::kErrRead, path_, "Cannot read the size of", errno);
  if (static_cast<std::uint64_t>(st.st_size) >= size) return;
  // A zero written at the last byte: the file grows and never shrinks, whoever else grows it
  // at the same time (that byte is ours: the end of our slot, or unused in the flags page).
  const char zero = 0;
  if (::pwrite(fd_, &zero, 1, static_cast<off_t>(size - 1)) != 1)
    throwSystem(xbase::kErrWrite, path_, "Cannot size", errno);
}

bool KeyIntents::openFile() {
  if (flags_) return true;
  if (fd_ < 0) {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) return false;  // a folder we may not write in: no notes, as before
  }
  ensureSize(kFlagsPage);
  void* p = ::mmap(nullptr, kFlagsPage, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (p == MAP_FAILED) throwSystem(xbase::kErrOpen, path_, "Cannot map", errno);
  flags_ = static_cast<std::uint8_t*>(p);
  return true;
}

bool KeyIntents::claim() {
  if (slot_ >= 0) return true;
  if (!openFile()) return false;
  for (int i = 0; i < kSlots; ++i) {
    if (flagOf(flags_, i) != 0 || !slotLock(fd_, i, F_WRLCK)) continue;
    if (flagOf(flags_, i) != 0) {  // a dead station's note, left for its repair
      slotLock(fd_, i, F_UNLCK);
      continue;
    }
    try {
      ensureSize(slotOffset(i + 1));
    } catch (...) {
      slotLock(fd_, i, F_UNLCK);
      throw;
    }
    void* p = ::mmap(nullptr, kSlotSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd_,
                     static_cast<off_t>(slotOffset(i)));
    if (p == MAP_FAILED) {
      slotLock(fd_, i, F_UNLCK);
      throwSystem(xbase::kErrOpen, path_, "Cannot map", errno);
    }
    slotMap_ = static_cast<std::uint8_t*>(p);
    slot_ = i;
    return true;
  }
  throw xbase::XbaseError(fileError(xbase::kErrLimit, 1016, tablePath_,
                                    "more than 256 stations are changing the table at once"));
}

void KeyIntents::record(const KeyIntent& intent) {
  if (!claim()) return;
  note_.assign(kNoteHead, 0);
  for (const KeyIntent::Index& ix : intent.indexes) {
    append16(note_, ix.path.size());
    note_.insert(note_.end(), ix.path.begin(), ix.path.end());
    note_.push_back(ix.hasOld ? 1 : 0);
    append16(note_, ix.oldKey.size());
    note_.insert(note_.end(), ix.oldKey.begin(), ix.oldKey.end());
  }
  if (note_.size() > kSlotSize)
    throw xbase::XbaseError(fileError(xbase::kErrLimit, 1016, tablePath_,
                                      "the index paths of the table are too long to note"));
  put32(note_.data(), kNoteMagic);
  put32(note_.data() + 8, static_cast<std::uint32_t>(note_.size()));
  put32(note_.data() + 12, intent.recno);
  put32(note_.data() + 16, static_cast<std::uint32_t>(intent.indexes.size()));
  put32(note_.data() + 4, crcOf(note_.data() + 8, note_.size() - 8));
  crashPoint(path_, slotOffset(slot_), {reinterpret_cast<const char*>(note_.data()), note_.size()});
  std::memcpy(slotMap_, note_.data(), note_.size());
  const std::size_t flag = kFlagsAt + static_cast<std::size_t>(slot_);
  crashPoint(path_, flag, "\1");
  std::atomic_ref<std::uint8_t>(flags_[flag]).store(1, std::memory_order_release);
}

void KeyIntents::clear() {
  if (slot_ < 0 || flagOf(flags_, slot_) == 0) return;
  const std::size_t flag = kFlagsAt + static_cast<std::size_t>(slot_);
  crashPoint(path_, flag, std::string_view("\0", 1));
  std::atomic_ref<std::uint8_t>(flags_[flag]).store(0, std::memory_order_release);
}

void KeyIntents::repairLeftovers(const std::function<bool(const KeyIntent&)>& repair, bool own) {
  if (!openFile()) return;
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < kSlots; ++i) {
    if (flagOf(flags_, i) == 0) continue;
    const bool mine = i == slot_;
    if (mine ? !own : !slotLock(fd_, i, F_WRLCK)) continue;  // its station is alive
    try {
      if (flagOf(flags_, i) != 0) {
        bytes.resize(kSlotSize);
        ssize_t n = ::pread(fd_, bytes.data(), kSlotSize, static_cast<off_t>(slotOffset(i)));
        KeyIntent in;
        if (n <= 0 || !decodeNote(bytes.data(), static_cast<std::size_t>(n), in) || repair(in)) {
          const std::size_t flag = kFlagsAt + static_cast<std::size_t>(i);
          crashPoint(path_, flag, std::string_view("\0", 1));
          std::atomic_ref<std::uint8_t>(flags_[flag]).store(0, std::memory_order_release);
        }
      }
    } catch (...) {
      if (!mine) slotLock(fd_, i, F_UNLCK);
      throw;
    }
    if (!mine) slotLock(fd_, i, F_UNLCK);
  }
}

}  // namespace payora::dbf
