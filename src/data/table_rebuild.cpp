#include "data/table_rebuild.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "data/access.h"
#include "data/data_util.h"
#include "platform/dbf/dbf_file.h"
#include "platform/dbf/dbt_file.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/ntx_file.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/error.h"
#include "platform/xbase/lib/text.h"
#include "platform/xbase/session.h"

namespace payora::data {

namespace {

std::function<void(const std::string&)>& hook() {
  static std::function<void(const std::string&)> h;
  return h;
}
void step(const std::string& name) {
  if (hook()) hook()(name);
}

std::string tableFolder(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string stem(const std::string& path) {
  auto slash = path.find_last_of('/');
  auto dot = path.find_last_of('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash)
             ? path.substr(0, dot)
             : path;
}

void trySync(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The intent file of a table: the list of renames and erasures that make the new table current.
std::string intentPath(const std::string& tablePath) { return stem(tablePath) + ".RBD"; }

struct Intent {
  std::vector<std::pair<std::string, std::string>> renames;  // temporary -> final
  std::vector<std::string> erase;
};

std::string serialise(const Intent& in) {
  std::ostringstream o;
  o << "PAYORA-REBUILD\n";
  for (const auto& [from, to] : in.renames) o << "R\t" << from << "\t" << to << "\n";
  for (const auto& e : in.erase) o << "E\t" << e << "\n";
  o << "END\t" << in.renames.size() + in.erase.size() << "\n";
  return o.str();
}

// False for a text that is not a whole intent (it is then ignored: it never became current).
bool parse(const std::string& text, Intent& out) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != "PAYORA-REBUILD") return false;
  std::size_t n = 0;
  while (std::getline(in, line)) {
    auto tab = line.find('\t');
    if (tab == std::string::npos) return false;
    std::string kind = line.substr(0, tab), rest = line.substr(tab + 1);
    if (kind == "END") return std::to_string(n) == rest;
    if (kind == "R") {
      auto t2 = rest.find('\t');
      if (t2 == std::string::npos) return false;
      out.renames.emplace_back(rest.substr(0, t2), rest.substr(t2 + 1));
    } else if (kind == "E") {
      out.erase.push_back(rest);
    } else {
      return false;
    }
    ++n;
  }
  return false;
}

bool writeWhole(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w <= 0) {
      ::close(fd);
      return false;
    }
    done += static_cast<std::size_t>(w);
  }
  bool ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

bool applyIntent(const std::string& intentFile) {
  std::ifstream f(intentFile, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(f)), {});
  Intent in;
  if (!parse(text, in)) {
    // Never complete, so never current: the old files are whole.
    ::unlink(intentFile.c_str());
    return true;
  }
  bool ok = true;
  for (const auto& [from, to] : in.renames) {
    if (fileExists(from)) {
      if (::rename(from.c_str(), to.c_str()) != 0) ok = false;
      step("rename");
    } else if (!fileExists(to)) {
      ok = false;  // neither the new file nor its final name: nothing can complete it
    }
  }
  for (const auto& e : in.erase) {
    if (::unlink(e.c_str()) != 0 && errno != ENOENT) ok = false;
    step("erase");
  }
  if (!ok) return false;
  trySync(tableFolder(intentFile));
  step("renamed");
  ::unlink(intentFile.c_str());
  trySync(tableFolder(intentFile));
  return true;
}

// A field of the new structure and where its value comes from.
struct Plan {
  const dbf::Field* to = nullptr;
  const dbf::Field* from = nullptr;  // null: starts empty
  enum Kind { Blank, Copy, Text, Number, Memo, Mismatch } kind = Blank;
};

std::string trimmedBytes(const char* p, int width) {
  return xbase::alltrim(std::string_view(p, static_cast<std::size_t>(width)));
}

void copyValue(const Plan& p, const char* src, char* dst, std::uint32_t recno,
               dbf::DbtFile* oldMemo, dbf::DbtFile* newMemo, const std::string& oldPath,
               RebuildResult& r) {
  char* out = dst + p.to->offset;
  const int w = p.to->width;
  std::memset(out, ' ', static_cast<std::size_t>(w));
  if (p.kind == Plan::Blank) return;
  const char* in = src + p.from->offset;
  const int fw = p.from->width;
  switch (p.kind) {
    case Plan::Copy:
      std::memcpy(out, in, static_cast<std::size_t>(w));
      return;
    case Plan::Text: {
      int n = std::min(w, fw);
      std::memcpy(out, in, static_cast<std::size_t>(n));
      for (int i = n; i < fw; ++i)
        if (in[i] != ' ') {
          r.problems.push_back({recno, p.to->name, trimmedBytes(in, fw)});
          break;
        }
      return;
    }
    case Plan::Number: {
      std::string old = trimmedBytes(in, fw);
      if (old.empty()) return;
      std::string text = dbf::formatNumber(dbf::parseNumber(old), w, p.to->decimals);
      if (text.empty()) {
        r.problems.push_back({recno, p.to->name, old});
        return;
      }
      std::memcpy(out, text.data(),
                  std::min<std::size_t>(text.size(), static_cast<std::size_t>(w)));
      return;
    }
    case Plan::Memo: {
      std::uint32_t block = dbf::memoBlockOf(*p.from, src, oldPath);
      if (block == 0 || !oldMemo) return;
      std::uint32_t nb = newMemo->write(oldMemo->read(block));
      if (nb == 0) return;
      std::string digits = std::to_string(nb);
      if (static_cast<int>(digits.size()) <= w)
        std::memcpy(out + (w - static_cast<int>(digits.size())), digits.data(), digits.size());
      return;
    }
    case Plan::Mismatch: {
      std::string old = p.from->type == 'M' ? std::string() : trimmedBytes(in, fw);
      if (p.from->type == 'M' && dbf::memoBlockOf(*p.from, src, oldPath) != 0 && oldMemo)
        old = oldMemo->read(dbf::memoBlockOf(*p.from, src, oldPath));
      if (!old.empty()) r.problems.push_back({recno, p.to->name, old});
      return;
    }
    case Plan::Blank:
      return;
  }
}

std::vector<Plan> plan(const std::vector<dbf::Field>& to, const std::vector<dbf::Field>& from) {
  std::vector<Plan> out;
  for (const auto& t : to) {
    Plan p;
    p.to = &t;
    for (const auto& f : from)
      if (xbase::upper(f.name) == xbase::upper(t.name)) p.from = &f;
    if (p.from) {
      const auto& f = *p.from;
      if (f.type != t.type)
        p.kind = Plan::Mismatch;
      else if (t.type == 'M')
        p.kind = Plan::Memo;
      else if (f.width == t.width && f.decimals == t.decimals)
        p.kind = Plan::Copy;
      else if (t.type == 'N')
        p.kind = Plan::Number;
      else if (t.type == 'C')
        p.kind = Plan::Text;
      else
        p.kind = Plan::Mismatch;
    }
    out.push_back(p);
  }
  return out;
}

void removeTemp(const std::vector<std::string>& files) {
  for (const auto& f : files) ::unlink(f.c_str());
}

}  // namespace

