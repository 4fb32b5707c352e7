#include "platform/dbf/ntx_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>

#include "platform/dbf/bytes.h"
#include "platform/xbase/error.h"

namespace payora::dbf {

namespace {

// A sound tree of 32-bit page offsets is far shallower; deeper means the pages loop.
constexpr int kMaxDepth = 40;
// Decoded pages one index keeps between operations; past it the cache is emptied at the start
// of the next operation.
constexpr size_t kCacheLimit = 4096;
// Decoded pages of all the indexes open in the process are held to one budget: an operation that
// starts past it first lets go of the pages of this thread's other indexes, those used longest
// ago first, and then of its own.
constexpr size_t kCacheBudget = size_t{12} << 20;

std::atomic<size_t> gCachedBytes{0};
std::atomic<uint64_t> gTick{0};

struct Ledger {
  std::mutex m;
  std::vector<NtxTree*> trees;
};
Ledger& ledger() {
  static Ledger l;
  return l;
}

int compareKeys(const std::string& a, std::string_view b, size_t n) {
  return std::memcmp(a.data(), b.data(), n);
}

void lockByte(int fd, short type, const std::string& path) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(kNtxUpdateLockByte);
  fl.l_len = 1;
  int rc;
  do {
    rc = ::fcntl(fd, type == F_UNLCK ? F_OFD_SETLK : F_OFD_SETLKW, &fl);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0 && type != F_UNLCK) ntxSystemError(xbase::kErrLock, path, "Cannot lock index", errno);
}

void readExact(int fd, uint64_t offset, uint8_t* buf, size_t len, const std::string& path) {
  size_t done = 0;
  while (done < len) {
    ssize_t n = ::pread(fd, buf + done, len - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ntxSystemError(xbase::kErrRead, path, "Read error in index", errno);
    }
    if (n == 0)
      ntxCorrupt(path, "page at " + std::to_string(offset) + " lies past the end of the file");
    done += static_cast<size_t>(n);
  }
}

void writeExact(int fd, uint64_t offset, const uint8_t* buf, size_t len, const std::string& path) {
  size_t done = 0;
  while (done < len) {
    ssize_t n = ::pwrite(fd, buf + done, len - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ntxSystemError(xbase::kErrWrite, path, "Write error in index", errno);
    }
    done += static_cast<size_t>(n);
  }
}

}  // namespace

// Holds the update lock for one operation and makes sure the cache matches the file: another
// station's update (a changed version counter) drops every cached page. A write operation that
// ends normally writes its pages and raises the counter; one that fails discards its changes.
class NtxTree::Guard {
 public:
  Guard(NtxTree& t, bool write) : t_(t), write_(write), exceptions_(std::uncaught_exceptions()) {
    if (write && t.readOnly) {
      xbase::ErrorInfo e;
      e.genCode = xbase::kErrReadonly;
      e.subsystem = "DBFNTX";
      e.filename = t.path;
      e.description = "Index " + t.path + " is open read-only";
      throw xbase::XbaseError(std::move(e));
    }
    if (t.shared) {
      lockByte(t.fd_, write ? F_WRLCK : F_RDLCK, t.path);
      locked_ = true;
      try {
        t.syncWithFile(write);
      } catch (...) {
        lockByte(t.fd_, F_UNLCK, t.path);
        throw;
      }
      // Between operations every change is written, so the pages can simply be let go.
      if (t.cache_.size() > kCacheLimit) t.letGo();
    } else if (t.cache_.size() > kCacheLimit) {
      t.letGo();
    }
    t.lastUse_ = ++gTick;
    if (gCachedBytes.load() > kCacheBudget) t.makeRoom();
  }
  ~Guard() {
    bool failed = std::uncaught_exceptions() > exceptions_;
    try {
      if (write_ && t_.shared) {
        if (failed) {
          t_.dropCache();
          t_.reload_ = true;
        } else {
          t_.commitChanges();
        }
      } else if (write_ && !failed) {
        t_.pending_ = true;
      }
    } catch (...) {
      t_.dropCache();
      t_.reload_ = true;
    }
    if (locked_) lockByte(t_.fd_, F_UNLCK, t_.path);
  }

 private:
  NtxTree& t_;
  bool write_;
  bool locked_ = false;
  int exceptions_;
};

