// The form variables of the record editor: one session variable per component, named by its
// code, filled from the record, blanked for a new record and stored back on a save.
#include <cassert>
#include <memory>

#include "data/access.h"
#include "engine/calc_verbs.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/error.h"
#include "platform/xbase/lib/text.h"
#include "ui/messages.h"
#include "workspace/record_editor.h"

namespace payora::workspace {

using xbase::Value;

namespace {

constexpr const char* kCounterVar = "SAL_NB_UPD";
const char kLastAddedKey = 0;

// The value as the form edits it: texts at the field's width, numbers with its width and
// decimals, so that pictures and comparisons see what the field holds.
Value asFormValue(const engine::Component& c, Value v) {
  if (v.isNil()) return blankValue(c);
  switch (c.type) {
    case 'N':
      return v.isNumber() ? Value::number(v.num(), c.width, c.decimals) : v;
    case 'C':
    case 'T':
    case 'F':
      if (v.isText() && v.type() != xbase::Type::Memo)
        return Value::character(xbase::padRight(v.text(), c.width));
      return v;
    default:
      return v;
  }
}

bool sameText(const Value& a, const Value& b) {
  return a.isText() && b.isText() && a.text() == b.text();
}

}  // namespace

std::string missingFieldMessage(const engine::Component& c) {
  return "Cimpul " + xbase::rtrim(c.code) + " lipseste din fisier !";
}

void declareFormVariables(xbase::Session& s, xbase::PrivateScope& scope, const EditedFile& f) {
  for (const auto& c : *f.components) scope.declare(c.varName(), blankValue(c));
  scope.declare(kCounterVar, Value::number(0, 3, 0));
}

std::int64_t formCounter(xbase::Session& s) {
  const Value* v = s.variable(kCounterVar);
  return v && v->isNumber() ? static_cast<std::int64_t>(v->num()) : 0;
}

std::int64_t recordCounter(const EditedFile& f) {
  int pos = f.table->fieldPos("NB_UPD");
  if (pos <= 0 || f.table->eof()) return 0;
  Value v = f.table->getField(pos);
  return v.isNumber() ? static_cast<std::int64_t>(v.num()) : 0;
}

void salInit(xbase::Session& s, const EditedFile& f) {
  for (const auto& c : *f.components) s.assign(c.varName(), blankValue(c));
  s.assign(kCounterVar, Value::number(0, 3, 0));
  // The calculation's initialisation formulas, when the calculation is there.
  callIfRegistered(s, "ART_INIT");
}

bool salRead(xbase::Session& s, const EditedFile& f) {
  dbf::Table& t = *f.table;
  if (t.eof()) return false;
  std::uint32_t recno = t.recno();
  bool complete = true;
  // A copy taken while another station rewrote the record may mix both versions: read it
  // again until the counter read after the copy is the one read before it. Nobody else writes
  // a table held exclusively or under this station's file lock: the record as loaded is it.
  const bool still = t.exclusive() || t.fileLocked();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (!still) t.goTo(recno);
    std::int64_t before = recordCounter(f);
    s.assign(kCounterVar, Value::number(static_cast<double>(before), 3, 0));
    complete = true;
    const auto syms = engine::componentSymbols(s, *f.components);
    for (std::size_t i = 0; i < f.components->size(); ++i) {
      const auto& c = (*f.components)[i];
      if (c.fieldPos <= 0) {
        if (attempt == 0) ui::mesErr(s, missingFieldMessage(c), 0.0);
        complete = false;
        continue;
      }
      s.assign(syms->vars[i], asFormValue(c, t.getField(c.fieldPos)));
    }
    if (still) break;
    t.goTo(recno);
    if (recordCounter(f) == before) break;
  }
  return complete;
}

