/*
 * Reads one person's records from the evidence file open under alias t5 and evaluates stored-text
 * expressions on them. personRecords collects each matching record's number, period and main or
 * sub-record flag. It seeks through an index whose key leads with ST503 when there is one, and
 * scans the whole file otherwise. citFiseEv and cit2FiseEv then walk the months backwards and jump
 * to those records by number. A KeepSheet built before any order change puts T5's order and record
 * back, with the caller's area, when each reader returns. The registered wrappers check their
 * arguments, stop through util::endOnMisuse on a wrong one, and write counts back through
 * reference arguments.
 */
#include "engine/library_evidence.h"

#include <algorithm>
#include <vector>

#include "data/access.h"
#include "engine/engine_util.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/lib/numbers.h"
#include "platform/xbase/lib/text.h"
#include "util/args.h"
#include "util/fatal.h"
#include "util/periods.h"

namespace payora::engine {

using xbase::Session;
using xbase::Value;

namespace {

constexpr const char* kEvidenceAlias = "t5";
// Periods are "aaaa.ll" texts, so plain string comparison orders them; months up to and including
// this one go to the sum that is rounded to whole units.
constexpr const char* kLastOldCurrencyPeriod = "2005.06";
// Upper bound for month counts taken from formulas, so a huge argument cannot allocate or loop
// without end.
constexpr int kMaxMonths = 1200;

struct SheetRecord {
  std::uint32_t recno = 0;
  std::string period;
  // True when ST500M is blank, that is, for the month's main record rather than a sub-record.
  bool main = true;
};

// Position 0 means the field does not exist, and a non-text field reads as empty too, so callers
// can compare the result with a trimmed code without checking the field first.
std::string fieldText(dbf::Table& t, int pos) {
  if (pos == 0) return "";
  Value v = t.getField(pos);
  return v.isText() ? xbase::rtrim(v.text()) : "";
}

// Puts T5's order and record back, and the caller's area.
class KeepSheet {
 public:
  // A table at end of file is remembered as record 0, which the destructor turns back into end of
  // file with goBottom then skip(1).
  KeepSheet(dbf::WorkAreas& areas, dbf::Table& t)
      : area_(areas), t_(t), order_(t.order()), recno_(t.eof() ? 0 : t.recno()) {}
  ~KeepSheet() {
    t_.setOrder(order_);
    if (recno_)
      t_.goTo(recno_);
    else
      t_.goBottom(), t_.skip(1);
  }

 private:
  // Members are destroyed after the destructor body runs, so T5's order and record are restored
  // before the area is.
  KeepArea area_;
  dbf::Table& t_;
  int order_;
  std::uint32_t recno_;
};

// The person's records, in key order when an index leads with the person code.
std::vector<SheetRecord> personRecords(dbf::Table& t, const std::string& person) {
  std::vector<SheetRecord> out;
  const int codePos = t.fieldPos("ST503"), periodPos = t.fieldPos("ST500"),
            markPos = t.fieldPos("ST500M");
  if (codePos == 0 || periodPos == 0) return out;
  const std::string want = xbase::rtrim(person);
  auto take = [&] {
    out.push_back(
        {t.recno(), fieldText(t, periodPos), xbase::rtrim(fieldText(t, markPos)).empty()});
  };
  // The first order whose trimmed, upper-cased key starts with ST503 is used; rfind at position 0
  // is a prefix test.
  int order = 0;
  for (int o = 1; o <= t.orderCount() && !order; ++o)
    if (xbase::upper(xbase::alltrim(t.indexKey(o))).rfind("ST503", 0) == 0) order = o;
  if (order) {
    t.setOrder(order);
    const int width = t.fields()[static_cast<std::size_t>(codePos) - 1].width;
    // Character keys are stored padded to the field width, so the code is padded the same way
    // before seeking.
    t.seek(Value::character(xbase::padRight(want, width)), false);
    // This relies on the index keeping a person's records together: it stops at the first record
    // with another code.
    for (; !t.eof() && fieldText(t, codePos) == want; t.skip(1)) take();
  } else {
    // Order 0 gives natural record order, so without a suitable index every record is read.
    t.setOrder(0);
    for (t.goTop(); !t.eof(); t.skip(1))
      if (fieldText(t, codePos) == want) take();
  }
  return out;
}

// An expression of stored text evaluated in T5's area: a text compiled once, or a block.
class SheetExpr {
 public:
  // A block is used as given, while a text is trimmed and compiled once here, not once per record;
  // a blank text leaves both empty.
  SheetExpr(Session& s, const Value& v) : s_(s) {
    if (v.isBlock())
      block_ = v.blockRef();
    else if (v.isText() && !xbase::alltrim(v.text()).empty())
      expr_ = xbase::compile(s, xbase::alltrim(v.text()));
  }
  bool empty() const { return !block_ && !expr_; }
  Value operator()() const {
    if (block_) return block_->call(s_, {});
    if (expr_) return expr_->eval(s_);
    // An empty expression yields true, so a missing condition accepts every record; an empty value
    // expression gives a non-number and adds nothing.
    return Value::logical(true);
  }