NtxTree::NtxTree(std::string p, int fd, bool ro)
    : path(std::move(p)),
      readOnly(ro),
      fd_(fd),
      log_(path, ro),
      owner_(std::this_thread::get_id()) {
  std::lock_guard lock(ledger().m);
  ledger().trees.push_back(this);
}

NtxTree::~NtxTree() {
  {
    std::lock_guard lock(ledger().m);
    std::erase(ledger().trees, this);
  }
  try {
    flush();
  } catch (...) {
  }
  ::close(fd_);
}

void NtxTree::refreshFileSize() {
  struct stat st;
  if (::fstat(fd_, &st) != 0)
    ntxSystemError(xbase::kErrRead, path, "Cannot read the size of", errno);
  uint64_t size = static_cast<uint64_t>(st.st_size) / kNtxPageSize * kNtxPageSize;
  size = std::max(size, overlayEnd_);  // pages of a leftover frame not yet in place
  if (size > fileSize_ || dirty_.empty()) fileSize_ = size;
}

void NtxTree::loadHeader() {
  // Another station may be in the middle of an update: its new pages are written before the
  // header that points to them. Reading under the update lock sees either the old or the new
  // header whole, and the size taken afterwards covers every page that header names.
  lockByte(fd_, F_RDLCK, path);
  try {
    refreshFileSize();
    if (fileSize_ < 2 * kNtxPageSize) ntxCorrupt(path, "file too short for an NTX index");
    recover(false);
    refreshFileSize();
    uint8_t buf[kNtxPageSize];
    readExact(fd_, 0, buf, kNtxPageSize, path);
    refreshFileSize();
    hdr = decodeNtxHeader(buf, fileSize_, path);
  } catch (...) {
    lockByte(fd_, F_UNLCK, path);
    throw;
  }
  lockByte(fd_, F_UNLCK, path);
}

void NtxTree::initEmpty(const NtxHeader& h) {
  hdr = h;
  hdr.root = kNtxPageSize;
  hdr.freeList = 0;
  fileSize_ = 2 * kNtxPageSize;
  log_.reset();  // a frame of an earlier index of this name is not about this one
  uint8_t buf[2 * kNtxPageSize];
  encodeNtxHeader(hdr, buf);
  NtxNode empty;
  empty.items.resize(1);
  encodeNtxPage(empty, hdr, buf + kNtxPageSize);
  writeExact(fd_, 0, buf, sizeof buf, path);
}

void NtxTree::syncWithFile(bool write) {
  uint8_t buf[12];
  readExact(fd_, 0, buf, sizeof buf, path);
  uint16_t version = static_cast<uint16_t>(buf[2] | (buf[3] << 8));
  if (version != hdr.version || reload_) {
    // Another station's update, or our own that failed: either may have been cut short.
    recover(write);
    readExact(fd_, 0, buf, sizeof buf, path);
    version = static_cast<uint16_t>(buf[2] | (buf[3] << 8));
    dropCache();
    reload_ = false;
    refreshFileSize();
    uint32_t root = get32(buf + 4), freeList = get32(buf + 8);
    auto sound = [&](uint32_t p) {
      return p >= kNtxPageSize && p % kNtxPageSize == 0 && p + uint64_t{kNtxPageSize} <= fileSize_;
    };
    if (!sound(root)) ntxCorrupt(path, "root page " + std::to_string(root) + " outside the file");
    if (freeList != 0 && !sound(freeList))
      ntxCorrupt(path, "free page list " + std::to_string(freeList) + " outside the file");
    hdr.version = version;
    hdr.root = root;
    hdr.freeList = freeList;
    ++gen_;
  } else if (write) {
    refreshFileSize();
  }
}

void NtxTree::cacheAdded() {
  // A decoded page: its items (with the key's own allocation when it is too long to be held
  // inside the string) and the bookkeeping of the node and the map.
  const size_t keyHeap = hdr.keySize > 15 ? hdr.keySize + 1u + 16u : 0u;
  const size_t bytes = sizeof(NtxNode) + 64 + (hdr.maxItems + 1u) * (sizeof(NtxItem) + keyHeap);
  cachedBytes_ += bytes;
  gCachedBytes += bytes;
}

void NtxTree::releaseCache() {
  cache_.clear();
  gCachedBytes -= cachedBytes_;
  cachedBytes_ = 0;
}

