#include "data/event_log.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>

#include "data/log_fixture.h"
#include "data/session_end.h"
#include "data/state.h"
#include "platform/xbase/compiler.h"

namespace payora::data {
namespace {

using testing::LogRow;
using testing::readLog;
using testing::Station;
using testing::TempDir;
using xbase::Value;

struct LogTest : ::testing::Test {
  TempDir dir;
  void SetUp() override { testing::createInstallation(dir.path()); }
};

TEST_F(LogTest, SessionStartOnAnEmptyLogIsNumberOneWithTheSessionsIdentity) {
  testing::ScopedEnv station("STATION", "ST07");
  testing::ScopedEnv user("USERNAME", "ana");
  testing::ScopedEnv host("COMPUTERNAME", "PC-SAL");
  Station st(dir.path());
  st.set("DATAAPPL", Value::date(xbase::dayFromYmd(2026, 11, 30)));
  ASSERT_TRUE(logSessionStart(st.s));
  auto rows = readLog(dir.path());
  ASSERT_EQ(rows.size(), 1u);
  const LogRow& r = rows[0];
  EXPECT_EQ(r["SA00"], "00000001");
  EXPECT_EQ(r["SA01"], "S");
  EXPECT_EQ(r["SA021"], "V 7.C0.1");
  EXPECT_EQ(r["SA022"], "20261130");
  EXPECT_EQ(r["SA03"].size(), 8u);
  EXPECT_EQ(r["SA04"].size(), 8u);
  EXPECT_EQ(r["SA04"][2], ':');
  EXPECT_EQ(r["SB01"], "07");
  EXPECT_EQ(r["SB02"], "ana");
  EXPECT_EQ(r["SB03"], "PC-SAL");
  EXPECT_EQ(r["SC01"], "");
  EXPECT_EQ(r["SD01"], "<");
  EXPECT_EQ(r["SD02"], "") << "the session start is not an operation that ends";
  EXPECT_EQ(lastEventNumber(st.s), 1);
}

TEST_F(LogTest, DamagedLastNumbersContinueFromTheLastWellFormedOne) {
  struct Case {
    std::vector<std::string> numbers;
    const char* next;
  } cases[] = {
      {{"00000004", "        "}, "00000005"},
      {{"00000009", "0000012a", "12"}, "00000010"},
      {{"   ", "x"}, "00000001"},
      {{"00000041"}, "00000042"},
  };
  for (const auto& c : cases) {
    TempDir d;
    testing::createInstallation(d.path(), 1);
    {
      xbase::Session s;
      dbf::WorkAreas areas(s);
      areas.use(d.path() + "/SYS/HLOG.DBF", "", dbf::ShareMode::Exclusive);
      for (const auto& n : c.numbers) {
        areas.current()->appendBlank();
        areas.current()->putField(1, Value::character(n));
      }
      areas.current()->flush();
    }
    Station st(d.path());
    ASSERT_TRUE(logLock(st.s));
    logEvent(st.s, "<");
    auto rows = readLog(d.path());
    EXPECT_EQ(rows.back()["SA00"], c.next) << c.numbers.back();
  }
}

TEST_F(LogTest, EditEventCarriesTableKeyWindowAndCounterBeforeAndAfter) {
  Station st(dir.path());
  ASSERT_TRUE(useAlias(st.s, "t1"));
  dbf::Table* t1 = st.areas().current();
  t1->goTo(3);
  st.op("E");
  st.set("NRFER", Value::character("07"));
  ASSERT_TRUE(logLock(st.s));
  int area = st.areas().currentArea();
  ASSERT_TRUE(logEvent(st.s, "<", std::nullopt, "Modificare salariat"));
  EXPECT_EQ(st.areas().currentArea(), area) << "the caller's area is selected again";
  EXPECT_TRUE(logEvent(st.s, "?"));
  auto rows = readLog(dir.path());
  EXPECT_EQ(rows[0]["SC01"], "t1");
  EXPECT_EQ(rows[0]["SC011"], "Tabela unu");
  EXPECT_EQ(rows[0]["SC02"], "C3");
  EXPECT_EQ(rows[0]["SC03"], "07");
  EXPECT_EQ(rows[0]["SC04"], "3");
  EXPECT_EQ(rows[0]["SD01"], "E");
  EXPECT_EQ(rows[0]["SD02"], "<");
  EXPECT_EQ(rows[0]["SD03"], "Modificare salariat");

  ASSERT_TRUE(recLock(st.s));
  t1->putField(1, Value::character("C3X"));
  t1->putField(6, Value::number(4, 3, 0));
  t1->commit();
  ASSERT_TRUE(logEvent(st.s, "-", std::nullopt, "Modificat"));
  ASSERT_TRUE(logEvent(st.s, ">"));
  EXPECT_FALSE(logEvent(st.s, "?"));
  logUnlock(st.s);
  rows = readLog(dir.path());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["SC02"], "C3X") << "the key after the change";
  EXPECT_EQ(rows[0]["SC04"], "4");
  EXPECT_EQ(rows[0]["SD02"], ">");
  EXPECT_EQ(rows[0]["SD03"], "Modificat");
}

TEST_F(LogTest, OperationsTextsAndKeyFlags) {
  Station st(dir.path());
  ASSERT_TRUE(useAlias(st.s, "t3"));
  st.areas().current()->goTo(2);
  st.set("NRLIST", Value::character("12"));
  st.set("X_NROPER", Value::character("3"));
  ASSERT_TRUE(logLock(st.s));
  struct Case {
    const char* op;
    std::optional<bool> keyFlag;
    std::optional<std::string> table, name;
    const char *sd01, *sd02, *sc01, *sc011, *sc02, *sc03;
  } cases[] = {
      {"D", std::nullopt, {}, {}, "S", "<", "t3", "?", "    2", ""},
      {"P", std::nullopt, {}, {}, "P", "<", "t3", "?", "", "12"},
      {"P", true, {}, {}, "P", "<", "t3", "?", "    2", "12"},
      {"V", false, {}, {}, "V", "<", "t3", "?", "", ""},
      {"O", std::nullopt, std::string("STAT"), {}, "O", "<", "STAT", "", "", "3"},
      {"I", std::nullopt, {}, {}, "I", "<", "", "", "", ""},
      {"!", std::nullopt, {}, {}, "!", "", "t3", "?", "    2", ""},
  };
  for (const auto& c : cases) {
    st.op(c.op);
    ASSERT_TRUE(logEvent(st.s, "<", c.keyFlag, "", c.table, c.name));
    const LogRow r = readLog(dir.path()).back();
    EXPECT_EQ(r["SD01"], c.sd01) << c.op;
    EXPECT_EQ(r["SD02"], c.sd02) << c.op;
    EXPECT_EQ(r["SC01"], c.sc01) << c.op;
    EXPECT_EQ(r["SC011"], c.sc011) << c.op;
    EXPECT_EQ(r["SC02"], c.sc02) << c.op;
    EXPECT_EQ(r["SC03"], c.sc03) << c.op;
    logEvent(st.s, ">");
  }
}

// A long operation releases the file lock after its beginning and ends under a record lock:
// other stations log meanwhile, and the end still finds its own record.
TEST_F(LogTest, LongOperationEndsUnderARecordLock) {
  Station st(dir.path());
  st.op("I");
  ASSERT_TRUE(logLock(st.s));
  ASSERT_TRUE(logEvent(st.s, "<", std::nullopt, "initializare"));
  logUnlock(st.s);
  pid_t pid = ::fork();
  if (pid == 0) {
    Station other(dir.path());
    other.op("E");
    bool ok = logLock(other.s) && logEvent(other.s, "<") && logEvent(other.s, ">");
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(logLock(st.s, "R"));
  EXPECT_TRUE(logEvent(st.s, "?"));
  ASSERT_TRUE(logEvent(st.s, ">"));
  logUnlock(st.s);
  auto rows = readLog(dir.path());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["SD01"], "I");
  EXPECT_EQ(rows[0]["SD02"], ">");
  EXPECT_EQ(rows[1]["SA00"], "00000002");
}

TEST_F(LogTest, LogKeyBlockWinsOverThePrimaryKey) {
  Station st(dir.path());
  Registry(st.s).setLogKey(Registry(st.s).indexOf("t1"),
                           Value::block(xbase::compileBlock(st.s, "CODE + DTOS(DATA)")));
  ASSERT_TRUE(useAlias(st.s, "t1"));
  st.areas().current()->goTo(2);
  st.op("V");
  ASSERT_TRUE(logLock(st.s));
  logEvent(st.s, "<");
  EXPECT_EQ(readLog(dir.path())[0]["SC02"], "C2    20260102");
}

TEST_F(LogTest, CallSequenceErrorsEndTheProgram) {
  Station st(dir.path());
  st.op("E");
  ASSERT_TRUE(logLock(st.s));
  // Ending with nothing begun; ending twice; the log moved off the event begun last.
  auto expectSequenceError = [&](const char* what) {
    try {
      logEvent(st.s, ">");
      ADD_FAILURE() << what;
    } catch (const EndRequest& e) {
      EXPECT_EQ(e.message(), "secventa de apelare q_log()") << what;
      EXPECT_EQ(e.level(), 2) << what;
    }
  };
  expectSequenceError("nothing begun");
  logEvent(st.s, "<");
  logEvent(st.s, "<");
  logEvent(st.s, ">");
  expectSequenceError("the outer event after an inner one was begun and ended");
  logEvent(st.s, "<");
  st.areas().tableOfAlias("hlog")->goTo(1);
  expectSequenceError("log moved to another record");
}

TEST_F(LogTest, InactiveLoggingWritesNothingAndSucceeds) {
  {
    Station st(dir.path());
    Station* p = &st;  // NOLINT
    // A read-only session logs only its start and end.
    state(p->s).accessMode = "R";
    p->op("E");
    EXPECT_TRUE(logLock(p->s));
    EXPECT_TRUE(logEvent(p->s, "<"));
    EXPECT_TRUE(readLog(dir.path()).empty());
    p->op("<");
    EXPECT_TRUE(logSessionStart(p->s));
    p->op(">");
    logSessionEnd(p->s);
    auto rows = readLog(dir.path());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]["SD01"], ">");
  }
  xbase::Session bare;
  EXPECT_FALSE(logActive(bare)) << "no log registered";
  EXPECT_TRUE(logLock(bare));
  EXPECT_TRUE(logEvent(bare, ">"));
  TempDir other;
  testing::createInstallation(other.path(), 1);
  Station disabled(other.path());
  // A fresh session has logging off until the start-up switches it on.
  xbase::Session fresh;
  EXPECT_FALSE(logState(fresh, false));
  EXPECT_FALSE(logState(fresh, true));
  EXPECT_TRUE(logState(fresh, false, true));
  EXPECT_TRUE(logViewPrintState(fresh));
  Registry(disabled.s).setMode(Registry(disabled.s).indexOf("hlog"), "R");
  EXPECT_TRUE(logSessionStart(disabled.s));
  EXPECT_TRUE(readLog(other.path()).empty()) << "a read-only log is not written";
}