 private:
  Session& s_;
  xbase::BlockRef block_;
  xbase::ExprRef expr_;
};

bool validPeriod(const std::string& period) {
  int year = 0, month = 0;
  return util::readPeriod(period, year, month);
}

bool isExpression(const Value& v) { return v.isBlock() || v.isText(); }

// The empty value of a value's type.
Value emptyOf(const Value& v) {
  switch (v.type()) {
    case xbase::Type::Character:
      return Value::character("");
    case xbase::Type::Memo:
      return Value::memo("");
    case xbase::Type::Numeric:
      return Value::number(0, v.width(), v.decimals());
    case xbase::Type::Date:
      return Value::date(0);
    case xbase::Type::Logical:
      return Value::logical(false);
    default:
      return Value();
  }
}

}  // namespace

EvidenceSum citFiseEv(Session& s, const EvidenceQuery& q) {
  EvidenceSum r;
  auto& areas = data::workAreas(s);
  dbf::Table* t = areas.tableOfAlias(kEvidenceAlias);
  if (!t) return r;
  KeepSheet keep(areas, *t);
  areas.selectArea(t->area());
  const std::vector<SheetRecord> records = personRecords(*t, q.person);
  if (records.empty()) return r;
  std::string first;
  for (const auto& rec : records)
    if (validPeriod(rec.period) && (first.empty() || rec.period < first)) first = rec.period;
  if (first.empty()) return r;

  const SheetExpr expression(s, q.expression), condition(s, q.condition);
  double early = 0, late = 0;
  // The walk starts at the month before q.period. Example: period "2005.08", wanted 2, with
  // passing records in 2005.07 and 2005.06 gives two found months after two scanned, and then the
  // loop stops. An empty month text also ends it.
  for (std::string month = util::addMonthsToPeriod(q.period, -1);
       !month.empty() && month >= first && r.found < q.wanted &&
       (!q.allowed || r.scanned < *q.allowed);
       month = util::addMonthsToPeriod(month, -1)) {
    ++r.scanned;
    bool found = false;
    for (const auto& rec : records) {
      if (rec.period != month) continue;
      t->goTo(rec.recno);
      Value ok = condition();
      // A condition that is not a logical value skips the record, just as false does.
      if (!ok.isLogical() || !ok.boolean()) continue;
      Value v = expression();
      // A month counts as found once a record passes the condition, even when the expression is
      // not a number.
      if (v.isNumber()) (month <= kLastOldCurrencyPeriod ? early : late) += v.num();
      found = true;
    }
    if (found) ++r.found;
  }
  // Only the early sum is rounded. Example: early 10.4 + 20.3 = 30.7 becomes 31; with late 5.25
  // the result is 36.25.
  r.sum = xbase::roundDecimal(early, 0) + late;
  return r;
}

Value cit2FiseEv(Session& s, const std::string& person, const std::string& period, int months,
                 const Value& expressionValue) {
  // The array's slots start as default values, so a missing t5 returns months empty slots, and 0
  // months returns an empty array.
  months = std::clamp(months, 0, kMaxMonths);
  xbase::ArrayData out(static_cast<std::size_t>(months));
  auto& areas = data::workAreas(s);
  dbf::Table* t = areas.tableOfAlias(kEvidenceAlias);
  if (!t) return Value::array(std::move(out));
  KeepSheet keep(areas, *t);
  areas.selectArea(t->area());
  const SheetExpr expression(s, expressionValue);
  const std::vector<SheetRecord> records = personRecords(*t, person);
  // Without records the end-of-file record gives the expression's type.
  if (records.empty())
    t->goBottom(), t->skip(1);
  else
    t->goTo(records.front().recno);
  // The expression is probed once on a real or end-of-file record, only to learn the type whose
  // empty value fills months without records.
  const Value empty = emptyOf(expression());
  // Unlike citFiseEv, the first slot is the given period itself, not the month before; the period
  // is not validated here, since fCit2FiseEv checks it.
  std::string month = period;
  for (auto& slot : out) {
    bool seen = false;
    Value acc = empty;
    for (const auto& rec : records) {
      if (rec.period != month) continue;
      t->goTo(rec.recno);
      Value v = expression();
      // The first record's value is kept whatever its type, even from a sub-record.
      if (!seen) {
        acc = v;
        seen = true;
      } else if (v.isNumber() && acc.isNumber()) {
        // The width stays the accumulator's and the decimals take the larger of the two. Example:
        // 100.5 with 1 decimal plus 2.25 with 2 gives 102.75 with 2 decimals.
        acc =
            Value::number(acc.num() + v.num(), acc.width(), std::max(acc.decimals(), v.decimals()));
      } else if (v.isLogical() && acc.isLogical()) {
        acc = Value::logical(acc.boolean() && v.boolean());
      } else if ((v.isText() || v.isDate()) && rec.main) {
        acc = v;
      }
    }
    slot = acc;
    month = util::addMonthsToPeriod(month, -1);
  }
  return Value::array(std::move(out));
}

namespace {

using Args = std::span<Value>;

Value fCitFiseEv(Session& s, Args a) {
  // Argument layout: 0 person, 1 expression, 2 condition, 3 wanted months, 4 found months (written
  // back), 5 allowed months, 6 scanned months (written back).
  const Value& person = util::argAt(a, 0);
  if (!person.isText()) util::endOnMisuse("parametru Marca in cit_FiseEv()");
  if (!isExpression(util::argAt(a, 1))) util::endOnMisuse("parametru Expresie in cit_FiseEv()");
  const Value& condition = util::argAt(a, 2);
  if (!condition.isNil() && !isExpression(condition))
    util::endOnMisuse("parametru Conditie in cit_FiseEv()");
  const Value& wanted = util::argAt(a, 3);
  const Value& allowed = util::argAt(a, 5);
  if (!wanted.isNumber() || !(allowed.isNil() || allowed.isNumber()))
    util::endOnMisuse("parametru NumarLuni/NumarMaximLuni in cit_FiseEv()");
  EvidenceQuery q;
  q.person = person.text();
  q.expression = util::argAt(a, 1);
  q.condition = condition;
  q.wanted = clampInt(wanted.num(), 0, kMaxMonths);
  if (allowed.isNumber()) q.allowed = clampInt(allowed.num(), 0, 1000000);
  // The working period comes from the session variable PERIOADA; if it is missing or not text, an
  // empty period is passed on.
  const Value* p = s.variable("PERIOADA");
  q.period = p && p->isText() ? xbase::alltrim(p->text()) : "";
  EvidenceSum r = citFiseEv(s, q);
  util::setRef(a, 4, Value::integer(r.found));
  util::setRef(a, 6, Value::integer(r.scanned));
  // The sum is returned with 2 decimals whatever the expression's decimals were.
  return Value::number(r.sum, xbase::kDefaultWidth, 2);
}

Value fCit2FiseEv(Session& s, Args a) {
  const Value& person = util::argAt(a, 0);
  if (!person.isText()) util::endOnMisuse("parametru Marca in cit2_FiseEv()");
  const Value& period = util::argAt(a, 1);
  // The period is validated here because cit2FiseEv does not check it.
  if (!period.isText() || !validPeriod(period.text()))
    util::endOnMisuse("parametru Perioada in cit2_FiseEv()");
  const Value& months = util::argAt(a, 2);
  if (!months.isNumber()) util::endOnMisuse("parametru nLuni in cit2_FiseEv()");
  return cit2FiseEv(s, person.text(), period.text(), clampInt(months.num(), 0, kMaxMonths),
                    util::argAt(a, 3));
}

}  // namespace

void registerEvidenceFunctions(Session& s) {
  s.registerFunction("CIT_FISEEV", fCitFiseEv);
  s.registerFunction("CIT2_FISEEV", fCit2FiseEv);
}

}  // namespace payora::engine