bool NtxTree::letGo() {
  if (shared) {
    if (!dirty_.empty()) return false;  // only inside an operation, which writes them
  } else {
    try {
      commitChanges();  // an unshared index writes its changed pages late anyway
    } catch (...) {
      return false;  // the pages stay; the write is tried again at flush
    }
  }
  releaseCache();
  return true;
}

void NtxTree::makeRoom() {
  {
    std::lock_guard lock(ledger().m);
    std::vector<NtxTree*> idle;
    for (NtxTree* t : ledger().trees)
      if (t != this && t->cachedBytes_ > 0 && t->owner_ == owner_) idle.push_back(t);
    std::sort(idle.begin(), idle.end(),
              [](const NtxTree* a, const NtxTree* b) { return a->lastUse_ < b->lastUse_; });
    for (NtxTree* t : idle) {
      if (gCachedBytes.load() <= kCacheBudget / 4 * 3) return;
      t->letGo();
    }
  }
  if (gCachedBytes.load() > kCacheBudget) letGo();
}

void NtxTree::dropCache() {
  releaseCache();
  dirty_.clear();
  headerDirty_ = false;
  ++gen_;
}

std::string NtxTree::pad(std::string_view key) const {
  std::string k(key.substr(0, hdr.keySize));
  k.resize(hdr.keySize, ' ');
  return k;
}

NtxNode& NtxTree::node(uint32_t page) {
  auto it = cache_.find(page);
  if (it != cache_.end()) return *it->second;
  uint8_t buf[kNtxPageSize];
  if (page < kNtxPageSize || page % kNtxPageSize != 0 || page + uint64_t{kNtxPageSize} > fileSize_)
    ntxCorrupt(path, "page " + std::to_string(page) + " outside the file");
  const uint8_t* bytes = buf;
  if (auto o = overlay_.find(page); o != overlay_.end())
    bytes = log_.pageAt(o->second);
  else
    readExact(fd_, page, buf, kNtxPageSize, path);
  auto n = std::make_unique<NtxNode>(decodeNtxPage(bytes, hdr, page, fileSize_, path));
  NtxNode& ref = *n;
  cache_.emplace(page, std::move(n));
  cacheAdded();
  return ref;
}

uint32_t NtxTree::allocPage() {
  uint32_t page;
  if (hdr.freeList != 0) {
    page = hdr.freeList;
    NtxNode& f = node(page);
    if (f.count() != 0) ntxCorrupt(path, "free page " + std::to_string(page) + " holds items");
    hdr.freeList = f.items[0].child;
  } else {
    if (fileSize_ + kNtxPageSize > 0xFFFFFC00ULL) {
      xbase::ErrorInfo e;
      e.genCode = xbase::kErrLimit;
      e.subsystem = "DBFNTX";
      e.filename = path;
      e.description = "Index " + path + " is full (4 GB)";
      throw xbase::XbaseError(std::move(e));
    }
    page = static_cast<uint32_t>(fileSize_);
    fileSize_ += kNtxPageSize;
  }
  headerDirty_ = true;
  auto [slotAt, added] = cache_.try_emplace(page);
  if (added) cacheAdded();
  auto& slot = slotAt->second;
  slot = std::make_unique<NtxNode>();
  slot->items.resize(1);
  dirty(page);
  return page;
}

void NtxTree::freePage(uint32_t page) {
  NtxNode& n = node(page);
  n.items.assign(1, NtxItem{hdr.freeList, 0, {}});
  hdr.freeList = page;
  headerDirty_ = true;
  dirty(page);
}

void NtxTree::commitChanges() {
  if (dirty_.empty() && !headerDirty_) return;
  NtxHeader h = hdr;
  ++h.version;
  log_.begin();
  encodeNtxHeader(h, log_.add(0));
  for (uint32_t page : dirty_) encodeNtxPage(*cache_.at(page), h, log_.add(page));
  log_.seal();
  log_.write();
  log_.apply(fd_);
  log_.clear();
  hdr.version = h.version;
  dirty_.clear();
  headerDirty_ = false;
}

bool NtxTree::leftoverToReplay() {
  if (!log_.readLeftover()) return false;
  // The header is written in place first: while it is still the old one, nothing of that update
  // reached the index and the frame is left alone (the next update writes over it).
  uint8_t now[12];
  readExact(fd_, 0, now, sizeof now, path);
  return std::memcmp(now, log_.pageAt(0), sizeof now) == 0;
}

