#include "engine/formula_lookup.h"

#include <map>
#include <memory>
#include <unordered_map>

#include "data/access.h"
#include "data/registry.h"
#include "data/session_end.h"
#include "engine/engine_util.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/error.h"
#include "platform/xbase/lib/text.h"

namespace payora::engine {

using xbase::Value;

namespace {

const int kMarkKey = 0;

std::string& mark(xbase::Session& s) {
  auto& slot = s.extension(&kMarkKey);
  if (!slot) slot = std::make_shared<std::string>();
  return *static_cast<std::string*>(slot.get());
}

// The record the last lookup of a table found. The lookups of one record's formulas ask the
// same file for the same key again and again (the person's salary, category, dependants...);
// while the table still stands on that record the seek would only land there again.
struct LastFound {
  std::uint64_t opened = 0;  // the stamp of the table's opening: a pack reopens it
  std::uint32_t recno = 0;
  Value key;
};
const int kLastFoundKey = 0;

struct Memo {
  int depth = 0;
  std::map<int, LastFound> found;  // by registry index
  // The registry index of each file code asked for, and the compiled key expressions: the
  // registry does not change while a run lasts.
  std::unordered_map<std::string, int> indexes;
  std::unordered_map<std::string, xbase::ExprRef> keys;
};

Memo& memoOf(xbase::Session& s) {
  auto& slot = s.extension(&kLastFoundKey);
  if (!slot) slot = std::make_shared<Memo>();
  return *static_cast<Memo*>(slot.get());
}

bool sameKey(const Value& a, const Value& b) {
  if (a.isText() && b.isText()) return a.text() == b.text();
  if (a.isNumber() && b.isNumber()) return a.num() == b.num();
  if (a.isDate() && b.isDate()) return a.day() == b.day();
  return false;
}

}  // namespace

LookupMemo::LookupMemo(xbase::Session& s) : session_(s) { ++memoOf(s).depth; }

LookupMemo::~LookupMemo() {
  Memo& m = memoOf(session_);
  if (--m.depth == 0) {
    m.found.clear();
    m.indexes.clear();
    m.keys.clear();
  }
}

std::string setNoSearch(xbase::Session& s, std::string_view code) {
  std::string previous = mark(s);
  mark(s) = xbase::upper(xbase::alltrim(code));
  return previous;
}

std::string noSearch(xbase::Session& s) { return mark(s); }

Value impi(xbase::Session& s, std::string_view codeText, std::string_view keyText,
           std::string_view field) {
  std::string code = xbase::upper(xbase::alltrim(codeText));
  data::Registry registry(s);
  Memo& memoState = memoOf(s);
  int index = 0;
  if (auto it = memoState.indexes.find(code);
      memoState.depth > 0 && it != memoState.indexes.end()) {
    index = it->second;
  } else {
    index = registry.indexOf(code);
    if (index <= 0 || !registry.valid(index) || registeredKey(s, index).empty()) index = 0;
    if (memoState.depth > 0) memoState.indexes[code] = index;
  }
  if (index <= 0) return Value();
  auto& areas = data::workAreas(s);
  KeepArea keep(areas);

  if (!code.empty() && mark(s) == code) {
    dbf::Table* t = areas.table(index);
    int pos = t ? t->fieldPos(field) : 0;
    return pos > 0 ? t->getField(pos) : Value();
  }

  // The key belongs to the caller's record: evaluated before any area changes.
  Value key;
  if (memoState.depth > 0) {
    auto it = memoState.keys.find(std::string(keyText));
    if (it == memoState.keys.end()) {
      xbase::ExprRef compiled;
      try {
        compiled = xbase::compile(s, keyText);
      } catch (const xbase::XbaseError&) {
        // Left to the evaluation below, which hands the fault to the error handler.
      }
      it = memoState.keys.emplace(std::string(keyText), compiled).first;
    }
    key = it->second ? it->second->eval(s) : xbase::evaluate(s, keyText);
  } else {
    key = xbase::evaluate(s, keyText);
  }

  dbf::Table* t = areas.table(index);
  data::SaveList saved;
  bool opened = false;
  if (!t) {
    if (!data::useAlias(s, code, &saved)) return Value();
    opened = true;
    t = areas.table(index);
    if (!t) return Value();
  }
  int pos = t->fieldPos(field);
  Value result;
  if (pos > 0) {
    auto& memo = memoState.found;
    auto hit = memo.find(index);
    if (memoState.depth > 0 && hit != memo.end() && !t->eof() && t->recno() == hit->second.recno &&
        !t->deleted() && sameKey(hit->second.key, key) && hit->second.opened == areas.stamp(index))
      return t->getField(pos);
    int order = t->order();
    std::uint32_t recno = t->recno();
    t->setOrder(1);
    bool found = t->seek(key, false);
    if (found && t->deleted()) {
      t->setOrder(order);
      data::endSession(s, 1, "Indecsii fisierului " + registry.user(index) + " distrusi !");
    }
    result = t->getField(pos);  // at a failed seek: the field's empty value
    if (found && !opened && memoState.depth > 0)
      memo[index] = {areas.stamp(index), t->recno(), key};
    else
      memo.erase(index);
    if (!found) t->goTo(recno);
    t->setOrder(order);
  }
  if (opened) data::closeAlias(s, {code}, &saved);
  return result;
}

}  // namespace payora::engine
