#include "data/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>

#include "data/access.h"
#include "data/data_util.h"
#include "data/environment.h"
#include "data/frontend.h"
#include "data/paths.h"
#include "data/registry.h"
#include "data/retry.h"
#include "data/session_end.h"
#include "data/state.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/date.h"
#include "platform/xbase/lib/args.h"
#include "platform/xbase/session.h"

namespace payora::data {

namespace {

using xbase::Value;

constexpr const char* kJournalAlias = "jrn";

struct JournalState {
  bool open = false;
  std::string name;
  std::string file;  // the journal file of the open transaction
  std::uint64_t pos = kJournalHeaderSize;
  std::vector<std::string> largeTables;
  JournalWarning warning;
};

const int kJournalStateKey = 0;
JournalWriteHook gWriteHook;

JournalState& jstate(xbase::Session& s) {
  auto& ext = s.extension(&kJournalStateKey);
  if (!ext) ext = std::make_shared<JournalState>();
  return *static_cast<JournalState*>(ext.get());
}

struct JournalFiles {
  int area = 0;       // the journal's registry index, also its work area
  std::string table;  // name + ".DBF"
  std::string file;   // name + ".JUR"
  std::string user;
};

JournalFiles journalFiles(xbase::Session& s, const std::string& name) {
  Registry reg(s);
  int index = reg.indexOf(kJournalAlias);
  if (!reg.valid(index))
    endSession(s, 2, "Fisierul jurnal nu este definit in catalogul fisierelor");
  std::string folder = reg.folder(index);
  if (!folder.empty() && !isSep(folder.back())) folder += kSep;
  return {index, folder + name + ".DBF", folder + name + ".JUR", reg.user(index)};
}

[[noreturn]] void fileError(xbase::Session& s, const std::string& path, int err) {
  setLastFileError(s, systemCode(err));
  fileErr(s, path);
  endSession(s, 1, "Eroare DOS " + std::to_string(systemCode(err)) + " ptr. fisierul " + path);
}

[[noreturn]] void journalDamaged(xbase::Session& s) {
  endSession(s, 1, std::string("Fisier ") + "jurnal" + " distrus");
}

// One write: open, seek, write, make it durable, close. The order of an entry's writes is what
// keeps the file readable after a crash, so each write reaches the disk before the next.
void writeAt(xbase::Session& s, const std::string& path, std::uint64_t offset,
             std::string_view bytes, bool create = false) {
  if (gWriteHook) gWriteHook(path, offset, bytes);
  int flags = O_WRONLY | O_CLOEXEC | (create ? O_CREAT | O_TRUNC : 0);
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) fileError(s, path, errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = n < 0 ? errno : EIO;
      ::close(fd);
      fileError(s, path, err);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fdatasync(fd) != 0 && errno != EINVAL) {
    int err = errno;
    ::close(fd);
    fileError(s, path, err);
  }
  ::close(fd);
  setLastFileError(s, 0);
}

// Reads exactly `size` bytes at `offset` of an open descriptor; a short read means the journal
// is damaged.
std::string readAt(xbase::Session& s, int fd, const std::string& path, std::uint64_t offset,
                   std::size_t size) {
  std::string out(size, '\0');
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      fileError(s, path, err);
    }
    if (n == 0) {
      ::close(fd);
      journalDamaged(s);
    }
    done += static_cast<std::size_t>(n);
  }
  return out;
}

