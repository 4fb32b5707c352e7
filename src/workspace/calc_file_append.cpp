// FIS_ADAUGARE: records of another payroll file copied into the current one.
//
// The key under which a source record belongs in the current file is the current file's first
// index key evaluated over the record as it would be written: blank components, then the
// initialisation formulas (the period of a file kept per period comes from there), then the
// source's fields of the same suffix and type. A source that holds every key component gives
// the key its own fields would give; a source that lacks some (the personnel file has no period)
// still finds the records of the current period, so that appending "what is not there yet"
// never adds a second record for a person.
#include <optional>
#include <vector>

#include "core/payroll_catalogue.h"
#include "data/access.h"
#include "engine/component.h"
#include "engine/engine_util.h"
#include "engine/formula_compile.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/lib/text.h"
#include "ui/messages.h"
#include "workspace/calc_file_support.h"
#include "workspace/calc_file_verbs.h"
#include "workspace/payroll_lookup.h"
#include "workspace/record_editor.h"

namespace payora::workspace {

using xbase::Value;

namespace {

// A component of the current file and the source field it takes its value from.
struct Mapped {
  const engine::Component* to;
  int fromPos;
};

std::vector<Mapped> copyMap(const EditedFile& f, const engine::ComponentList& source,
                            dbf::Table& src) {
  std::vector<Mapped> out;
  for (const auto& c : *f.components) {
    std::string code = xbase::upper(c.varName());
    if (!c.open || c.fieldPos <= 0 || code.size() < 3) continue;
    for (const auto& k : source) {
      std::string other = xbase::upper(k.varName());
      if (!k.open || k.type != c.type || other.size() < 3 || other.substr(2) != code.substr(2))
        continue;
      if (int pos = src.fieldPos(k.fieldName()); pos > 0) out.push_back({&c, pos});
      break;
    }
  }
  return out;
}

void fill(xbase::Session& s, const std::vector<Mapped>& map, dbf::Table& src) {
  for (const auto& m : map) {
    Value v = src.getField(m.fromPos);
    if (engine::valueFits(*m.to, v)) s.assign(m.to->varName(), engine::asStored(*m.to, v));
  }
}

// The source's records that the condition selects, from the top in its order. Collected first:
// the initialisation formulas may look records of the source up and move it.
std::vector<std::uint32_t> selected(xbase::Session& s, dbf::Table& src,
                                    const xbase::ExprRef& cond) {
  std::vector<std::uint32_t> out;
  const std::uint32_t here = src.eof() ? 0 : src.recno();
  for (src.goTop(); !src.eof(); src.skip(1)) {
    if (src.deleted()) continue;
    if (!cond || detail::isTrue(detail::evaluateIn(s, src.area(), cond)))
      out.push_back(src.recno());
  }
  if (here)
    src.goTo(here);
  else
    src.goBottom(), src.skip(1);
  return out;
}

// The records of the current file that a condition over its fields holds for, in physical
// order (the file's filter still applies).
std::vector<std::uint32_t> reusable(xbase::Session& s, dbf::Table& t, const xbase::ExprRef& cond) {
  std::vector<std::uint32_t> out;
  const int order = t.order();
  t.setOrder(0);
  for (t.goTop(); !t.eof(); t.skip(1))
    if (!t.deleted() && detail::isTrue(detail::evaluateIn(s, t.area(), cond)))
      out.push_back(t.recno());
  t.setOrder(order);
  return out;
}

bool writeRecord(xbase::Session& s, const EditedFile& f) {
  salWrite(s, f);
  f.table->commit();
  return true;
}

bool appendRecord(xbase::Session& s, const EditedFile& f) {
  auto& areas = data::workAreas(s);
  areas.selectArea(f.area);
  if (!salAppend(s, f)) return false;
  f.table->commit();
  return true;
}

}  // namespace

bool fisAdaugare(xbase::Session& s, const std::string& sourceIn, const Value& condition,
                 const Value& modeIn) {
  auto f = editedFile(s);
  if (!f) return false;
  const std::string source = xbase::upper(xbase::alltrim(sourceIn));
  if (source == xbase::upper(f->code)) return false;
  const int sourceRow = core::salFindex(s, source);
  if (sourceRow == 0) {
    ui::mesErr(s, "Referinta incorecta: \"" + source + "\"", 0.0);
    return false;
  }
  auto sourceList = engine::componentList(s, sourceRow);
  if (!sourceList) return false;

  auto& areas = data::workAreas(s);
  engine::KeepArea keepArea(areas);
  data::SaveList saved;
  const std::string sourceAlias = xbase::lower(source);
  dbf::Table* src = areas.tableOfAlias(sourceAlias);
  if (!src) {
    if (!data::useAlias(s, sourceAlias, &saved, "R")) return false;
    src = areas.current();
  }
  struct Close {
    xbase::Session& s;
    data::SaveList& saved;
    ~Close() { data::closeAlias(s, {}, &saved); }
  } close{s, saved};
  if (!src) return false;

  const std::vector<Mapped> map = copyMap(*f, *sourceList, *src);
  xbase::ExprRef cond;
  if (condition.isText() && !xbase::alltrim(condition.text()).empty())
    cond = xbase::compile(s, engine::sessionTranslator(s, source)->fieldMode(condition.text()));
  const std::string mode = modeIn.isText() ? xbase::alltrim(modeIn.text()) : "";
  const bool onlyNew = xbase::upper(mode) == "T";
  xbase::ExprRef reuseCond;
  if (!mode.empty() && !onlyNew) reuseCond = xbase::compile(s, mode);

  dbf::Table& t = *f->table;
  xbase::ExprRef key;
  if (!reuseCond)
    if (std::string k = t.indexKey(1); !k.empty())
      key = xbase::compile(s, detail::keyOverVariables(k, f->code));

  detail::WholeFileHold hold(s, t);
  if (!hold.held()) return false;
  xbase::PrivateScope scope(s);
  declareFormVariables(s, scope, *f);

  const std::vector<std::uint32_t> records = selected(s, *src, cond);
  const std::uint32_t sourceAt = src->eof() ? 0 : src->recno();
  const std::vector<std::uint32_t> reused =
      reuseCond ? reusable(s, t, reuseCond) : std::vector<std::uint32_t>{};
  std::size_t used = 0;
  bool ok = true;
  for (std::uint32_t r : records) {
    areas.selectArea(f->area);
    if (reuseCond && used < reused.size()) {
      t.goTo(reused[used++]);
      salRead(s, *f);
      src->goTo(r);
      fill(s, map, *src);
      writeRecord(s, *f);
      continue;
    }
    salInit(s, *f);
    src->goTo(r);
    fill(s, map, *src);
    if (key && !reuseCond) {
      areas.selectArea(f->area);
      Value k = key->eval(s);
      KeyLookup found = vfSal(s, f->code, k);
      if (found.found) {
        if (onlyNew) continue;
        areas.selectArea(f->area);
        salRead(s, *f);
        src->goTo(r);
        fill(s, map, *src);
        writeRecord(s, *f);
        continue;
      }
    }
    if (!appendRecord(s, *f)) {
      ok = false;
      break;
    }
  }
  // The records of the condition that the source did not need.
  for (std::size_t i = used; ok && reuseCond && i < reused.size(); ++i) {
    t.goTo(reused[i]);
    t.deleteRecord();
    t.commit();
  }
  if (sourceAt) src->goTo(sourceAt);
  t.commit();
  t.flush();
  t.goBottom();
  return ok;
}

}  // namespace payora::workspace
