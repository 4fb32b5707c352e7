// Stations under fire: eight stations (separate processes, each with its own STATION) work on one
// installation for a number of minutes while a ninth process kills a random station with SIGKILL
// every few seconds and starts it again. At the end the journal's own recovery runs, then
// `payora-admin check` on the shared table and its indexes, and every record is compared with what
// the stations acknowledged.
//
// Run by hand (not part of the tests, and `./run bench` leaves it out):
//   flock /tmp/payora-build.lock cmake --build build --target stations_stress payora-admin -- -j2
//   build/bench/stations_stress [MINUTES] [--stations N] [--keep] [--dir FOLDER] [--admin PATH]
//                               [--kill-every SECONDS] [--journal-all]
// MINUTES defaults to 10 (fractions allowed: 0.5 is thirty seconds); a kill comes every 1 to 4
// seconds (--kill-every gives the mean, 2.5; half of the kills are aimed at the station inside
// an operation). --journal-all journals the single appends, edits and deletes too, as the
// record editor does; without it they are written straight away, as register edits are (a kill
// between a record's write and its index updates is then put right by the table engine's key
// notes, when the next station locks or opens the table). The installation is kept (--keep, or when
// anything is wrong) for a closer look. The exit code is 0 when nothing acknowledged was lost,
// nothing is duplicated or torn, no transaction is half applied, every logged operation has its
// closed log pair, no log entry is blank and the check finds every index sound.
//
// The end stands for the next station to come: it rolls back what the journal left and opens the
// table with its indexes (which completes an index update and carries out the key notes of a
// station killed in the last moments, as any station opening it would), and only then checks.
//
// What runs:
// - The installation: the event log (SYS/HLOG.DBF), the journal folder (JRN/) and the shared
//   table ST.DBF with three NTX indexes (ID, GRP+DTOS(DAT), AMOUNT).
// - Every station repeats one of: append a record, edit a random record, delete a random record,
//   or a journaled transaction of one to three appends, edits and at most one delete. Each
//   operation runs under the whole-file log lock between a "<" log entry (its text names the
//   operation) and its ">" end. Right after taking the log lock a station rolls back any
//   unfinished journal a killed station left, so that no change is ever made over a half-done
//   transaction.
// - Only after the operation returned (log ended, lock released) does the station append a line
//   describing it to its own acknowledgement file (ACK/<station>.ack) and fsync it.
//
// Records: ID is unique (station, start generation, counter: a restarted station never reuses
// an id). VER counts changes. Every other field is a function of ID, VER, STATE and the
// transaction fields, and CHK is a CRC-32 over all the other bytes, so a record whose bytes do not
// belong together (torn) is seen. A delete first sets STATE "D" (and VER + 1), so a deleted
// record with STATE "L" is an append that a rollback took back.
//
// What an acknowledgement promises. An operation killed before its acknowledgement may or may not
// have happened; nothing is expected of it except that a journaled one is all or nothing. An
// acknowledged one must be there: an appended id exists and was not taken back; an edit to
// version v means the record's version is at least v (later edits only raise it); a delete means
// the record is deleted with STATE "D". A change another station made later does not undo an
// acknowledged one, since versions only grow and a deleted record is never edited again.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/access.h"
#include "data/event_log.h"
#include "data/frontend.h"
#include "data/journal.h"
#include "data/registry.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/date.h"
#include "platform/xbase/lib/stdlib.h"
#include "platform/xbase/session.h"

namespace data = payora::data;
namespace dbf = payora::dbf;
namespace xbase = payora::xbase;
using xbase::Value;