void syncFolder(const std::string& file) {
  std::string folder = folderPart(file);
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The journal table serves only as the lock. A missing one is created; two stations creating
// it at once must end with one file, so it is linked into place, never replaced.
void ensureJournalTable(xbase::Session& s, const std::string& table) {
  if (fileExists(table)) return;
  std::string tmp = table.substr(0, table.size() - 4) + "." + std::to_string(::getpid()) + ".DBF";
  try {
    dbf::WorkAreas::create(tmp, {{"JRN", 'C', 1, 0}});
  } catch (const xbase::XbaseError&) {
    fileError(s, table, errno ? errno : EACCES);
  }
  if (::link(tmp.c_str(), table.c_str()) != 0 && errno != EEXIST) {
    int err = errno;
    ::unlink(tmp.c_str());
    fileError(s, table, err);
  }
  ::unlink(tmp.c_str());
}

// Opens the journal table exclusively under "jrn" in the journal's area.
bool openJournalTable(xbase::Session& s, const JournalFiles& f, Wait wait) {
  auto& areas = workAreas(s);
  KeepArea keep(areas);
  ensureJournalTable(s, f.table);
  areas.selectArea(f.area);
  if (areas.current()) areas.close();
  return netUse(s, f.table, "EW", wait, f.user, kJournalAlias);
}

void closeJournalTable(xbase::Session& s, const JournalFiles& f) {
  auto& areas = workAreas(s);
  if (areas.table(f.area)) areas.close(f.area);
}

void forget(JournalState& st) {
  st.open = false;
  st.name.clear();
  st.file.clear();
  st.pos = kJournalHeaderSize;
}

std::string pad(std::string s, std::size_t width, bool right = false) {
  if (s.size() > width) s.resize(width);
  if (right) return std::string(width - s.size(), ' ') + s;
  return s + std::string(width - s.size(), ' ');
}

std::string header(xbase::Session& s) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char date[32], time[32];
  std::snprintf(date, sizeof date, "%02d/%02d/%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100);
  std::snprintf(time, sizeof time, "%02d:%02d", tm.tm_hour, tm.tm_min);
  const Value* code = s.variable("Q_APPLCODE");
  return pad(stationId(), 15) + pad(code && code->isText() ? code->text() : "", 1) + date + time;
}

JournalInfo parseHeader(xbase::Session& s, const std::string& h) {
  JournalInfo info;
  std::string station = h.substr(0, 15);
  while (!station.empty() && station.back() == ' ') station.pop_back();
  info.station = station;
  info.applicationCode = h.substr(15, 1);
  std::string d = h.substr(16, 8);
  if (d[2] == '/' && d[5] == '/' && std::all_of(d.begin(), d.end(), [](char c) {
        return c == '/' || std::isdigit(static_cast<unsigned char>(c));
      })) {
    int epoch = s.settings.epoch;
    int year = std::stoi(d.substr(6, 2)) + epoch / 100 * 100;
    if (year < epoch) year += 100;
    info.date = xbase::dayFromYmd(year, std::stoi(d.substr(3, 2)), std::stoi(d.substr(0, 2)));
  }
  info.time = h.substr(24, 5);
  return info;
}

// The before-image of the current record: deleted flag, then the fields as stored, logicals as
// "T"/"F" and memos as blanks.
std::string beforeImage(dbf::Table* t) {
  std::string raw = t->rawRecord();
  std::string image = raw;
  image[0] = raw[0] == '*' ? '*' : ' ';
  for (const auto& f : t->fields()) {
    auto off = static_cast<std::size_t>(f.offset);
    if (f.type == 'M') {
      image.replace(off, static_cast<std::size_t>(f.width), static_cast<std::size_t>(f.width), ' ');
    } else if (f.type == 'L' && f.width >= 1) {
      image[off] = std::string_view("TtYy").find(raw[off]) != std::string_view::npos ? 'T' : 'F';
    }
  }
  return image;
}

// Puts a before-image back over the current record: the deleted flag and every field but the
// memos. A logical whose value did not change keeps its stored byte.
void restoreImage(dbf::Table* t, const std::string& image) {
  std::string raw = t->rawRecord();
  std::string out = raw;
  out[0] = image[0] == '*' ? '*' : ' ';
  for (const auto& f : t->fields()) {
    auto off = static_cast<std::size_t>(f.offset);
    auto width = static_cast<std::size_t>(f.width);
    if (f.type == 'M') continue;
    if (f.type == 'L' && width >= 1) {
      bool was = image[off] == 'T';
      bool now = std::string_view("TtYy").find(raw[off]) != std::string_view::npos;
      if (was != now) out[off] = was ? 'T' : 'F';
      continue;
    }
    out.replace(off, width, image, off, width);
  }
  if (out != raw) {
    t->putRawRecord(out);
    t->commit();
  }
}

struct Entry {
  std::uint64_t pos = 0;
  std::size_t length = 0;
  std::string alias;
  std::uint32_t recno = 0;
  char op = 0;
};

// A descriptor that cannot be one (no number where the lengths are, an unknown operation) is
// damage, not an entry to act on.
Entry parseDescriptor(xbase::Session& s, const std::string& d, std::uint64_t pos) {
  auto number = [&](std::string_view text) -> long {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i == text.size()) journalDamaged(s);
    long n = 0;
    for (; i < text.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) journalDamaged(s);
      n = n * 10 + (text[i] - '0');
    }
    return n;
  };
  Entry e;
  e.pos = pos;
  e.length = static_cast<std::size_t>(number(std::string_view(d).substr(0, 6)));
  e.alias = d.substr(6, 4);
  while (!e.alias.empty() && e.alias.back() == ' ') e.alias.pop_back();
  e.recno = static_cast<std::uint32_t>(number(std::string_view(d).substr(10, 7)));
  e.op = d[17];
  if (e.alias.empty() || (e.op != 'E' && e.op != 'A' && e.op != 'D')) journalDamaged(s);
  if (e.op != 'E' && e.length != 0) journalDamaged(s);
  return e;
}

