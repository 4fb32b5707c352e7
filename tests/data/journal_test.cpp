#include "data/journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "data/end_of.h"
#include "data/log_fixture.h"
#include "data/session_end.h"
#include "platform/xbase/compiler.h"

namespace payora::data {
namespace {

using testing::endOf;
using testing::fileExists;
using testing::readBytes;
using testing::Station;
using testing::TempDir;
using xbase::Value;

const char* const kTables[] = {"T1.DBF", "T2.DBF", "T3.DBF"};

struct JournalTest : ::testing::Test {
  TempDir dir;
  void SetUp() override { testing::createInstallation(dir.path()); }
  std::string jur(const std::string& name = "JUR_S") { return dir / ("JRN/" + name + ".JUR"); }
  std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> out;
    for (const char* t : kTables) out[t] = readBytes(dir / t);
    out["T2.DBT"] = readBytes(dir / "T2.DBT");
    return out;
  }
};

// A record edited the way the record editor does it: journal first, then the change.
void editRecord(Station& st, const char* alias, std::uint32_t recno, int field, Value v) {
  ASSERT_TRUE(useAlias(st.s, alias));
  writeTransaction(st.s, alias, recno, 'E');
  dbf::Table* t = st.areas().current();
  t->goTo(recno);
  ASSERT_TRUE(recLock(st.s));
  t->putField(field, v);
  t->commit();
  t->flush();
}

TEST_F(JournalTest, BeginWritesTheHeaderAndEndMarker) {
  testing::ScopedEnv station("STATION", "12");
  Station st(dir.path());
  ASSERT_EQ(beginTransaction(st.s, "JUR_S"), true);
  std::string bytes = readBytes(jur());
  ASSERT_EQ(bytes.size(), 47u);
  EXPECT_EQ(bytes.substr(0, 16), "12             S");
  EXPECT_EQ(bytes[18], '/');
  EXPECT_EQ(bytes[21], '/');
  EXPECT_EQ(bytes[26], ':');
  EXPECT_EQ(bytes.substr(29), std::string(18, '#'));
  EXPECT_TRUE(transactionOpen(st.s));
  EXPECT_EQ(beginTransaction(st.s, "JUR_S"), false) << "one transaction per session";
  EXPECT_EQ(readBytes(jur()).size(), 47u) << "and the open one is untouched";

  JournalInfo info;
  EXPECT_EQ(existTransaction(st.s, "JUR_S", &info), true);
  EXPECT_EQ(info.station, "12");
  EXPECT_EQ(info.applicationCode, "S");
  EXPECT_NE(info.date, 0);
  EXPECT_EQ(info.time, bytes.substr(24, 5));

  endTransaction(st.s);
  EXPECT_FALSE(fileExists(jur()));
  EXPECT_FALSE(transactionOpen(st.s));
  EXPECT_EQ(st.areas().tableOfAlias("jrn"), nullptr) << "the journal table is let go";
  EXPECT_EQ(existTransaction(st.s, "JUR_S", &info), false);
  EXPECT_EQ(info.station, "");
  EXPECT_EQ(info.applicationCode, " ");
  EXPECT_EQ(info.date, 0);
  EXPECT_EQ(info.time, "  :  ");
}

TEST_F(JournalTest, EntryLayoutAndBeforeImage) {
  Station st(dir.path());
  ASSERT_EQ(beginTransaction(st.s, editorJournalName(st.s)), true);
  ASSERT_TRUE(useAlias(st.s, "t2"));
  dbf::Table* t2 = st.areas().current();
  t2->goTo(1);
  writeTransaction(st.s, "t2", 3, 'E');
  EXPECT_EQ(t2->recno(), 1u) << "the table's record is restored";
  writeTransaction(st.s, "t2", 6, 'A');
  writeTransaction(st.s, "t1", 2, 'D');
  ASSERT_TRUE(useAlias(st.s, "t1"));
  writeTransaction(st.s, "t1", 4, 'E');
  std::string b = readBytes(jur());
  std::size_t p = kJournalHeaderSize;
  // t2: CODE C4, NOTE M10, QTY N6 → 1 + 4 + 10 + 6 = 21 bytes.
  EXPECT_EQ(b.substr(p, 18), "    21t2        3E");
  EXPECT_EQ(b.substr(p + 18, 21), " K3  " + std::string(10, ' ') + "    21");
  p += 18 + 21;
  EXPECT_EQ(b.substr(p, 18), "     0t2        6A");
  p += 18;
  EXPECT_EQ(b.substr(p, 18), "     0t1        2D");
  p += 18;
  // t1: CODE C6, NAME C20, SUMA N10.2, DATA D, ACTIV L, NB_UPD N3 → 49 bytes.
  EXPECT_EQ(b.substr(p, 18), "    49t1        4E");
  EXPECT_EQ(b.substr(p + 18, 49), std::string(" C4    ") + "Nume 4" + std::string(14, ' ') +
                                      "    401.00" + "20260104" + "T" + "  4");
  p += 18 + 49;
  EXPECT_EQ(b.substr(p), std::string(18, '#'));
  endTransaction(st.s);
}

TEST_F(JournalTest, MisuseEndsTheProgramWithItsMessage) {
  Station st(dir.path());
  struct Case {
    const char* what;
    std::function<void()> fn;
    const char* message;
    int level;
  } cases[] = {
      {"entry outside", [&] { writeTransaction(st.s, "t1", 1, 'E'); },
       "Incercare de jurnalizare in afara unei tranzactii !", 2},
      {"end outside", [&] { endTransaction(st.s); },
       "Incercare de a termina o tranzactie neinceputa", 2},
  };
  for (auto& c : cases) EXPECT_EQ(endOf(c.fn), std::make_pair(std::string(c.message), c.level));
  ASSERT_EQ(beginTransaction(st.s, "JUR_S"), true);
  EXPECT_EQ(endOf([&] { writeTransaction(st.s, "t1", 1, 'X'); }),
            std::make_pair(std::string("Operatie eronata la jurnalizare articole"), 2));
  std::size_t before = readBytes(jur()).size();
  EXPECT_EQ(endOf([&] { writeTransaction(st.s, "t3", 10000000, 'A'); }).first,
            "depasire numar maxim de articole admise in t3");
  EXPECT_EQ(readBytes(jur()).size(), before) << "nothing written for an impossible number";
  endTransaction(st.s);

  Station bare(dir.path());
  Registry(bare.s).setIndex("jrn", 0);
  EXPECT_EQ(
      endOf([&] { beginTransaction(bare.s, "JUR_S"); }),
      std::make_pair(std::string("Fisierul jurnal nu este definit in catalogul fisierelor"), 2));
}

// A journal folder that cannot hold the journal ends the program with the system error and the
// file's name.
TEST_F(JournalTest, SystemErrorsOnTheJournalEndTheProgram) {
  Station st(dir.path());
  Registry reg(st.s);
  int jrn = reg.indexOf("jrn");
  RegistryEntry e = reg.entry(jrn);
  e.folder = dir / "NOSUCH/";
  reg.replace(jrn, e);
  auto [message, level] = endOf([&] { beginTransaction(st.s, "JUR_S"); });
  EXPECT_EQ(message.rfind("Eroare DOS ", 0), 0u) << message;
  EXPECT_NE(message.find(" ptr. fisierul "), std::string::npos) << message;
  EXPECT_NE(message.find("NOSUCH/JUR_S.DBF"), std::string::npos) << message;
  EXPECT_EQ(level, 1);
}

// Changes, deletes and appends in three tables, then a rollback: every changed or deleted
// record is as before, the appended record is deleted again and the journal is gone.
TEST_F(JournalTest, RollbackUndoesChangesDeletesAndAppends) {
  auto before = snapshot();
  Station st(dir.path());
  ASSERT_EQ(beginTransaction(st.s, "JUR_S"), true);
  editRecord(st, "t1", 2, 2, Value::character("Schimbat"));
  editRecord(st, "t1", 2, 3, Value::number(-5, 10, 2));  // the same record twice
  editRecord(st, "t1", 3, 5, Value::logical(false));
  editRecord(st, "t2", 1, 2, Value::memo("nota noua, mai lunga decit inainte"));
  editRecord(st, "t2", 1, 3, Value::number(999999, 6, 0));
  ASSERT_TRUE(useAlias(st.s, "t3"));
  dbf::Table* t3 = st.areas().current();
  writeTransaction(st.s, "t3", 4, 'D');
  t3->goTo(4);
  ASSERT_TRUE(recLock(st.s));
  t3->deleteRecord();
  writeTransaction(st.s, "t3", t3->recCount() + 1, 'A');
  ASSERT_TRUE(addRec(st.s));
  t3->putField(1, Value::number(77, 5, 0));
  t3->flush();
  writeTransaction(st.s, "t3", t3->recCount() + 1, 'A');  // an append that never happened
  EXPECT_NE(snapshot()["T1.DBF"], before["T1.DBF"]);

  ASSERT_EQ(rollbackTransaction(st.s, "ignored: the open one is rolled back"), true);
  EXPECT_FALSE(fileExists(jur()));
  EXPECT_FALSE(transactionOpen(st.s));
  st.areas().closeAll();
  auto after = snapshot();
  EXPECT_EQ(after["T1.DBF"], before["T1.DBF"]);
  EXPECT_NE(after["T2.DBT"], before["T2.DBT"]) << "memo contents are not journaled";
  // T2's record keeps the new memo's block number (memos are not journaled); everything else
  // is back.
  {
    xbase::Session s;
    dbf::WorkAreas areas(s);
    areas.use(dir / "T2.DBF");
    dbf::Table* t = areas.current();
    t->goTo(1);
    EXPECT_EQ(t->getField(3).num(), 7);
    EXPECT_EQ(t->getField(1).text(), "K1  ");
    areas.use(dir / "T3.DBF", "t3b");
    t = areas.current();
    ASSERT_EQ(t->recCount(), 6u);
    t->goTo(4);
    EXPECT_FALSE(t->deleted()) << "the deleted record is recalled";
    t->goTo(6);
    EXPECT_TRUE(t->deleted()) << "the appended record is deleted";
    std::string raw = readBytes(dir / "T3.DBF");
    std::string was = before["T3.DBF"];
    EXPECT_EQ(raw.substr(32, was.size() - 33), was.substr(32, was.size() - 33))
        << "the records that existed are byte for byte as before";
  }
}

TEST_F(JournalTest, EmptyTransactionRollsBackToNothing) {
  Station st(dir.path());
  ASSERT_EQ(beginTransaction(st.s, "JUR_S"), true);
  ASSERT_EQ(rollbackTransaction(st.s, "JUR_S"), true);
  EXPECT_FALSE(fileExists(jur()));
  EXPECT_EQ(rollbackTransaction(st.s, "JUR_S"), true) << "nothing to undo";
  EXPECT_EQ(st.ui->messages, std::vector<std::string>{"Asteptati !"});
}

TEST_F(JournalTest, LargeTablesWarnAtTheEnd) {
  Station st(dir.path());
  st.set("Q_JURCRRECNB", Value::integer(3));
  std::vector<std::string> shown;
  setJournalWarning(st.s, [&](const std::vector<std::string>& lines) { shown = lines; });
  ASSERT_EQ(beginTransaction(st.s, "JUR_S"), true);
  ASSERT_TRUE(useAlias(st.s, "t1"));
  ASSERT_TRUE(useAlias(st.s, "t3"));
  writeTransaction(st.s, "t1", 2, 'E');
  writeTransaction(st.s, "t1", 3, 'E');
  writeTransaction(st.s, "t1", 5, 'E');
  writeTransaction(st.s, "t3", 4, 'D');
  EXPECT_TRUE(shown.empty()) << "shown once the transaction is over";
  endTransaction(st.s);
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "Atentie !", "", "Fisiere implicate in jurnalizare,",
                       "care au depasit numarul critic de articole:", "-t1 -Tabela unu", "-t3 -",
                       "", "Luati legatura cu administratorul de sistem !"}));
}