void setRebuildHook(std::function<void(const std::string&)> h) { hook() = std::move(h); }

bool finishRebuild(const std::string& tablePath) {
  if (tablePath.empty()) return true;
  std::string file = dbf::resolveCase(dbf::withDefaultExt(tablePath, ".DBF"));
  std::string intent = dbf::resolveCase(intentPath(file));
  if (!fileExists(intent)) return true;
  return applyIntent(intent);
}

bool finishRebuilds(const std::string& folder) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return true;
  std::vector<std::string> intents;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name.size() > 4 && xbase::upper(name.substr(name.size() - 4)) == ".RBD")
      intents.push_back(folder + "/" + name);
  }
  ::closedir(d);
  bool ok = true;
  for (const auto& i : intents) ok = applyIntent(i) && ok;
  return ok;
}

RebuildResult rebuildTable(xbase::Session& session, const std::string& tablePath,
                           const std::vector<dbf::FieldSpec>& fields,
                           const std::vector<RebuildIndex>& indexes, const std::string& tempName,
                           RebuildRecords keep) {
  RebuildResult r;
  const std::string file = dbf::resolveCase(dbf::withDefaultExt(tablePath, ".DBF"));
  const std::string folder = tableFolder(file);
  if (!finishRebuilds(folder)) {
    r.message = "O restructurare anterioara nu a putut fi terminata in " + folder;
    return r;
  }
  const std::string tmpDbf = folder + "/" + tempName + ".DBF";
  const std::string tmpDbt = folder + "/" + tempName + ".DBT";
  std::vector<std::string> temps = {tmpDbf, tmpDbt};
  removeTemp(temps);

  // The old table, held exclusively until its files are replaced.
  std::unique_ptr<dbf::DbfFile> old;
  std::unique_ptr<dbf::DbtFile> oldMemo;
  try {
    if (fileExists(file)) {
      old = dbf::DbfFile::open(file, false);
      if (!old->os().tryLock(dbf::kOpenLockByte, 1, true)) {
        r.message = "Fisierul " + file + " este folosit de alt utilizator";
        return r;
      }
      if (old->header().hasMemo() && fileExists(dbf::memoPathFor(file)))
        oldMemo = dbf::DbtFile::open(dbf::memoPathFor(file), true);
    }
  } catch (const xbase::XbaseError& e) {
    r.message = e.info().description + " " + e.info().filename;
    return r;
  }

  // Index keys: given, or read from the files being replaced.
  std::vector<RebuildIndex> idx = indexes;
  for (auto& i : idx) {
    i.path = dbf::resolveCase(dbf::withDefaultExt(i.path, ".NTX"));
    if (!i.key.empty()) continue;
    try {
      auto ntx = dbf::NtxFile::open(i.path, true);
      i.key = ntx->keyExpr();
      i.unique = ntx->unique();
    } catch (const xbase::XbaseError& e) {
      r.message = "Indexul " + i.path + " nu poate fi citit: " + e.info().description;
      return r;
    }
  }

  std::string newMemoPath;
  try {
    auto neu = dbf::DbfFile::create(tmpDbf, fields);
    // Records go straight to the file below; the count and end mark are written by flush().
    neu->setShared(false);
    std::unique_ptr<dbf::DbtFile> newMemo;
    if (neu->header().hasMemo()) {
      newMemo = dbf::DbtFile::create(tmpDbt);
      newMemoPath = tmpDbt;
    }
    const std::uint32_t count = old && keep != RebuildRecords::None ? old->header().recordCount : 0;
    std::uint32_t written = 0;
    if (old) {
      const auto p = plan(neu->fields(), old->fields());
      const std::uint32_t inLen = old->recordLength(), outLen = neu->recordLength();
      const std::uint32_t batch = std::max<std::uint32_t>(1, (1u << 20) / std::max(inLen, outLen));
      std::vector<char> in(static_cast<std::size_t>(batch) * inLen),
          out(static_cast<std::size_t>(batch) * outLen);
      for (std::uint32_t first = 1; first <= count; first += batch) {
        std::uint32_t n = std::min(batch, count - first + 1);
        std::size_t want = static_cast<std::size_t>(n) * inLen;
        if (old->os().read(old->header().headerLength + std::uint64_t(first - 1) * inLen, in.data(),
                           want) != want)
          throw xbase::XbaseError({xbase::kErrRead, 0, "DBFNTX", 0,
                                   "the records are cut short by the end of file", "", file});
        std::uint32_t kept = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
          const char* src = in.data() + std::size_t(i) * inLen;
          if (keep == RebuildRecords::Live && src[0] == '*') continue;
          char* dst = out.data() + std::size_t(kept++) * outLen;
          dst[0] = src[0] == '*' ? '*' : ' ';
          for (const auto& pl : p)
            copyValue(pl, src, dst, first + i, oldMemo.get(), newMemo.get(), file, r);
        }
        neu->os().write(neu->header().headerLength + std::uint64_t(written) * outLen, out.data(),
                        static_cast<std::size_t>(kept) * outLen);
        for (std::uint32_t i = 0; i < kept; ++i) neu->reserveAppend();
        written += kept;
        step("copy");
      }
    }
    neu->flush();
    if (newMemo) newMemo->flush();
    r.records = written;
  } catch (const xbase::XbaseError& e) {
    removeTemp(temps);
    r.message = e.info().description + " " + e.info().filename;
    return r;
  }
  step("copied");

  // The indexes of the new table, built beside the old ones.
  std::vector<std::pair<std::string, std::string>> renames;
  {
    auto& areas = workAreas(session);
    int keep = areas.currentArea();
    int area = areas.firstFreeArea(240);
    areas.selectArea(area);
    // Shared: an exclusive open would hold the whole new table in memory.
    bool built = areas.use(tmpDbf, "SALTMPRB", dbf::ShareMode::Shared);
    for (std::size_t k = 0; built && k < idx.size(); ++k) {
      std::string tmpNtx = folder + "/" + tempName + "_" + std::to_string(k + 1) + ".NTX";
      temps.push_back(tmpNtx);
      built =
          areas.guarded([&] { areas.current()->createIndex(tmpNtx, idx[k].key, idx[k].unique); });
      renames.emplace_back(tmpNtx, idx[k].path);
      step("index");
    }
    areas.close(area);
    areas.selectArea(keep);
    if (!built) {
      removeTemp(temps);
      r.message = "Indecsii fisierului " + file + " nu pot fi construiti";
      return r;
    }
  }
  for (const auto& t : temps)
    if (fileExists(t)) trySync(t);
  trySync(folder);
  step("synced");

  // The point of no return: a whole intent file, put in place by one rename.
  Intent in;
  in.renames.emplace_back(tmpDbf, file);
  if (!newMemoPath.empty()) {
    in.renames.emplace_back(tmpDbt, dbf::memoPathFor(file));
  } else if (fileExists(dbf::memoPathFor(file)) && old && old->header().hasMemo()) {
    in.erase.push_back(dbf::memoPathFor(file));
  }
  for (auto& rn : renames) in.renames.push_back(rn);
  const std::string intent = intentPath(file);
  const std::string intentTmp = intent + ".TMP";
  if (!writeWhole(intentTmp, serialise(in))) {
    ::unlink(intentTmp.c_str());
    removeTemp(temps);
    r.message = "Nu pot scrie " + intentTmp;
    return r;
  }
  step("intent");
  if (::rename(intentTmp.c_str(), intent.c_str()) != 0) {
    ::unlink(intentTmp.c_str());
    removeTemp(temps);
    r.message = "Nu pot scrie " + intent;
    return r;
  }
  trySync(folder);
  step("committed");
  bool done = applyIntent(intent);
  oldMemo.reset();
  old.reset();
  if (!done) {
    r.message = "Restructurarea fisierului " + file + " nu a putut fi terminata";
    return r;
  }
  r.ok = true;
  return r;
}

}  // namespace payora::data
