#include "platform/dbf/ntx_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dbf/ntx_tree.h"
#include "platform/xbase/error.h"

namespace payora::dbf {

namespace {
[[noreturn]] void badIndexCreate(const std::string& path, const std::string& what) {
  xbase::ErrorInfo e;
  e.genCode = xbase::kErrCreate;
  e.subsystem = "DBFNTX";
  e.filename = path;
  e.description = "Cannot create index " + path + ": " + what;
  throw xbase::XbaseError(std::move(e));
}
}  // namespace

NtxFile::NtxFile(std::unique_ptr<NtxTree> tree) : tree_(std::move(tree)) {}
NtxFile::~NtxFile() = default;

std::unique_ptr<NtxFile> NtxFile::open(const std::string& path, bool readOnly) {
  int fd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) ntxSystemError(xbase::kErrOpen, path, "Cannot open index", errno);
  auto tree = std::make_unique<NtxTree>(path, fd, readOnly);
  tree->loadHeader();
  return std::unique_ptr<NtxFile>(new NtxFile(std::move(tree)));
}

std::unique_ptr<NtxFile> NtxFile::create(const std::string& path, std::string_view keyExpr,
                                         int keySize, int decimals, bool unique) {
  if (keySize < 1 || keySize > kMaxKeySize)
    badIndexCreate(path, "key size " + std::to_string(keySize) + " is not between 1 and " +
                             std::to_string(kMaxKeySize));
  if (keyExpr.empty() || keyExpr.size() >= kNtxExprSize)
    badIndexCreate(path, "the key expression must have 1 to 255 characters");
  if (decimals < 0 || decimals >= keySize) badIndexCreate(path, "impossible key decimals");
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) ntxSystemError(xbase::kErrCreate, path, "Cannot create index", errno);
  auto tree = std::make_unique<NtxTree>(path, fd, false);
  NtxHeader h;
  h.keySize = static_cast<uint16_t>(keySize);
  h.itemSize = static_cast<uint16_t>(keySize + 8);
  h.decimals = static_cast<uint16_t>(decimals);
  h.maxItems = static_cast<uint16_t>(ntxMaxItems(keySize));
  h.halfItems = static_cast<uint16_t>(h.maxItems / 2);
  h.keyExpr = std::string(keyExpr);
  h.unique = unique;
  h.version = 1;
  tree->initEmpty(h);
  return std::unique_ptr<NtxFile>(new NtxFile(std::move(tree)));
}

const std::string& NtxFile::path() const { return tree_->path; }
const std::string& NtxFile::keyExpr() const { return tree_->hdr.keyExpr; }
int NtxFile::keySize() const { return tree_->hdr.keySize; }
int NtxFile::decimals() const { return tree_->hdr.decimals; }
bool NtxFile::unique() const { return tree_->hdr.unique; }
bool NtxFile::readOnly() const { return tree_->readOnly; }
uint16_t NtxFile::version() const { return tree_->hdr.version; }
void NtxFile::setShared(bool shared) {
  if (!shared)
    tree_->shared = false;
  else if (!tree_->shared) {
    tree_->flush();
    tree_->shared = true;
  }
}

bool NtxFile::insert(std::string_view key, uint32_t recno) { return tree_->insert(key, recno); }
bool NtxFile::remove(std::string_view key, uint32_t recno) { return tree_->remove(key, recno); }
void NtxFile::build(const std::vector<NtxEntry>& sorted) { tree_->build(sorted); }
void NtxFile::buildFromKeys(std::span<const NtxKeyRef> sorted) { tree_->buildFromKeys(sorted); }
void NtxFile::buildFromRecords(const char* keys, std::span<const uint32_t> order) {
  tree_->buildFromRecords(keys, order);
}
void NtxFile::clear() { tree_->clear(); }
void NtxFile::flush() { tree_->flush(); }

bool NtxFile::first() { return tree_->first(); }
bool NtxFile::last() { return tree_->last(); }
bool NtxFile::seek(std::string_view key, bool soft) { return tree_->seek(key, soft); }
bool NtxFile::find(std::string_view key, uint32_t recno) { return tree_->find(key, recno); }
bool NtxFile::next() { return tree_->next(); }
bool NtxFile::prev() { return tree_->prev(); }
bool NtxFile::eof() const { return tree_->eof; }
bool NtxFile::bof() const { return tree_->bof; }
const std::string& NtxFile::key() const { return tree_->curKey; }
uint32_t NtxFile::recno() const { return tree_->curRec; }

std::vector<NtxEntry> NtxFile::entries() { return tree_->entries(); }
size_t NtxFile::count() { return tree_->entries().size(); }
std::string NtxFile::validate() { return tree_->validate(); }

}  // namespace payora::dbf