// Another station holding the journal keeps this one out; an unfinished journal is reported by
// begin and by the existence check, and a rollback clears it.
TEST_F(JournalTest, SecondStationIsKeptOutAndFindsUnfinishedJournals) {
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("STATION", "03", 1);
    Station st(dir.path());
    bool ok = beginTransaction(st.s, "JUR_S") == true;
    ok = ok && useAlias(st.s, "t3");
    if (ok) {
      writeTransaction(st.s, "t3", 1, 'E');
      dbf::Table* t = st.areas().current();
      t->goTo(1);
      ok = recLock(st.s);
      t->putField(2, Value::character("schimbat de statia 3"));
      t->flush();
    }
    char c = ok ? 'y' : 'n';
    (void)::write(ready[1], &c, 1);
    (void)::read(go[0], &c, 1);
    ::_exit(0);  // ends without finishing: a crash as far as the journal knows
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  Station st(dir.path());
  EXPECT_EQ(beginTransaction(st.s, "JUR_S"), std::nullopt);
  EXPECT_FALSE(st.ui->questions.empty()) << "asked after the waits";
  EXPECT_EQ(existTransaction(st.s, "JUR_S"), std::nullopt);
  EXPECT_EQ(rollbackTransaction(st.s, "JUR_S"), std::nullopt);
  (void)::write(go[1], "x", 1);
  ::waitpid(pid, nullptr, 0);

  JournalInfo info;
  EXPECT_EQ(existTransaction(st.s, "JUR_S", &info), true);
  EXPECT_EQ(info.station, "03");
  EXPECT_EQ(beginTransaction(st.s, "JUR_S"), false) << "roll it back first";
  EXPECT_EQ(st.areas().tableOfAlias("jrn"), nullptr);
  ASSERT_EQ(rollbackTransaction(st.s, "JUR_S"), true);
  EXPECT_FALSE(fileExists(jur()));
  st.areas().closeAll();
  TempDir fresh;
  testing::createInstallation(fresh.path());
  EXPECT_EQ(readBytes(dir / "T3.DBF"), readBytes(fresh / "T3.DBF"));
  ::close(ready[0]);
  ::close(ready[1]);
  ::close(go[0]);
  ::close(go[1]);
}

