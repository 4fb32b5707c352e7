// One open table: its DBF and DBT files, the current record, the attached NTX orders, the
// filter and this station's locks. Tables live in work areas (work_areas.h), which own them and
// through which key and filter expressions see the table's fields.
//
// Errors are thrown as xbase::XbaseError (subsystem "DBFNTX", with the file name); WorkAreas
// and the registered table functions hand them to the session's error handler. Refusals caused
// by another station (a lock held, an exclusive open) are not errors: the call answers false.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/dbf_file.h"
#include "platform/dbf/dbt_file.h"
#include "platform/dbf/key_intents.h"
#include "platform/dbf/ntx_file.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/session.h"

namespace payora::dbf {

class WorkAreas;

inline constexpr int kMaxOrders = 8;

class Table {
 public:
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // ---- identity and structure ----
  const std::string& path() const { return dbf_->path(); }
  const std::string& alias() const { return alias_; }
  int area() const { return area_; }
  xbase::Session& session() const { return session_; }
  bool exclusive() const { return exclusive_; }
  bool readOnly() const { return readOnly_; }
  const std::vector<Field>& fields() const { return dbf_->fields(); }
  int fieldCount() const { return static_cast<int>(dbf_->fields().size()); }
  // 1-based position of a field, 0 when absent.
  int fieldPos(std::string_view name) const { return dbf_->fieldIndex(name) + 1; }

  // ---- fields of the current record (positions 1-based) ----
  xbase::Value getField(int pos);
  // Shared tables need the record (or the file) locked, or the record just appended.
  void putField(int pos, const xbase::Value& value);

  // ---- raw record bytes (the journal's before-images): deleted flag + fields as stored ----
  std::uint32_t recordLength() const { return dbf_->recordLength(); }
  std::string rawRecord() const { return std::string(buf_.data(), buf_.size()); }
  // Replaces the current record's bytes (length must be recordLength()); indexes follow.
  void putRawRecord(std::string_view bytes);

  // ---- position ----
  void goTop();
  void goBottom();
  void goTo(std::uint32_t recno);
  void skip(long n = 1);
  // Seeks in the controlling order: text keys match as prefixes, numbers and dates exactly.
  // Answers found; not found: soft positions on the next greater key, otherwise eof.
  bool seek(const xbase::Value& key, bool soft);
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  bool found() const { return found_; }
  std::uint32_t recno() const { return recno_; }
  // The record count (re-read from the header in shared mode).
  std::uint32_t recCount();

  // ---- deleted flag ----
  bool deleted() const { return !eof_ && buf_[0] == '*'; }
  void deleteRecord();
  void recall();
  // Exclusive use only (kErrShared otherwise). Pack removes deleted records and rebuilds every
  // attached index; zap removes every record.
  void pack();
  void zap();

  // ---- filter ----
  void setFilter(xbase::ExprRef condition, std::string text);
  void clearFilter();
  const std::string& filterText() const { return filterText_; }

  // ---- orders ----
  // Attaches an NTX file (extension .NTX added when missing). The key expression is compiled
  // from the file's header. Answers false when another station refuses the open.
  bool attachIndex(const std::string& path);
  // Creates (or replaces) an index on `keyText` over every record and attaches it; it becomes
  // the controlling order.
  void createIndex(const std::string& path, const std::string& keyText, bool unique);
  void clearIndexes();
  int orderCount() const { return static_cast<int>(orders_.size()); }
  int order() const { return order_; }
  // Selects the controlling order (0 natural); out of range leaves it unchanged.
  void setOrder(int order);
  // The key expression text of an order (1-based; 0 = controlling), "" when none.
  std::string indexKey(int order) const;
  // Rebuilds every attached index from the table.
  void reindex();
  // Adds the current record's key to every attached index that lacks it. A station killed
  // between writing a record and updating its indexes leaves the record without keys; the
  // journal's rollback calls this on every record it undoes.
  void restoreKeys();
  NtxFile* orderFile(int order) const;

  // ---- append ----
  // Appends a blank record, current and locked. False when another station's lock refuses it.
  // With `initial` (a whole record's bytes, flag included) the record is written with those
  // bytes from its first write: a station killed right after the append leaves a complete record
  // rather than a blank one.
  bool appendBlank(std::string_view initial = {});

  // ---- scans ----
  // Held for one pass over many records (a window's repaint): on a shared table the records
  // are read in blocks meanwhile, each block as it stood when read (see DbfFile::beginScan).
  class ScanScope {
   public:
    explicit ScanScope(Table& t) : t_(t) { t_.dbf_->beginScan(); }
    ~ScanScope() { t_.dbf_->endScan(); }
    ScanScope(const ScanScope&) = delete;
    ScanScope& operator=(const ScanScope&) = delete;

   private:
    Table& t_;
  };

