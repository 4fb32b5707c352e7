// A station killed while it logs a change: at every write of the entry's append and of its end
// (the appended record, the record count, the record written again, the end), whole or cut in
// half. The log then holds the earlier entries and at most the new one, whole (begun or ended):
// never a blank or half-written entry. The next station numbers its change after the last entry.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "data/log_fixture.h"
#include "platform/dbf/crash_points.h"

namespace payora::data {
namespace {

using testing::LogRow;
using testing::readLog;
using testing::Station;
using testing::TempDir;

constexpr int kEarlier = 3;  // entries in the log before the killed station's

std::string number(std::size_t n) {
  char buf[24];  // any size_t in digits, so that gcc sees no truncation
  std::snprintf(buf, sizeof buf, "%08zu", n);
  return buf;
}

// One change logged as the program logs it: lock, begin, end, unlock.
bool logChange(Station& st, const char* text) {
  bool ok = logLock(st.s) && logEvent(st.s, "<", false, text) && logEvent(st.s, ">");
  logUnlock(st.s);
  return ok;
}

class LogKill : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::createInstallation(dir.path(), 1);
    {
      Station st(dir.path());
      st.op("E");
      for (int i = 0; i < kEarlier; ++i) ASSERT_TRUE(logChange(st, "inainte"));
      logClose(st.s);
    }
    earlier = testing::readBytes(logPath());
  }

  std::string logPath() const { return dir.path() + "/SYS/HLOG.DBF"; }

  void restore() const {
    std::ofstream out(logPath(), std::ios::binary | std::ios::trunc);
    out << earlier;
  }

  // Runs a station that logs one change and is killed at the n-th write to the log (after
  // writing half of it when `torn`). True when it ran to its end.
  bool runKilledAt(int n, bool torn) const {
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("STATION", "K7", 1);
      Station st(dir.path());
      st.op("E");
      int count = 0;
      dbf::setCrashHook([&](const std::string& path, std::uint64_t off, std::string_view bytes) {
        if (!path.ends_with("HLOG.DBF") || ++count < n) return;
        if (torn && bytes.size() > 1) {
          int fd = ::open(path.c_str(), O_WRONLY);
          (void)!::pwrite(fd, bytes.data(), bytes.size() / 2, static_cast<off_t>(off));
          ::close(fd);
        }
        ::raise(SIGKILL);
      });
      ::_exit(logChange(st, "ucis") ? 0 : 1);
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

  TempDir dir;
  std::string earlier;
};

// Every entry whole and numbered in order: the earlier ones ended, then the killed station's
// (begun or ended) when it is there, then the one of `next` when given.
void expectWholeEntries(const std::vector<LogRow>& rows, const char* next = nullptr) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const LogRow& r = rows[i];
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    ASSERT_EQ(r["SA00"], number(i + 1));
    EXPECT_EQ(r["SA01"], "S");
    EXPECT_EQ(r["SA021"], "V 7.C0.1");
    EXPECT_EQ(r["SA03"].size(), 8u);
    EXPECT_EQ(r["SA04"].size(), 8u);
    EXPECT_EQ(r["SD01"], "E");
    if (i < kEarlier) {
      EXPECT_EQ(r["SD03"], "inainte");
      EXPECT_EQ(r["SD02"], ">");
    } else if (next && i + 1 == rows.size()) {
      EXPECT_EQ(r["SD03"], next);
      EXPECT_EQ(r["SD02"], ">");
    } else {
      EXPECT_EQ(r["SD03"], "ucis");
      EXPECT_EQ(r["SB01"], "K7");
      EXPECT_TRUE(r["SD02"] == "<" || r["SD02"] == ">") << r["SD02"];
    }
  }
}

TEST_F(LogKill, AnEntryReachesTheLogWholeOrNotAtAll) {
  int finishedAt = 0;
  for (int n = 1; n < 40 && !finishedAt; ++n) {
    for (bool torn : {false, true}) {
      SCOPED_TRACE("killed at write " + std::to_string(n) + (torn ? " (torn)" : ""));
      restore();
      if (runKilledAt(n, torn)) {
        finishedAt = n;
        break;
      }
      auto rows = readLog(dir.path());
      ASSERT_GE(rows.size(), static_cast<std::size_t>(kEarlier));
      ASSERT_LE(rows.size(), static_cast<std::size_t>(kEarlier + 1));
      expectWholeEntries(rows);
      // The next station's change follows the last entry.
      Station next(dir.path());
      next.op("E");
      ASSERT_TRUE(logChange(next, "dupa"));
      logClose(next.s);
      expectWholeEntries(readLog(dir.path()), "dupa");
    }
  }
  // The appended record, the count, the record written again and the end were each crossed.
  EXPECT_GE(finishedAt, 5);
  auto rows = readLog(dir.path());
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kEarlier + 1));
  expectWholeEntries(rows);
  EXPECT_EQ(rows.back()["SD02"], ">");
}

}  // namespace
}  // namespace payora::data