TEST_F(JournalTest, RollbackThatCannotLockATableKeepsTheJournal) {
  Station st(dir.path());
  ASSERT_EQ(beginTransaction(st.s, "JUR_S"), true);
  editRecord(st, "t1", 1, 2, Value::character("Modificat"));
  st.areas().closeAll();  // a crash, as far as the journal knows
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    Station other(dir.path());
    bool ok = useAlias(other.s, "t1") && recLock(other.s);
    char c = ok ? 'y' : 'n';
    (void)::write(ready[1], &c, 1);
    for (;;) ::pause();
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  Station later(dir.path());
  EXPECT_EQ(rollbackTransaction(later.s, "JUR_S"), false);
  EXPECT_TRUE(fileExists(jur())) << "kept for a later attempt";
  EXPECT_EQ(later.areas().tableOfAlias("t1"), nullptr) << "what the rollback opened is closed";
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  EXPECT_EQ(rollbackTransaction(later.s, "JUR_S"), true);
  EXPECT_FALSE(fileExists(jur()));
  ::close(ready[0]);
  ::close(ready[1]);
}

// A damaged journal ends the program with its message and stays for the administrator.
TEST_F(JournalTest, DamagedJournalFiles) {
  std::string header = "01             S11/12/2614:05";
  std::string marker(18, '#');
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"short header", "01       "},
      {"no end marker", header},
      {"garbage descriptor", header + "abcdefghijklmnopqr" + marker},
      {"unknown operation", header + "     0t1        1Z" + marker},
      {"data cut short", header + "    49t1        1E" + std::string(20, 'x')},
      {"image of another length", header + "     3t1        1E" + "abc" + marker},
      {"data length on a delete", header + "     5t1        1D" + "abcde" + marker},
  };
  for (const auto& c : cases) {
    {
      std::ofstream out(jur(), std::ios::binary);
      out << c.bytes;
    }
    auto before = snapshot();
    Station st(dir.path());
    EXPECT_EQ(endOf([&] { rollbackTransaction(st.s, "JUR_S"); }),
              std::make_pair(std::string("Fisier jurnal distrus"), 1))
        << c.what;
    EXPECT_TRUE(fileExists(jur())) << c.what;
    st.areas().closeAll();
    EXPECT_EQ(snapshot(), before) << c.what;
  }
  // The existence check reads only the header.
  {
    std::ofstream out(jur(), std::ios::binary);
    out << "01";
  }
  Station st(dir.path());
  JournalInfo info;
  EXPECT_EQ(endOf([&] { existTransaction(st.s, "JUR_S", &info); }).first, "Fisier jurnal distrus");
}

