#include "data/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/end_of.h"
#include "data/environment.h"
#include "data/functions.h"
#include "data/session_end.h"
#include "data/state.h"
#include "data/temp_dir.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/date.h"
#include "platform/xbase/session.h"

namespace payora::data {
namespace {

using testing::endOf;
using testing::ScopedEnv;
using testing::TempDir;

TEST(Paths, AddPathAndSlashes) {
  struct Case {
    const char *name, *folder;
    bool slash;
    const char* expect;
  } cases[] = {
      {"a.dbf", "/data", false, "/data/a.dbf"},
      {"a.dbf", "/data/", false, "/data/a.dbf"},
      {"a.dbf", "", false, "a.dbf"},
      {"a.dbf", "C:", false, "C:a.dbf"},             // only a drive: no separator added
      {"/abs/a.dbf", "/data", false, "/abs/a.dbf"},  // absolute stays
      {"D:\\x", "/data", false, "D:\\x"},            // a drive makes it absolute
      {"sub", "/data", true, "/data/sub/"},
      {"sub/", "/data", true, "/data/sub/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(addPath(c.name, c.folder, c.slash), c.expect) << c.name << " in " << c.folder;
  EXPECT_EQ(addSlash("/a"), "/a/");
  EXPECT_EQ(addSlash("/a\\"), "/a\\");
  EXPECT_EQ(cutSlash("/a/"), "/a");
  EXPECT_EQ(cutSlash("/a"), "/a");
}

TEST(Paths, GrammarAndDepth) {
  struct Case {
    const char* path;
    const char* options;
    bool valid;
    int depth;
  } cases[] = {
      {"", "", true, 0},
      {"a\\b\\", "", true, 2},
      {"C:\\a\\b", "", true, 2},
      {"C:", "", true, 0},
      {"C:\\", "", true, 0},
      {"/a/b/../c", "", true, 2},
      {"\\\\server\\share\\dir", "", true, 1},
      {"\\\\server\\share", "", true, 0},
      {"\\\\\\x", "", false, 0},            // three leading separators
      {"\\\\", "", false, 0},               // two separators and nothing after
      {"\\\\server", "", false, 0},         // a server without a share
      {"\\\\server\\..\\x", "", false, 0},  // a share named ".." leaves the share
      {"\\\\.\\share", "", false, 0},
      {"/..", "", false, 0},  // climbs above the root
      {"C:\\a\\..\\..", "", false, 0},
      {"..\\data", "", true, 0},  // relative paths may go up
      {"a//b", "", false, 0},     // empty name
      {"ab:c", "", false, 0},
      {"a:b", "", true, 1},  // drive-relative
      {"/a/*.dbf", "", false, 0},
      {"/a/*.dbf", "G", true, 2},
      {"/a*/b.dbf", "G", false, 0},  // wildcards only in the last name
  };
  for (const auto& c : cases) {
    int depth = -99;
    EXPECT_EQ(pathValid(c.path, &depth, c.options), c.valid) << c.path;
    if (c.valid) {
      EXPECT_EQ(depth, c.depth) << c.path;
    }
  }
}

TEST(Paths, MapPathThroughEnvironment) {
  xbase::Session s;
  ScopedEnv set("PAYORA_T_DATA", "  /srv/payroll  ");
  ScopedEnv unset("PAYORA_T_NONE", nullptr);
  EXPECT_EQ(mapPath(s, "%PAYORA_T_DATA%/sal/"), "/srv/payroll/sal/");
  EXPECT_EQ(mapPath(s, "plain/%X%"), "plain/%X%");  // only a leading variable is mapped

  auto [msg, level] = endOf([&] { mapPath(s, "%PAYORA_T_NONE%/x"); });
  EXPECT_EQ(msg, "variabila de mediu: PAYORA_T_NONE nu este definita !");
  EXPECT_EQ(level, 1);
  std::tie(msg, level) = endOf([&] { mapPath(s, "%BAD-NAME%/x"); });
  EXPECT_EQ(msg, "variabila de mediu incorecta la mapare: %BAD-NAME%");
  std::tie(msg, level) = endOf([&] { mapPath(s, "%UNCLOSED/x"); });
  EXPECT_EQ(msg, "variabila de mediu incorecta la mapare: %UNCLOSED/x%");

  std::string message;
  EXPECT_EQ(mapPath(s, "%PAYORA_T_NONE%/x", true, &message), "%PAYORA_T_NONE%/x");
  EXPECT_EQ(message, "Variabila de mediu: PAYORA_T_NONE nu este definita !");
  EXPECT_EQ(mapPath(s, "%A B%", true, &message), "%A B%");
  EXPECT_EQ(message, "Variabila de mediu incorecta la mapare: %A B%");
}

TEST(Paths, OsPathTranslatesSeparatorsAndDrives) {
  xbase::Session s;
  ScopedEnv f("F", "/mnt/share/");
  ScopedEnv g("G", nullptr);
  EXPECT_EQ(osPath(s, "..\\COMUN\\"), "../COMUN/");
  EXPECT_EQ(osPath(s, "F:\\SAL\\2026"), "/mnt/share/SAL/2026");
  EXPECT_EQ(osPath(s, "F:SAL"), "/mnt/share/SAL");
  EXPECT_EQ(osPath(s, "G:\\SAL"), "G:/SAL");  // no mapping: left for the open to refuse
  EXPECT_EQ(trPath(s, "a/b\\c", "W"), "a\\b\\c");
  EXPECT_EQ(trPath(s, "a/b\\c", "l"), "a/b/c");
  EXPECT_EQ(endOf([&] { trPath(s, "a", "X"); }).first, "q_TrPath() -targetOS -parametru eronat !");
}

TEST(Paths, TruePathResolvesAndRefusesClimbs) {
  xbase::Session s;
  EXPECT_EQ(truePath(s, "/data/sal/../com/"), "/data/com/");
  EXPECT_EQ(truePath(s, "/data/./sal"), "/data/sal");
  EXPECT_EQ(truePath(s, "C:"), "C:/");
  EXPECT_EQ(truePath(s, "/data/*.DBF"), "/data/*.DBF");  // wildcards in the last name
  auto [msg, level] = endOf([&] { truePath(s, "/data/../../etc"); });
  EXPECT_EQ(msg, "Catalog eronat /data/../../etc ! ");
  EXPECT_EQ(level, 2);
  std::string rel = truePath(s, "x/../y");
  EXPECT_EQ(rel, absPath("y"));
}

TEST(Paths, StationPathFoldsDriveVariables) {
  xbase::Session s;
  ScopedEnv f("F", "/srv");
  ScopedEnv g("G", "/srv/payora");  // longer: wins
  {
    ScopedEnv os("Q_STOS", "win10");
    EXPECT_EQ(stPath(s, "/srv/payora/tmp/A.BAT"), "G:\\tmp\\A.BAT");
    EXPECT_EQ(stPath(s, "/srv/other"), "F:\\other");
    EXPECT_EQ(stPath(s, "/srvx/a"), "\\srvx\\a");  // only whole names match
  }
  ScopedEnv os("Q_STOS", "Linux_WP");
  EXPECT_EQ(stPath(s, "/srv/payora/tmp/A.BAT"), "G:/tmp/A.BAT");
}

TEST(Paths, ExistenceFoldersAndParts) {
  TempDir t;
  EXPECT_EQ(fdExist(t.path()), "D");
  EXPECT_EQ(fdExist(t / "none"), "");
  EXPECT_EQ(fdExist("C:"), "V");
  EXPECT_EQ(fdExist("a//b"), "");
  EXPECT_TRUE(makeDir(t / "a/b\\c/"));
  EXPECT_EQ(fdExist(t / "a/b/c"), "D");
  std::ofstream(t / "file.txt") << "x";
  EXPECT_EQ(fdExist(t / "file.txt"), "F");
  EXPECT_FALSE(makeDir(t / "file.txt/sub"));  // a file in the way

  EXPECT_EQ(drivePart("C:\\a\\b.txt"), "C:");
  EXPECT_EQ(folderPart("C:\\a\\b.txt"), "C:\\a\\");
  EXPECT_EQ(folderPart("b.txt"), "");
  EXPECT_EQ(fileNamePart("/a/b.c.txt"), "b.c");
  EXPECT_EQ(fileExtPart("/a/b.c.txt"), ".txt");
  EXPECT_EQ(fileExtPart("/a.d/b"), "");
}

TEST(Paths, FileNameTemplates) {
  xbase::Session s;
  ScopedEnv st("STATION", "STATIA07");
  state(s).companyField = [](std::string_view f) {
    return std::string(f == "COD_FISCAL" ? "RO 12345678" : "");
  };
  s.declarePublic("DATAAPPL", xbase::Value::date(xbase::dayFromYmd(2026, 3, 31)));
  auto defaults = defaultPlaceholders(s);
  EXPECT_EQ(trsfFname("D112_cif_aaaall_ss.xml", defaults), "D112_12345678_202603_07.xml");
  EXPECT_EQ(trsfFname("X_aa.txt", defaults), "X_26.txt");
  EXPECT_EQ(trsfFname("NOTHING.TXT", defaults), "NOTHING.TXT");
  EXPECT_EQ(trsfFname("a_NR_b", {{" NR ", " 5 "}, {"a", "x"}}), "x_5_b");

  // From stored text: pairs that are not a list of {placeholder, value} texts end the program.
  registerDataFunctions(s);
  EXPECT_EQ(xbase::evaluate(s, "Q_TRSFFNAME('L_ll.txt', {{'ll', '07'}})").text(), "L_07.txt");
  EXPECT_EQ(xbase::evaluate(s, "TRSFFNAME('S_aaaa.txt')").text(), "S_2026.txt");
  struct Case {
    const char* call;
    const char* message;
  } cases[] = {
      {"Q_TRSFFNAME('x', 'cif')", "tip parametru eronat in q_TrsfFname()"},
      {"Q_TRSFFNAME('x', {{'cif'}})", "parametru eronat in q_TrsfFname()"},
      {"Q_TRSFFNAME('x', {{'cif', 5}})", "parametru eronat in q_TrsfFname()"},
      {"Q_TRSFFNAME('x', {'cif', 'y'})", "parametru eronat in q_TrsfFname()"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(endOf([&] { xbase::evaluate(s, c.call); }).first, c.message) << c.call;
}

TEST(Paths, WholeFileReadWriteAndErrors) {
  xbase::Session s;
  TempDir t;
  EXPECT_TRUE(memoWrit(s, t / "m.txt", "abc\r\n"));
  EXPECT_EQ(memoRead(s, t / "m.txt"), "abc\r\n");
  EXPECT_EQ(memoRead(s, t / "missing.txt"), "");
  EXPECT_EQ(lastFileError(s), 2);
  std::string target = t / "no/such/dir.txt";
  std::string upperTarget = target;
  for (char& c : upperTarget) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto [msg, level] = endOf([&] { memoWrit(s, target, "x"); });
  EXPECT_EQ(msg, "Eroare DOS 2 ptr. fisierul " + upperTarget);
  EXPECT_EQ(level, 1);
  EXPECT_TRUE(copyFile(t / "m.txt", t / "copy.txt"));
  EXPECT_EQ(memoRead(s, t / "copy.txt"), "abc\r\n");
  EXPECT_FALSE(copyFile(t / "missing", t / "copy2.txt"));
}

TEST(Paths, FileOnPath) {
  TempDir t;
  makeDir(t / "bin");
  std::ofstream(t / "bin/tool.cmd") << "x";
  ScopedEnv path("PATH", (t / "none:" + t.path() + "/bin").c_str());
  EXPECT_EQ(fileOnPath("tool.cmd"), t / "bin/tool.cmd");
  EXPECT_EQ(fileOnPath("absent.cmd"), "");
  EXPECT_EQ(fileOnPath(t / "bin/tool.cmd"), t / "bin/tool.cmd");
}

TEST(Environment, StationIdAndOsNames) {
  struct Case {
    const char* station;
    const char* expect;
  } cases[] = {{"STATIA07", "07"}, {"5", "5 "}, {"12  ", "12"}, {nullptr, ""}, {"", ""}};
  for (const auto& c : cases) {
    ScopedEnv st("STATION", c.station);
    EXPECT_EQ(stationId(), c.expect) << (c.station ? c.station : "(unset)");
  }
  {
    ScopedEnv q("Q_OS", nullptr);
    ScopedEnv os("OS", "Windows_NT");
    EXPECT_EQ(osName("u"), "WINDOWS_NT");
  }
  ScopedEnv q("Q_OS", "Linux_TS");
  EXPECT_EQ(osName("l"), "linux_ts");
  EXPECT_EQ(osName(), "Linux_TS");
}

}  // namespace
}  // namespace payora::data