namespace {

constexpr const char* kJournal = "JUR_S";
constexpr const char* kAlias = "st";

// BUSY in the installation: one byte per station, 1 while it holds the log lock (inside an
// operation). The ninth process reads it to aim half of its kills at a station mid-write, since
// most of the time a station only waits for the lock.
volatile char* busyMap(const std::string& dir) {
  int fd = ::open((dir + "/BUSY").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 || ::ftruncate(fd, 16) != 0) throw std::runtime_error("cannot open BUSY");
  void* p = ::mmap(nullptr, 16, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) throw std::runtime_error("cannot map BUSY");
  return static_cast<volatile char*>(p);
}

// ---------------------------------------------------------------- the installation

const std::vector<dbf::FieldSpec>& logFields() {
  static const std::vector<dbf::FieldSpec> f{
      {"SA00", 'C', 8, 0},  {"SA01", 'C', 1, 0},  {"SA021", 'C', 10, 0}, {"SA022", 'D', 8, 0},
      {"SA03", 'D', 8, 0},  {"SA04", 'C', 8, 0},  {"SB01", 'C', 2, 0},   {"SB02", 'C', 20, 0},
      {"SB03", 'C', 20, 0}, {"SC01", 'C', 10, 0}, {"SC011", 'C', 40, 0}, {"SC02", 'C', 40, 0},
      {"SC03", 'C', 4, 0},  {"SC04", 'N', 3, 0},  {"SD01", 'C', 1, 0},   {"SD02", 'C', 1, 0},
      {"SD03", 'C', 80, 0}};
  return f;
}

const std::vector<dbf::FieldSpec>& tableFields() {
  static const std::vector<dbf::FieldSpec> f{
      {"ID", 'C', 16, 0},     {"VER", 'N', 7, 0},    {"STATE", 'C', 1, 0}, {"TX", 'C', 16, 0},
      {"TXN", 'N', 2, 0},     {"NAME", 'C', 24, 0},  {"GRP", 'C', 4, 0},   {"DAT", 'D', 8, 0},
      {"AMOUNT", 'N', 12, 2}, {"NB_UPD", 'N', 3, 0}, {"CHK", 'C', 8, 0}};
  return f;
}

struct IndexSpec {
  const char* file;
  const char* key;
};
const IndexSpec kIndexes[] = {
    {"ST_ID.NTX", "ID"}, {"ST_GRP.NTX", "GRP+DTOS(DAT)"}, {"ST_AMT.NTX", "AMOUNT"}};

void createInstallation(const std::string& dir) {
  std::filesystem::create_directories(dir + "/SYS");
  std::filesystem::create_directories(dir + "/JRN");
  std::filesystem::create_directories(dir + "/ACK");
  dbf::WorkAreas::create(dir + "/SYS/HLOG.DBF", logFields());
  dbf::WorkAreas::create(dir + "/ST.DBF", tableFields());
  xbase::Session s;
  xbase::registerStandardLibrary(s);
  dbf::WorkAreas areas(s);
  areas.use(dir + "/ST.DBF", "", dbf::ShareMode::Exclusive);
  for (const IndexSpec& i : kIndexes)
    areas.current()->createIndex(dir + "/" + i.file, i.key, false);
  areas.current()->flush();
  areas.closeAll();
}

// A station that waits patiently: every refusal is tried again after a short pause.
class PatientFrontend : public data::Frontend {
 public:
  void showMessage(const std::string&) override {}
  void restoreMessage() override {}
  void pause(double) override { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }
  bool askRetry(const std::string&) override { return true; }
  void alert(const std::string& text) override {
    std::fprintf(stderr, "alert: %s\n", text.c_str());
  }
};

// A session on the installation with hlog, jrn and st registered as the file catalogue would.
void setUpSession(xbase::Session& s, const std::string& dir) {
  xbase::registerStandardLibrary(s);
  s.settings.deleted = true;
  data::setFrontend(s, std::make_shared<PatientFrontend>());
  data::Registry reg(s);
  reg.reset();
  auto add = [&](const char* alias, const std::string& folder, const std::string& name,
                 const char* user, std::vector<std::string> indexes, const char* key) {
    s.declarePublic(data::filVariable(alias), Value());
    data::RegistryEntry e;
    e.folder = folder;
    e.name = name;
    e.user = user;
    indexes.resize(data::kIndexSlots);
    e.indexFiles = indexes;
    e.key = key;
    reg.setIndex(alias, reg.append(e));
  };
  add("hlog", dir + "/SYS/", dir + "/SYS/HLOG", "Lista evenimente", {}, "");
  add("jrn", dir + "/JRN/", "", "Jurnal tranzactii", {}, "");
  std::vector<std::string> idx;
  for (const IndexSpec& i : kIndexes) idx.push_back(dir + "/" + i.file);
  add(kAlias, dir + "/", dir + "/ST", "Tabela de proba", idx, "ID");
  s.declarePublic("X_OPER", Value::character("<"));
  s.declarePublic("Q_APPLCODE", Value::character("S"));
  s.declarePublic("Q_APPLIDNT",
                  Value::array({Value::character("Payora"), Value::character("Payora"),
                                Value::character("stress"), Value::character("")}));
  data::logState(s, true);
}

// ---------------------------------------------------------------- record contents

struct Content {
  std::string id;
  long ver = 1;
  char state = 'L';
  std::string tx;  // the transaction that appended the record, "" when none
  int txn = 0;     // how many records that transaction appended
};

std::uint32_t fnv(const std::string& text) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  return h;
}