TEST_F(JournalTest, StoredFunctionsUnderTheirNames) {
  Station st(dir.path());
  registerJournalFunctions(st.s);
  ASSERT_TRUE(useAlias(st.s, "t1"));
  st.set("AINFO", Value::array());
  Value r = xbase::evaluate(st.s,
                            "Q_BEGTRANSACTION('JUR_S') .AND. Q_WRITETRANSACTION('t1', 2, 'E') "
                            ".AND. Q_EXISTTRANSACTION('JUR_S', @AINFO)");
  EXPECT_TRUE(r.isLogical() && r.boolean());
  EXPECT_EQ(xbase::evaluate(st.s, "LEN(AINFO)").num(), 4);
  EXPECT_EQ(xbase::evaluate(st.s, "AINFO[2]").text(), "S");
  EXPECT_TRUE(xbase::evaluate(st.s, "Q_ROLLBACKTRANSACTION()").boolean());
  EXPECT_FALSE(fileExists(jur()));
  EXPECT_TRUE(xbase::evaluate(st.s, "Q_BEGTRANSACTION() .AND. Q_ENDTRANSACTION()").boolean());
}

// ------------------------------------------------------------------------ crash safety

// The transaction the crash tests run: changes in three tables, a delete and a re-change of a
// record already journaled.
void crashingTransaction(const std::string& folder) {
  Station st(folder);
  if (beginTransaction(st.s, "JUR_S") != true) ::_exit(10);
  auto change = [&](const char* alias, std::uint32_t recno, int field, Value v) {
    if (!useAlias(st.s, alias)) ::_exit(11);
    writeTransaction(st.s, alias, recno, 'E');
    dbf::Table* t = st.areas().current();
    t->goTo(recno);
    if (!recLock(st.s)) ::_exit(12);
    t->putField(field, v);
    t->flush();
  };
  change("t1", 1, 2, Value::character("Ion Popescu"));
  change("t2", 2, 3, Value::number(123456, 6, 0));
  change("t3", 3, 2, Value::character("schimbat"));
  change("t1", 1, 3, Value::number(1.5, 10, 2));
  change("t1", 4, 5, Value::logical(true));
  if (!useAlias(st.s, "t2")) ::_exit(11);
  writeTransaction(st.s, "t2", 5, 'D');
  dbf::Table* t2 = st.areas().current();
  t2->goTo(5);
  if (!recLock(st.s)) ::_exit(12);
  t2->deleteRecord();
  t2->flush();
  change("t3", 5, 1, Value::number(99999, 5, 0));
  endTransaction(st.s);
  ::_exit(0);
}

