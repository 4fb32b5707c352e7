// Two stations on one installation, each its own process: while one runs a whole-file operation
// (holding the file lock) or a period hook (holding the file exclusively), the other waits with
// the waiting text on the message line and is then asked " Reluare " / " Abandon ".
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <span>

#include "app/wiring.h"
#include "core/payroll_catalogue.h"
#include "file_window_fixture.h"
#include "ui/session_ui.h"
#include "workspace/op_sal.h"

namespace payora::workspace {
namespace {

namespace k = term::key;
using testing::layoutRow;
using xbase::Value;

std::string layout(const std::string& kind, const std::string& name, const std::string& oper1) {
  return layoutRow({{"FIS", "S_"},
                    {"ORD", kind},
                    {"NR", "01"},
                    {"DENUM", name},
                    {"TIPF", "-"},
                    {"OPER1", oper1},
                    {"TIP", kind == "0" ? "INITIAL" : "OPERATIE"}});
}

// The pipe ends the other station's ASTEAPTA uses (a native function carries no state).
int gReadyOut = -1, gGoIn = -1;

Value asteapta(xbase::Session&, std::span<Value>) {
  char c = 'x';
  if (::write(gReadyOut, &c, 1) != 1) ::_exit(4);
  if (::read(gGoIn, &c, 1) != 1) ::_exit(5);
  return Value::logical(true);
}

Value passThrough(xbase::Session&, std::span<Value>) { return Value::logical(true); }

// The other station: a process that runs OP_SAL on the statement and stops inside the layout's
// OPER1 (which calls ASTEAPTA) until told to go on.
class OtherStation {
 public:
  OtherStation(const std::string& folder, const std::string& mode) {
    // A station that ended early must fail the test, not kill it when told to go on.
    ::signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(::pipe(ready_), 0);
    EXPECT_EQ(::pipe(go_), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready_[0]);
      ::close(go_[1]);
      int code = 1;
      try {
        ::setenv("STATION", "B2", 1);
        xbase::Session s;
        data::setFrontend(s, std::make_shared<testing::FakeFrontend>());
        app::wire(s);
        core::openSession(s, folder);
        gReadyOut = ready_[1];
        gGoIn = go_[0];
        s.registerFunction("ASTEAPTA", asteapta);
        core::setFis(s, core::salFindex(s, "S_"));
        OpSalCall call;
        call.mode = mode;
        call.number = "01";
        call.message = true;
        code = opSal(s, call) ? 0 : 2;
      } catch (...) {
        code = 3;
      }
      ::_exit(code);
    }
    ::close(ready_[1]);
    ::close(go_[0]);
  }
  ~OtherStation() {
    if (pid_ > 0 && status_ < 0) finish();
    ::close(ready_[0]);
    ::close(go_[1]);
  }
  // Whether the other station reached the middle of its operation.
  bool holding() {
    char c;
    return ::read(ready_[0], &c, 1) == 1;
  }
  // Lets it finish; its exit code (0: its operation succeeded).
  int finish() {
    char c = 'g';
    if (::write(go_[1], &c, 1) != 1) return -1;
    ::waitpid(pid_, &status_, 0);
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

 private:
  int ready_[2] = {-1, -1}, go_[2] = {-1, -1};
  pid_t pid_ = -1;
  int status_ = -1;
};

class StationsTest : public testing::FileWindowTest {
 protected:
  // The session opened with the real interface, so that waits and questions reach the screen;
  // before the other station starts, which holds the event log while its operation runs.
  void openStation() {
    open();
    ui::startInterface(s, *con);
  }
  bool run(const std::string& mode) {
    core::setFis(s, core::salFindex(s, "S_"));
    OpSalCall c;
    c.mode = mode;
    c.number = "01";
    c.message = true;
    return opSal(s, c);
  }
  void expectClosed() {
    for (const char* alias : {"s_", "p_", "tfl"})
      EXPECT_EQ(areas().tableOfAlias(alias), nullptr) << alias;
  }
};

TEST_F(StationsTest, AnOperationWaitsForTheFileLockOfAnotherStationThenMayGiveUp) {
  layouts({layout("1", "Blocare", "X_1 := ASTEAPTA()")});
  openStation();
  s.registerFunction("ASTEAPTA", passThrough);
  OtherStation other(inst.path(), "O");
  ASSERT_TRUE(other.holding());
  con->then(" Reluare ", [&] {
    // The series of attempts showed what it waits for; now the question with the same text.
    EXPECT_NE(con->text().find("Incerc sa blochez fisierul"), std::string::npos) << con->text();
    EXPECT_NE(con->text().find(" Abandon "), std::string::npos);
  });
  con->when("", {k::kRight, k::kEnter});  // " Abandon "
  EXPECT_FALSE(run("O"));
  EXPECT_EQ(var("X_1"), "NIL");
  expectClosed();
  EXPECT_EQ(other.finish(), 0);
  // Nothing of this station was logged; the other station's run was.
  EXPECT_EQ(events("s_"), (std::vector<std::string>{"O> Blocare"}));
}

TEST_F(StationsTest, RetryingAfterTheOtherStationFinishedRunsTheOperation) {
  layouts({layout("1", "Blocare", "X_1 := ASTEAPTA()")});
  openStation();
  s.registerFunction("ASTEAPTA", passThrough);
  OtherStation other(inst.path(), "O");
  ASSERT_TRUE(other.holding());
  int otherCode = -1;
  con->then(" Reluare ", [&] { otherCode = other.finish(); });
  con->when("", {k::kEnter});  // " Reluare ", preselected
  EXPECT_TRUE(run("O"));
  EXPECT_EQ(otherCode, 0);
  EXPECT_EQ(var("X_1"), ".T.");
  expectClosed();
  EXPECT_EQ(events("s_"), (std::vector<std::string>{"O> Blocare", "O> Blocare"}));
}

TEST_F(StationsTest, TheFileWindowWaitsWhileAPeriodHookHoldsTheFileExclusively) {
  layouts({layout("0", "Initializare", "ASTEAPTA()")});
  openStation();
  OtherStation other(inst.path(), "I");
  ASSERT_TRUE(other.holding());
  con->then(" Reluare ", [&] {
    EXPECT_NE(con->text().find("Incerc sa deschid PARTAJAT fisierul Stat de salarii"),
              std::string::npos)
        << con->text();
  });
  con->when("", {k::kRight, k::kEnter});  // " Abandon "
  EXPECT_FALSE(run(" "));
  expectClosed();
  EXPECT_EQ(other.finish(), 0);
}

TEST_F(StationsTest, AWholeFileOperationElsewhereDoesNotKeepTheWindowFromOpening) {
  // A file lock keeps writers out, not readers: the window opens and shows the records.
  layouts(
      {layout("1", "Blocare", "ASTEAPTA()"),
       layoutRow(
           {{"FIS", "S_"}, {"ORD", "2"}, {"NR", "01"}, {"DENUM", "Toate"}, {"TIP", "FISIER"}})});
  openStation();
  OtherStation other(inst.path(), "O");
  ASSERT_TRUE(other.holding());
  con->when("Esc-revenire", {k::kEsc});
  EXPECT_TRUE(run(" "));
  expectClosed();
  EXPECT_EQ(other.finish(), 0);
}

}  // namespace
}  // namespace payora::workspace
