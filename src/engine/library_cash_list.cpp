/*
 * Connects the cash breakdown to the open S8 file and to the formula functions. FIS_MONREPARTIZARE
 * and FIS_MONVERIFICARE read every record of the file through OpenList, which selects the file's
 * area and puts the record pointer back afterwards. For the sharing, shareCash runs under a file
 * lock, and the payees and the last record are written back only where a field changed. The
 * denominations are the open S8UM<digit>T components of the S8 component list, valued by their
 * titles. MON_TOTRIND totals the counts being entered, and MON_CALCREST moves a hand-made change
 * in a count to the last record.
 */
#include "engine/library_cash_list.h"

#include <cmath>
#include <cstdlib>

#include "core/payroll_catalogue.h"
#include "data/access.h"
#include "data/retry.h"
#include "engine/engine_util.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/lib/numbers.h"
#include "platform/xbase/lib/text.h"
#include "ui/messages.h"
#include "util/args.h"
#include "util/fatal.h"

namespace payora::engine {

using xbase::Session;
using xbase::Value;

namespace {

constexpr const char* kAlias = "s8";

// Rounded to the nearest ban, so that a stored 12.5 compares exactly as 1250.
Bani toBani(double amount) { return std::llround(amount * 100); }
double fromBani(Bani b) { return static_cast<double>(b) / 100; }

// Accepts six characters such as S8UM3T: the prefix, one digit and a closing T. The caller
// upper-cases the code first.
bool isDenominationCode(const std::string& code) {
  return code.size() == 6 && code.compare(0, 4, "S8UM") == 0 &&
         std::isdigit(static_cast<unsigned char>(code[4])) && code[5] == 'T';
}

// The count field of a denomination and the field that mirrors it.
std::string countField(const std::string& code) { return "S" + code; }
// For S8UM3T the count field is SS8UM3T and the mirror is SS8UM3, the count field less its last
// character.
std::string mirrorField(const std::string& code) { return countField(code).substr(0, 6); }

ComponentListRef s8Components(Session& s) {
  // With no S8 row in the catalogue the list is null, and then there are no denominations.
  const int row = core::salFindex(s, "S8");
  return row > 0 ? componentList(s, row) : nullptr;
}

// A missing field (position 0) or a non-numeric value reads as 0; textField likewise gives "" for
// a missing or non-text field.
double numberField(dbf::Table& t, const std::string& name) {
  const int pos = t.fieldPos(name);
  if (pos == 0) return 0;
  Value v = t.getField(pos);
  return v.isNumber() ? v.num() : 0;
}

std::string textField(dbf::Table& t, const std::string& name) {
  const int pos = t.fieldPos(name);
  if (pos == 0) return "";
  Value v = t.getField(pos);
  return v.isText() ? v.text() : "";
}

// Replaces a numeric field when its value changes; answers whether it did.
bool updateNumber(dbf::Table& t, const std::string& name, double value) {
  const int pos = t.fieldPos(name);
  if (pos == 0) return false;
  Value old = t.getField(pos);
  // Differences under half a ban count as no change, so rounding noise in stored amounts does not
  // rewrite the record.
  if (old.isNumber() && std::fabs(old.num() - value) < 0.005) return false;
  const auto& f = t.fields()[static_cast<std::size_t>(pos) - 1];
  // The new value takes the field's own width and decimals.
  t.putField(pos, Value::number(value, f.width, f.decimals));
  return true;
}

// Counts are rounded to whole notes and kept in the order of notes, so counts[j] belongs to
// notes[j].
CashRow readRow(dbf::Table& t, const std::vector<Denomination>& notes) {
  CashRow r;
  r.recno = t.recno();
  r.name = xbase::rtrim(textField(t, "SS8U04"));
  r.toPay = toBani(numberField(t, "SS8UMR"));
  r.covered = toBani(numberField(t, "SS8UMT"));
  r.rest = toBani(numberField(t, "SS8UMU"));
  for (const auto& n : notes) r.counts.push_back(std::llround(numberField(t, countField(n.code))));
  return r;
}

void writeRow(dbf::Table& t, const CashRow& r, const std::vector<Denomination>& notes) {
  // Moves the record pointer to the row's own record; OpenList restores the caller's position
  // afterwards.
  t.goTo(r.recno);
  bool changed = false;
  changed |= updateNumber(t, "SS8UMR", fromBani(r.toPay));
  changed |= updateNumber(t, "SS8UMT", fromBani(r.covered));
  changed |= updateNumber(t, "SS8UMU", fromBani(r.rest));
  for (std::size_t j = 0; j < notes.size(); ++j) {
    const double count = static_cast<double>(r.counts[j]);
    changed |= updateNumber(t, countField(notes[j].code), count);
    changed |= updateNumber(t, mirrorField(notes[j].code), count);
  }
  if (!changed) return;
  // The record changed under the program: its update counter tells the other stations.
  if (const int pos = t.fieldPos("NB_UPD")) {
    Value n = t.getField(pos);
    // The counter wraps within three digits, so 999 becomes 0; a non-numeric counter starts at 0.
    const int next = n.isNumber() ? (static_cast<int>(n.num()) + 1) % 1000 : 0;
    t.putField(pos, Value::number(next, 3, 0));
  }
  t.commit();
}

// The open S8 with the caller's area and the file's record kept.
class OpenList {
 public:
  // Without an s8 alias the table stays null and no area is selected, so callers check table().
  // Members are built in declaration order, so keep_ takes hold of the caller's area before the
  // file's area is selected.
  explicit OpenList(Session& s)
      : areas_(data::workAreas(s)), keep_(areas_), t_(areas_.tableOfAlias(kAlias)) {
    if (!t_) return;
    // At end of file the remembered position is 0.
    recno_ = t_->eof() ? 0 : t_->recno();
    areas_.selectArea(t_->area());
  }
  ~OpenList() {
    if (!t_) return;
    // Without a remembered record, the pointer goes past the last record, back to end of file.
    if (recno_)
      t_->goTo(recno_);
    else
      t_->goBottom(), t_->skip(1);
  }
  dbf::Table* table() const { return t_; }