void NtxTree::recover(bool exclusive) {
  if (!overlay_.empty()) {
    overlay_.clear();
    overlayEnd_ = 0;
    releaseCache();
  }
  if (!leftoverToReplay()) return;
  if (readOnly) {
    for (size_t i = 1; i < log_.count(); ++i) {
      overlay_[log_.offsetAt(i)] = i;
      overlayEnd_ = std::max<uint64_t>(overlayEnd_, log_.offsetAt(i) + uint64_t{kNtxPageSize});
    }
    return;
  }
  if (exclusive) {
    log_.apply(fd_);
    log_.clear();
    return;
  }
  // Two readers must never both wait to turn a shared lock into an exclusive one: let go first.
  lockByte(fd_, F_UNLCK, path);
  lockByte(fd_, F_WRLCK, path);
  if (leftoverToReplay()) {  // unless another station replayed it in between
    log_.apply(fd_);
    log_.clear();
  }
  lockByte(fd_, F_RDLCK, path);
}

void NtxTree::writeHeader() {
  uint8_t buf[kNtxPageSize];
  encodeNtxHeader(hdr, buf);
  writeExact(fd_, 0, buf, kNtxPageSize, path);
  headerDirty_ = false;
}

void NtxTree::flush() {
  if (shared || !pending_) return;
  commitChanges();
  pending_ = false;
}

// ---- cursor ----

template <class Less>
void NtxTree::descend(Less less) {
  path_.clear();
  uint32_t page = hdr.root;
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth) ntxCorrupt(path, "the pages form a loop below the root");
    NtxNode& n = node(page);
    int lo = 0, hi = n.count();
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (less(n.items[mid]))
        lo = mid + 1;
      else
        hi = mid;
    }
    path_.push_back({page, lo});
    if (n.leaf()) break;
    page = n.items[lo].child;
  }
}

void NtxTree::settle() {
  while (!path_.empty() && path_.back().idx >= node(path_.back().page).count()) path_.pop_back();
}

void NtxTree::settleBack() {
  while (!path_.empty() && path_.back().idx < 0) {
    path_.pop_back();
    if (!path_.empty()) path_.back().idx -= 1;
  }
}

void NtxTree::descendRightmost(uint32_t page) {
  for (;;) {
    if (path_.size() > kMaxDepth) ntxCorrupt(path, "the pages form a loop below the root");
    NtxNode& n = node(page);
    if (n.leaf()) {
      path_.push_back({page, n.count() - 1});
      break;
    }
    path_.push_back({page, n.count()});
    page = n.items[n.count()].child;
  }
  settleBack();
}

void NtxTree::descendLeftmost(uint32_t page) {
  for (;;) {
    if (path_.size() > kMaxDepth) ntxCorrupt(path, "the pages form a loop below the root");
    NtxNode& n = node(page);
    path_.push_back({page, 0});
    if (n.leaf()) break;
    page = n.items[0].child;
  }
  settle();
}

bool NtxTree::takePosition() {
  between_ = false;
  pathGen_ = gen_;
  if (path_.empty()) {
    eof = true;
    bof = false;
    curKey.clear();
    curRec = 0;
    return false;
  }
  const NtxItem& it = node(path_.back().page).items[path_.back().idx];
  curKey = it.key;
  curRec = it.recno;
  eof = false;
  bof = false;
  return true;
}

const NtxItem* NtxTree::at() {
  if (path_.empty()) return nullptr;
  return &node(path_.back().page).items[path_.back().idx];
}

bool NtxTree::stepNext() {
  if (path_.empty()) return false;
  Step s = path_.back();
  NtxNode& n = node(s.page);
  if (n.leaf()) {
    path_.back().idx += 1;
    settle();
  } else {
    path_.back().idx += 1;
    descendLeftmost(n.items[s.idx + 1].child);
  }
  return !path_.empty();
}

bool NtxTree::stepPrev() {
  if (path_.empty()) return false;
  Step s = path_.back();
  NtxNode& n = node(s.page);
  if (n.leaf()) {
    path_.back().idx -= 1;
    settleBack();
  } else {
    descendRightmost(n.items[s.idx].child);
  }
  return !path_.empty();
}

