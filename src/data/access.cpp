#include "data/access.h"

#include <sys/stat.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstring>

#include "data/data_util.h"
#include "data/registry.h"
#include "data/session_end.h"
#include "data/state.h"
#include "data/table_rebuild.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/file_error.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/session.h"

namespace payora::data {

namespace {

const int kAreasKey = 0;

bool has(const std::string& mode, char c) { return mode.find(c) != std::string::npos; }

void dropLetter(std::string& mode, char c) {
  mode.erase(std::remove(mode.begin(), mode.end(), c), mode.end());
}

dbf::Table* current(xbase::Session& session) { return workAreas(session).current(); }

}  // namespace

dbf::WorkAreas& workAreas(xbase::Session& session) {
  if (dbf::WorkAreas* areas = dbf::WorkAreas::of(session)) return *areas;
  auto& ext = session.extension(&kAreasKey);
  ext = std::make_shared<dbf::WorkAreas>(session);
  return *static_cast<dbf::WorkAreas*>(ext.get());
}

std::string currentFileName(xbase::Session& session) {
  auto& areas = workAreas(session);
  Registry reg(session);
  int area = areas.currentArea();
  if (reg.valid(area) && !reg.name(area).empty()) return reg.name(area);
  dbf::Table* t = areas.current();
  return t ? t->path() : "";
}

bool openTable(xbase::Session& session, const std::string& file, const std::string& alias,
               dbf::ShareMode share, bool readOnly) {
  auto& areas = workAreas(session);
  if (!readOnly && state(session).writeRefusal) {
    std::string resolved = dbf::resolveCase(dbf::withDefaultExt(file, ".DBF"));
    if (int err = state(session).writeRefusal(resolved)) {
      areas.close();
      areas.setNetErr(false);
      xbase::ErrorInfo info = dbf::fileError(
          xbase::kErrOpen, 1001, resolved,
          "Cannot open table " + resolved + ": " + std::strerror(err), dbf::osCodeOf(err));
      info.canDefault = true;
      session.raise(std::move(info));
      return false;
    }
  }
  return areas.use(file, alias, share, readOnly);
}

bool netUse(xbase::Session& session, const std::string& file, std::string mode, Wait wait,
            const std::string& description, const std::string& alias) {
  mode = upper(mode);
  if (!has(mode, 'W') && !has(mode, 'R')) mode += state(session).accessMode;
  bool exclusiveDefault = session.settings.exclusive;
  dbf::ShareMode share = has(mode, 'E')   ? dbf::ShareMode::Exclusive
                         : has(mode, 'S') ? dbf::ShareMode::Shared
                                          : dbf::ShareMode::Default;
  bool readOnly = has(mode, 'R');
  bool exclusive = has(mode, 'E') || (!has(mode, 'S') && exclusiveDefault);
  std::string text = std::string("Incerc sa deschid ") + (exclusive ? "EXCLUSIV" : "PARTAJAT") +
                     " fisierul " + description;
  auto& areas = workAreas(session);
  bool otherFailure = false;
  bool ok = retry(session, wait, kOpenRule, text, [&] {
    if (openTable(session, file, alias, share, readOnly)) return true;
    if (!areas.netErr()) otherFailure = true;  // reported through the error handler
    return otherFailure;
  });
  return ok && !otherFailure;
}

bool useAlias(xbase::Session& session, const std::vector<std::string>& aliases, SaveList* saveList,
              std::string mode, Wait wait) {
  auto& areas = workAreas(session);
  Registry reg(session);
  mode = upper(mode);
  for (const auto& alias : aliases) {
    int index = reg.indexOf(alias);
    if (!reg.valid(index)) endSession(session, 1, "Fisierul: " + alias + " nu este definit !");
    areas.selectArea(index);
    RegistryEntry e = reg.entry(index);
    bool hasIndexes = !e.indexFiles.empty() && !e.indexFiles[0].empty();
    if (dbf::Table* open = areas.current()) {
      if (saveList)
        saveList->push_back({alias, true, open->order(), open->filterText(), open->recno()});
      if (hasIndexes && open->orderCount() > 0) open->setOrder(1);
      continue;
    }
    std::string effective = mode;
    bool readOnlySomewhere = state(session).accessMode == "R" || e.mode == "R";
    if (!has(effective, 'W') && !has(effective, 'R')) {
      effective += readOnlySomewhere ? "R" : state(session).accessMode;
    } else if (has(effective, 'W') && readOnlySomewhere) {
      dropLetter(effective, 'W');
      if (!has(effective, 'R')) effective += 'R';
    }
    // A restructuring that a killed station left half-way is completed before anyone reads.
    finishRebuild(e.name);
    if (!netUse(session, e.name, effective, wait, e.user, alias)) return false;
    dbf::Table* t = areas.current();
    for (const auto& idx : e.indexFiles) {
      if (idx.empty()) break;
      bool attached = retry(session, wait, kOpenRule, "Incerc sa deschid PARTAJAT fisierul " + idx,
                            [&] { return t->attachIndex(idx); });
      if (!attached) {
        areas.close();
        return false;
      }
    }
    if (t->orderCount() > 0) t->setOrder(1);
    t->goTop();
    if (saveList) saveList->push_back({alias});
  }
  return true;
}

void closeAlias(xbase::Session& session, const std::vector<std::string>& aliases,
                SaveList* saveList) {
  auto& areas = workAreas(session);
  KeepArea keep(areas);
  auto named = [&](const std::string& alias) {
    if (aliases.empty()) return true;
    for (const auto& a : aliases)
      if (upper(a) == upper(alias)) return true;
    return false;
  };
  if (saveList) {
    for (int i = static_cast<int>(saveList->size()) - 1; i >= 0; --i) {
      SaveEntry entry = (*saveList)[i];
      if (!named(entry.alias)) continue;
      int area = areas.areaOfAlias(entry.alias);
      if (!entry.found) {
        if (area) areas.close(area);
      } else if (dbf::Table* t = areas.tableOfAlias(entry.alias)) {
        areas.guarded([&] {
          t->setOrder(entry.order);
          if (entry.filter.empty())
            t->clearFilter();
          else
            t->setFilter(xbase::compile(session, entry.filter), entry.filter);
          if (entry.recno > 0) {
            t->goTo(entry.recno);
            if (t->deleted()) t->skip(1);
          } else {
            t->goTop();
          }
        });
      }
      saveList->erase(saveList->begin() + i);
    }
    return;
  }
  if (aliases.empty()) {
    areas.close();
    return;
  }
  for (const auto& a : aliases)
    if (int area = areas.areaOfAlias(a)) areas.close(area);
}

namespace {
bool lockLoop(xbase::Session& session, Wait wait, const std::string& what,
              const std::function<bool(dbf::Table*)>& op) {
  dbf::Table* t = current(session);
  if (!t) return false;
  return retry(session, wait, kLockRule, what + currentFileName(session), [&] { return op(t); });
}
}  // namespace

bool filLock(xbase::Session& session, Wait wait) {
  return lockLoop(session, wait, "Incerc sa blochez fisierul ",
                  [](dbf::Table* t) { return t->lockFile(); });
}

bool recLock(xbase::Session& session, Wait wait) {
  return lockLoop(session, wait, "Incerc sa blochez un articol in fis. ",
                  [](dbf::Table* t) { return t->lockRecord(); });
}

namespace {
// An empty image appends a blank record.
bool append(xbase::Session& session, std::string_view image, Wait wait) {
  auto& areas = workAreas(session);
  return lockLoop(session, wait, "Incerc sa adaug un articol in fis. ", [&](dbf::Table* t) {
    areas.setNetErr(false);
    return t->appendBlank(image) && !areas.netErr();
  });
}
}  // namespace

bool addRec(xbase::Session& session, Wait wait) { return append(session, {}, wait); }

bool addRecWhole(xbase::Session& session, std::string_view image, Wait wait) {
  assert(!image.empty());
  return append(session, image, wait);
}

bool unlock(xbase::Session& session) {
  if (dbf::Table* t = current(session)) workAreas(session).guarded([&] { t->unlock(); });
  return true;
}

bool zap(xbase::Session& session) {
  dbf::Table* t = current(session);
  return t && workAreas(session).guarded([&] { t->zap(); });
}

std::string setAccesMode(xbase::Session& session, const std::string& mode) {
  std::string old = state(session).accessMode;
  std::string m = upper(mode);
  if (m == "R" || m == "W") state(session).accessMode = m;
  return old;
}

void getAccesMode(xbase::Session& session, const std::vector<int>& indices) {
  auto& areas = workAreas(session);
  Registry reg(session);
  KeepArea keep(areas);
  for (int index : indices) {
    if (!reg.valid(index)) continue;
    std::string name = reg.name(index);
    std::string file = dbf::resolveCase(dbf::withDefaultExt(name, ".DBF"));
    if (name.empty() || !fileExists(file)) {
      reg.setMode(index, "A");
      continue;
    }
    areas.selectArea(index);
    if (dbf::Table* open = areas.current()) {
      reg.setMode(index, open->readOnly() ? "R" : "W");
      continue;
    }
    // An access denial (system code 5) means read-only; other errors go to the handler.
    xbase::ErrorHandler previous = session.errorHandler();
    bool denied = false;
    session.setErrorHandler([&](xbase::Session& s, xbase::ErrorInfo& info) {
      if (info.osCode == 5) {
        denied = true;
        return xbase::ErrorAnswer::fail();
      }
      if (previous) return previous(s, info);
      throw xbase::XbaseError(info);
    });
    bool opened = false;
    try {
      opened = openTable(session, file, "QPROBE", dbf::ShareMode::Default, false);
    } catch (...) {
      session.setErrorHandler(previous);
      throw;
    }
    session.setErrorHandler(previous);
    reg.setMode(index, opened ? "W" : (areas.netErr() || denied) ? "R" : "A");
    if (opened) areas.close();
  }
}

int newAlias(xbase::Session& session, const NewAliasArgs& a) {
  Registry reg(session);
  if (!reg.consistent())
    endSession(session, 1, "Incoerenta in tabela sistem descriptoare de fisiere !");
  if (a.alias.empty() || a.folder.empty() || a.name.empty())
    endSession(session, 1, "q_NewAlias(...) cu parametrii eronati");
  auto fixIndexes = [](std::vector<std::string> list) {
    list.resize(kIndexSlots);
    return list;
  };
  auto keyBlock = [&](const std::string& key) {
    return key.empty() ? xbase::Value() : xbase::Value::block(xbase::compileBlock(session, key));
  };
  int index = reg.indexOf(a.alias);
  if (!reg.valid(index)) {
    bool hasIndexes = a.indexFiles && !a.indexFiles->empty() && !(*a.indexFiles)[0].empty();
    if (hasIndexes && (!a.key || a.key->empty()))
      endSession(session, 1, "q_NewAlias(...) fara cheia primara !");
    RegistryEntry e;
    e.folder = a.folder;
    e.name = a.name;
    e.user = a.description.value_or("");
    e.mode = a.mode.value_or("W");
    e.indexFiles = fixIndexes(hasIndexes ? *a.indexFiles : std::vector<std::string>{});
    e.key = hasIndexes ? a.key.value_or("") : "";
    e.logKey = a.logKey ? *a.logKey : keyBlock(e.key);
    index = reg.append(e);
    session.declarePublic(filVariable(a.alias), xbase::Value());
    reg.setIndex(a.alias, index);
    return index;
  }
  if (workAreas(session).table(index))
    endSession(session, 1, "q_NewAlias(...) apelat peste un fisier deschis !");
  RegistryEntry e = reg.entry(index);
  e.folder = a.folder;
  e.name = a.name;
  if (a.description) e.user = *a.description;
  if (a.mode) e.mode = *a.mode;
  if (a.indexFiles) {
    e.indexFiles = fixIndexes(*a.indexFiles);
    e.key = a.key.value_or("");
  }
  if (a.logKey) e.logKey = *a.logKey;
  reg.replace(index, e);
  return index;
}

int newSelect(xbase::Session& session) {
  auto& areas = workAreas(session);
  int area = areas.firstFreeArea(201);
  areas.selectArea(area);
  return area;
}

bool vfCode(xbase::Session& session, const xbase::Value& key,
            const std::function<bool()>& condition, int order) {
  auto& areas = workAreas(session);
  dbf::Table* t = areas.current();
  if (!t) return false;
  std::uint32_t recno = t->recno();
  int oldOrder = t->order();
  bool found = false;
  t->setOrder(order);
  if (order > 0) {
    found = t->seek(key, session.settings.softSeek);
    if (found && ((condition && !condition()) || t->deleted())) {
      t->setOrder(oldOrder);
      Registry reg(session);
      endSession(session, 1,
                 "Indecsii fisierului " + reg.user(areas.currentArea()) + " distrusi !");
    }
  } else {
    for (t->goTop(); !t->eof(); t->skip(1))
      if (!t->deleted() && (!condition || condition())) {
        found = true;
        break;
      }
  }
  if (!found && !session.settings.softSeek) t->goTo(recno);
  t->setOrder(oldOrder);
  return found;
}

int getIndOrd(xbase::Session& session, const std::string& expression) {
  dbf::Table* t = current(session);
  if (!t) return 0;
  int match = 0;
  for (int i = 1; i <= std::min(t->orderCount(), 8); ++i) {
    std::string key;
    for (char c : t->indexKey(i))
      if (c != ' ') key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (key.find("AAAA.LL.ZZ") != std::string::npos || key.find("AA.LL.ZZ") != std::string::npos)
      key = key.size() > 7 ? key.substr(7) : "";
    if (key.starts_with("DESCEND(")) key = key.substr(8);
    if (key.starts_with(upper(expression))) match = i;
  }
  return match;
}

std::optional<Record> getRec(xbase::Session& session) {
  dbf::Table* t = current(session);
  if (!t || t->eof()) return std::nullopt;
  Record r;
  for (int i = 1; i <= t->fieldCount(); ++i)
    r.emplace_back(t->fields()[i - 1].name, t->getField(i));
  return r;
}

bool putRec(xbase::Session& session, const Record& record) {
  dbf::Table* t = current(session);
  if (!t || record.empty()) return false;
  if (!addRec(session)) return false;
  return workAreas(session).guarded([&] {
    for (const auto& [name, value] : record)
      if (int pos = t->fieldPos(name)) t->putField(pos, value);
    t->commit();
  });
}

bool cloneRec(xbase::Session& session) {
  auto rec = getRec(session);
  return rec && putRec(session, *rec);
}

std::string recordImage(const dbf::Table& table, const Record& values) {
  std::string image(table.recordLength(), ' ');
  for (const auto& [name, value] : values) {
    int pos = table.fieldPos(name);
    if (!pos) continue;
    const dbf::Field& field = table.fields()[static_cast<std::size_t>(pos - 1)];
    assert(field.type != 'M');
    dbf::encodeField(field, image.data(), value, nullptr, table.path());
  }
  return image;
}

}  // namespace payora::data
