#include "engine/constants_ops.h"

#include <algorithm>
#include <cmath>

#include "data/access.h"
#include "data/event_log.h"
#include "engine/borrowed_tables.h"
#include "engine/dictionary_tables.h"
#include "engine/engine_util.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/lib/text.h"

namespace payora::engine {

using xbase::Value;

namespace {

bool same(double a, double b) { return std::fabs(a - b) < 1e-9; }

// `cf` and `funi` for the change (opened when the window has not) given back as found.
class ConstantsTables : public BorrowedTables {
 public:
  explicit ConstantsTables(xbase::Session& s) : BorrowedTables(s, {kCfAlias, kFuniAlias}) {}
};

void putNumber(dbf::Table& t, const char* name, double v) {
  if (int pos = t.fieldPos(name)) {
    const auto& f = t.fields()[static_cast<std::size_t>(pos) - 1];
    t.putField(pos, Value::number(v, f.width, f.decimals));
  }
}

void writeEntry(dbf::Table& t, const CfEntry& e, int counter) {
  put(t, "COD", Value::character(cfCode(e.code)));
  put(t, "DENUMIRE", Value::character(e.name));
  put(t, "TLEG", Value::character(e.legal));
  put(t, "RARG", Value::character(e.argMeaning));
  put(t, "RVAL", Value::character(e.valueMeaning));
  put(t, "TIP", Value::character(std::string(1, e.kind)));
  putNumber(t, "VALOARE", e.kind == 'C' ? e.value : 0);
  put(t, "VALCOD", Value::character(e.kind == 'C' || isFunctionKind(e.kind) ? "" : e.valcod));
  putNumber(t, "NB_UPD", counter);
}

void writeInterval(dbf::Table& t, const std::string& code, const Interval& i, int counter) {
  put(t, "COD", Value::character(cfCode(code)));
  putNumber(t, "ARGI", i.li);
  putNumber(t, "ARGS", i.ls);
  putNumber(t, "CFIX", i.cf);
  putNumber(t, "CPRO", i.cp);
  putNumber(t, "NB_UPD", counter);
}

// Removes a record appended for a write that did not happen.
void dropAppended(dbf::Table& t, std::uint32_t recno) {
  t.goTo(recno);
  t.deleteRecord();
  t.commit();
}

}  // namespace

std::string intervalMessage(char kind, const std::vector<Interval>& existing, int replace,
                            const Interval& next) {
  const bool whole = kind == 'I';
  if (next.ls < next.li || (!whole && same(next.ls, next.li)))
    return std::string("Interval vid: limita superioara ") + (whole ? "<" : "<=") +
           " limita inferioara !";
  std::vector<Interval> all = existing;
  if (replace >= 0 && replace < static_cast<int>(all.size()))
    all[static_cast<std::size_t>(replace)] = next;
  else
    all.push_back(next);
  std::stable_sort(all.begin(), all.end(),
                   [](const Interval& a, const Interval& b) { return a.li < b.li; });
  for (std::size_t k = 1; k < all.size(); ++k) {
    const Interval &a = all[k - 1], &b = all[k];
    // Integer intervals may also follow at the next unit (0-10, 11-20).
    if (b.li < a.ls && !same(b.li, a.ls)) return kIntervalOverlap;
    if (b.li > a.ls && !same(b.li, a.ls) && !(whole && b.li <= a.ls + 1 + 1e-9))
      return kIntervalGap;
  }
  return "";
}

OpResult addEntry(xbase::Session& s, const CfEntry& e) {
  ConstantsTables t(s);
  if (!t.ok()) return OpResult::fail("");
  t.select(kCfAlias);
  if (vfCf(s, e.code)) return OpResult::fail(kCfAddConflict);
  if (!data::addRec(s)) return OpResult::fail("");
  dbf::Table& cf = t[kCfAlias];
  std::uint32_t recno = cf.recno();
  // Another station may have added the same code while the form was open.
  int order = cf.order();
  cf.setOrder(1);
  bool taken =
      cf.seek(Value::character(cfCode(e.code)), false) && !cf.deleted() && cf.recno() != recno;
  cf.setOrder(order);
  cf.goTo(recno);
  if (taken) {
    dropAppended(cf, recno);
    data::unlock(s);
    return OpResult::fail(kCfAddConflict);
  }
  {
    Logged log(s);
    t.select(kCfAlias);
    if (!log.ok()) {
      dropAppended(cf, recno);
      data::unlock(s);
      return OpResult::fail("");
    }
    cf.goTo(recno);
    writeEntry(cf, e, nextCounter(0));
    cf.commit();
  }
  t.select(kCfAlias);
  data::unlock(s);
  cf.flush();
  return OpResult::done();
}

OpResult editEntry(xbase::Session& s, const CfEntry& e) {
  ConstantsTables t(s);
  if (!t.ok()) return OpResult::fail("");
  t.select(kCfAlias);
  int counter = 0;
  if (!vfCf(s, e.code, nullptr, &counter)) return OpResult::fail(kCfEditConflict);
  if (!data::recLock(s)) return OpResult::fail("");
  dbf::Table& cf = t[kCfAlias];
  if (cf.deleted() || static_cast<int>(fieldNumber(cf, "NB_UPD")) != e.counter) {
    data::unlock(s);
    return OpResult::fail(kCfEditConflict);
  }
  std::uint32_t recno = cf.recno();
  {
    Logged log(s);
    if (!log.ok()) {
      data::unlock(s);
      return OpResult::fail("");
    }
    t.select(kCfAlias);
    cf.goTo(recno);
    writeEntry(cf, e, nextCounter(e.counter));
    cf.commit();
  }
  data::unlock(s);
  cf.flush();
  return OpResult::done();
}

OpResult deleteEntry(xbase::Session& s, const CfEntry& e) {
  ConstantsTables t(s);
  if (!t.ok()) return OpResult::fail("");
  t.select(kCfAlias);
  if (!vfCf(s, e.code)) return OpResult::fail(kCfDeleteConflict);
  if (!data::recLock(s)) return OpResult::fail("");
  dbf::Table& cf = t[kCfAlias];
  std::uint32_t recno = cf.recno();
  if (cf.deleted() || static_cast<int>(fieldNumber(cf, "NB_UPD")) != e.counter) {
    data::unlock(s);
    return OpResult::fail(kCfDeleteConflict);
  }
  // A function goes with its intervals, all under the interval table's file lock.
  const bool function = isFunctionKind(e.kind);
  dbf::Table& funi = t[kFuniAlias];
  if (function) {
    t.select(kFuniAlias);
    if (!data::filLock(s)) {
      t.select(kCfAlias);
      data::unlock(s);
      return OpResult::fail("");
    }
  }
  // The event names the entry deleted.
  t.select(kCfAlias);
  cf.goTo(recno);
  {
    Logged log(s);
    if (log.ok()) {
      if (function) {
        for (const auto& i : readIntervals(s, e.code)) {
          funi.goTo(i.recno);
          funi.deleteRecord();
        }
        funi.commit();
      }
      cf.goTo(recno);
      cf.deleteRecord();
      cf.commit();
    }
    if (!log.ok()) {
      if (function) {
        t.select(kFuniAlias);
        data::unlock(s);
      }
      t.select(kCfAlias);
      data::unlock(s);
      return OpResult::fail("");
    }
  }
  if (function) {
    t.select(kFuniAlias);
    data::unlock(s);
    funi.flush();
  }
  t.select(kCfAlias);
  data::unlock(s);
  cf.flush();
  return OpResult::done();
}

OpResult addInterval(xbase::Session& s, const std::string& code, char kind, const Interval& i) {
  ConstantsTables t(s);
  if (!t.ok()) return OpResult::fail("");
  // The function itself may have gone meanwhile.
  if (!readCf(s, code)) return OpResult::fail(kCfAddConflict);
  t.select(kFuniAlias);
  if (!data::filLock(s)) return OpResult::fail("");
  dbf::Table& funi = t[kFuniAlias];
  auto release = [&](std::string m) {
    t.select(kFuniAlias);
    data::unlock(s);
    return OpResult::fail(std::move(m));
  };
  std::string m = intervalMessage(kind, readIntervals(s, code), -1, i);
  if (!m.empty()) return release(m);
  {
    Logged log(s);
    if (!log.ok()) return release("");
    t.select(kFuniAlias);
    if (!funi.appendBlank()) return release("");
    writeInterval(funi, code, i, nextCounter(0));
    funi.commit();
  }
  t.select(kFuniAlias);
  data::unlock(s);
  funi.flush();
  return OpResult::done();
}

OpResult editInterval(xbase::Session& s, const std::string& code, char kind, const Interval& i) {
  ConstantsTables t(s);
  if (!t.ok()) return OpResult::fail("");
  t.select(kFuniAlias);
  if (!data::filLock(s)) return OpResult::fail("");
  dbf::Table& funi = t[kFuniAlias];
  std::vector<Interval> existing = readIntervals(s, code);
  auto at = std::find_if(existing.begin(), existing.end(),
                         [&](const Interval& e) { return e.recno == i.recno; });
  auto release = [&](std::string m) {
    t.select(kFuniAlias);
    data::unlock(s);
    return OpResult::fail(std::move(m));
  };
  if (at == existing.end() || at->counter != i.counter) return release(kCfEditConflict);
  std::string m = intervalMessage(kind, existing, static_cast<int>(at - existing.begin()), i);
  if (!m.empty()) return release(m);
  {
    Logged log(s);
    if (!log.ok()) return release("");
    t.select(kFuniAlias);
    funi.goTo(i.recno);
    writeInterval(funi, code, i, nextCounter(i.counter));
    funi.commit();
  }
  t.select(kFuniAlias);
  data::unlock(s);
  funi.flush();
  return OpResult::done();
}

OpResult deleteInterval(xbase::Session& s, const std::string& code, const Interval& i) {
  ConstantsTables t(s);
  if (!t.ok()) return OpResult::fail("");
  t.select(kFuniAlias);
  if (!data::filLock(s)) return OpResult::fail("");
  dbf::Table& funi = t[kFuniAlias];
  std::vector<Interval> existing = readIntervals(s, code);
  auto at = std::find_if(existing.begin(), existing.end(),
                         [&](const Interval& e) { return e.recno == i.recno; });
  auto release = [&](std::string m) {
    t.select(kFuniAlias);
    data::unlock(s);
    return OpResult::fail(std::move(m));
  };
  if (at == existing.end() || at->counter != i.counter) return release(kCfDeleteConflict);
  if (at != existing.begin() && at + 1 != existing.end()) return release(kIntervalMiddle);
  {
    Logged log(s);
    if (!log.ok()) return release("");
    t.select(kFuniAlias);
    funi.goTo(i.recno);
    funi.deleteRecord();
    funi.commit();
  }
  t.select(kFuniAlias);
  data::unlock(s);
  funi.flush();
  return OpResult::done();
}

}  // namespace payora::engine