long criticalRecno(xbase::Session& s) {
  const Value* v = s.variable("Q_JURCRRECNB");
  return v && v->isNumber() && v->num() > 0 ? static_cast<long>(v->num()) : kJournalCriticalRecno;
}

void showLargeTables(xbase::Session& s, const std::vector<std::string>& aliases) {
  Registry reg(s);
  std::vector<std::string> lines{"Atentie !", "", "Fisiere implicate in jurnalizare,",
                                 "care au depasit numarul critic de articole:"};
  for (const auto& alias : aliases) {
    std::string line = "-" + alias;
    if (int index = reg.indexOf(alias); reg.valid(index)) line += " -" + reg.user(index);
    lines.push_back(line);
  }
  lines.push_back("");
  lines.push_back("Luati legatura cu administratorul de sistem !");
  JournalState& st = jstate(s);
  if (st.warning) {
    st.warning(lines);
    return;
  }
  std::string text;
  for (const auto& l : lines) text += (text.empty() ? "" : "\n") + l;
  frontend(s).alert(text + "\n Continuare ");
}

}  // namespace

std::string editorJournalName(xbase::Session& s) {
  const Value* code = s.variable("Q_APPLCODE");
  return "JUR_" + (code && code->isText() ? code->text() : std::string());
}

bool transactionOpen(xbase::Session& s) { return jstate(s).open; }

void setJournalWarning(xbase::Session& s, JournalWarning warning) {
  jstate(s).warning = std::move(warning);
}

void setJournalWriteHook(JournalWriteHook hook) { gWriteHook = std::move(hook); }

std::optional<bool> beginTransaction(xbase::Session& s, const std::string& name) {
  CallFrame frame(s, "Q_BEGTRANSACTION", __LINE__);
  JournalFiles f = journalFiles(s, name);
  JournalState& st = jstate(s);
  if (st.open) return false;  // one transaction per session; the open one stays intact
  if (!openJournalTable(s, f, std::nullopt)) return std::nullopt;
  if (fileExists(f.file)) {
    closeJournalTable(s, f);
    return false;
  }
  // The file appears whole or not at all: a crash while it is being written leaves no
  // half-written header for the next station to stumble over.
  std::string tmp = f.file + "~";
  writeAt(s, tmp, 0, header(s) + std::string(kJournalDescriptorSize, '#'), true);
  if (::rename(tmp.c_str(), f.file.c_str()) != 0) fileError(s, f.file, errno);
  syncFolder(f.file);
  st.open = true;
  st.name = name;
  st.file = f.file;
  st.pos = kJournalHeaderSize;
  st.largeTables.clear();
  return true;
}