// Killed before the n-th write to the journal, or in the middle of it: the rollback in the
// next process brings every table back byte for byte and removes the journal.
TEST_F(JournalTest, KilledAtEveryJournalWriteRollsBackExactly) {
  auto before = snapshot();
  int finishedAt = 0;
  for (int n = 1; n < 200 && !finishedAt; ++n) {
    for (int torn = 0; torn < 2; ++torn) {
      pid_t pid = ::fork();
      if (pid == 0) {
        int count = 0;
        setJournalWriteHook([&](const std::string& path, std::uint64_t off, std::string_view b) {
          if (++count < n) return;
          if (torn && b.size() > 1) {
            // Half of this write reaches the file, then the station dies.
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0666);
            (void)::pwrite(fd, b.data(), b.size() / 2, static_cast<off_t>(off));
            ::close(fd);
          }
          ::raise(SIGKILL);
        });
        crashingTransaction(dir.path());
      }
      int status = 0;
      ::waitpid(pid, &status, 0);
      if (WIFEXITED(status)) {
        ASSERT_EQ(WEXITSTATUS(status), 0);
        finishedAt = n;
        break;
      }
      ASSERT_TRUE(WIFSIGNALED(status));
      Station st(dir.path());
      ASSERT_EQ(rollbackTransaction(st.s, "JUR_S"), true) << "write " << n << " torn " << torn;
      st.areas().closeAll();
      ASSERT_FALSE(fileExists(jur()));
      auto after = snapshot();
      for (const char* t : kTables)
        ASSERT_EQ(after[t], before[t]) << t << " after a kill at write " << n << " torn " << torn;
    }
  }
  EXPECT_GT(finishedAt, 15) << "every entry's writes were crossed";
  EXPECT_NE(snapshot()["T1.DBF"], before["T1.DBF"]) << "the finished transaction stays";
}