std::string padded(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

// The field values that a content determines (CHK apart).
struct Derived {
  std::string name, grp;
  std::int32_t day = 0;
  double money = 0;
};

Derived derive(const Content& c) {
  const std::uint32_t h = fnv(c.id + ":" + std::to_string(c.ver) + ":" + c.state);
  Derived d;
  char text[32];
  std::snprintf(text, sizeof text, "Nume %08X %ld", h, c.ver);
  d.name = text;
  std::snprintf(text, sizeof text, "G%03u", h % 40);
  d.grp = text;
  d.money = static_cast<double>((h >> 8) % 10000000) / 100.0 * ((h & 1) ? -1 : 1);
  d.day = xbase::dayFromYmd(2020, 1, 1) + static_cast<std::int32_t>((h >> 4) % 3000);
  return d;
}

const dbf::Field& field(const dbf::Table& t, const char* name) {
  return t.fields()[static_cast<std::size_t>(t.fieldPos(name) - 1)];
}

// CHK: a CRC-32 over the record's bytes before it (the deleted flag left out).
std::string checksum(const dbf::Table& t, const std::string& rec) {
  const auto off = static_cast<std::size_t>(field(t, "CHK").offset);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(rec.data() + 1), static_cast<uInt>(off - 1));
  char sum[16];
  std::snprintf(sum, sizeof sum, "%08lX", crc);
  return sum;
}

// The record bytes that the content determines, CHK included.
std::string expectedBytes(const dbf::Table& t, const Content& c, bool deleted) {
  const Derived d = derive(c);
  std::string rec(t.recordLength(), ' ');
  rec[0] = deleted ? '*' : ' ';
  auto put = [&](const char* name, const std::string& text) {
    const dbf::Field& f = field(t, name);
    rec.replace(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width),
                padded(text, static_cast<std::size_t>(f.width)));
  };
  char num[32];
  put("ID", c.id);
  std::snprintf(num, sizeof num, "%7ld", c.ver);
  put("VER", num);
  put("STATE", std::string(1, c.state));
  put("TX", c.tx);
  std::snprintf(num, sizeof num, "%2d", c.txn);
  put("TXN", num);
  put("NAME", d.name);
  put("GRP", d.grp);
  put("DAT", xbase::dayToDtos(d.day));
  std::snprintf(num, sizeof num, "%12.2f", d.money);
  put("AMOUNT", num);
  std::snprintf(num, sizeof num, "%3ld", c.ver % 1000);
  put("NB_UPD", num);
  put("CHK", checksum(t, rec));
  return rec;
}

// Writes a content into the current (locked) record field by field, as an editor would, and
// deletes it when asked. A record that does not come out as expectedBytes() says is a fault of
// this program or of the field encoding, and ends the station.
void writeContent(dbf::Table& t, const Content& c, bool deleted) {
  const Derived d = derive(c);
  auto put = [&](const char* name, Value v) { t.putField(t.fieldPos(name), v); };
  put("ID", Value::character(c.id));
  put("VER", Value::number(static_cast<double>(c.ver), 7, 0));
  put("STATE", Value::character(std::string(1, c.state)));
  put("TX", Value::character(c.tx));
  put("TXN", Value::number(c.txn, 2, 0));
  put("NAME", Value::character(d.name));
  put("GRP", Value::character(d.grp));
  put("DAT", Value::date(d.day));
  put("AMOUNT", Value::number(d.money, 12, 2));
  put("NB_UPD", Value::number(static_cast<double>(c.ver % 1000), 3, 0));
  put("CHK", Value::character(checksum(t, t.rawRecord())));
  if (deleted) t.deleteRecord();
  if (t.rawRecord() != expectedBytes(t, c, deleted))
    throw std::runtime_error("record " + std::to_string(t.recno()) + " written as \"" +
                             t.rawRecord() + "\" instead of \"" + expectedBytes(t, c, deleted) +
                             "\"");
  t.commit();
}

std::string fieldText(const dbf::Table& t, const std::string& rec, const char* name) {
  const dbf::Field& f = field(t, name);
  std::string v = rec.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width));
  while (!v.empty() && v.back() == ' ') v.pop_back();
  while (!v.empty() && v.front() == ' ') v.erase(0, 1);
  return v;
}

// The content a record's bytes claim; false for a record whose own fields cannot be read.
bool contentOf(const dbf::Table& t, const std::string& rec, Content& c) {
  c.id = fieldText(t, rec, "ID");
  std::string ver = fieldText(t, rec, "VER"), state = fieldText(t, rec, "STATE");
  std::string txn = fieldText(t, rec, "TXN");
  c.tx = fieldText(t, rec, "TX");
  if (c.id.empty() || ver.empty() || state.size() != 1) return false;
  c.ver = std::atol(ver.c_str());
  c.state = state[0];
  c.txn = std::atoi(txn.c_str());
  return true;
}

