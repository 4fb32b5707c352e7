// A station killed while a whole-file operation runs over the statement: at the n-th write it
// makes to the statement's files (record, key notes, index pages), or at a moment chosen from
// outside. Afterwards, once the next station has opened the file, every record is as it was or
// as the operation computes it (appended records are whole), and the index holds exactly one
// right key per record. A pack or an empty killed at any step leaves the old file or the new
// one, whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <set>

#include "app/wiring.h"
#include "calc_file_fixture.h"
#include "data/table_rebuild.h"
#include "platform/dbf/crash_points.h"
#include "platform/dbf/ntx_file.h"

namespace payora::workspace {
namespace {

using testing::operationRow;
using Rec = std::map<std::string, std::string>;

constexpr int kPeople = 60;

std::string person(int i) {
  char p[8];
  std::snprintf(p, sizeof p, "%06d", i);
  return p;
}

class CalcKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string p = "@ SP_03 C6 | SP_031 C20 | SP_07 N10 | SP_10 D | NB_UPD N3\n% P_.NTX | SP_03\n";
    for (int i = 1; i <= kPeople; ++i)
      p += person(i) + " | NUME" + std::to_string(i) + " | " + std::to_string(1000 + i) +
           " |  | 0\n";
    inst.write("SAL/P_.tbl", p);
    resetStatement();
    inst.layouts(
        {operationRow("S_", "01", "", "", "", "{S_07 := S_11 * 100 + 1, S_031 := 'CALCULAT'}"),
         operationRow("S_", "02", "FIS_ADAUGARE('P_', '', 'T')"),
         operationRow("S_", "03", "FIS_REORG()"), operationRow("S_", "04", "FIS_ZSTERGERE()")});
  }

  // The statement of January: one record a person, the odd ones marked deleted when asked.
  void resetStatement(bool deleteOdd = false) {
    std::string t =
        "@ SS_00 C7 | SS_03 C6 | SS_031 C20 | SS_07 N10 | SS_11 N2 | SS_Z1 C30 | NB_UPD N3\n"
        "% S_.NTX | SS_00+SS_03\n";
    for (int i = 1; i <= kPeople; ++i)
      t += "2026.01 | " + person(i) + " | NUME | 0 | " + std::to_string(i % 23) + " |  | 4\n";
    inst.write("SAL/S_.tbl", t);
    if (!deleteOdd) return;
    xbase::Session k;
    xbase::registerStandardLibrary(k);
    dbf::WorkAreas areas(k);
    ASSERT_TRUE(areas.use(inst.path("SAL/S_.DBF"), "s", dbf::ShareMode::Exclusive));
    for (int r = 1; r <= kPeople; r += 2) {
      areas.current()->goTo(static_cast<std::uint32_t>(r));
      areas.current()->deleteRecord();
    }
    areas.closeAll();
  }

  // Runs operation `nr` in a child station; `arm` installs the kill there. True when the child
  // ran to its end, false when it was killed.
  bool runChild(const std::string& nr, const std::string& period, const std::function<void()>& arm,
                int killAfterMicros = -1) {
    pid_t pid = ::fork();
    if (pid == 0) {
      arm();
      xbase::Session s;
      data::setFrontend(s, std::make_shared<testing::FakeFrontend>());
      app::wire(s);
      core::openSession(s, inst.path());
      s.assign("PERIOADA", xbase::Value::character(period));
      ui::setBat(s, true, false, {});
      core::setFis(s, core::salFindex(s, "S_"));
      OpSalCall c;
      c.mode = "O";
      c.number = nr;
      c.message = true;
      ::_exit(opSal(s, c) ? 0 : 3);
    }
    if (killAfterMicros >= 0) {
      ::usleep(static_cast<useconds_t>(killAfterMicros));
      ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      return true;
    }
    EXPECT_TRUE(WIFSIGNALED(status));
    return false;
  }

  // The kill at the n-th write to the statement's files.
  static std::function<void()> killAtWrite(int n) {
    return [n] {
      auto count = std::make_shared<int>(0);
      dbf::setCrashHook([count, n](const std::string& file, std::uint64_t, std::string_view) {
        if (file.find("/SAL/S_") == std::string::npos && file.find("/SAL/s_") == std::string::npos)
          return;
        if (++*count >= n) ::raise(SIGKILL);
      });
    };
  }

  // What the next station finds: the statement opened as the program opens it (a killed
  // station's key notes carried out), then read whole; with the index checked against it.
  std::vector<Rec> afterRestart() {
    {
      xbase::Session s;
      data::setFrontend(s, std::make_shared<testing::FakeFrontend>());
      app::wire(s);
      core::openSession(s, inst.path());
      core::setFis(s, core::salFindex(s, "S_"));
      EXPECT_TRUE(data::useAlias(s, "s_", nullptr, "SW"));
      data::workAreas(s).closeAll();
    }
    auto all = inst.records("SAL/S_.DBF");
    auto ntx = dbf::NtxFile::open(inst.path("SAL/S_.NTX"), true);
    EXPECT_EQ(ntx->validate(), "");
    std::map<std::uint32_t, std::string> keys;
    for (const auto& e : ntx->entries()) {
      EXPECT_EQ(keys.count(e.recno), 0u) << "two keys of record " << e.recno;
      keys[e.recno] = e.key;
    }
    EXPECT_EQ(keys.size(), all.size()) << "one key a record";
    for (std::size_t r = 0; r < all.size(); ++r) {
      auto it = keys.find(static_cast<std::uint32_t>(r + 1));
      if (it == keys.end()) continue;
      std::string key = it->second;
      EXPECT_EQ(xbase::rtrim(key), all[r].at("SS_00") + all[r].at("SS_03")) << "record " << r + 1;
    }
    return all;
  }