TEST_F(LogTest, SessionEntriesForRefusedAccessEndAndFatalMessages) {
  Station st(dir.path());
  logAccessRefused(st.s);
  st.op(">");
  logSessionEnd(st.s);
  EXPECT_EQ(st.areas().tableOfAlias("hlog"), nullptr) << "the log is closed at the end";
  st.op("!");
  logEndMessage(st.s, "Perioada curenta lipseste din Perioade !");
  auto rows = readLog(dir.path());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["SD03"], "Acces nepermis!");
  EXPECT_EQ(rows[0]["SD01"], "<");
  EXPECT_EQ(rows[1]["SD01"], ">");
  EXPECT_EQ(rows[2]["SD01"], "!");
  EXPECT_EQ(rows[2]["SD03"], "Perioada curenta lipseste din Perioade !");
  EXPECT_EQ(rows[2]["SA00"], "00000003");
}

TEST_F(LogTest, StoredFunctionsUnderTheirNames) {
  Station st(dir.path());
  registerEventLogFunctions(st.s);
  ASSERT_TRUE(useAlias(st.s, "t2"));
  st.op("A");
  Value r = xbase::evaluate(st.s,
                            "Q_LOGLOCK() .AND. Q_LOG('<', NIL, 'adaug') .AND. Q_LOG('?') .AND. "
                            "Q_LOG('>') .AND. !Q_LOG('?') .AND. Q_LOGUNLOCK()");
  ASSERT_TRUE(r.isLogical());
  EXPECT_TRUE(r.boolean());
  EXPECT_FALSE(xbase::evaluate(st.s, "Q_LOGVPSTATE()").boolean());
  EXPECT_TRUE(xbase::evaluate(st.s, "Q_LOGSTATE(.F., .T.)").boolean());
  EXPECT_TRUE(xbase::evaluate(st.s, "Q_LOGVPSTATE()").boolean());
  xbase::evaluate(st.s, "Q_LOGCLOSE()");
  auto rows = readLog(dir.path());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["SC01"], "t2");
  EXPECT_EQ(rows[0]["SD02"], ">");
}

