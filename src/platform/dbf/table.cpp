#include "platform/dbf/table.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/dbf/crash_points.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/file_error.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/date.h"

namespace payora::dbf {

using xbase::Value;

namespace {

bool isTrue(const Value& v) { return v.isLogical() && v.boolean(); }

std::string trimmed(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace

Table::Table(xbase::Session& session, WorkAreas& areas, int area, std::string alias,
             std::unique_ptr<DbfFile> dbf, std::unique_ptr<DbtFile> memo, bool exclusive,
             bool readOnly)
    : session_(session),
      areas_(areas),
      area_(area),
      alias_(std::move(alias)),
      dbf_(std::move(dbf)),
      memo_(std::move(memo)),
      exclusive_(exclusive),
      readOnly_(readOnly) {
  dbf_->setShared(!exclusive_);
  if (memo_) memo_->setShared(!exclusive_);
  buf_.assign(dbf_->recordLength(), ' ');
  recno_ = dbf_->recordCount() + 1;
  if (!exclusive_ && !readOnly_) intents_ = std::make_unique<KeyIntents>(dbf_->path());
}

Table::~Table() {
  try {
    commit();
    flush();
  } catch (const xbase::XbaseError&) {
    // Closing must not throw; what could not be written was reported when it happened.
  }
  releaseLocks();
}

void Table::fail(int genCode, int subCode, const std::string& description) const {
  throw xbase::XbaseError(fileError(genCode, subCode, dbf_->path(), description));
}

bool Table::hideDeleted() const { return session_.settings.deleted; }

// ---------------------------------------------------------------- records

void Table::load(std::uint32_t recno) {
  dbf_->readRecord(recno, buf_.data());
  recno_ = recno;
  eof_ = false;
  dirty_ = appended_ = false;
  oldTaken_.assign(orders_.size(), 0);
}

void Table::setEof() {
  recno_ = dbf_->recordCount() + 1;
  std::fill(buf_.begin(), buf_.end(), ' ');
  eof_ = true;
  dirty_ = appended_ = false;
  oldTaken_.assign(orders_.size(), 0);
}

Value Table::evalHere(const xbase::Expr& expr) {
  int prev = areas_.selectArea(area_);
  try {
    Value v = expr.eval(session_);
    areas_.selectArea(prev);
    return v;
  } catch (...) {
    areas_.selectArea(prev);
    throw;
  }
}

Value Table::getField(int pos) {
  if (pos < 1 || pos > fieldCount())
    fail(xbase::kErrBound, 1009, "field position " + std::to_string(pos) + " out of range");
  return decodeField(fields()[static_cast<std::size_t>(pos - 1)], buf_.data(), memo_.get(), path());
}

void Table::requireWritable() {
  if (readOnly_) fail(xbase::kErrReadonly, 1025, "the table is open read-only");
  if (eof_) fail(xbase::kErrUnsupported, 1026, "there is no current record to write (end of file)");
  if (!exclusive_ && !fileLocked_ && !appended_ && lockedRecs_.count(recno_) == 0)
    fail(xbase::kErrUnlocked, 1022, "record " + std::to_string(recno_) + " is not locked");
}

void Table::beforeChange(int pos) {
  requireWritable();
  if (!appended_) {
    oldKeys_.resize(orders_.size());
    oldTaken_.resize(orders_.size(), 0);
    for (std::size_t i = 0; i < orders_.size(); ++i) {
      Order& o = orders_[i];
      if (oldTaken_[i]) continue;
      bool affected = pos == 0 || o.allFields ||
                      (pos > 0 && static_cast<std::size_t>(pos - 1) < o.deps.size() &&
                       o.deps[static_cast<std::size_t>(pos - 1)]);
      if (!affected) continue;
      oldKeys_[i] = keyOf(o);
      oldTaken_[i] = 1;
    }
  }
  dirty_ = true;
}

void Table::computeDeps(Order& o, const std::string& text) const {
  // Functions that read nothing but their arguments; any other call (or a macro, an alias, a
  // field reached by position) may read any field, so every change then re-keys the order.
  static const char* const kPure[] = {
      "DTOS", "STR",     "DESCEND",   "UPPER",   "LOWER", "SUBSTR", "LEFT",  "RIGHT",
      "PADR", "PADL",    "PADC",      "STRZERO", "TRIM",  "RTRIM",  "LTRIM", "ALLTRIM",
      "VAL",  "DTOC",    "YEAR",      "MONTH",   "DAY",   "IF",     "IIF",   "LEN",
      "CTOD", "STRTRAN", "REPLICATE", "SPACE",   "INT",   "ROUND",  "ABS",   "TRANSFORM",
      "CHR",  "ASC",     "STOD",      "EMPTY",   "MAX",   "MIN"};
  o.deps.assign(fields().size(), false);
  o.allFields = false;
  if (text.find('&') != std::string::npos || text.find("->") != std::string::npos) {
    o.allFields = true;
    return;
  }
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '"' || c == '\'' || c == '[') {
      char close = c == '[' ? ']' : c;
      std::size_t end = text.find(close, i + 1);
      i = end == std::string::npos ? text.size() : end + 1;
      continue;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t b = i;
      while (i < text.size() &&
             (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
        ++i;
      std::string word = text.substr(b, i - b);
      for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      std::size_t k = i;
      while (k < text.size() && text[k] == ' ') ++k;
      if (k < text.size() && text[k] == '(') {
        bool pure = false;
        for (const char* f : kPure) pure = pure || word == f;
        if (!pure) {
          o.allFields = true;
          return;
        }
      } else if (int idx = dbf_->fieldIndex(word); idx >= 0) {
        o.deps[static_cast<std::size_t>(idx)] = true;
      }
      continue;
    }
    ++i;
  }
}

void Table::putField(int pos, const Value& value) {
  if (pos < 1 || pos > fieldCount())
    fail(xbase::kErrBound, 1009, "field position " + std::to_string(pos) + " out of range");
  beforeChange(pos);
  encodeField(fields()[static_cast<std::size_t>(pos - 1)], buf_.data(), value, memo_.get(), path());
}

void Table::putRawRecord(std::string_view bytes) {
  if (bytes.size() != buf_.size())
    fail(xbase::kErrDataWidth, 1021,
         "raw record of " + std::to_string(bytes.size()) + " bytes for a record of " +
             std::to_string(buf_.size()));
  beforeChange(0);
  std::memcpy(buf_.data(), bytes.data(), bytes.size());
}

void Table::commit() {
  if (!dirty_ || eof_) return;
  // The keys that move, known before anything is written.
  std::vector<std::string> keys(orders_.size());
  std::vector<char> moves(orders_.size(), 0);
  bool anyMoves = false;
  for (std::size_t i = 0; i < orders_.size(); ++i) {
    if (!appended_ && !(i < oldTaken_.size() && oldTaken_[i])) continue;
    keys[i] = keyOf(orders_[i]);
    moves[i] = appended_ || keys[i] != oldKeys_[i];
    anyMoves = anyMoves || moves[i];
  }
  // Noted before the record is written (an append was noted when its record was added).
  const bool noted = intents_ && anyMoves;
  if (noted && !appended_) {
    KeyIntent intent;
    intent.recno = recno_;
    for (std::size_t i = 0; i < orders_.size(); ++i)
      if (moves[i]) intent.indexes.push_back({orders_[i].ntx->path(), true, oldKeys_[i]});
    intents_->record(intent);
  }
  crashPoint(path(), dbf_->header().headerLength + std::uint64_t{recno_ - 1} * dbf_->recordLength(),
             {buf_.data(), buf_.size()});
  dbf_->writeRecord(recno_, buf_.data());
  for (std::size_t i = 0; i < orders_.size(); ++i) {
    if (!moves[i]) continue;
    Order& o = orders_[i];
    if (!appended_) o.ntx->remove(oldKeys_[i], recno_);
    o.ntx->insert(keys[i], recno_);
    o.syncedRecno = 0;
  }
  if (noted) intents_->clear();
  dirty_ = appended_ = false;
  oldTaken_.assign(orders_.size(), 0);
}

KeyIntent Table::appendIntent(std::uint32_t recno) const {
  KeyIntent intent;
  intent.recno = recno;
  for (const Order& o : orders_) intent.indexes.push_back({o.ntx->path(), false, {}});
  return intent;
}

void Table::repairKeys() {
  if (!intents_ || dirty_) return;
  try {
    intents_->repairLeftovers([this](const KeyIntent& in) { return repairIntent(in); });
  } catch (const xbase::XbaseError&) {
    // The note stays; the station that next locks the table tries again.
  }
}

bool Table::repairIntent(const KeyIntent& in) {
  // A record the killed station never finished adding has no keys to put right.
  if (in.recno == 0 || in.recno > dbf_->refreshCount()) return true;
  OsFile& os = dbf_->os();
  const bool held = fileLocked_ || lockedRecs_.count(in.recno) != 0;
  if (!held && !os.tryLock(kRecordLockBase + in.recno, 1, true)) return false;  // in use: later
  std::vector<char> savedBuf = buf_;
  const std::uint32_t savedRecno = recno_;
  const bool savedEof = eof_;
  auto putBack = [&] {
    buf_ = std::move(savedBuf);
    recno_ = savedRecno;
    eof_ = savedEof;
    if (!held) os.unlock(kRecordLockBase + in.recno, 1);
  };
  try {
    dbf_->readRecord(in.recno, buf_.data());
    recno_ = in.recno;
    eof_ = false;
    for (const KeyIntent::Index& ix : in.indexes) {
      Order* o = nullptr;
      for (Order& mine : orders_)
        if (mine.ntx->path() == ix.path) o = &mine;
      Order other;  // an index this station has not attached: opened for the repair only
      if (!o) {
        try {
          other = makeOrder(NtxFile::open(ix.path, false));
        } catch (const xbase::XbaseError&) {
          continue;  // gone (or no longer an index): nothing to put right in it
        }
        o = &other;
      }
      const std::string key = keyOf(*o);
      if (ix.hasOld && ix.oldKey != key) o->ntx->remove(ix.oldKey, in.recno);
      o->ntx->insert(key, in.recno);  // false when already there
      o->syncedRecno = 0;
    }
  } catch (...) {
    putBack();
    throw;
  }
  putBack();
  return true;
}

void Table::flush() {
  commit();
  dbf_->flush();
  if (memo_) memo_->flush();
  for (auto& o : orders_) o.ntx->flush();
}

std::uint32_t Table::recCount() { return exclusive_ ? dbf_->recordCount() : dbf_->refreshCount(); }

// ---------------------------------------------------------------- deleted flag, pack, zap

void Table::deleteRecord() {
  if (eof_) return;
  beforeChange(-1);
  buf_[0] = '*';
}

void Table::recall() {
  if (eof_) return;
  beforeChange(-1);
  buf_[0] = ' ';
}

void Table::pack() {
  commit();
  if (!exclusive_) fail(xbase::kErrShared, 1023, "pack needs the table open exclusively");
  if (readOnly_) fail(xbase::kErrReadonly, 1025, "the table is open read-only");
  std::uint32_t count = dbf_->recordCount(), kept = 0;
  std::vector<char> rec(buf_.size());
  for (std::uint32_t r = 1; r <= count; ++r) {
    dbf_->readRecord(r, rec.data());
    if (rec[0] == '*') continue;
    ++kept;
    if (kept != r) dbf_->writeRecord(kept, rec.data());
  }
  dbf_->truncateTo(kept);
  reindex();
}

void Table::zap() {
  commit();
  if (!exclusive_) fail(xbase::kErrShared, 1023, "zap needs the table open exclusively");
  if (readOnly_) fail(xbase::kErrReadonly, 1025, "the table is open read-only");
  dbf_->truncateTo(0);
  if (memo_) memo_->clear();
  for (auto& o : orders_) {
    o.ntx->clear();
    o.syncedRecno = 0;
  }
  goTop();
}

// ---------------------------------------------------------------- filter

void Table::setFilter(xbase::ExprRef condition, std::string text) {
  filter_ = std::move(condition);
  filterText_ = std::move(text);
}

void Table::clearFilter() {
  filter_.reset();
  filterText_.clear();
}

bool Table::visible() {
  if (eof_) return false;
  if (buf_[0] == '*' && hideDeleted()) return false;
  if (filter_) {
    Value v = evalHere(*filter_);
    if (v.isLogical() && !v.boolean()) return false;
  }
  return true;
}

// ---------------------------------------------------------------- keys and orders

void Table::planKeyInto(const Order& o, const char* rec, char* out, std::size_t size) {
  static const char kBlankDate[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::size_t at = 0;
  for (const KeyPart& part : o.plan) {
    if (at >= size) break;
    const char* src = rec + part.offset;
    if (part.date && xbase::dtosToDay({src, 8}) == 0) src = kBlankDate;
    std::size_t n = std::min<std::size_t>(part.width, size - at);
    std::memcpy(out + at, src, n);
    at += n;
  }
  std::memset(out + at, ' ', size - at);
}

std::vector<Table::KeyPart> Table::planKey(std::string_view text) const {
  // term ( "+" term )*, each term a character field, DTOS(date field), or a lone date field.
  auto trim = [](std::string_view t) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return t;
  };
  auto isName = [](std::string_view t) {
    if (t.empty() || !(std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_')) return false;
    for (char c : t)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
  };
  std::vector<KeyPart> plan;
  bool loneDate = false;
  std::size_t terms = 0;
  while (true) {
    std::size_t plus = text.find('+');
    std::string_view term = trim(text.substr(0, plus));
    ++terms;
    bool dtos = false;
    if (term.size() > 4 && term.back() == ')') {
      std::size_t open = term.find('(');
      std::string_view fn = trim(term.substr(0, open == std::string_view::npos ? 0 : open));
      if (open == std::string_view::npos || fn.size() != 4) return {};
      for (std::size_t i = 0; i < 4; ++i)
        if (std::toupper(static_cast<unsigned char>(fn[i])) != "DTOS"[i]) return {};
      term = trim(term.substr(open + 1, term.size() - open - 2));
      dtos = true;
    }
    if (!isName(term)) return {};
    int idx = dbf_->fieldIndex(term);
    if (idx < 0) return {};
    const Field& f = fields()[static_cast<std::size_t>(idx)];
    if (f.type == 'D') {
      if (f.width != 8) return {};
      if (!dtos) loneDate = true;
    } else if (f.type != 'C' || dtos) {
      return {};
    }
    plan.push_back(KeyPart{static_cast<std::uint32_t>(f.offset),
                           static_cast<std::uint32_t>(f.width), f.type == 'D'});
    if (plus == std::string_view::npos) break;
    text.remove_prefix(plus + 1);
  }
  if (loneDate && terms != 1) return {};  // a date added to text is a type error: evaluate it
  return plan;
}

std::string Table::keyOf(Order& o) {
  int size = o.ntx->keySize();
  if (!o.plan.empty()) {
    std::string key(static_cast<std::size_t>(size), ' ');
    planKeyInto(o, buf_.data(), key.data(), key.size());
    return key;
  }
  Value v = evalHere(*o.expr);
  switch (v.type()) {
    case xbase::Type::Character:
    case xbase::Type::Memo:
      return ntxCharKey(v.text(), size);
    case xbase::Type::Numeric:
      return ntxNumericKey(v.num(), size, o.ntx->decimals());
    case xbase::Type::Date:
      return ntxCharKey(ntxDateKey(v.day()), size);
    case xbase::Type::Logical:
      return ntxCharKey(ntxLogicalKey(v.boolean()), size);
    default:
      fail(xbase::kErrDataType, 1020,
           "index key \"" + o.ntx->keyExpr() + "\" gives a value of type " +
               std::string(1, v.typeLetter()));
  }
}

std::string Table::seekKey(const Order& o, const Value& v) const {
  int size = o.ntx->keySize();
  switch (v.type()) {
    case xbase::Type::Character:
    case xbase::Type::Memo:
      return v.text().size() > static_cast<std::size_t>(size) ? v.text().substr(0, size) : v.text();
    case xbase::Type::Numeric:
      return ntxNumericKey(v.num(), size, o.ntx->decimals());
    case xbase::Type::Date:
      return ntxDateKey(v.day());
    case xbase::Type::Logical:
      return ntxLogicalKey(v.boolean());
    default:
      fail(xbase::kErrDataType, 1020, std::string("cannot seek a value of type ") + v.typeLetter());
  }
}

Table::Order Table::makeOrder(std::unique_ptr<NtxFile> ntx) {
  Order o;
  std::string text = trimmed(ntx->keyExpr());
  o.expr = xbase::compile(session_, text);
  computeDeps(o, text);
  ntx->setShared(!exclusive_);
  o.ntx = std::move(ntx);
  o.plan = planKey(text);
  if (!o.plan.empty()) {
    // The copied key must be what evaluating the expression gives; if the current record
    // says otherwise (a function replaced in the session), evaluate every key.
    std::string copied = keyOf(o);
    std::vector<KeyPart> plan = std::move(o.plan);
    o.plan.clear();
    try {
      if (keyOf(o) == copied) o.plan = std::move(plan);
    } catch (const xbase::XbaseError&) {
    }
  }
  return o;
}

void Table::buildOrder(Order& o) {
  const std::uint32_t count = dbf_->recordCount();
  const auto size = static_cast<std::size_t>(o.ntx->keySize());
  // Every key in one block, record r's at (r - 1) * size.
  std::vector<char> keys(static_cast<std::size_t>(count) * size);
  if (!o.plan.empty()) {
    std::vector<char> rec(buf_.size());
    for (std::uint32_t r = 1; r <= count; ++r) {
      const char* bytes = dbf_->recordInMemory(r);
      if (!bytes) {
        dbf_->readRecord(r, rec.data());
        bytes = rec.data();
      }
      planKeyInto(o, bytes, keys.data() + (r - 1) * size, size);
    }
  } else {
    for (std::uint32_t r = 1; r <= count; ++r) {
      load(r);
      std::string key = keyOf(o);
      char* at = keys.data() + (r - 1) * size;
      std::memcpy(at, key.data(), std::min(key.size(), size));
      if (key.size() < size) std::memset(at + key.size(), ' ', size - key.size());
    }
  }
  const std::vector<std::uint32_t> order = ntxSortRecords(keys.data(), size, count);
  o.ntx->buildFromRecords(keys.data(), order);
  o.syncedRecno = 0;
}

bool Table::attachIndex(const std::string& path) {
  commit();
  if (orders_.size() >= kMaxOrders)
    fail(xbase::kErrLimit, 1016, "no more than 8 indexes can be attached");
  std::string file = resolveCase(withDefaultExt(path, ".NTX"));
  auto ntx = NtxFile::open(file, readOnly_);
  orders_.push_back(makeOrder(std::move(ntx)));
  if (order_ == 0) order_ = 1;
  repairKeys();
  return true;
}

void Table::createIndex(const std::string& path, const std::string& keyText, bool unique) {
  commit();
  if (readOnly_) fail(xbase::kErrReadonly, 1025, "the table is open read-only");
  std::string file = withDefaultExt(path, ".NTX");
  std::uint32_t saved = eof_ ? 0 : recno_;
  // The key's type and size come from its value on the first record (or a blank one).
  if (dbf_->recordCount() > 0)
    load(1);
  else
    setEof();
  Value v;
  std::string text = trimmed(keyText);
  int idx = dbf_->fieldIndex(text);
  if (idx >= 0) {
    v = getField(idx + 1);
  } else {
    v = evalHere(*xbase::compile(session_, text));
  }
  int size = 0, dec = 0;
  switch (v.type()) {
    case xbase::Type::Character:
    case xbase::Type::Memo:
      size = static_cast<int>(v.text().size());
      break;
    case xbase::Type::Numeric:
      dec = v.decimals();
      size = v.width() != xbase::kDefaultWidth ? v.width() : (dec > 0 ? 11 + dec : 10);
      break;
    case xbase::Type::Date:
      size = 8;
      break;
    case xbase::Type::Logical:
      size = 1;
      break;
    default:
      fail(xbase::kErrDataType, 1020,
           "index key \"" + text + "\" gives a value of type " + std::string(1, v.typeLetter()));
  }
  if (size < 1 || size > NtxFile::kMaxKeySize)
    fail(xbase::kErrCreate, 1004,
         "index key \"" + text + "\" is " + std::to_string(size) + " bytes long (1 to " +
             std::to_string(NtxFile::kMaxKeySize) + " allowed)");
  // Replacing an attached index of the same file keeps its slot.
  int slot = -1;
  for (std::size_t i = 0; i < orders_.size(); ++i)
    if (orders_[i].ntx->path() == file || orders_[i].ntx->path() == resolveCase(file))
      slot = static_cast<int>(i);
  if (slot < 0 && orders_.size() >= kMaxOrders)
    fail(xbase::kErrLimit, 1016, "no more than 8 indexes can be attached");
  if (slot >= 0) orders_[static_cast<std::size_t>(slot)].ntx.reset();
  auto ntx = NtxFile::create(file, keyText, size, dec, unique);
  Order o = makeOrder(std::move(ntx));
  buildOrder(o);
  if (slot >= 0) {
    orders_[static_cast<std::size_t>(slot)] = std::move(o);
    order_ = slot + 1;
  } else {
    orders_.push_back(std::move(o));
    order_ = static_cast<int>(orders_.size());
  }
  if (saved)
    goTo(saved);
  else
    goTop();
}

void Table::clearIndexes() {
  commit();
  for (auto& o : orders_) o.ntx->flush();
  orders_.clear();
  order_ = 0;
}

void Table::setOrder(int order) {
  if (order < 0 || order > static_cast<int>(orders_.size())) return;
  commit();
  order_ = order;
}

std::string Table::indexKey(int order) const {
  if (order == 0) order = order_;
  if (order < 1 || order > static_cast<int>(orders_.size())) return {};
  return orders_[static_cast<std::size_t>(order - 1)].ntx->keyExpr();
}

NtxFile* Table::orderFile(int order) const {
  if (order < 1 || order > static_cast<int>(orders_.size())) return nullptr;
  return orders_[static_cast<std::size_t>(order - 1)].ntx.get();
}

void Table::reindex() {
  commit();
  for (auto& o : orders_) buildOrder(o);
  goTop();
}

void Table::restoreKeys() {
  commit();
  if (eof_) return;
  // An entry already there (or, in a unique index, another record's entry for the key) is left
  // alone: insert answers false for it.
  for (auto& o : orders_)
    if (o.ntx->insert(keyOf(o), recno_)) o.syncedRecno = 0;
}

// ---------------------------------------------------------------- movement

bool Table::stepNatural(int dir) {
  if (dir > 0) {
    if (eof_) return false;
    std::uint32_t next = recno_ + 1;
    if (next > dbf_->recordCount() && next > recCount()) return false;
    load(next);
    return true;
  }
  std::uint32_t count = recCount();
  std::uint32_t prev = eof_ ? count : recno_ - 1;
  if (prev < 1 || prev > count) return false;
  load(prev);
  return true;
}

bool Table::positionOrderCursor(Order& o) {
  if (exclusive_ && o.syncedRecno == recno_ && o.syncedRecno != 0 && !o.ntx->eof() &&
      o.ntx->recno() == recno_)
    return true;
  std::string key = keyOf(o);
  if (o.ntx->find(key, recno_)) {
    o.syncedRecno = recno_;
    return true;
  }
  // The record is not in the index (a unique index keeps one record per key): stand on the
  // first entry not below its key.
  o.ntx->seek(key, true);
  o.syncedRecno = 0;
  return false;
}

bool Table::stepOrder(Order& o, int dir) {
  if (eof_) {
    if (dir > 0 || !o.ntx->last()) return false;
  } else {
    bool exact = positionOrderCursor(o);
    if (dir > 0) {
      if (exact) {
        if (!o.ntx->next()) return false;
      } else if (o.ntx->eof()) {
        return false;
      }
    } else {
      if (!exact && o.ntx->eof()) {
        if (!o.ntx->last()) return false;
      } else if (!o.ntx->prev()) {
        return false;
      }
    }
  }
  load(o.ntx->recno());
  o.syncedRecno = recno_;
  return true;
}

bool Table::skipToVisible(int dir) {
  while (!visible()) {
    bool moved =
        order_ ? stepOrder(orders_[static_cast<std::size_t>(order_ - 1)], dir) : stepNatural(dir);
    if (!moved) return false;
  }
  return true;
}

void Table::goTop() {
  commit();
  found_ = false;
  bof_ = eof_ = false;
  bool any;
  if (order_) {
    Order& o = orders_[static_cast<std::size_t>(order_ - 1)];
    any = o.ntx->first();
    if (any) {
      load(o.ntx->recno());
      o.syncedRecno = recno_;
    }
  } else {
    any = recCount() > 0;
    if (any) load(1);
  }
  if (!any || !skipToVisible(+1)) {
    setEof();
    bof_ = true;
  }
}

void Table::goBottom() {
  commit();
  found_ = false;
  bof_ = eof_ = false;
  bool any;
  if (order_) {
    Order& o = orders_[static_cast<std::size_t>(order_ - 1)];
    any = o.ntx->last();
    if (any) {
      load(o.ntx->recno());
      o.syncedRecno = recno_;
    }
  } else {
    std::uint32_t count = recCount();
    any = count > 0;
    if (any) load(count);
  }
  if (!any || !skipToVisible(-1)) {
    setEof();
    bof_ = true;
  }
}

void Table::goTo(std::uint32_t recno) {
  commit();
  found_ = false;
  bof_ = false;
  if (recno < 1 || (recno > dbf_->recordCount() && recno > recCount())) {
    setEof();
    return;
  }
  load(recno);
}

void Table::skip(long n) {
  commit();
  found_ = false;
  if (n == 0) {
    if (!eof_) load(recno_);  // re-read: another station may have changed it
    return;
  }
  bof_ = false;
  int dir = n > 0 ? 1 : -1;
  long steps = n > 0 ? n : -n;
  for (long i = 0; i < steps; ++i) {
    bool moved =
        order_ ? stepOrder(orders_[static_cast<std::size_t>(order_ - 1)], dir) : stepNatural(dir);
    if (moved) moved = skipToVisible(dir);
    if (moved) continue;
    if (dir > 0) {
      setEof();
    } else {
      goTop();
      bof_ = true;
    }
    return;
  }
}

bool Table::seek(const Value& value, bool soft) {
  commit();
  found_ = false;
  bof_ = false;
  if (order_ == 0) fail(xbase::kErrNoOrder, 1201, "the work area has no controlling order");
  Order& o = orders_[static_cast<std::size_t>(order_ - 1)];
  std::string key = seekKey(o, value);
  bool hit = o.ntx->seek(key, soft);
  if (o.ntx->eof()) {
    setEof();
    return false;
  }
  if (!hit && !soft) {
    setEof();
    return false;
  }
  load(o.ntx->recno());
  o.syncedRecno = recno_;
  if (!skipToVisible(+1)) {
    setEof();
    return false;
  }
  if (hit) {
    // A hidden match may have been passed over: found only while the key still matches.
    Order& c = orders_[static_cast<std::size_t>(order_ - 1)];
    hit = c.ntx->key().compare(0, key.size(), key) == 0;
    if (!hit && !soft) {
      setEof();
      return false;
    }
  }
  found_ = hit;
  return hit;
}

// ---------------------------------------------------------------- append and locks

bool Table::appendBlank(std::string_view initial) {
  commit();
  if (readOnly_) fail(xbase::kErrReadonly, 1025, "the table is open read-only");
  if (!initial.empty() && initial.size() != buf_.size())
    fail(xbase::kErrDataWidth, 1021,
         "record of " + std::to_string(initial.size()) + " bytes for a record of " +
             std::to_string(buf_.size()));
  areas_.setNetErr(false);
  std::vector<char> blank(buf_.size(), ' ');
  if (!initial.empty()) blank.assign(initial.begin(), initial.end());
  std::uint32_t recno;
  if (exclusive_) {
    recno = dbf_->reserveAppend();
  } else {
    repairKeys();
    OsFile& os = dbf_->os();
    recno = dbf_->appendRecord(blank.data(), [&](std::uint32_t n) {
      if (!fileLocked_ && !os.tryLock(kRecordLockBase + n, 1, true)) return false;
      // Noted before the record exists: a kill from here on leaves it to be given its keys.
      if (intents_ && !orders_.empty()) intents_->record(appendIntent(n));
      return true;
    });
    if (recno == 0) {
      areas_.setNetErr(true);
      return false;
    }
    if (!fileLocked_) {
      for (std::uint32_t r : lockedRecs_) os.unlock(kRecordLockBase + r, 1);
      lockedRecs_.clear();
      lockedRecs_.insert(recno);
    }
  }
  buf_ = std::move(blank);
  recno_ = recno;
  eof_ = bof_ = found_ = false;
  appended_ = dirty_ = true;
  oldTaken_.assign(orders_.size(), 0);
  return true;
}

bool Table::isLocked(std::uint32_t recno) const {
  return exclusive_ || fileLocked_ || lockedRecs_.count(recno) != 0;
}

void Table::releaseLocks() {
  if (exclusive_) return;
  OsFile& os = dbf_->os();
  if (fileLocked_) {
    os.unlock(kRecordLockBase, kRecordLockSpan);
  } else {
    for (std::uint32_t r : lockedRecs_) os.unlock(kRecordLockBase + r, 1);
  }
  fileLocked_ = false;
  lockedRecs_.clear();
}

bool Table::lockRecord(std::uint32_t recno, bool keepOthers) {
  commit();
  if (recno == 0) recno = recno_;
  if (exclusive_) return true;
  if (fileLocked_) return true;
  if (recno < 1 || recno > recCount()) return false;
  OsFile& os = dbf_->os();
  if (lockedRecs_.count(recno) == 0) {
    if (!os.tryLock(kRecordLockBase + recno, 1, true)) return false;
  }
  if (!keepOthers) {
    for (std::uint32_t r : lockedRecs_)
      if (r != recno) os.unlock(kRecordLockBase + r, 1);
    lockedRecs_.clear();
  }
  lockedRecs_.insert(recno);
  repairKeys();
  // What another station wrote before our lock is what we must see now.
  dbf_->forgetScan();
  if (!eof_ && recno == recno_) load(recno_);
  return true;
}

bool Table::lockFile() {
  commit();
  if (exclusive_ || fileLocked_) return true;
  if (!dbf_->os().tryLock(kRecordLockBase, kRecordLockSpan, true)) return false;
  fileLocked_ = true;
  lockedRecs_.clear();
  dbf_->forgetScan();
  repairKeys();
  recCount();
  if (!eof_) load(recno_);
  return true;
}

void Table::unlock() {
  commit();
  releaseLocks();
}

// ---------------------------------------------------------------- scans

Table::Predicate Table::predicate(xbase::ExprRef expr) {
  return [this, expr = std::move(expr)] { return isTrue(evalHere(*expr)); };
}

long Table::eval(const std::function<void()>& action, const Predicate& condition,
                 const Predicate& whileCond, bool rest) {
  if (!rest) goTop();
  long visited = 0;
  while (!eof_) {
    if (whileCond && !whileCond()) break;
    if (!condition || condition()) {
      action();
      ++visited;
    }
    skip(1);
  }
  return visited;
}

bool Table::locate(xbase::ExprRef condition) {
  locateCond_ = std::move(condition);
  goTop();
  while (!eof_) {
    if (isTrue(evalHere(*locateCond_))) return found_ = true;
    skip(1);
  }
  return found_ = false;
}

bool Table::continueLocate() {
  if (!locateCond_) return found_ = false;
  skip(1);
  while (!eof_) {
    if (isTrue(evalHere(*locateCond_))) return found_ = true;
    skip(1);
  }
  return found_ = false;
}

}  // namespace payora::dbf
