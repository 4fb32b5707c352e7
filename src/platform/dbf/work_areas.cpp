#include "platform/dbf/work_areas.h"

#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <cctype>

#include "platform/dbf/file_error.h"

namespace payora::dbf {

using xbase::Value;

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string baseName(const std::string& path) {
  auto slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  auto dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

std::string withDefaultExt(const std::string& path, const std::string& ext) {
  auto slash = path.find_last_of('/');
  auto dot = path.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return path;
  return path + ext;
}

std::string resolveCase(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return path;
  auto slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* d = ::opendir(dir.empty() ? "/" : dir.c_str());
  if (!d) return path;
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (sameIgnoringCase(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  if (found.empty()) return path;
  return slash == std::string::npos ? found : path.substr(0, slash + 1) + found;
}

std::string memoPathFor(const std::string& tablePath) {
  auto slash = tablePath.find_last_of('/');
  auto dot = tablePath.find_last_of('.');
  std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                         ? tablePath.substr(0, dot)
                         : tablePath;
  bool lower = dot != std::string::npos && dot + 1 < tablePath.size() &&
               std::islower(static_cast<unsigned char>(tablePath[dot + 1]));
  return resolveCase(stem + (lower ? ".dbt" : ".DBT"));
}

WorkAreas::WorkAreas(xbase::Session& session) : session_(session) { session_.setData(this); }

WorkAreas::~WorkAreas() {
  closeAll();
  if (session_.data() == this) session_.setData(nullptr);
}

WorkAreas* WorkAreas::of(xbase::Session& session) {
  return dynamic_cast<WorkAreas*>(session.data());
}

int WorkAreas::selectArea(int area) {
  int prev = current_;
  current_ = area <= 0 ? firstFreeArea() : area;
  return prev;
}

bool WorkAreas::selectAlias(std::string_view alias) {
  int area = areaOfAlias(alias);
  if (area == 0) return false;
  current_ = area;
  return true;
}

int WorkAreas::areaOfAlias(std::string_view alias) const {
  std::size_t n = alias.size();
  while (n > 0 && alias[n - 1] == ' ') --n;
  alias = alias.substr(0, n);
  for (const auto& [area, t] : areas_)
    if (t && sameIgnoringCase(t->alias(), alias)) return area;
  return 0;
}

int WorkAreas::firstFreeArea(int from) const {
  int area = from < 1 ? 1 : from;
  while (areas_.count(area) && areas_.at(area)) ++area;
  return area;
}

Table* WorkAreas::table(int area) const {
  auto it = areas_.find(area);
  return it == areas_.end() ? nullptr : it->second.get();
}

Table* WorkAreas::tableOfAlias(std::string_view alias) const { return table(areaOfAlias(alias)); }

int WorkAreas::fieldPos(int area, std::string_view name) const {
  Table* t = table(area);
  return t ? t->fieldPos(name) : 0;
}

Value WorkAreas::getField(int area, int pos) {
  Table* t = table(area);
  if (!t) {
    xbase::ErrorInfo info =
        fileError(xbase::kErrNoTable, 1002, "", "no table is open in area " + std::to_string(area));
    return session_.raise(std::move(info));
  }
  try {
    return t->getField(pos);
  } catch (const xbase::XbaseError& e) {
    return session_.raise(e.info());
  }
}

void WorkAreas::putField(int area, int pos, const Value& value) {
  Table* t = table(area);
  if (!t) {
    session_.raise(fileError(xbase::kErrNoTable, 1002, "",
                             "no table is open in area " + std::to_string(area)));
    return;
  }
  try {
    t->putField(pos, value);
  } catch (const xbase::XbaseError& e) {
    session_.raise(e.info());
  }
}

bool WorkAreas::use(const std::string& path, std::string alias, ShareMode mode, bool readOnly) {
  netErr_ = false;
  if (current_ <= 0) current_ = firstFreeArea();
  close(current_);
  std::string file = resolveCase(withDefaultExt(path, ".DBF"));
  if (alias.empty()) alias = baseName(file);
  alias = upper(alias);
  if (int other = areaOfAlias(alias); other != 0) {
    session_.raise(
        fileError(xbase::kErrDupAlias, 1011, file,
                  "alias " + alias + " is already in use in area " + std::to_string(other)));
    return false;
  }
  bool exclusive =
      mode == ShareMode::Exclusive || (mode == ShareMode::Default && session_.settings.exclusive);
  std::unique_ptr<DbfFile> dbf;
  std::unique_ptr<DbtFile> memo;
  bool ok = guarded([&] {
    dbf = DbfFile::open(file, readOnly);
    if (!dbf->os().tryLock(kOpenLockByte, 1, exclusive)) {
      dbf.reset();
      return;
    }
    if (dbf->header().hasMemo()) memo = DbtFile::open(memoPathFor(file), readOnly);
  });
  if (!ok) return false;
  if (!dbf) {
    netErr_ = true;
    return false;
  }
  auto* t = new Table(session_, *this, current_, alias, std::move(dbf), std::move(memo), exclusive,
                      readOnly);
  areas_[current_].reset(t);
  stamps_[current_] = nextStamp();
  return guarded([&] { t->goTop(); });
}

void WorkAreas::close(int area) {
  if (area == 0) area = current_;
  auto it = areas_.find(area);
  if (it == areas_.end()) return;
  std::unique_ptr<Table> t = std::move(it->second);
  areas_.erase(it);
  stamps_.erase(area);
  guarded([&] { t->flush(); });
  t.reset();
}

std::uint64_t WorkAreas::stamp(int area) const {
  auto it = stamps_.find(area);
  return it == stamps_.end() ? 0 : it->second;
}

std::uint64_t WorkAreas::nextStamp() {
  // Unique in the process, so that an expression never mistakes one opening for another.
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

void WorkAreas::closeAll() {
  while (!areas_.empty()) close(areas_.begin()->first);
}

void WorkAreas::unlockAll() {
  for (auto& entry : areas_)
    if (Table* t = entry.second.get()) guarded([t] { t->unlock(); });
}

void WorkAreas::flushAll() {
  for (auto& entry : areas_)
    if (Table* t = entry.second.get()) guarded([t] { t->flush(); });
}

void WorkAreas::create(const std::string& path, const std::vector<FieldSpec>& fields) {
  std::string file = withDefaultExt(path, ".DBF");
  auto dbf = DbfFile::create(file, fields);
  if (dbf->header().hasMemo()) DbtFile::create(memoPathFor(file));
}

}  // namespace payora::dbf