// Four stations each log 500 begin/end pairs under the log lock: every number once, in record
// order, and every record whole.
TEST_F(LogTest, FourStationsNumberTheirEventsUniquely) {
  constexpr int kStations = 4, kPairs = 500;
  std::vector<pid_t> pids;
  for (int i = 0; i < kStations; ++i) {
    pid_t pid = ::fork();
    if (pid == 0) {
      int rc = 0;
      try {
        std::string id = "S" + std::to_string(i);
        ::setenv("STATION", id.c_str(), 1);
        Station st(dir.path(), true);
        st.op("O");
        st.set("X_NROPER", Value::character(id));
        for (int k = 0; k < kPairs; ++k) {
          if (!logLock(st.s)) rc = 2;
          logEvent(st.s, "<", std::nullopt, "pas " + std::to_string(k));
          logEvent(st.s, ">");
          logUnlock(st.s);
        }
      } catch (...) {
        rc = 3;
      }
      ::_exit(rc);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  auto rows = readLog(dir.path());
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kStations * kPairs));
  std::map<std::string, int> perStation;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    char expect[24];
    std::snprintf(expect, sizeof expect, "%08zu", i + 1);
    ASSERT_EQ(rows[i]["SA00"], expect) << "record " << i + 1;
    EXPECT_EQ(rows[i]["SD01"], "O");
    EXPECT_EQ(rows[i]["SD02"], ">") << "record " << i + 1;
    EXPECT_EQ(rows[i]["SC03"], "S" + rows[i]["SB01"].substr(1));
    EXPECT_EQ(rows[i]["SD03"].rfind("pas ", 0), 0u);
    ++perStation[rows[i]["SB01"]];
  }
  EXPECT_EQ(perStation.size(), static_cast<std::size_t>(kStations));
  for (const auto& [station, n] : perStation) EXPECT_EQ(n, kPairs) << station;
}

// A station killed while it holds the log lock loses the lock with its process; the next
// station logs normally and continues the numbering.
TEST_F(LogTest, StationKilledHoldingTheLockReleasesIt) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    Station st(dir.path());
    st.op("E");
    bool ok = logLock(st.s) && logEvent(st.s, "<", false, "neterminat");
    char c = ok ? 'y' : 'n';
    (void)::write(ready[1], &c, 1);
    for (;;) ::pause();
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  Station other(dir.path());
  other.op("E");
  EXPECT_FALSE(logLock(other.s)) << "held by the other station";
  EXPECT_EQ(other.ui->questions.size(), 1u);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ASSERT_TRUE(logLock(other.s));
  ASSERT_TRUE(logEvent(other.s, "<", false, "dupa"));
  ASSERT_TRUE(logEvent(other.s, ">"));
  logUnlock(other.s);
  auto rows = readLog(dir.path());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["SD02"], "<") << "the killed station's event stays open";
  EXPECT_EQ(rows[1]["SA00"], "00000002");
  EXPECT_EQ(rows[1]["SD02"], ">");
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace payora::data