// ---------------------------------------------------------------- a station

std::atomic<bool> gStop{false};

class Station {
 public:
  Station(const std::string& dir, int number, int generation)
      : dir_(dir),
        name_("S" + std::to_string(number)),
        generation_(generation),
        rng_(static_cast<std::uint32_t>(::getpid()) * 2654435761u ^
             static_cast<std::uint32_t>(
                 std::chrono::steady_clock::now().time_since_epoch().count())) {
    setUpSession(s_, dir);
    ack_ = ::open((dir + "/ACK/" + name_ + ".ack").c_str(),
                  O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (ack_ < 0) throw std::runtime_error("cannot open the acknowledgement file");
    busy_ = busyMap(dir) + number;
    *busy_ = 0;
    data::useAlias(s_, kAlias);
    t_ = data::workAreas(s_).current();
    area_ = t_->area();
  }

  void run() {
    while (!gStop) {
      int pick = static_cast<int>(rng_() % 100);
      std::string ack;
      if (pick < 35)
        ack = logged("A", [&](std::string& a) { single(a, [&](bool j) { append(a, "", 0, j); }); });
      else if (pick < 63)
        ack = logged("E", [&](std::string& a) { single(a, [&](bool j) { edit(a, j); }); });
      else if (pick < 78)
        ack = logged("D", [&](std::string& a) { single(a, [&](bool j) { remove(a, j); }); });
      else
        ack = logged("E", [&](std::string& a) { transaction(a); });
      if (!ack.empty()) acknowledge(ack);
    }
  }

 private:
  std::string nextId() {
    char id[32];
    std::snprintf(id, sizeof id, "%s-%04d-%06ld", name_.c_str(), generation_, ++counter_);
    return id;
  }

  void acknowledge(const std::string& line) {
    std::string l = line + "\n";
    if (::write(ack_, l.data(), l.size()) != static_cast<ssize_t>(l.size()) || ::fsync(ack_) != 0)
      throw std::runtime_error("cannot write the acknowledgement");
  }

  // One operation between its log entries, under the log lock. `body` fills the
  // acknowledgement; an empty one (nothing found to change) is not acknowledged.
  template <class Body>
  std::string logged(const char* op, Body body) {
    *s_.variable("X_OPER") = Value::character(op);
    while (!data::logLock(s_)) {
    }
    *busy_ = 1;
    recover();
    data::workAreas(s_).selectArea(area_);
    std::string ack;
    // The log text names the operation before it runs: the id it will give or the record it
    // will change are not known yet, so the text is the station's operation number.
    std::string tag = name_ + "-" + std::to_string(generation_) + "#" + std::to_string(++ops_);
    data::logEvent(s_, "<", std::nullopt, tag);
    body(ack);
    data::workAreas(s_).selectArea(area_);
    data::unlock(s_);
    data::logEvent(s_, ">");
    data::logUnlock(s_);
    *busy_ = 0;
    return ack.empty() ? ack : tag + " " + ack;
  }

  // A station killed in the middle of a transaction leaves its journal: it is rolled back
  // before anything else is changed.
  void recover() {
    std::optional<bool> left = data::existTransaction(s_, kJournal);
    if (left && *left) {
      std::optional<bool> done = data::rollbackTransaction(s_, kJournal);
      if (!done || !*done)
        throw std::runtime_error("the unfinished journal could not be rolled back");
      acknowledge("R");
    }
  }

  // A random record that is there to change (not deleted, not blank), locked; false when none
  // was found in a few tries.
  bool pickRecord(Content& c) {
    std::uint32_t count = t_->recCount();
    if (count == 0) return false;
    for (int tries = 0; tries < 8; ++tries) {
      std::uint32_t r = 1 + static_cast<std::uint32_t>(rng_() % count);
      t_->goTo(r);
      if (t_->eof() || t_->deleted()) continue;
      if (!data::recLock(s_)) continue;
      if (t_->deleted() || !contentOf(*t_, t_->rawRecord(), c) || c.state != 'L') continue;
      return true;
    }
    return false;
  }

  void append(std::string& ack, const std::string& tx, int txn, bool journaled = false) {
    Content c;
    c.id = nextId();
    c.tx = tx;
    c.txn = txn;
    if (journaled) data::writeTransaction(s_, kAlias, t_->recCount() + 1, 'A');
    if (!data::addRec(s_)) throw std::runtime_error("append refused");
    writeContent(*t_, c, false);
    ack += (ack.empty() ? "" : " ") + std::string("A:") + c.id;
  }

  void edit(std::string& ack, bool journaled = false) {
    Content c;
    if (!pickRecord(c)) return;
    if (journaled) data::writeTransaction(s_, kAlias, t_->recno(), 'E');
    ++c.ver;
    writeContent(*t_, c, false);
    ack += (ack.empty() ? "" : " ") + std::string("E:") + c.id + ":" + std::to_string(c.ver);
  }

  void remove(std::string& ack, bool journaled = false) {
    Content c;
    if (!pickRecord(c)) return;
    if (journaled) {
      data::writeTransaction(s_, kAlias, t_->recno(), 'E');
      data::writeTransaction(s_, kAlias, t_->recno(), 'D');
    }
    ++c.ver;
    c.state = 'D';
    writeContent(*t_, c, true);
    ack += (ack.empty() ? "" : " ") + std::string("D:") + c.id + ":" + std::to_string(c.ver);
  }

  // A single append, edit or delete: journaled only with --journal-all (as the record editor
  // does), otherwise written straight away like a register edit.
  template <class Op>
  void single(std::string& ack, Op op) {
    if (!journalAll_) return op(false);
    std::optional<bool> begun = data::beginTransaction(s_, kJournal);
    if (!begun || !*begun) throw std::runtime_error("the transaction could not begin");
    data::workAreas(s_).selectArea(area_);
    op(true);
    data::workAreas(s_).selectArea(area_);
    data::unlock(s_);
    data::endTransaction(s_);
  }

  void transaction(std::string& ack) {
    std::optional<bool> begun = data::beginTransaction(s_, kJournal);
    if (!begun || !*begun) throw std::runtime_error("the transaction could not begin");
    data::workAreas(s_).selectArea(area_);
    char tx[32];
    std::snprintf(tx, sizeof tx, "%s-%04d-T%05ld", name_.c_str(), generation_, ++txCounter_);
    int appends = 1 + static_cast<int>(rng_() % 3);
    int edits = static_cast<int>(rng_() % 3);
    bool del = rng_() % 3 == 0;
    std::string body = std::string("T:") + tx + ":" + std::to_string(appends);
    std::string effects;
    // Appends and changes interleaved, so that a kill can fall between any two of them.
    for (int i = 0; i < std::max(appends, edits); ++i) {
      if (i < appends) append(effects, tx, appends, true);
      if (i < edits) edit(effects, true);
    }
    if (del) remove(effects, true);
    data::workAreas(s_).selectArea(area_);
    data::unlock(s_);
    data::endTransaction(s_);
    ack = body + " " + effects;
  }

  std::string dir_, name_;
  int generation_;
  std::mt19937 rng_;
  xbase::Session s_;
  int ack_ = -1;
  volatile char* busy_ = nullptr;
  dbf::Table* t_ = nullptr;
  int area_ = 0;
  long counter_ = 0, txCounter_ = 0, ops_ = 0;
  bool journalAll_ = std::getenv("PAYORA_STRESS_JOURNAL_ALL") != nullptr;
};

int stationMain(const std::string& dir, int number, int generation) {
  struct sigaction sa {};
  sa.sa_handler = [](int) { gStop = true; };
  ::sigaction(SIGTERM, &sa, nullptr);
  try {
    Station st(dir, number, generation);
    st.run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "station S%d: %s\n", number, e.what());
    return 3;
  }
  return 0;
}