bool NtxTree::locateExact(const std::string& key, uint32_t recno) {
  auto lessKR = [&](const NtxItem& it) {
    int c = compareKeys(it.key, key, hdr.keySize);
    return c < 0 || (c == 0 && it.recno < recno);
  };
  descend(lessKR);
  settle();
  const NtxItem* it = at();
  if (it && it->recno == recno && it->key == key) return true;
  // Other engines may keep equal keys in another record order: look through them all.
  descend([&](const NtxItem& x) { return compareKeys(x.key, key, hdr.keySize) < 0; });
  settle();
  // A sound file holds at most (pages x items) entries; more steps mean pages reached twice.
  uint64_t budget = (fileSize_ / kNtxPageSize + 1) * (hdr.maxItems + 1u);
  for (it = at(); it && it->key == key; it = stepNext() ? at() : nullptr) {
    if (it->recno == recno) return true;
    if (--budget == 0) ntxCorrupt(path, "the pages form a loop (an entry is reached twice)");
  }
  descend(lessKR);
  settle();
  return false;
}

void NtxTree::relocate() {
  if (pathGen_ == gen_ || eof) return;
  between_ = !locateExact(curKey, curRec);
  pathGen_ = gen_;
}

bool NtxTree::first() {
  Guard g(*this, false);
  path_.clear();
  descendLeftmost(hdr.root);
  return takePosition();
}

bool NtxTree::last() {
  Guard g(*this, false);
  path_.clear();
  descendRightmost(hdr.root);
  return takePosition();
}

bool NtxTree::seek(std::string_view key, bool soft) {
  Guard g(*this, false);
  std::string k(key.substr(0, hdr.keySize));
  descend([&](const NtxItem& it) { return compareKeys(it.key, k, k.size()) < 0; });
  settle();
  const NtxItem* it = at();
  bool found = it && compareKeys(it->key, k, k.size()) == 0;
  if (!found && !soft) path_.clear();
  takePosition();
  return found;
}

bool NtxTree::find(std::string_view key, uint32_t recno) {
  Guard g(*this, false);
  if (!locateExact(pad(key), recno)) path_.clear();
  return takePosition();
}

bool NtxTree::next() {
  Guard g(*this, false);
  if (eof) return false;
  relocate();
  if (between_) return takePosition();
  if (!stepNext()) path_.clear();
  return takePosition();
}

bool NtxTree::prev() {
  Guard g(*this, false);
  if (!eof) relocate();
  if (eof || path_.empty()) {
    path_.clear();
    descendRightmost(hdr.root);
    return takePosition();
  }
  std::vector<Step> save = path_;
  if (stepPrev()) return takePosition();
  path_ = std::move(save);
  takePosition();
  bof = true;
  return false;
}

// ---- updates ----

bool NtxTree::insert(std::string_view key, uint32_t recno) {
  Guard g(*this, true);
  std::string k = pad(key);
  if (hdr.unique) {
    descend([&](const NtxItem& it) { return compareKeys(it.key, k, k.size()) < 0; });
    settle();
    const NtxItem* it = at();
    if (it && it->key == k) return false;
  }
  descend([&](const NtxItem& it) {
    int c = compareKeys(it.key, k, k.size());
    return c < 0 || (c == 0 && it.recno < recno);
  });
  {
    std::vector<Step> slot = path_;
    settle();
    const NtxItem* it = at();
    if (it && it->recno == recno && it->key == k) return false;  // already there
    path_ = std::move(slot);
  }
  Step s = path_.back();
  NtxNode& leaf = node(s.page);
  leaf.items.insert(leaf.items.begin() + s.idx, NtxItem{0, recno, k});
  dirty(s.page);
  splitUpward(static_cast<int>(path_.size()) - 1);
  path_.clear();
  ++gen_;
  return true;
}

void NtxTree::splitUpward(int level) {
  for (; level >= 0; --level) {
    uint32_t page = path_[level].page;
    NtxNode& n = node(page);
    if (n.count() <= hdr.maxItems) return;
    int h = n.count() / 2;
    uint32_t rightPage = allocPage();
    NtxNode& right = node(rightPage);
    right.items.assign(n.items.begin() + h + 1, n.items.end());
    NtxItem median = std::move(n.items[h]);
    n.items.resize(h + 1);
    n.items[h] = NtxItem{median.child, 0, {}};
    median.child = page;
    dirty(page);
    if (level == 0) {
      uint32_t rootPage = allocPage();
      NtxNode& root = node(rootPage);
      root.items.clear();
      root.items.push_back(std::move(median));
      root.items.push_back(NtxItem{rightPage, 0, {}});
      hdr.root = rootPage;
      headerDirty_ = true;
      return;
    }
    Step ps = path_[level - 1];
    NtxNode& parent = node(ps.page);
    parent.items.insert(parent.items.begin() + ps.idx, std::move(median));
    parent.items[ps.idx + 1].child = rightPage;
    dirty(ps.page);
  }
}