 private:
  dbf::WorkAreas& areas_;
  KeepArea keep_;
  dbf::Table* t_;
  std::uint32_t recno_ = 0;
};

// The list's records in the file's order: false when there is no room for payees (fewer than
// two records).
bool readList(Session& s, dbf::Table& t, CashList& list) {
  // Without S8 components the list has no denominations, and every row has empty counts.
  ComponentListRef comps = s8Components(s);
  list.notes = comps ? denominations(*comps) : std::vector<Denomination>{};
  std::vector<CashRow> rows;
  std::vector<bool> payee;
  for (t.goTop(); !t.eof(); t.skip(1)) {
    rows.push_back(readRow(t, list.notes));
    payee.push_back(xbase::alltrim(textField(t, "SS8U")) == "1");
  }
  // The first record is the cash available and the last collects the rest. Only the records in
  // between whose SS8U is "1" become payees, so a file of two records gives no payees.
  if (rows.size() < 2) return false;
  list.available = rows.front();
  list.last = rows.back();
  for (std::size_t i = 1; i + 1 < rows.size(); ++i)
    if (payee[i]) list.payees.push_back(rows[i]);
  return true;
}

}  // namespace

// Skips closed components and codes that are not denomination codes. For the rest, the trimmed
// title must be a number in full and greater than zero, or endOnMisuse is called. A title of "0.5"
// gives 50 bani, while "5 lei" fails because strtod stops before the end.
std::vector<Denomination> denominations(const ComponentList& list) {
  std::vector<Denomination> out;
  for (const Component& c : list) {
    const std::string code = xbase::upper(xbase::rtrim(c.code));
    if (!c.open || !isDenominationCode(code)) continue;
    const std::string title = xbase::alltrim(c.tf);
    char* end = nullptr;
    const double value = title.empty() ? 0 : std::strtod(title.c_str(), &end);
    if (title.empty() || *end != '\0' || !(value > 0))
      util::endOnMisuse("Tipul cimpului " + code + " nu este numeric !");
    out.push_back({code, title, toBani(value)});
  }
  return out;
}

// The file is locked here only when it is neither open exclusively nor already locked, and it is
// unlocked only in that case. A missing file or a refused lock answers false.
bool fisMonRepartizare(Session& s) {
  OpenList open(s);
  dbf::Table* t = open.table();
  if (!t) return false;
  const bool lockHere = !t->exclusive() && !t->fileLocked();
  if (lockHere && !data::filLock(s)) return false;
  CashList list;
  bool ok = readList(s, *t, list);
  if (ok) {
    const std::string message = shareCash(list);
    // Rows are written even when shareCash failed its totals check, so the reset payees reach the
    // file before the message is shown. The available record is not written.
    for (const CashRow& p : list.payees) writeRow(*t, p, list.notes);
    writeRow(*t, list.last, list.notes);
    if (!message.empty()) ui::mesErr(s, message);
  }
  if (lockHere) t->unlock();
  return ok;
}

bool fisMonVerificare(Session& s) {
  OpenList open(s);
  dbf::Table* t = open.table();
  CashList list;
  // With no file, or fewer than two records, this answers false without a message.
  if (!t || !readList(s, *t, list)) return false;
  const std::string message = checkCash(list);
  if (message.empty())
    ui::mesHlp(s, "Repartizare corecta !");
  else
    ui::mesErr(s, message);
  return message.empty();
}

namespace {

using Args = std::span<Value>;

// A missing or non-numeric variable counts as 0.
double variableNumber(Session& s, const std::string& name) {
  const Value* v = s.variable(name);
  return v && v->isNumber() ? v->num() : 0;
}

Value fMonTotRind(Session& s, Args) {
  // Uses the component list of the current context and sums each count variable, named after its
  // denomination code, times that denomination's value. For example, 3 notes of 50 and 2 of 0.5
  // give 151.00.
  ComponentListRef comps = componentList(s);
  Bani total = 0;
  if (comps)
    for (const Denomination& d : denominations(*comps))
      total += std::llround(variableNumber(s, d.code)) * d.value;
  return Value::number(fromBani(total), xbase::kDefaultWidth, 2);
}

// A count changed by hand on one record: the difference moves to the last record, which keeps
// the notes not handed out (a payee's notes come out of it, a cash record's go into it).
Value fMonCalcRest(Session& s, Args a) {
  // The argument is the code without its final T, such as S8UM3. The variable of that name holds
  // the typed count; the one named after the full code holds the count on record.
  const std::string code = xbase::upper(xbase::alltrim(util::textOr(a, 0, "")));
  ComponentListRef comps = componentList(s);
  const Denomination* note = nullptr;
  std::vector<Denomination> notes = comps ? denominations(*comps) : std::vector<Denomination>{};
  for (const Denomination& d : notes)
    if (d.code == code + "T") note = &d;
  // An argument that names no denomination calls endOnMisuse.
  if (!note) util::endOnMisuse("Nume cimp eronat in formula de calcul: " + code);
  const Value* typed = s.variable(code);
  const Value result = typed ? *typed : Value();
  // delta is the typed count less the count on record; the typed value is what this function
  // returns in every case.
  const double delta = variableNumber(s, code) - variableNumber(s, note->code);

  OpenList open(s);
  dbf::Table* t = open.table();
  if (!t || delta == 0) return result;
  const Value* kind = s.variable("S8U");
  const std::string su =
      kind && kind->isText() ? xbase::alltrim(kind->text()) : xbase::alltrim(textField(*t, "SS8U"));
  // A payee (SS8U "1") takes notes out of the last record, and a cash record ("0") puts them in;
  // any other kind moves nothing. The form's S8U variable, when it is text, is used before the
  // field.
  const double sign = su == "1" ? -1 : su == "0" ? 1 : 0;
  if (sign == 0) return result;
  const std::uint32_t here = t->eof() ? 0 : t->recno();
  t->goBottom();
  const std::uint32_t last = t->recno();
  // An empty file, or an edit of the last record itself, moves nothing.
  if (t->eof() || last == here) return result;
  // Records whether the caller already held a lock before the last record is locked with retries;
  // a refused lock returns without moving anything.
  const bool wasLocked = t->exclusive() || t->fileLocked() || (here && t->isLocked(here));
  if (!t->exclusive() && !t->fileLocked() && !t->isLocked(last) &&
      !data::retry(s, std::nullopt, data::kLockRule,
                   "Incerc sa blochez un articol in fis. " + data::currentFileName(s),
                   [&] { return t->lockRecord(last, true); }))
    return result;
  t->goTo(last);
  const double count = numberField(*t, countField(note->code)) + sign * delta;
  updateNumber(*t, countField(note->code), count);
  updateNumber(*t, mirrorField(note->code), count);
  // Example: a payee raising a count of 50 lei notes by 2 lowers the last record's count by 2 and
  // its SS8UMT by 100.
  updateNumber(*t, "SS8UMT", numberField(*t, "SS8UMT") + sign * delta * fromBani(note->value));
  t->commit();
  // Without a lock of its own the caller does not hold the last record either.
  if (!wasLocked) t->unlock();
  // What was moved is now the count on record: a second change moves only its own difference.
  const Value* stored = s.variable(note->code);
  s.assign(note->code, Value::number(variableNumber(s, code), stored ? stored->width() : 0,
                                     stored ? stored->decimals() : 0));
  return result;
}

Value fRepartizare(Session& s, Args) {
  // Answers true whatever the sharing did.
  fisMonRepartizare(s);
  return Value::logical(true);
}

Value fVerificare(Session& s, Args) {
  // Answers an empty value; the outcome only shows as a message.
  fisMonVerificare(s);
  return Value();
}

}  // namespace

void registerCashFunctions(Session& s) {
  s.registerFunction("MON_TOTRIND", fMonTotRind);
  s.registerFunction("MON_CALCREST", fMonCalcRest);
  s.registerFunction("FIS_MONREPARTIZARE", fRepartizare);
  s.registerFunction("FIS_MONVERIFICARE", fVerificare);
}

}  // namespace payora::engine