// ---------------------------------------------------------------- the ninth process

struct KillerReport {
  long kills = 0;
  long aimed = 0;     // kills of a station inside an operation
  long failures = 0;  // stations that ended on their own with an error
};

pid_t startStation(const std::string& self, const std::string& dir, int number, int generation) {
  pid_t pid = ::fork();
  if (pid == 0) {
    std::string station = "S" + std::to_string(number);
    ::setenv("STATION", station.c_str(), 1);
    std::string n = std::to_string(number), g = std::to_string(generation);
    execl(self.c_str(), self.c_str(), "--station", n.c_str(), g.c_str(), dir.c_str(),
          static_cast<char*>(nullptr));
    std::perror("exec");
    ::_exit(127);
  }
  return pid;
}

void killerMain(const std::string& self, const std::string& dir, int stations, double seconds,
                double every) {
  std::mt19937 rng(static_cast<std::uint32_t>(::getpid()));
  std::vector<pid_t> pids(static_cast<std::size_t>(stations) + 1);
  int generation = 0;
  KillerReport rep;
  volatile char* busy = busyMap(dir);
  for (int i = 1; i <= stations; ++i)
    pids[static_cast<std::size_t>(i)] = startStation(self, dir, i, ++generation);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(seconds));
  auto reap = [&] {
    int status;
    pid_t pid;
    while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
      for (int i = 1; i <= stations; ++i) {
        if (pids[static_cast<std::size_t>(i)] != pid) continue;
        if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) ++rep.failures;
        pids[static_cast<std::size_t>(i)] = startStation(self, dir, i, ++generation);
      }
    }
  };
  while (Clock::now() < end) {
    // Uniform between 0.4 and 1.6 times the mean (one to four seconds by default).
    const auto mean = static_cast<std::uint32_t>(every * 1000);
    auto pause = std::chrono::milliseconds(mean * 2 / 5 + rng() % (mean * 6 / 5 + 1));
    Clock::time_point wake = std::min(end, Clock::now() + pause);
    while (Clock::now() < wake) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      reap();
    }
    if (Clock::now() >= end) break;
    int victim = 1 + static_cast<int>(rng() % static_cast<std::uint32_t>(stations));
    if (rng() % 2 == 0)
      for (int i = 1; i <= stations; ++i)
        if (busy[i]) victim = i;
    if (busy[victim]) ++rep.aimed;
    pid_t pid = pids[static_cast<std::size_t>(victim)];
    ::kill(pid, SIGKILL);
    int status;
    ::waitpid(pid, &status, 0);
    ++rep.kills;
    pids[static_cast<std::size_t>(victim)] = startStation(self, dir, victim, ++generation);
  }
  // The end: every station finishes the operation it is in and stops.
  for (int i = 1; i <= stations; ++i) ::kill(pids[static_cast<std::size_t>(i)], SIGTERM);
  const Clock::time_point grace = Clock::now() + std::chrono::seconds(60);
  for (int i = 1; i <= stations; ++i) {
    pid_t pid = pids[static_cast<std::size_t>(i)];
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (Clock::now() > grace) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ++rep.failures;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) ++rep.failures;
  }
  std::ofstream out(dir + "/killer.txt");
  out << rep.kills << " " << rep.aimed << " " << rep.failures << "\n";
}