void writeTransaction(xbase::Session& s, const std::string& alias, std::uint32_t recno,
                      char operation) {
  CallFrame frame(s, "Q_WRITETRANSACTION", __LINE__);
  JournalState& st = jstate(s);
  if (!st.open) endSession(s, 2, "Incercare de jurnalizare in afara unei tranzactii !");
  if (operation != 'E' && operation != 'D' && operation != 'A')
    endSession(s, 2, "Operatie eronata la jurnalizare articole");
  // Checked before writing: a number wider than its seven places would shift the descriptor.
  if (recno > kJournalMaxRecno)
    endSession(s, 1, "depasire numar maxim de articole admise in " + alias);
  if (alias.empty() || alias.size() > 4)
    endSession(s, 2, "Alias nepermis la jurnalizare articole: " + alias);

  std::string image;
  if (operation == 'E') {
    auto& areas = workAreas(s);
    KeepArea keep(areas);
    dbf::Table* t = areas.tableOfAlias(alias);
    if (!t) endSession(s, 2, "Fisierul: " + alias + " nu este deschis la jurnalizare");
    areas.selectArea(t->area());
    std::uint32_t saved = t->eof() ? 0 : t->recno();
    areas.guarded([&] {
      t->goTo(recno);
      image = beforeImage(t);
      if (saved)
        t->goTo(saved);
      else
        t->goTo(t->recCount() + 1);
    });
  }
  std::uint64_t p = st.pos;
  std::size_t len = image.size();
  writeAt(s, st.file, p, std::string(2 * kJournalDescriptorSize + len, '#'));
  if (len) writeAt(s, st.file, p + kJournalDescriptorSize, image);
  char desc[32];
  std::snprintf(desc, sizeof desc, "%6zu%s%7u%c", len, pad(alias, 4).c_str(), recno, operation);
  writeAt(s, st.file, p, std::string_view(desc, kJournalDescriptorSize));
  st.pos = p + kJournalDescriptorSize + len;
  if (static_cast<long>(recno) >= criticalRecno(s) &&
      std::find(st.largeTables.begin(), st.largeTables.end(), alias) == st.largeTables.end())
    st.largeTables.push_back(alias);
}

void endTransaction(xbase::Session& s) {
  CallFrame frame(s, "Q_ENDTRANSACTION", __LINE__);
  JournalState& st = jstate(s);
  if (!st.open) endSession(s, 2, "Incercare de a termina o tranzactie neinceputa");
  JournalFiles f = journalFiles(s, st.name);
  workAreas(s).flushAll();
  if (!safeErase(s, st.file))
    endSession(s, 2, "Fisierul jurnal " + st.file + " nu poate fi sters !");
  syncFolder(st.file);
  std::vector<std::string> large = std::move(st.largeTables);
  st.largeTables.clear();
  forget(st);
  closeJournalTable(s, f);
  if (!large.empty()) showLargeTables(s, large);
}

std::optional<bool> rollbackTransaction(xbase::Session& s, const std::string& name) {
  CallFrame frame(s, "Q_ROLLBACKTRANSACTION", __LINE__);
  JournalState& st = jstate(s);
  bool own = st.open;
  JournalFiles f = journalFiles(s, own ? st.name : name);
  auto& areas = workAreas(s);
  KeepArea keep(areas);
  if (!own && !openJournalTable(s, f, std::nullopt)) return std::nullopt;
  if (!fileExists(f.file)) {
    forget(st);
    closeJournalTable(s, f);
    return true;
  }
  Frontend& ui = frontend(s);
  ui.showMessage("Asteptati !");
  int fd = ::open(f.file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) fileError(s, f.file, errno);
  // Forward: find the entries, open and file-lock every table they name.
  std::vector<Entry> entries;
  SaveList saveList;
  std::vector<std::string> opened;
  bool ok = true;
  std::uint64_t pos = kJournalHeaderSize;
  readAt(s, fd, f.file, 0, kJournalHeaderSize);
  for (;;) {
    std::string d = readAt(s, fd, f.file, pos, kJournalDescriptorSize);
    if (d.find('#') != std::string::npos) break;
    Entry e = parseDescriptor(s, d, pos);
    if (std::find(opened.begin(), opened.end(), e.alias) == opened.end()) {
      opened.push_back(e.alias);
      if (!useAlias(s, e.alias, &saveList) || !filLock(s)) {
        ok = false;
        break;
      }
    }
    entries.push_back(e);
    pos += kJournalDescriptorSize + e.length;
  }
  // Backward: undo from the last entry to the first.
  if (ok) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      std::string image =
          it->length ? readAt(s, fd, f.file, it->pos + kJournalDescriptorSize, it->length) : "";
      dbf::Table* t = areas.tableOfAlias(it->alias);
      if (!t) continue;
      areas.selectArea(t->area());
      if (it->op == 'E' && image.size() != t->recordLength()) {
        ::close(fd);
        journalDamaged(s);
      }
      areas.guarded([&] {
        if (it->recno > t->recCount()) return;
        t->goTo(it->recno);
        if (it->op == 'A') {
          t->deleteRecord();
          t->commit();
        } else if (it->op == 'D') {
          t->recall();
          t->commit();
        } else {
          restoreImage(t, image);
        }
        // A station killed between writing the record and updating its indexes left keys
        // missing (an appended record may have none at all); the undone record gets them back.
        t->restoreKeys();
      });
    }
  }
  closeAlias(s, {}, &saveList);
  areas.flushAll();
  ::close(fd);
  if (ok) {
    if (!safeErase(s, f.file))
      endSession(s, 2, "Fisierul jurnal " + f.file + " nu poate fi sters !");
    syncFolder(f.file);
  }
  // Whatever the outcome the journal table is let go, so no transaction stays open without
  // its lock; an unfinished journal is reported by the next begin.
  forget(st);
  closeJournalTable(s, f);
  ui.restoreMessage();
  return ok;
}

