// FIS_STERGERE, FIS_REORG and FIS_ZSTERGERE: deleting the records of the current file, packing
// it and emptying it.
//
// A pack or an empty done in place can be cut by a killed station half-way, leaving records
// twice or lost. Here the file is written anew beside the old one by the table rebuild (new
// table and indexes under temporary names, replaced only once complete and synced), so a
// kill leaves either the old file or the new one, whole.
#include <string>
#include <vector>

#include "data/access.h"
#include "data/registry.h"
#include "data/retry.h"
#include "data/session_end.h"
#include "data/table_rebuild.h"
#include "engine/engine_util.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/lib/text.h"
#include "workspace/calc_file_support.h"
#include "workspace/calc_file_verbs.h"
#include "workspace/calc_run.h"
#include "workspace/record_editor.h"

namespace payora::workspace {

namespace {

// How the file was open, to open it again the same way after the rebuild.
struct OpenState {
  std::string path, alias;
  int area = 0;
  bool exclusive = false, readOnly = false, fileLocked = false;
  std::string filter;
  int order = 0;
  std::vector<std::string> indexes;
};

OpenState stateOf(dbf::Table& t) {
  OpenState o{t.path(),       t.alias(), t.area(), t.exclusive(), t.readOnly(), t.fileLocked(),
              t.filterText(), t.order(), {}};
  for (int i = 1; i <= t.orderCount(); ++i)
    if (auto* n = t.orderFile(i)) o.indexes.push_back(n->path());
  return o;
}

bool reopen(xbase::Session& s, const OpenState& o) {
  auto& areas = data::workAreas(s);
  areas.selectArea(o.area);
  if (!data::openTable(s, o.path, o.alias,
                       o.exclusive ? dbf::ShareMode::Exclusive : dbf::ShareMode::Shared,
                       o.readOnly))
    return false;
  dbf::Table* t = areas.current();
  for (const auto& i : o.indexes)
    if (!t->attachIndex(i)) return false;
  if (!o.filter.empty()) t->setFilter(xbase::compile(s, o.filter), o.filter);
  t->setOrder(o.order);
  if (o.fileLocked && !o.exclusive) t->lockFile();
  t->goTop();
  return true;
}

// The file rebuilt with the records `keep` says, then open again as it was.
bool rebuild(xbase::Session& s, data::RebuildRecords keep) {
  auto f = editedFile(s);
  if (!f) return false;
  auto& areas = data::workAreas(s);
  engine::KeepArea keepArea(areas);
  dbf::Table& t = *f->table;
  t.commit();
  const OpenState o = stateOf(t);
  std::vector<dbf::FieldSpec> fields(t.fields().begin(), t.fields().end());
  std::vector<data::RebuildIndex> indexes;
  for (const auto& i : o.indexes) indexes.push_back({i, "", false});
  t.unlock();
  areas.close(o.area);
  const std::string stamp = "RB" + xbase::upper(f->code);
  data::RebuildResult r;
  bool otherStation = false;
  const bool done = data::retry(
      s, std::nullopt, data::kOpenRule, "Incerc sa deschid EXCLUSIV fisierul " + f->title, [&] {
        r = data::rebuildTable(s, o.path, fields, indexes, stamp, keep);
        otherStation = !r.ok && r.message.find("folosit de alt utilizator") != std::string::npos;
        return r.ok || !otherStation;
      });
  const bool reopened = reopen(s, o);
  if (!done || !r.ok || !reopened)
    data::endSession(s, 1, "Fisierul " + f->title + " nu poate fi deschis !");
  return true;
}

}  // namespace

bool fisStergere(xbase::Session& s) {
  auto f = editedFile(s);
  if (!f) return false;
  dbf::Table& t = *f->table;
  if (!xopFilterActive(s) && t.exclusive() && t.filterText().empty())
    return rebuild(s, data::RebuildRecords::None);
  auto& areas = data::workAreas(s);
  engine::KeepArea keepArea(areas);
  areas.selectArea(f->area);
  detail::WholeFileHold hold(s, t);
  if (!hold.held()) return false;
  if (xopFilterActive(s)) {
    for (xopGoTop(s); !xopEof(s); xopSkip(s)) {
      t.deleteRecord();
      t.commit();
    }
  } else {
    const int order = t.order();
    t.setOrder(0);
    for (t.goTop(); !t.eof(); t.skip(1)) {
      if (t.deleted()) continue;
      t.deleteRecord();
      t.commit();
    }
    t.setOrder(order);
  }
  t.flush();
  t.goTop();
  return true;
}

bool fisReorg(xbase::Session& s) { return rebuild(s, data::RebuildRecords::Live); }

bool fisZstergere(xbase::Session& s) { return rebuild(s, data::RebuildRecords::None); }

}  // namespace payora::workspace