  testing::CalcFileInstallation inst;
};

// Each record of January is untouched or computed, the two fields and the counter together.
void expectOldOrComputed(const std::vector<Rec>& all, int* computed) {
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kPeople));
  *computed = 0;
  for (const auto& r : all) {
    const int days = std::stoi(r.at("SS_11"));
    if (r.at("SS_031") == "CALCULAT") {
      ++*computed;
      EXPECT_EQ(r.at("SS_07"), std::to_string(days * 100 + 1)) << r.at("SS_03");
      EXPECT_EQ(r.at("NB_UPD"), "5") << r.at("SS_03");
    } else {
      EXPECT_EQ(r.at("SS_031"), "NUME") << r.at("SS_03");
      EXPECT_EQ(r.at("SS_07"), "0") << r.at("SS_03");
      EXPECT_EQ(r.at("NB_UPD"), "4") << r.at("SS_03");
    }
  }
}

TEST_F(CalcKillTest, ACalculationKilledAtAnyWriteLeavesEachRecordOldOrComputed) {
  int finishedAt = 0;
  for (int n : {1, 2, 3, 17, 30, 59, 60, 61, 62, 63, 100000}) {
    SCOPED_TRACE("kill at write " + std::to_string(n));
    resetStatement();
    const bool finished = runChild("01", "2026.01", killAtWrite(n));
    int computed = 0;
    expectOldOrComputed(afterRestart(), &computed);
    if (finished) {
      EXPECT_EQ(computed, kPeople);
      finishedAt = n;
      break;
    }
    EXPECT_LT(computed, kPeople);
  }
  EXPECT_GT(finishedAt, 30) << "a kill at each record's write was tried before the run ended";
}

TEST_F(CalcKillTest, ACalculationKilledFromOutsideLeavesEachRecordOldOrComputed) {
  std::mt19937 rng(11);
  for (int round = 0; round < 6; ++round) {
    resetStatement();
    const int delay = std::uniform_int_distribution<int>(1000, 40000)(rng);
    SCOPED_TRACE("killed after " + std::to_string(delay) + " us");
    runChild(
        "01", "2026.01", [] {}, delay);
    int computed = 0;
    expectOldOrComputed(afterRestart(), &computed);
  }
}

// Appending the month's records from the personnel file: a kill leaves only whole records, and
// the operation run again completes the month without a second record for anyone.
TEST_F(CalcKillTest, AppendsKilledAtAnyWriteLeaveWholeRecords) {
  int finishedAt = 0;
  for (int n = 1; n < 2000 && !finishedAt; n += (n < 12 ? 1 : 37)) {
    SCOPED_TRACE("kill at write " + std::to_string(n));
    resetStatement();
    const bool finished = runChild("02", "2026.02", killAtWrite(n));
    auto all = afterRestart();
    std::set<std::string> february;
    for (const auto& r : all) {
      if (r.at("SS_00") == "2026.01") continue;
      ASSERT_EQ(r.at("SS_00"), "2026.02") << "a record never filled";
      ASSERT_EQ(r.at("*"), "");
      const int i = std::stoi(r.at("SS_03"));
      EXPECT_EQ(r.at("SS_031"), "NUME" + std::to_string(i));
      EXPECT_EQ(r.at("SS_07"), std::to_string(1000 + i));
      EXPECT_TRUE(february.insert(r.at("SS_03")).second) << "twice: " << r.at("SS_03");
    }
    if (finished) finishedAt = n;
    // The next run completes the month.
    ASSERT_TRUE(runChild("02", "2026.02", [] {}));
    february.clear();
    for (const auto& r : afterRestart()) {
      if (r.at("SS_00") == "2026.02") {
        EXPECT_TRUE(february.insert(r.at("SS_03")).second);
      }
    }
    EXPECT_EQ(february.size(), static_cast<std::size_t>(kPeople));
  }
  EXPECT_GT(finishedAt, 0) << "the append needs more writes than the kills tried";
}

// A pack or an empty killed at each of its steps: the old file (with its deleted records) or
// the new one, never a mixture; the index agrees with it.
TEST_F(CalcKillTest, PackAndEmptyKilledAtEveryStepLeaveAWholeFile) {
  for (const char* nr : {"03", "04"}) {
    const bool pack = std::string(nr) == "03";
    int finishedAt = 0;
    for (int n = 1; n < 40 && !finishedAt; ++n) {
      SCOPED_TRACE(std::string(pack ? "pack" : "empty") + " killed at step " + std::to_string(n));
      resetStatement(true);
      const bool finished = runChild(nr, "2026.01", [n] {
        auto count = std::make_shared<int>(0);
        data::setRebuildHook([count, n](const std::string&) {
          if (++*count >= n) ::raise(SIGKILL);
        });
      });
      auto all = afterRestart();
      const std::size_t now = all.size();
      if (finished) finishedAt = n;
      if (now == static_cast<std::size_t>(kPeople)) {
        EXPECT_FALSE(finished);
        for (std::size_t r = 0; r < now; ++r) EXPECT_EQ(all[r].at("*") == "*", r % 2 == 0);
      } else {
        EXPECT_EQ(now, pack ? static_cast<std::size_t>(kPeople / 2) : 0u);
        for (const auto& r : all) EXPECT_EQ(r.at("*"), "");
      }
    }
    EXPECT_GT(finishedAt, 1) << nr;
  }
}

}  // namespace
}  // namespace payora::workspace