bool NtxTree::remove(std::string_view key, uint32_t recno) {
  Guard g(*this, true);
  std::string k = pad(key);
  if (!locateExact(k, recno)) {
    path_.clear();
    return false;
  }
  Step s = path_.back();
  NtxNode& n = node(s.page);
  if (n.leaf()) {
    n.items.erase(n.items.begin() + s.idx);
    dirty(s.page);
  } else {
    // Replace the entry by its predecessor, the last entry of the leaf below its left side.
    uint32_t page = n.items[s.idx].child;
    for (;;) {
      if (path_.size() > kMaxDepth) ntxCorrupt(path, "the pages form a loop below the root");
      NtxNode& c = node(page);
      if (c.leaf()) {
        if (c.count() == 0)
          ntxCorrupt(path, "empty page " + std::to_string(page) + " inside the tree");
        path_.push_back({page, c.count() - 1});
        break;
      }
      path_.push_back({page, c.count()});
      page = c.items[c.count()].child;
    }
    NtxNode& leaf = node(path_.back().page);
    NtxItem& pred = leaf.items[leaf.count() - 1];
    n.items[s.idx].recno = pred.recno;
    n.items[s.idx].key = std::move(pred.key);
    leaf.items.erase(leaf.items.begin() + (leaf.count() - 1));
    dirty(s.page);
    dirty(path_.back().page);
  }
  rebalance(static_cast<int>(path_.size()) - 1);
  path_.clear();
  ++gen_;
  return true;
}

void NtxTree::rebalance(int level) {
  for (; level >= 0; --level) {
    uint32_t page = path_[level].page;
    NtxNode& n = node(page);
    if (level == 0) {
      if (n.count() == 0 && !n.leaf()) {
        hdr.root = n.items[0].child;
        headerDirty_ = true;
        freePage(page);
      }
      return;
    }
    if (n.count() >= hdr.halfItems) return;
    Step ps = path_[level - 1];
    NtxNode& p = node(ps.page);
    const int j = ps.idx;
    if (j > 0) {  // borrow the last entry of the left sibling through the parent
      uint32_t lp = p.items[j - 1].child;
      NtxNode& l = node(lp);
      int nl = l.count();
      if (nl > hdr.halfItems) {
        n.items.insert(n.items.begin(),
                       NtxItem{l.items[nl].child, p.items[j - 1].recno, p.items[j - 1].key});
        p.items[j - 1].recno = l.items[nl - 1].recno;
        p.items[j - 1].key = std::move(l.items[nl - 1].key);
        l.items[nl].child = l.items[nl - 1].child;
        l.items.erase(l.items.begin() + (nl - 1));
        dirty(lp), dirty(page), dirty(ps.page);
        return;
      }
    }
    if (j < p.count()) {  // borrow the first entry of the right sibling
      uint32_t rp = p.items[j + 1].child;
      NtxNode& r = node(rp);
      if (r.count() > hdr.halfItems) {
        int nn = n.count();
        n.items.insert(n.items.begin() + nn,
                       NtxItem{n.items[nn].child, p.items[j].recno, p.items[j].key});
        n.items[nn + 1].child = r.items[0].child;
        p.items[j].recno = r.items[0].recno;
        p.items[j].key = std::move(r.items[0].key);
        r.items.erase(r.items.begin());
        dirty(rp), dirty(page), dirty(ps.page);
        return;
      }
    }
    int sep = j > 0 ? j - 1 : j;
    if (sep >= p.count()) return;  // a parent without keys: nothing to merge with
    uint32_t lp = p.items[sep].child, rp = p.items[sep + 1].child;
    NtxNode& l = node(lp);
    NtxNode& r = node(rp);
    int nl = l.count();
    l.items[nl].recno = p.items[sep].recno;
    l.items[nl].key = std::move(p.items[sep].key);
    l.items.insert(l.items.end(), std::make_move_iterator(r.items.begin()),
                   std::make_move_iterator(r.items.end()));
    p.items[sep + 1].child = lp;
    p.items.erase(p.items.begin() + sep);
    dirty(lp), dirty(ps.page);
    freePage(rp);
  }
}