// Killed from outside at random moments while transactions run one after another: after the
// rollback all three tables always carry the same generation (all or nothing).
TEST_F(JournalTest, KilledAtRandomMomentsLeavesAllOrNothing) {
  std::mt19937 rng(7);
  auto generationOf = [&](const char* file, int field) {
    xbase::Session s;
    dbf::WorkAreas areas(s);
    areas.use(dir / file, "", dbf::ShareMode::Shared, true);
    std::set<long> gens;
    for (std::uint32_t r = 1; r <= areas.current()->recCount(); ++r) {
      areas.current()->goTo(r);
      gens.insert(static_cast<long>(areas.current()->getField(field).num()));
    }
    return gens;
  };
  // Generation 0 everywhere to start with.
  {
    xbase::Session s;
    dbf::WorkAreas areas(s);
    for (auto [file, field, width] :
         {std::tuple{"T1.DBF", 3, 10}, std::tuple{"T2.DBF", 3, 6}, std::tuple{"T3.DBF", 1, 5}}) {
      areas.use(dir / file, "", dbf::ShareMode::Exclusive);
      dbf::Table* t = areas.current();
      for (std::uint32_t r = 1; r <= t->recCount(); ++r) {
        t->goTo(r);
        t->putField(field, Value::number(0, width, 0));
      }
      t->flush();
      areas.close();
    }
  }
  long lastGeneration = 0;
  for (int round = 0; round < 12; ++round) {
    int committed[2];
    ASSERT_EQ(::pipe(committed), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      Station st(dir.path());
      long gen = *generationOf("T3.DBF", 1).begin();
      for (;;) {
        ++gen;
        if (beginTransaction(st.s, "JUR_S") != true) ::_exit(10);
        struct Target {
          const char* alias;
          int field, width;
        } targets[] = {{"t1", 3, 10}, {"t2", 3, 6}, {"t3", 1, 5}};
        for (const auto& tg : targets) {
          if (!useAlias(st.s, tg.alias)) ::_exit(11);
          dbf::Table* t = st.areas().current();
          for (std::uint32_t r = 1; r <= t->recCount(); ++r) {
            writeTransaction(st.s, tg.alias, r, 'E');
            t->goTo(r);
            if (!recLock(st.s)) ::_exit(12);
            t->putField(tg.field, Value::number(static_cast<double>(gen), tg.width, 0));
            t->flush();
          }
        }
        endTransaction(st.s);
        (void)::write(committed[1], "c", 1);
      }
    }
    // Once a first transaction is through, a kill at a random moment of the ones that follow.
    char c;
    ASSERT_EQ(::read(committed[0], &c, 1), 1);
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 30000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the station ran until killed: " << WEXITSTATUS(status);
    ::close(committed[0]);
    ::close(committed[1]);
    Station st(dir.path());
    std::optional<bool> rolled = rollbackTransaction(st.s, "JUR_S");
    ASSERT_EQ(rolled, true) << "round " << round;
    st.areas().closeAll();
    ASSERT_FALSE(fileExists(jur()));
    auto g1 = generationOf("T1.DBF", 3), g2 = generationOf("T2.DBF", 3),
         g3 = generationOf("T3.DBF", 1);
    ASSERT_EQ(g1.size(), 1u) << "round " << round;
    ASSERT_EQ(g1, g2) << "round " << round;
    ASSERT_EQ(g1, g3) << "round " << round;
    EXPECT_GT(*g1.begin(), lastGeneration) << "round " << round;
    lastGeneration = *g1.begin();
  }
}