std::optional<bool> existTransaction(xbase::Session& s, const std::string& name,
                                     JournalInfo* info) {
  CallFrame frame(s, "Q_EXISTTRANSACTION", __LINE__);
  JournalState& st = jstate(s);
  JournalFiles f = journalFiles(s, name);
  bool own = st.open && st.name == name;
  if (!own && !openJournalTable(s, f, 0.0)) return std::nullopt;
  bool found = fileExists(f.file);
  if (info) *info = JournalInfo{};
  if (found && info) {
    int fd = ::open(f.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fileError(s, f.file, errno);
    *info = parseHeader(s, readAt(s, fd, f.file, 0, kJournalHeaderSize));
    ::close(fd);
  }
  if (!own) closeJournalTable(s, f);
  return found;
}

// ---------------------------------------------------------------- stored names

namespace {

using Args = std::span<Value>;
using xbase::lib::argAt;

Value answer(std::optional<bool> r) { return r ? Value::logical(*r) : Value::nil(); }

std::string nameArg(xbase::Session& s, Args a) {
  const Value& v = argAt(a, 0);
  return v.isText() && !v.text().empty() ? v.text() : editorJournalName(s);
}

Value fnBegin(xbase::Session& s, Args a) { return answer(beginTransaction(s, nameArg(s, a))); }

Value fnWrite(xbase::Session& s, Args a) {
  const Value& alias = argAt(a, 0);
  const Value& recno = argAt(a, 1);
  const Value& op = argAt(a, 2);
  std::string aliasText = alias.isText() ? alias.text() : "";
  while (!aliasText.empty() && aliasText.back() == ' ') aliasText.pop_back();
  double n = recno.isNumber() ? recno.num() : 0;
  if (n < 0) n = 0;
  if (n > 4e9) n = 4e9;
  char code = op.isText() && op.text().size() == 1 ? op.text()[0] : '?';
  writeTransaction(s, aliasText, static_cast<std::uint32_t>(n), code);
  return Value::logical(true);
}

Value fnEnd(xbase::Session& s, Args) {
  endTransaction(s);
  return Value::logical(true);
}

Value fnRollback(xbase::Session& s, Args a) {
  return answer(rollbackTransaction(s, nameArg(s, a)));
}

Value fnExist(xbase::Session& s, Args a) {
  JournalInfo info;
  std::optional<bool> r = existTransaction(s, nameArg(s, a), &info);
  if (a.size() >= 2) {
    xbase::ArrayData items{Value::character(info.station), Value::character(info.applicationCode),
                           Value::date(info.date), Value::character(info.time)};
    if (a[1].isArray())
      a[1].items() = std::move(items);
    else
      a[1] = Value::array(std::move(items));
  }
  return answer(r);
}

}  // namespace

void registerJournalFunctions(xbase::Session& s) {
  s.registerFunction("Q_BEGTRANSACTION", fnBegin);
  s.registerFunction("Q_WRITETRANSACTION", fnWrite);
  s.registerFunction("Q_ENDTRANSACTION", fnEnd);
  s.registerFunction("Q_ROLLBACKTRANSACTION", fnRollback);
  s.registerFunction("Q_EXISTTRANSACTION", fnExist);
}

}  // namespace payora::data
