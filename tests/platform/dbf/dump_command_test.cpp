// payora-admin dump, run as the administrator runs it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/dbf/dbf_test_util.h"
#include "platform/dbf/table_fixture.h"
#include "platform/xbase/date.h"

namespace payora::dbf {
namespace {

using testing::Station;
using testing::TempDir;
using xbase::Value;

std::string adminPath() {
  const char* env = std::getenv("PAYORA_ADMIN");
  return env ? env : std::string(PAYORA_BINARY_DIR) + "/payora-admin";
}

std::string dump(const std::string& args, int* status) {
  return testing::runCommand(adminPath() + " dump " + args + " 2>&1", status);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

std::string rtrim(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

TEST(DumpCommand, MatchesTheForeignEnginesReading) {
  if (!testing::haveForeignFixtures()) GTEST_SKIP() << "foreign fixtures absent";
  ASSERT_TRUE(std::filesystem::exists(adminPath())) << adminPath();
  std::string dir = testing::foreignDir();
  auto expected = testing::readForeignDump(dir + "/EMP_dump.txt");
  int status = -1;
  auto out = lines(dump(dir + "/EMP.DBF", &status));
  ASSERT_EQ(status, 0);
  ASSERT_EQ(out.size(), expected.size() + 1);
  EXPECT_EQ(out[0], "CODE\tNAME\tDEPT\tHIRED\tSALARY\tACTIVE\tNOTE");
  std::map<std::string, std::string> lineOfCode;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& e = expected[i];
    std::string want = rtrim(e.code) + "\t" + rtrim(e.name) + "\t" + rtrim(e.dept) + "\t" +
                       e.hired + "\t" + e.salary + "\t" + (e.active == ".T." ? "T" : "F") + "\t" +
                       e.note;
    EXPECT_EQ(out[i + 1], want) << "record " << e.recno;
    lineOfCode[rtrim(e.code)] = want;
  }
  // In the code order: the codes ascend and every record appears once.
  out = lines(dump(dir + "/EMP.DBF --index " + dir + "/EMPCODE.NTX", &status));
  ASSERT_EQ(status, 0);
  ASSERT_EQ(out.size(), expected.size() + 1);
  for (std::size_t i = 2; i < out.size(); ++i) EXPECT_LT(out[i - 1], out[i]);
  for (std::size_t i = 1; i < out.size(); ++i)
    EXPECT_EQ(lineOfCode[out[i].substr(0, out[i].find('\t'))], out[i]);
}

TEST(DumpCommand, EscapesMemosAndMarksDeletedAndBlankRecords) {
  ASSERT_TRUE(std::filesystem::exists(adminPath())) << adminPath();
  TempDir dir;
  {
    WorkAreas::create(dir.file("T.DBF"), {{"NAME", 'C', 8, 0},
                                          {"AMT", 'N', 7, 2},
                                          {"DAY", 'D', 8, 0},
                                          {"OK", 'L', 1, 0},
                                          {"NOTE", 'M', 10, 0}});
    Station st;
    ASSERT_TRUE(st.areas->use(dir.file("T.DBF"), "t", ShareMode::Exclusive));
    st.t().appendBlank();
    st.put("NAME", Value::character(" lead"));
    st.put("AMT", Value::number(-3.5, 7, 2));
    st.put("DAY", Value::date(xbase::dayFromYmd(2024, 12, 31)));
    st.put("OK", Value::logical(true));
    st.put("NOTE", Value::memo("a\r\nb\tc\\d"));
    st.t().appendBlank();
    st.put("NAME", Value::character("gone"));
    st.t().deleteRecord();
    st.t().appendBlank();  // never written, as a station killed inside its append leaves it
    st.t().appendBlank();
    st.put("OK", Value::logical(false));  // written, every value empty
  }
  int status = -1;
  auto out = lines(dump(dir.file("T.DBF"), &status));
  ASSERT_EQ(status, 0);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[1], " lead\t-3.50\t20241231\tT\ta\\r\\nb\\tc\\\\d");
  EXPECT_EQ(out[2], "(blank record)");
  EXPECT_EQ(out[3], "\t\t\tF\t");
  out = lines(dump(dir.file("T.DBF") + " --deleted", &status));
  ASSERT_EQ(status, 0);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[1].substr(0, 2), " \t");
  EXPECT_EQ(out[2], "*\tgone\t\t\tF\t");
  EXPECT_EQ(out[3], " \t(blank record)");
  EXPECT_EQ(out[4], " \t\t\t\tF\t");
}

TEST(DumpCommand, ClearMessagesForBadInput) {
  ASSERT_TRUE(std::filesystem::exists(adminPath())) << adminPath();
  TempDir dir;
  int status = -1;
  std::string out = dump(dir.file("MISSING.DBF"), &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("MISSING.DBF"), std::string::npos) << out;
  testing::writeAll(dir.file("BAD.DBF"),
                    std::string("\x03\x7e\x01\x01", 4) + std::string(20, '\0'));
  out = dump(dir.file("BAD.DBF"), &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("truncated"), std::string::npos) << out;
  out = dump("", &status);
  EXPECT_EQ(status, 2);
  out = dump(dir.file("X.DBF") + " --frobnicate", &status);
  EXPECT_EQ(status, 2);
  EXPECT_NE(out.find("--frobnicate"), std::string::npos);
}

}  // namespace
}  // namespace payora::dbf