void NtxTree::build(const std::vector<NtxEntry>& sorted) {
  const size_t ks = hdr.keySize;
  std::vector<char> keys(sorted.size() * ks, ' ');
  std::vector<NtxKeyRef> refs(sorted.size());
  for (size_t i = 0; i < sorted.size(); ++i) {
    char* at = keys.data() + i * ks;
    std::memcpy(at, sorted[i].key.data(), std::min(sorted[i].key.size(), ks));
    refs[i] = NtxKeyRef{at, sorted[i].recno};
  }
  buildFromKeys(refs);
}

namespace {

// Writes the pages of a bulk build in file order, a run of them at a time.
class PageRun {
 public:
  PageRun(int fd, const std::string& path) : fd_(fd), path_(path), buf_(kRun * kNtxPageSize) {}

  // Lays out `count` keys (with `children`: count + 1 child pages, or null for a leaf) and
  // answers the page's offset.
  uint32_t emit(const NtxHeader& h, const NtxKeyRef* keys, size_t count, const uint32_t* children) {
    if (used_ == kRun) writeOut();
    uint8_t* p = buf_.data() + used_ * kNtxPageSize;
    ++used_;
    encodeNtxItems(h, static_cast<int>(count), p,
                   [&](int i, uint32_t* child, uint32_t* recno, std::size_t* keyLen) {
                     const auto k = static_cast<std::size_t>(i);
                     *child = children ? children[k] : 0;
                     if (k == count) return static_cast<const char*>(nullptr);
                     *recno = keys[k].recno;
                     *keyLen = h.keySize;
                     return keys[k].key;
                   });
    uint32_t page = next_;
    next_ += kNtxPageSize;
    return page;
  }

  void writeOut() {
    writeExact(fd_, written_, buf_.data(), used_ * kNtxPageSize, path_);
    written_ += used_ * kNtxPageSize;
    used_ = 0;
  }

  uint32_t end() const { return next_; }

 private:
  static constexpr size_t kRun = 128;
  int fd_;
  const std::string& path_;
  std::vector<uint8_t> buf_;
  size_t used_ = 0;
  uint32_t next_ = kNtxPageSize;     // offset of the next page emitted
  uint64_t written_ = kNtxPageSize;  // offset of the first page still in the buffer
};

}  // namespace

template <class At>
void NtxTree::buildLevels(size_t count, At at) {
  Guard g(*this, true);
  const size_t ks = hdr.keySize;
  const size_t maxItems = hdr.maxItems;
  // The leaf level: entries in order, unique keys thinned.
  std::vector<NtxKeyRef> thinned;
  if (hdr.unique) {
    thinned.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      NtxKeyRef e = at(i);
      if (thinned.empty() || std::memcmp(thinned.back().key, e.key, ks) != 0) thinned.push_back(e);
    }
  }
  auto leafAt = [&](size_t i) { return hdr.unique ? thinned[i] : at(i); };
  dropCache();
  PageRun run(fd_, path);
  std::vector<NtxKeyRef> pageKeys, upKeys, levelKeys;
  pageKeys.reserve(maxItems + 1);
  std::vector<uint32_t> children, upChildren;  // children empty: building leaves
  uint32_t root = 0;
  bool leaves = true;
  size_t n = hdr.unique ? thinned.size() : count;
  // The keys of one page of the level being built, starting at entry k.
  auto keysAt = [&](size_t k, size_t cnt) -> const NtxKeyRef* {
    if (!leaves) return levelKeys.data() + k;
    pageKeys.clear();
    for (size_t i = 0; i < cnt; ++i) pageKeys.push_back(leafAt(k + i));
    return pageKeys.data();
  };
  for (;;) {
    // The level with `children` (n + 1 of them, or none for leaves) into pages of at most
    // maxItems keys; one key between two pages goes up a level.
    const size_t pages = (n + 1 + maxItems) / (maxItems + 1);
    const uint32_t* ch = children.empty() ? nullptr : children.data();
    if (pages <= 1) {
      root = run.emit(hdr, keysAt(0, n), n, ch);
      break;
    }
    const size_t inPages = n - (pages - 1);
    upKeys.clear();
    upChildren.clear();
    size_t k = 0;
    for (size_t p = 0; p < pages; ++p) {
      size_t cnt = inPages / pages + (p < inPages % pages ? 1 : 0);
      upChildren.push_back(run.emit(hdr, keysAt(k, cnt), cnt, ch ? ch + k : nullptr));
      k += cnt;
      if (p + 1 < pages) upKeys.push_back(leaves ? leafAt(k++) : levelKeys[k++]);
    }
    levelKeys.swap(upKeys);
    n = levelKeys.size();
    leaves = false;
    children.swap(upChildren);
  }
  run.writeOut();
  const uint32_t nextPage = run.end();
  if (::ftruncate(fd_, nextPage) != 0)
    ntxSystemError(xbase::kErrWrite, path, "Cannot truncate index", errno);
  fileSize_ = nextPage;
  hdr.root = root;
  hdr.freeList = 0;
  headerDirty_ = true;
  if (!shared) {
    ++hdr.version;
    writeHeader();
  }
  path_.clear();
  eof = true;
  ++gen_;
}

