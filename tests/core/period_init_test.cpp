// The period initialisation on the sample installation with period hooks in its layout
// register, run through a stand-in of the payroll workspace's OP_SAL that writes to the file
// of each hook "02" and "03" (appends a record, changes an index key) and can fail, raise the
// abandon flag or kill the process at a chosen hook.
#include "core/period_init.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "core/period_init_fixture.h"
#include "core/wiring.h"
#include "data/period_archive.h"
#include "platform/dbf/crash_points.h"
#include "platform/xbase/date.h"

namespace payora::core {
namespace {

using namespace period_init_testing;

TEST_F(PeriodInit, MovesToTheNextPeriodThroughEveryHook) {
  Installation inst;
  Station run(inst);
  run.dialogue->answers = {" Da ", " Da "};
  EXPECT_TRUE(run.init());
  EXPECT_EQ(run.hooks.calls, (std::vector<std::string>{"S_01", "L_02", "S_02", "J_02", "S_03"}));
  EXPECT_EQ(run.dialogue->events, (std::vector<std::string>{"ask Verificare inchidere perioada",
                                                            "ask Initializare perioada"}));
  EXPECT_EQ(run.dialogue->lastQuestion,
            (std::vector<std::string>{"", "Perioada curenta   : Martie 2026",
                                      "Perioada urmatoare : Aprilie 2026", "",
                                      "Din acest moment urmeaza o operatie critica",
                                      "In caz de incident, mai intii restaurati copia de arhiva si",
                                      "numai dupa aceea reluati programul.",
                                      "Neefectuarea restaurarii cauzeaza incoerente in baza de "
                                      "date !",
                                      "", "Initializati ?"}));
  EXPECT_EQ(run.var("PERIOADA"), "2026.04");
  EXPECT_EQ(run.var("NUMEPERIOADA"), "Aprilie 2026");
  EXPECT_EQ(run.var("U_PERIOADA"), "2026.05");
  EXPECT_EQ(run.var("X_OPER"), "<");  // the operation code is the initialisation's own
  EXPECT_EQ(storedDate(inst), "20260430");
  EXPECT_FALSE(inst.pending());
  auto archives = inst.archives();
  ASSERT_EQ(archives.size(), 1u);
  EXPECT_EQ(archives[0].rfind("INITPER_2026.03_", 0), 0u) << archives[0];
  // The state file is open again, shared: another session may start.
  EXPECT_NE(data::workAreas(run.s).table(data::Registry(run.s).indexOf("stat")), nullptr);
  Station other(inst);
  EXPECT_EQ(other.var("PERIOADA"), "2026.04");
}

// Each way out before the data move: what the user is told, which hooks ran, and nothing moved.
TEST_F(PeriodInit, AnswersAndClosingCheckFailures) {
  struct Case {
    const char* name;
    std::deque<std::string> answers;
    int failAt, abandonAt;
    std::vector<std::string> events, calls;
  };
  const std::string checkQ = "ask Verificare inchidere perioada";
  const std::string initQ = "ask Initializare perioada";
  const std::string notChecked = "warning Nu s-a efectuat Verificare inchidere perioada !";
  const std::string notInit = "warning Nu s-a efectuat Initializare perioada !";
  const Case cases[] = {
      {"check refused", {" Nu "}, 0, 0, {checkQ, notChecked}, {}},
      {"check left with Esc", {}, 0, 0, {checkQ, notChecked}, {}},
      {"closing hook fails", {" Da "}, 1, 0, {checkQ, notChecked}, {"S_01"}},
      {"closing hook abandons", {" Da "}, 0, 1, {checkQ, notChecked}, {"S_01"}},
      {"initialisation refused", {" Da ", " Nu "}, 0, 0, {checkQ, initQ, notInit}, {"S_01"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst;
    auto before = inst.files();
    Station run(inst);
    run.dialogue->answers = c.answers;
    run.hooks.failAt = c.failAt;
    run.hooks.abandonAt = c.abandonAt;
    EXPECT_FALSE(run.init());
    EXPECT_EQ(run.dialogue->events, c.events);
    EXPECT_EQ(run.hooks.calls, c.calls);
    EXPECT_EQ(run.var("PERIOADA"), "2026.03");
    EXPECT_TRUE(inst.archives().empty());
    EXPECT_FALSE(inst.pending());
    EXPECT_EQ(inst.files(), before);
  }
}

// The access test is asked about the state file, whose "I" the special password guards; a
// refusal ends the initialisation before any question.
TEST_F(PeriodInit, AccessTestIsAskedForTheStateFile) {
  Installation inst;
  Station run(inst);
  run.grantAccess = false;
  EXPECT_FALSE(run.init());
  EXPECT_EQ(run.accessAsked, (std::vector<std::string>{"I STARE.DBF"}));
  EXPECT_TRUE(run.dialogue->events.empty());
  EXPECT_TRUE(run.hooks.calls.empty());
  run.grantAccess = true;
  run.accessAsked.clear();
  run.dialogue->answers = {" Da ", " Nu "};
  EXPECT_FALSE(run.init());
  EXPECT_EQ(run.accessAsked, (std::vector<std::string>{"I STARE.DBF", "I STARE.DBF"}));
}

TEST_F(PeriodInit, TheCheckQuestionNamesTheWorkingPeriod) {
  Installation inst;
  Station run(inst);
  run.init();
  EXPECT_EQ(run.dialogue->lastQuestion,
            (std::vector<std::string>{
                "", "Dupa inchiderea perioadei curente si ",
                "inainte de trecerea la perioada urmatoare", "faceti copie de arhiva !", "",
                "Ati inchis perioada Martie 2026 si", "ati facut copia de arhiva ?"}));
}

TEST_F(PeriodInit, LastPeriodCannotBeInitialisedPast) {
  Installation inst("20261231");
  auto before = inst.files();
  Station run(inst);
  EXPECT_FALSE(run.init());
  EXPECT_EQ(run.dialogue->events,
            (std::vector<std::string>{"error Perioada urmatoare nu este definita !"}));
  EXPECT_TRUE(run.hooks.calls.empty());
  EXPECT_EQ(run.var("PERIOADA"), "2026.12");
  EXPECT_EQ(inst.files(), before);
}

TEST_F(PeriodInit, FirstInitialisationChoosesThePeriodWithoutQuestions) {
  Installation inst("");
  Station run(inst);
  run.dialogue->chosenPeriod = 1;  // 2026.01
  EXPECT_TRUE(run.init());
  ASSERT_EQ(run.dialogue->events.size(), 1u);
  EXPECT_EQ(run.dialogue->events[0].rfind("choose Perioade|", 0), 0u) << run.dialogue->events[0];
  // No closing check for a database that had no period.
  EXPECT_EQ(run.hooks.calls, (std::vector<std::string>{"L_02", "S_02", "J_02", "S_03"}));
  EXPECT_EQ(run.var("PERIOADA"), "2026.01");
  EXPECT_EQ(storedDate(inst), "20260131");

  Installation left("");
  auto before = left.files();
  Station esc(left);
  EXPECT_FALSE(esc.init());
  EXPECT_TRUE(esc.hooks.calls.empty());
  EXPECT_EQ(left.files(), before);
  EXPECT_EQ(storedDate(left), "");
}

// The first initialisation's browse titles the periods' columns as the periods file's window
// does, through the wiring, where that gives a title; otherwise with its own.
TEST_F(PeriodInit, FirstInitialisationTitlesTheColumnsAsTheFilesWindowDoes) {
  struct Case {
    bool wired;
    std::string code, name, expected;
  };
  const Case cases[] = {
      {false, "", "", "choose Perioade|Perioada|Nume perioada"},
      {true, "Luna   ", "  ", "choose Perioade|Luna|Nume perioada"},
      {true, "", "Denumire", "choose Perioade|Perioada|Denumire"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    Installation inst("");
    Station run(inst);
    std::vector<std::string> asked;
    if (c.wired) {
      Wiring w;
      w.componentTitle = [&](xbase::Session& s, int row, const std::string& code) {
        asked.push_back(std::to_string(row == salFindex(s, "L_")) + code);
        return code == "L_00" ? c.code : code == "L_01" ? c.name : "?";
      };
      installWiring(run.s, std::move(w));
    }
    EXPECT_FALSE(run.init());  // Esc in the browse
    ASSERT_EQ(run.dialogue->events.size(), 1u);
    EXPECT_EQ(run.dialogue->events[0], c.expected);
    if (c.wired) {
      EXPECT_EQ(asked, (std::vector<std::string>{"1L_00", "1L_01"}));
    }
  }
}

// A hook that fails after writing: the copy is put back at once and the period stays.
// (A hook that raises the abandon flag stops the initialisation the same way.)
TEST_F(PeriodInit, FailingHookRestoresTheFilesAndThePeriod) {
  for (int at : {2, 3, 4, 5, -3, -5}) {
    SCOPED_TRACE(at);
    int failAt = at > 0 ? at : -at;
    Installation inst;
    auto before = inst.files();
    Station run(inst);
    run.dialogue->answers = {" Da ", " Da "};
    (at > 0 ? run.hooks.failAt : run.hooks.abandonAt) = failAt;
    EXPECT_FALSE(run.init());
    EXPECT_EQ(static_cast<int>(run.hooks.calls.size()), failAt);
    ASSERT_EQ(run.dialogue->events.back(), "report");
    const auto& lines = run.dialogue->reportLines;
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Initializare perioada nereusita.");
    EXPECT_EQ(lines[1], "S-a restaurat copia de siguranta");
    EXPECT_NE(lines[2].find("ARHIVA/INITPER_2026.03_"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find(" fisiere puse la loc"), std::string::npos) << lines[3];
    EXPECT_EQ(lines[4], "Perioada de lucru ramine Martie 2026.");
    EXPECT_EQ(run.var("PERIOADA"), "2026.03");
    EXPECT_EQ(xbase::dayToDtos(run.s.variable("DATAAPPL")->day()), "20260331");
    EXPECT_EQ(storedDate(inst), "20260331");
    EXPECT_FALSE(inst.pending());
    EXPECT_EQ(inst.files(), before);
    // The session goes on: another initialisation can run once the hook is mended.
    run.hooks = {};
    run.dialogue->answers = {" Da ", " Da "};
    EXPECT_TRUE(run.init());
    EXPECT_EQ(run.var("PERIOADA"), "2026.04");
  }
}

TEST_F(PeriodInit, AnotherSessionKeepsTheStateFileFromBeingTakenExclusively) {
  Installation inst;
  Station other(inst);  // holds the state file open, as every session does
  Station run(inst);
  EXPECT_FALSE(run.init());
  EXPECT_TRUE(run.dialogue->events.empty());
  EXPECT_TRUE(run.hooks.calls.empty());
  EXPECT_FALSE(run.frontend->questions.empty());  // the retry question was asked and abandoned
  EXPECT_EQ(run.var("PERIOADA"), "2026.03");
}

// A station that starts while another one initialises (it holds the marker) does not take the
// initialisation for a dead one: it ends before opening anything.
TEST_F(PeriodInit, AStartDuringAnInitialisationEndsWithoutRestoring) {
  Installation inst;
  data::createArchive(inst.path("ARHIVA/INITPER_live.tar.gz"), {inst.path("SAL/S_.DBF")});
  data::MarkerLock live =
      data::writePendingMarker(inst.path("INITPER.PND"), inst.path("ARHIVA/INITPER_live.tar.gz"));
  xbase::Session s;
  data::setFrontend(s, std::make_shared<testing::FakeFrontend>());
  auto [message, level] = testing::endOf([&] { openSession(s, inst.path()); });
  EXPECT_EQ(level, 1);
  EXPECT_EQ(message,
            "Initializare perioada in curs pe alta statie. Relansati aplicatia dupa terminarea ei "
            "!");
  EXPECT_TRUE(inst.pending());
}

// The process killed inside each hook in turn: a new start puts back every file byte for byte
// and says what it restored; a kill in a closing check (before the copy) leaves nothing to do.
TEST_F(PeriodInit, KilledAtEveryHookIsUndoneAtTheNextStart) {
  for (int killAt = 1; killAt <= 5; ++killAt) {
    SCOPED_TRACE(killAt);
    Installation inst;
    { Station settle(inst); }  // a first start leaves whatever a start leaves
    auto before = inst.files();
    std::fflush(nullptr);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Station run(inst);
      run.dialogue->answers = {" Da ", " Da "};
      run.hooks.killAt = killAt;
      run.init();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(inst.pending(), killAt > 1);
    if (killAt > 1) {
      EXPECT_NE(inst.files(), before);
    }

    Station next(inst);
    EXPECT_EQ(next.var("PERIOADA"), "2026.03");
    EXPECT_FALSE(inst.pending());
    const auto& alerts = next.frontend->alerts;
    if (killAt == 1) {
      EXPECT_TRUE(alerts.empty());
    } else {
      ASSERT_GE(alerts.size(), 3u);
      EXPECT_EQ(alerts[0].rfind("Initializare perioada neterminata: s-au restaurat ", 0), 0u)
          << alerts[0];
      EXPECT_NE(alerts[1].find("ARHIVA/INITPER_2026.03_"), std::string::npos) << alerts[1];
      EXPECT_NE(alerts[2].find("S_.DBF"), std::string::npos) << alerts[2];
    }
    std::map<std::string, std::string> after = inst.files();
    EXPECT_EQ(after, before);
    // And the initialisation can be run again.
    next.dialogue->answers = {" Da ", " Da "};
    EXPECT_TRUE(next.init());
  }
}

// Killed while the new date goes into the state file, after every hook has run: the
// initialisation had not completed, so the next start puts everything back.
TEST_F(PeriodInit, KilledWritingTheNewDateIsUndoneAtTheNextStart) {
  Installation inst;
  { Station settle(inst); }
  auto before = inst.files();
  std::fflush(nullptr);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Station run(inst);
    run.dialogue->answers = {" Da ", " Da "};
    dbf::setCrashHook([](const std::string& file, std::uint64_t, std::string_view) {
      if (file.ends_with("STARE.DBF")) ::raise(SIGKILL);
    });
    run.init();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_TRUE(inst.pending());
  EXPECT_NE(inst.files(), before);  // the hooks had moved the data
  Station next(inst);
  EXPECT_EQ(next.var("PERIOADA"), "2026.03");
  EXPECT_FALSE(inst.pending());
  EXPECT_EQ(inst.files(), before);
}

}  // namespace
}  // namespace payora::core