bool salWrite(xbase::Session& s, const EditedFile& f) {
  dbf::Table& t = *f.table;
  std::int64_t next = nextCounter(formCounter(s));
  if (int pos = t.fieldPos("NB_UPD"); pos > 0)
    t.putField(pos, Value::number(static_cast<double>(next), 3, 0));
  s.assign(kCounterVar, Value::number(static_cast<double>(next), 3, 0));
  bool complete = true;
  const auto syms = engine::componentSymbols(s, *f.components);
  auto valueOf = [&](std::size_t i) -> const Value* {
    const auto& c = (*f.components)[i];
    if (c.fieldPos <= 0) {
      ui::mesErr(s, missingFieldMessage(c), 0.0);
      complete = false;
      return nullptr;
    }
    return engine::symbolValue(syms->vars[i]);
  };
  auto fieldOf = [&](std::size_t i) -> const dbf::Field& {
    return t.fields()[static_cast<std::size_t>((*f.components)[i].fieldPos) - 1];
  };
  // Memos first: a memo rewritten with the same text would only take a new block.
  for (std::size_t i = 0; i < f.components->size(); ++i) {
    const auto& c = (*f.components)[i];
    if (c.fieldPos <= 0 || fieldOf(i).type != 'M') continue;
    const Value* v = engine::symbolValue(syms->vars[i]);
    if (v && !sameText(t.getField(c.fieldPos), *v)) t.putField(c.fieldPos, *v);
  }
  // The other fields are encoded into a copy of the record, which replaces the record at once
  // when any stored text changed: each field is encoded once and the keys are taken once.
  const std::string stored = t.rawRecord();
  std::string changed = stored;
  for (std::size_t i = 0; i < f.components->size(); ++i) {
    const Value* v = valueOf(i);
    if (!v || fieldOf(i).type == 'M') continue;
    try {
      dbf::encodeField(fieldOf(i), changed.data(), *v, nullptr, t.path());
    } catch (const xbase::XbaseError&) {
      // What does not fit is raised by the engine as for any write.
      t.putField((*f.components)[i].fieldPos, *v);
    }
  }
  if (changed != stored) t.putRawRecord(changed);
  return complete;
}

bool salAppend(xbase::Session& s, const EditedFile& f) {
  dbf::Table& t = *f.table;
  std::string image(t.recordLength(), ' ');
  auto encode = [&](int pos, const Value& v) {
    const dbf::Field& field = t.fields()[static_cast<std::size_t>(pos) - 1];
    if (field.type == 'M') return;
    try {
      dbf::encodeField(field, image.data(), v, nullptr, t.path());
    } catch (const xbase::XbaseError&) {
      // Left blank here: the write that follows raises it as for any write.
    }
  };
  if (int pos = t.fieldPos("NB_UPD"); pos > 0)
    encode(pos, Value::number(static_cast<double>(nextCounter(formCounter(s))), 3, 0));
  const auto syms = engine::componentSymbols(s, *f.components);
  for (std::size_t i = 0; i < f.components->size(); ++i)
    if (const Value* v = engine::symbolValue(syms->vars[i]); v && (*f.components)[i].fieldPos > 0)
      encode((*f.components)[i].fieldPos, *v);
  assert(data::workAreas(s).current() == &t);  // the append goes to the current area
  if (!data::addRecWhole(s, image)) return false;
  return salWrite(s, f);
}

std::vector<std::pair<std::string, Value>> snapshotVariables(xbase::Session& s,
                                                             const EditedFile& f) {
  std::vector<std::pair<std::string, Value>> out;
  for (const auto& c : *f.components)
    if (const Value* v = s.variable(c.varName())) out.emplace_back(c.varName(), *v);
  return out;
}

RecordValues& lastAdded(xbase::Session& s) {
  auto& slot = s.extension(&kLastAddedKey);
  if (!slot) slot = std::make_shared<RecordValues>();
  return *static_cast<RecordValues*>(slot.get());
}

void salCopy(xbase::Session& s, const EditedFile& f, int formNumber,
             const std::vector<std::pair<std::string, Value>>& previous) {
  for (const auto& c : *f.components) {
    if (!c.open || formFlag(c, formNumber) != 'C') continue;
    for (const auto& [name, v] : previous)
      if (name == c.varName()) s.assign(name, v);
  }
}

}  // namespace payora::workspace