// A station killed between writing a record and updating the table's indexes leaves the record
// with keys missing. The rollback that undoes it gives the record its keys back, so that the
// index agrees with the table again (payora-admin check finds nothing). The state such a kill
// leaves is made by writing the record through a second open of the table without its index.
TEST_F(JournalTest, RollbackGivesUndoneRecordsTheKeysAKillLeftOut) {
  const std::string ntx = dir / "T1.NTX";
  {
    xbase::Session s;
    xbase::registerStandardLibrary(s);
    dbf::WorkAreas areas(s);
    areas.use(dir / "T1.DBF", "", dbf::ShareMode::Exclusive);
    areas.current()->createIndex(ntx, "CODE", false);
    areas.current()->flush();
  }
  auto withIndex = [&](Station& st) {
    Registry reg(st.s);
    int index = reg.indexOf("t1");
    RegistryEntry e = reg.entry(index);
    e.indexFiles[0] = ntx;
    reg.replace(index, e);
  };
  struct Case {
    const char* what;
    char op;          // the journal entry
    bool fillFields;  // the record's fields were written before the kill
  } cases[] = {{"changed, index not updated", 'E', true},
               {"appended, fields written, keys not", 'A', true},
               {"appended blank, nothing else", 'A', false}};
  for (const Case& c : cases) {
    pid_t pid = ::fork();
    if (pid == 0) {
      Station st(dir.path());
      withIndex(st);
      if (beginTransaction(st.s, "JUR_S") != true || !useAlias(st.s, "t1")) ::_exit(10);
      std::uint32_t recno = c.op == 'A' ? st.areas().current()->recCount() + 1 : 2;
      writeTransaction(st.s, "t1", recno, c.op);
      // The same table without its index: what reaches the file is the record alone.
      st.areas().selectArea(st.areas().firstFreeArea(100));
      st.areas().use(dir / "T1.DBF", "BARE", dbf::ShareMode::Shared);
      dbf::Table* bare = st.areas().current();
      if (c.op == 'A') {
        if (!bare->appendBlank() || bare->recno() != recno) ::_exit(11);
      } else {
        bare->goTo(recno);
        if (!bare->lockRecord()) ::_exit(12);
      }
      if (c.fillFields) bare->putField(1, Value::character("ZZ" + std::to_string(recno)));
      bare->commit();
      ::_exit(0);  // no end: the journal stays behind as after a kill
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;

    Station st(dir.path());
    withIndex(st);
    ASSERT_EQ(rollbackTransaction(st.s, "JUR_S"), true) << c.what;
    st.areas().closeAll();
    // Every record, deleted or not, has exactly its own key in the index.
    xbase::Session s;
    xbase::registerStandardLibrary(s);
    dbf::WorkAreas areas(s);
    areas.use(dir / "T1.DBF", "", dbf::ShareMode::Shared, true);
    dbf::Table* t = areas.current();
    std::multiset<std::pair<std::string, std::uint32_t>> expected, held;
    for (std::uint32_t r = 1; r <= t->recCount(); ++r) {
      t->goTo(r);
      expected.insert({dbf::ntxCharKey(t->getField(1).text(), 6), r});
    }
    auto index = dbf::NtxFile::open(ntx, true);
    for (const dbf::NtxEntry& e : index->entries()) held.insert({e.key, e.recno});
    EXPECT_EQ(held, expected) << c.what;
    EXPECT_EQ(index->validate(), "") << c.what;
  }
}

}  // namespace
}  // namespace payora::data