void NtxTree::buildFromKeys(std::span<const NtxKeyRef> sorted) {
  buildLevels(sorted.size(), [&](size_t i) { return sorted[i]; });
}

void NtxTree::buildFromRecords(const char* keys, std::span<const uint32_t> order) {
  const size_t ks = hdr.keySize;
  buildLevels(order.size(), [&](size_t i) {
    return NtxKeyRef{keys + (order[i] - 1) * ks, order[i]};
  });
}

void NtxTree::clear() { buildFromKeys({}); }

// ---- whole-tree walks ----

void NtxTree::walk(uint32_t page, int depth, std::vector<NtxEntry>* out, std::set<uint32_t>& seen,
                   int* leafDepth, std::string* fault, const std::string** prevKey) {
  if (!fault->empty()) return;
  const std::string where = "page " + std::to_string(page);
  if (depth > kMaxDepth || !seen.insert(page).second) {
    *fault = where + " is reached twice (the pages form a loop)";
    return;
  }
  NtxNode& n = node(page);
  if (n.count() == 0 && depth > 0) {
    *fault = where + " is empty";
    return;
  }
  if (n.leaf()) {
    if (*leafDepth < 0) *leafDepth = depth;
    if (*leafDepth != depth) {
      *fault = where + " is a leaf at another depth than the others";
      return;
    }
  }
  for (int i = 0; i <= n.count(); ++i) {
    if (!n.leaf()) {
      walk(n.items[i].child, depth + 1, out, seen, leafDepth, fault, prevKey);
      if (!fault->empty()) return;
    }
    if (i == n.count()) break;
    const NtxItem& it = node(page).items[i];
    if (*prevKey && **prevKey > it.key) {
      *fault = where + " has key \"" + it.key + "\" (record " + std::to_string(it.recno) +
               ") out of order";
      return;
    }
    *prevKey = &it.key;
    if (out) out->push_back(NtxEntry{it.key, it.recno, page});
  }
}

std::vector<NtxEntry> NtxTree::entries() {
  Guard g(*this, false);
  std::vector<NtxEntry> out;
  std::set<uint32_t> seen;
  std::string fault;
  int leafDepth = -1;
  const std::string* prevKey = nullptr;
  walk(hdr.root, 0, &out, seen, &leafDepth, &fault, &prevKey);
  if (!fault.empty()) ntxCorrupt(path, fault);
  return out;
}

std::string NtxTree::validate() {
  try {
    Guard g(*this, false);
    std::set<uint32_t> seen;
    std::string fault;
    int leafDepth = -1;
    const std::string* prevKey = nullptr;
    walk(hdr.root, 0, nullptr, seen, &leafDepth, &fault, &prevKey);
    if (!fault.empty()) return fault;
    for (uint32_t f = hdr.freeList; f != 0;) {
      if (!seen.insert(f).second)
        return "free page " + std::to_string(f) + " is in use or listed twice";
      NtxNode& n = node(f);
      if (n.count() != 0) return "free page " + std::to_string(f) + " holds items";
      f = n.items[0].child;
    }
    return {};
  } catch (const xbase::XbaseError& e) {
    return e.info().description;
  }
}

}  // namespace payora::dbf
