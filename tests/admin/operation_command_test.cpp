// payora-admin operation: the batch run it asks of the payroll workspace (through a stand-in
// OP_SAL in process), the period it runs for, its count line, messages and exit codes; and the
// program itself on the sample installation with the workspace's own OP_SAL.
#include "admin/operation_command.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <span>

#include "admin/admin_binary.h"
#include "app/wiring.h"
#include "core/payroll_catalogue.h"
#include "core/session_vars.h"
#include "data/fake_frontend.h"
#include "data/period_archive.h"
#include "data/temp_dir.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/date.h"
#include "ui/messages.h"

namespace payora::admin {
namespace {

namespace fs = std::filesystem;
using xbase::Value;

struct Shell {
  int code;
  std::string out, err;
};

Shell shell(const std::string& args) {
  testing::TempDir tmp;
  std::string errFile = tmp / "err";
  std::string cmd = "'" + adminBinary() + "' " + args + " 2>'" + errFile + "'";
  FILE* p = ::popen(cmd.c_str(), "r");
  Shell r{-1, {}, {}};
  char buf[4096];
  for (size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  int status = p ? ::pclose(p) : -1;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  FILE* e = std::fopen(errFile.c_str(), "r");
  for (size_t n; e && (n = std::fread(buf, 1, sizeof buf, e)) > 0;) r.err.append(buf, n);
  if (e) std::fclose(e);
  return r;
}

std::string readAll(std::FILE* f) {
  std::rewind(f);
  std::string text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  return text;
}

// What the stand-in saw and what it does.
struct Seen {
  std::vector<std::string> args;
  std::string period, file;
  bool batch = false;
  int count = 0;        // records with messages to report
  std::string message;  // an error message to show
  bool result = true;
} gSeen;

Value standInOpSal(xbase::Session& s, std::span<Value> a) {
  for (const auto& v : a)
    gSeen.args.push_back(v.isText()      ? v.text()
                         : v.isLogical() ? (v.boolean() ? ".T." : ".F.")
                                         : "?");
  gSeen.period = core::textVar(s, "PERIOADA");
  gSeen.batch = core::boolVar(s, "APELBAT");
  const Value* rows = s.variable("X_FISIERE");
  int row = static_cast<int>(s.variable("X_INDEX")->num());
  gSeen.file = core::rowText(rows->items()[static_cast<std::size_t>(row) - 1], core::kRowCode);
  if (!gSeen.message.empty()) ui::mesErr(s, gSeen.message, 0.0);
  if (gSeen.count > 0)
    if (Value* counts = s.variable("APELBATERR"); counts && counts->isArray())
      counts->arrayRef()->push_back(
          Value::array({Value::character(gSeen.file), Value::character("Stat de salarii"),
                        Value::integer(gSeen.count)}));
  return Value::logical(gSeen.result);
}

class OperationCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(shell("init '" + dir() +
                    "' --force --sample '" PAYORA_SOURCE_DIR "/tests/fixtures/installation'")
                  .code,
              0);
    gSeen = {};
  }
  std::string dir() const { return tmp.path() + "/inst"; }
  struct Result {
    int code;
    std::string out, err;
  };
  Result run(OperationRequest req) {
    req.folder = dir();
    xbase::Session s;
    data::setFrontend(s, std::make_shared<testing::FakeFrontend>());
    app::wire(s);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    int code = runOperation(s, req, out, err, [](xbase::Session& session) {
      session.registerFunction("OP_SAL", standInOpSal);
    });
    Result r{code, readAll(out), readAll(err)};
    std::fclose(out);
    std::fclose(err);
    return r;
  }
  std::string storedDate() {
    xbase::Session s;
    dbf::WorkAreas areas(s);
    areas.use(dir() + "/SYS/STARE.DBF", "", dbf::ShareMode::Shared, true);
    return xbase::dayToDtos(areas.current()->getField(areas.current()->fieldPos("DATA")).day());
  }
  testing::TempDir tmp;
  testing::ScopedEnv fil0{"Q_FIL0", nullptr};
};

TEST_F(OperationCommand, RunsTheOperationAsABatchForTheWorkingPeriod) {
  gSeen.count = 3;
  Result r = run({"", "s_", "1", std::nullopt});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(gSeen.args, (std::vector<std::string>{"O", "01", ".T."}));
  EXPECT_EQ(gSeen.file, "S_");
  EXPECT_EQ(gSeen.period, "2026.03");
  EXPECT_TRUE(gSeen.batch);
  EXPECT_EQ(r.out, "Nr. articole cu erori/avertismente in Stat de salarii:   3\n");
}

TEST_F(OperationCommand, NoCountLineWithoutMessages) {
  Result r = run({"", "S_", "01", std::nullopt});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST_F(OperationCommand, AChosenPeriodLeavesTheStateFileAlone) {
  Result r = run({"", "S_", "01", "2026.01"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(gSeen.period, "2026.01");
  EXPECT_EQ(storedDate(), "20260331");
}

// Each way the command refuses or the run fails: exit 1 and the reason on standard error.
TEST_F(OperationCommand, FailuresExitWithOneAndTheReason) {
  struct Case {
    const char* name;
    OperationRequest req;
    bool result;
    std::string message, reason;
    bool ran;
  };
  const Case cases[] = {
      {"the run fails with a message",
       {"", "S_", "02", std::nullopt},
       false,
       "Lipsa formula",
       "payora-admin operation: operatia 02 a fisierului S_ nu s-a efectuat: Lipsa formula ...\n",
       true},
      {"the run fails silently",
       {"", "S_", "02", std::nullopt},
       false,
       "",
       "payora-admin operation: operatia 02 a fisierului S_ nu s-a efectuat\n",
       true},
      {"a period that is not in the periods file",
       {"", "S_", "01", "2030.01"},
       true,
       "",
       "payora-admin operation: perioada 2030.01 nu exista in fisierul de perioade\n",
       false},
      {"a file code that is not a payroll file",
       {"", "XX", "01", std::nullopt},
       true,
       "",
       "payora-admin operation: fisierul XX nu este in catalogul fisierelor de salarii\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gSeen = {};
    gSeen.result = c.result;
    gSeen.message = c.message;
    Result r = run(c.req);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    // A message of the run goes to standard error as it comes, then the reason.
    std::string expected = c.message.empty() ? c.reason : c.message + " ...\n" + c.reason;
    EXPECT_EQ(r.err, expected);
    EXPECT_EQ(!gSeen.args.empty(), c.ran);
  }
}

// The program itself, with the payroll workspace's OP_SAL.
TEST_F(OperationCommand, TheProgramsExitCodes) {
  std::string d = "'" + dir() + "'";
  Shell ok = shell("operation " + d + " S_ 01");
  EXPECT_EQ(ok.code, 0) << ok.err;
  Shell period = shell("operation " + d + " S_ 01 --period 2026.02");
  EXPECT_EQ(period.code, 0) << period.err;
  Shell gone = shell("operation " + d + " S_ 99");
  EXPECT_EQ(gone.code, 1);
  EXPECT_NE(gone.err.find("Modificari de alt utilizator"), std::string::npos) << gone.err;
  EXPECT_NE(gone.err.find("operatia 99 a fisierului S_ nu s-a efectuat"), std::string::npos);
  for (const char* bad :
       {"", " S_", " S_ 01 --period", " S_ 01 --period 2026-01", " S_ 123", " SAL 01"}) {
    SCOPED_TRACE(bad);
    Shell u = shell(std::string("operation ") + (*bad ? d : "") + bad);
    EXPECT_EQ(u.code, 2);
    EXPECT_NE(u.err.find("usage: payora-admin operation DIR CODE NUMBER"), std::string::npos);
  }
  EXPECT_EQ(storedDate(), "20260331");
}

// An installation left by a dead period initialisation is put back before the command opens
// anything, and says so on standard error.
TEST_F(OperationCommand, ADeadInitialisationIsUndoneFirst) {
  std::string archive = dir() + "/ARHIVA/INITPER_2026.03_test.tar.gz";
  std::string statement = dir() + "/SAL/S_.DBF";
  std::string before = [&] {
    std::FILE* f = std::fopen(statement.c_str(), "rb");
    std::string text = readAll(f);
    std::fclose(f);
    return text;
  }();
  data::createArchive(archive, {statement});
  data::writePendingMarker(dir() + "/INITPER.PND", archive).release();
  std::FILE* f = std::fopen(statement.c_str(), "ab");
  std::fputs("half moved", f);
  std::fclose(f);

  Shell r = shell("operation '" + dir() + "' S_ 01");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("Initializare perioada neterminata: s-au restaurat 1 fisier din arhiva"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir() + "/INITPER.PND"));
  std::FILE* g = std::fopen(statement.c_str(), "rb");
  EXPECT_EQ(readAll(g), before);
  std::fclose(g);
}

}  // namespace
}  // namespace payora::admin
