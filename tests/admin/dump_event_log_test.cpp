// An installation whose event log already holds blank entries, left by stations killed inside an
// append before entries were written whole: `payora-admin dump` shows each as a blank record,
// not as an event of nobody at no time, and the next logged change takes the number after the
// last whole entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "admin/admin_binary.h"
#include "data/log_fixture.h"
#include "platform/dbf/dbf_test_util.h"

namespace payora::admin {
namespace {

using testing::Station;
using testing::TempDir;

std::vector<std::string> dumpLines(const std::string& table) {
  int status = -1;
  std::istringstream in(
      dbf::testing::runCommand("'" + adminBinary() + "' dump '" + table + "'", &status));
  EXPECT_EQ(status, 0);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

bool logChange(Station& st, const char* text) {
  bool ok =
      data::logLock(st.s) && data::logEvent(st.s, "<", false, text) && data::logEvent(st.s, ">");
  data::logUnlock(st.s);
  return ok;
}

TEST(DumpEventLog, BlankEntriesShowAsSuchAndNumberingGoesOn) {
  ASSERT_TRUE(std::filesystem::exists(adminBinary())) << adminBinary();
  TempDir dir;
  testing::createInstallation(dir.path(), 1);
  const std::string log = dir.path() + "/SYS/HLOG.DBF";
  {
    Station st(dir.path());
    st.op("E");
    ASSERT_TRUE(logChange(st, "intii"));
    ASSERT_TRUE(logChange(st, "al doilea"));
    data::logClose(st.s);
  }
  {
    // Two appends whose fields were never written.
    xbase::Session s;
    dbf::WorkAreas areas(s);
    ASSERT_TRUE(areas.use(log, "", dbf::ShareMode::Shared));
    ASSERT_TRUE(areas.current()->appendBlank());
    ASSERT_TRUE(areas.current()->appendBlank());
    areas.closeAll();
  }
  {
    Station st(dir.path());
    st.op("E");
    ASSERT_TRUE(logChange(st, "dupa"));
    data::logClose(st.s);
  }
  auto lines = dumpLines(log);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].substr(0, 10), "SA00\tSA01\t");
  EXPECT_EQ(lines[1].substr(0, 9), "00000001\t");
  EXPECT_EQ(lines[2].substr(0, 9), "00000002\t");
  EXPECT_EQ(lines[3], "(blank record)");
  EXPECT_EQ(lines[4], "(blank record)");
  EXPECT_EQ(lines[5].substr(0, 9), "00000003\t") << "numbered after the last whole entry";
  EXPECT_NE(lines[5].find("\tdupa"), std::string::npos) << lines[5];
}

}  // namespace
}  // namespace payora::admin