// ---------------------------------------------------------------- the check

struct Findings {
  long acked[5] = {0, 0, 0, 0, 0};  // appends, edits, deletes, transactions, recoveries
  long txEffects = 0;
  long lost = 0, duplicated = 0, torn = 0, partial = 0, blank = 0, rolledBack = 0;
  long records = 0, live = 0;
  long logRecords = 0, logOpen = 0, logBlank = 0, logDupSeq = 0, logPairsMissing = 0;
  std::vector<std::string> samples;  // the first faults, to show
  void fault(const std::string& what) {
    if (samples.size() < 12) samples.push_back(what);
  }
};

struct Seen {
  Content c;
  bool deleted = false;
  std::uint32_t recno = 0;
};

int runAdmin(const std::string& admin, const std::string& dir, std::string& output) {
  std::vector<std::string> args{admin, "check", dir + "/ST.DBF"};
  for (const IndexSpec& i : kIndexes) args.push_back(dir + "/" + i.file);
  std::string cmd;
  for (const std::string& a : args) cmd += "'" + a + "' ";
  cmd += "2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) output += buf;
  int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void checkTable(const std::string& dir, Findings& f, std::map<std::string, Seen>& byId) {
  xbase::Session s;
  xbase::registerStandardLibrary(s);
  dbf::WorkAreas areas(s);
  areas.use(dir + "/ST.DBF", "", dbf::ShareMode::Exclusive, true);
  dbf::Table& t = *areas.current();
  const std::uint32_t count = t.recCount();
  std::map<std::string, long> txCommitted, txRolledBack, txSize;
  for (std::uint32_t r = 1; r <= count; ++r) {
    t.goTo(r);
    ++f.records;
    std::string rec = t.rawRecord();
    bool deleted = rec[0] == '*';
    if (rec.find_first_not_of(' ', 1) == std::string::npos) {
      ++f.blank;  // an append killed before its fields were written
      continue;
    }
    Content c;
    if (!contentOf(t, rec, c) || expectedBytes(t, c, deleted) != rec) {
      ++f.torn;
      f.fault("record " + std::to_string(r) + " is torn: \"" + rec + "\"");
      continue;
    }
    if (byId.count(c.id)) {
      ++f.duplicated;
      f.fault("id " + c.id + " in records " + std::to_string(byId[c.id].recno) + " and " +
              std::to_string(r));
      continue;
    }
    byId[c.id] = Seen{c, deleted, r};
    bool takenBack = deleted && c.state == 'L';
    if (takenBack) ++f.rolledBack;
    if (!deleted) ++f.live;
    if (!c.tx.empty()) {
      txSize[c.tx] = c.txn;
      (takenBack ? txRolledBack : txCommitted)[c.tx] += 1;
    }
  }
  for (const auto& [tx, n] : txSize) {
    long done = txCommitted[tx], back = txRolledBack[tx];
    if (done != 0 && (done != n || back != 0)) {
      ++f.partial;
      f.fault("transaction " + tx + " is half applied: " + std::to_string(done) + " of " +
              std::to_string(n) + " appends kept, " + std::to_string(back) + " taken back");
    }
  }
}

void checkAcks(const std::string& dir, int stations, Findings& f,
               const std::map<std::string, Seen>& byId, std::set<std::string>& tags) {
  auto lost = [&](const std::string& what) {
    ++f.lost;
    f.fault(what);
  };
  auto checkEffect = [&](const std::string& effect) {
    // A:id, E:id:ver, D:id:ver
    char kind = effect[0];
    std::string rest = effect.substr(2);
    std::string id = rest.substr(0, rest.find(':'));
    long ver = kind == 'A' ? 1 : std::atol(rest.substr(rest.find(':') + 1).c_str());
    auto it = byId.find(id);
    if (it == byId.end()) return lost("acknowledged " + effect + ": the record is gone");
    const Seen& s = it->second;
    if (s.deleted && s.c.state == 'L')
      return lost("acknowledged " + effect + ": the record was taken back by a rollback");
    if (s.c.ver < ver)
      return lost("acknowledged " + effect + ": the record is at version " +
                  std::to_string(s.c.ver));
    if (kind == 'D' && !s.deleted)
      return lost("acknowledged " + effect + ": the record is not deleted");
  };
  for (int i = 1; i <= stations; ++i) {
    std::ifstream in(dir + "/ACK/S" + std::to_string(i) + ".ack");
    std::string line;
    while (std::getline(in, line)) {
      if (line == "R") {
        ++f.acked[4];
        continue;
      }
      std::istringstream words(line);
      std::string tag, item;
      words >> tag;
      tags.insert(tag);
      bool first = true;
      while (words >> item) {
        if (item.size() < 3 || item[1] != ':') {
          f.fault("unreadable acknowledgement: " + line);
          ++f.lost;
          break;
        }
        if (first && item[0] == 'T') {
          ++f.acked[3];
        } else if (first) {
          ++f.acked[item[0] == 'A' ? 0 : item[0] == 'E' ? 1 : 2];
        }
        if (item[0] != 'T') {
          if (!first || line.find(" T:") != std::string::npos) ++f.txEffects;
          checkEffect(item);
        }
        first = false;
      }
    }
  }
}

void checkLog(const std::string& dir, Findings& f, const std::set<std::string>& tags) {
  xbase::Session s;
  xbase::registerStandardLibrary(s);
  dbf::WorkAreas areas(s);
  areas.use(dir + "/SYS/HLOG.DBF", "", dbf::ShareMode::Exclusive, true);
  dbf::Table& t = *areas.current();
  std::set<std::string> sequence, closed;
  for (std::uint32_t r = 1, n = t.recCount(); r <= n; ++r) {
    t.goTo(r);
    ++f.logRecords;
    std::string seq = t.getField(t.fieldPos("SA00")).text();
    std::string text = t.getField(t.fieldPos("SD03")).text();
    std::string phase = t.getField(t.fieldPos("SD02")).text();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (seq.find_first_not_of(' ') == std::string::npos) {
      ++f.logBlank;  // an entry reaches the log whole or not at all
      f.fault("event log entry " + std::to_string(r) + " is blank");
      continue;
    }
    if (!sequence.insert(seq).second) {
      ++f.logDupSeq;
      f.fault("event log number " + seq + " is used twice");
    }
    if (phase == "<") ++f.logOpen;
    if (phase == ">") closed.insert(text);
  }
  for (const std::string& tag : tags) {
    if (closed.count(tag)) continue;
    ++f.logPairsMissing;
    f.fault("acknowledged operation " + tag + " has no ended log entry");
  }
}

// ---------------------------------------------------------------- the run

std::string selfPath() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

int usage() {
  std::fprintf(stderr,
               "usage: stations_stress [MINUTES] [--stations N] [--keep] [--dir FOLDER] "
               "[--admin PATH] [--kill-every SECONDS] [--journal-all]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--station") == 0)
    return stationMain(argv[4], std::atoi(argv[2]), std::atoi(argv[3]));

  double minutes = 10;
  int stations = 8;
  bool keep = false;
  double every = 2.5;
  std::string root = std::filesystem::temp_directory_path().string();
  const std::string self = selfPath();
  std::string admin =
      (std::filesystem::path(self).parent_path().parent_path() / "payora-admin").string();
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--stations" && i + 1 < argc)
      stations = std::atoi(argv[++i]);
    else if (a == "--kill-every" && i + 1 < argc)
      every = std::atof(argv[++i]);
    else if (a == "--journal-all")
      ::setenv("PAYORA_STRESS_JOURNAL_ALL", "1", 1);  // read by the stations
    else if (a == "--keep")
      keep = true;
    else if (a == "--dir" && i + 1 < argc)
      root = argv[++i];
    else if (a == "--admin" && i + 1 < argc)
      admin = argv[++i];
    else if (!a.empty() && (std::isdigit(static_cast<unsigned char>(a[0])) || a[0] == '.'))
      minutes = std::atof(a.c_str());
    else
      return usage();
  }
  if (stations < 1 || stations > 9 || minutes <= 0 || every < 0.01) return usage();
  if (::access(admin.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "stations_stress: %s not found (build payora-admin, or --admin PATH)\n",
                 admin.c_str());
    return 2;
  }
  std::string tmpl = root + "/payora-stress-XXXXXX";
  if (!::mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    return 2;
  }
  const std::string dir = tmpl;
  createInstallation(dir);
  std::printf("stations_stress: %d stations for %.1f minutes in %s\n", stations, minutes,
              dir.c_str());
  std::fflush(stdout);

  pid_t killer = ::fork();
  if (killer == 0) {
    killerMain(self, dir, stations, minutes * 60, every);
    ::_exit(0);
  }
  int status;
  ::waitpid(killer, &status, 0);
  long kills = -1, aimed = -1, failures = -1;
  {
    std::ifstream in(dir + "/killer.txt");
    in >> kills >> aimed >> failures;
  }

  // Recovery: what the journal says is rolled back, as the next station would.
  std::string recovery = "no unfinished journal";
  bool recovered = true;
  {
    ::setenv("STATION", "CK", 1);
    xbase::Session s;
    setUpSession(s, dir);
    std::optional<bool> left = data::existTransaction(s, kJournal);
    if (!left) {
      recovery = "the journal is held by another station";
      recovered = false;
    } else if (*left) {
      std::optional<bool> done = data::rollbackTransaction(s, kJournal);
      recovered = done && *done;
      recovery = recovered ? "unfinished journal rolled back" : "the rollback failed";
    }
    if (!data::useAlias(s, kAlias)) {
      recovery += "; the table could not be opened";
      recovered = false;
    }
    data::workAreas(s).closeAll();
  }

  std::string checkOutput;
  int check = runAdmin(admin, dir, checkOutput);

  Findings f;
  std::map<std::string, Seen> byId;
  std::set<std::string> tags;
  checkTable(dir, f, byId);
  checkAcks(dir, stations, f, byId, tags);
  checkLog(dir, f, tags);

  std::printf(
      "\n== stations stress: %.1f minutes, %d stations, %ld kills (%ld of them inside an "
      "operation)\n",
      minutes, stations, kills, aimed);
  std::printf("acknowledged: %ld appends, %ld edits, %ld deletes, %ld transactions (%ld changes)\n",
              f.acked[0], f.acked[1], f.acked[2], f.acked[3], f.txEffects);
  std::printf("journal recoveries by stations: %ld; at the end: %s\n", f.acked[4],
              recovery.c_str());
  std::printf(
      "table: %ld records, %ld live, %ld taken back by rollbacks, %ld blank (appends "
      "killed before their fields were written)\n",
      f.records, f.live, f.rolledBack, f.blank);
  std::printf("event log: %ld entries, %ld left open by killed stations, %ld blank\n", f.logRecords,
              f.logOpen, f.logBlank);
  std::printf("payora-admin check: %s\n%s", check == 0 ? "sound" : "FAULTS", checkOutput.c_str());
  std::printf(
      "lost %ld, duplicated %ld, torn %ld, half-applied transactions %ld, log pairs "
      "missing %ld, log numbers reused %ld, station failures %ld\n",
      f.lost, f.duplicated, f.torn, f.partial, f.logPairsMissing, f.logDupSeq, failures);
  for (const std::string& s : f.samples) std::printf("  %s\n", s.c_str());

  bool ok = recovered && check == 0 && f.lost == 0 && f.duplicated == 0 && f.torn == 0 &&
            f.partial == 0 && f.logPairsMissing == 0 && f.logDupSeq == 0 && f.logBlank == 0 &&
            failures == 0;
  std::printf("%s\n", ok ? "RESULT: OK" : "RESULT: FAULTS FOUND");
  if (keep || !ok)
    std::printf("installation kept in %s\n", dir.c_str());
  else
    std::filesystem::remove_all(dir);
  return ok ? 0 : 1;
}