  // ---- locks (always granted on an exclusive table) ----
  // Locks `recno` (0 = current). With keepOthers false, this station's other locks on the
  // table are released first. Re-reads the record afterwards.
  bool lockRecord(std::uint32_t recno = 0, bool keepOthers = false);
  bool lockFile();
  void unlock();
  bool isLocked(std::uint32_t recno) const;
  bool fileLocked() const { return fileLocked_; }

  // ---- writing out ----
  // Writes the current record when changed, keeping the indexes up to date.
  void commit();
  void flush();

  // ---- scans ----
  // Runs `action` on every visible record from the top (or from the current record with
  // `rest`) that satisfies `condition` (empty = all) while `whileCond` (empty = always) holds.
  // Answers the number of records visited.
  using Predicate = std::function<bool()>;
  long eval(const std::function<void()>& action, const Predicate& condition = {},
            const Predicate& whileCond = {}, bool rest = false);
  // Evaluates an expression with this table's area selected (its fields by bare name).
  xbase::Value evaluate(const xbase::Expr& expr) { return evalHere(expr); }
  // An expression as a predicate over this table's records (true only for .T.).
  Predicate predicate(xbase::ExprRef expr);
  // Finds the first visible record satisfying `condition` from the top; continueLocate()
  // finds the next one. Both answer found (and set found()); not found leaves eof.
  bool locate(xbase::ExprRef condition);
  bool continueLocate();

  // Visible = not hidden by the deleted setting and satisfying the filter.
  bool visible();

 private:
  friend class WorkAreas;
  // A piece of a key taken straight from the record: a field's bytes as stored, or a date
  // field's bytes when they are a valid date (blanks otherwise, as DTOS() gives them).
  struct KeyPart {
    std::uint32_t offset = 0;
    std::uint32_t width = 0;
    bool date = false;
  };
  struct Order {
    std::unique_ptr<NtxFile> ntx;
    xbase::ExprRef expr;
    // Non-empty when the key is character and date fields joined (CODE, DEPT+DTOS(HIRED)):
    // keys are then copied from the record bytes without evaluating the expression.
    std::vector<KeyPart> plan;
    std::uint32_t syncedRecno = 0;  // the record the cursor is known to stand on
    // Fields the key reads (by position - 1); allFields when that cannot be told from the text.
    std::vector<bool> deps;
    bool allFields = true;
  };

  Table(xbase::Session& session, WorkAreas& areas, int area, std::string alias,
        std::unique_ptr<DbfFile> dbf, std::unique_ptr<DbtFile> memo, bool exclusive, bool readOnly);

  bool hideDeleted() const;
  void load(std::uint32_t recno);
  void setEof();
  // Prepares a change of field `pos` (0 = the whole record, -1 = the deleted flag only).
  void beforeChange(int pos);
  void computeDeps(Order& o, const std::string& text) const;
  void requireWritable();
  xbase::Value evalHere(const xbase::Expr& expr);
  std::string keyOf(Order& o);
  std::vector<KeyPart> planKey(std::string_view text) const;
  static void planKeyInto(const Order& o, const char* rec, char* out, std::size_t size);
  std::string seekKey(const Order& o, const xbase::Value& v) const;
  Order makeOrder(std::unique_ptr<NtxFile> ntx);
  void buildOrder(Order& o);
  bool stepNatural(int dir);
  bool stepOrder(Order& o, int dir);
  bool positionOrderCursor(Order& o);
  bool skipToVisible(int dir);
  void releaseLocks();
  // Carries out the key intents (key_intents.h) that stations no longer alive left, as far as the
  // records they name can be locked; failures leave them for later.
  void repairKeys();
  bool repairIntent(const KeyIntent& intent);
  KeyIntent appendIntent(std::uint32_t recno) const;
  [[noreturn]] void fail(int genCode, int subCode, const std::string& description) const;

  xbase::Session& session_;
  WorkAreas& areas_;
  int area_;
  std::string alias_;
  std::unique_ptr<DbfFile> dbf_;
  std::unique_ptr<DbtFile> memo_;
  bool exclusive_;
  bool readOnly_;

  std::vector<char> buf_;
  std::uint32_t recno_ = 0;
  bool eof_ = true, bof_ = true, found_ = false;
  bool dirty_ = false;
  bool appended_ = false;
  std::vector<char> oldTaken_;  // per order: its key before the change was taken
  std::vector<std::string> oldKeys_;

  std::vector<Order> orders_;
  int order_ = 0;

  xbase::ExprRef filter_;
  std::string filterText_;
  xbase::ExprRef locateCond_;

  std::set<std::uint32_t> lockedRecs_;
  bool fileLocked_ = false;

  // Shared and writable: the notes that keep a record's index keys right across a kill.
  std::unique_ptr<KeyIntents> intents_;
};

}  // namespace payora::dbf
