// Handing a file to the spooler: the command runs without a shell with the title and the file
// as separate arguments (a title with quotes and blanks reaches it whole), its failure is
// reported, and a missing command is told apart.
#include "platform/os/spooler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace payora::os {
namespace {

struct Folder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("spool-" + std::to_string(::getpid()));
  Folder() { std::filesystem::create_directories(path); }
  ~Folder() { std::filesystem::remove_all(path); }
};

std::string script(const Folder& f, const std::string& name, const std::string& body) {
  std::string p = (f.path / name).string();
  std::ofstream(p) << "#!/bin/sh\n" << body;
  std::filesystem::permissions(p, std::filesystem::perms::owner_all);
  return p;
}

TEST(Spooler, TheFileAndTitleReachTheCommandAsTheyAre) {
  Folder f;
  std::string record = (f.path / "args").string();
  std::string lp = script(f, "lp", "for a in \"$@\"; do echo \"[$a]\"; done > " + record + "\n");
  SpoolResult r = spoolFile("/tmp/A B.LST", "Lista 'x' \"y\"; rm -rf /", "HP", lp);
  EXPECT_TRUE(r.ok);
  std::ifstream in(record);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(all.str(), "[-s]\n[-t]\n[Lista 'x' \"y\"; rm -rf /]\n[-d]\n[HP]\n[/tmp/A B.LST]\n");
}

TEST(Spooler, AFailureAndAMissingCommandAreReported) {
  Folder f;
  // What the command says goes nowhere near the screen; its status tells the failure.
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  SpoolResult failed =
      spoolFile("/tmp/x", "t", "", script(f, "lp", "echo lp: Error >&2; echo queued; exit 3\n"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(failed.ok);
  EXPECT_FALSE(failed.noSpooler);
  EXPECT_EQ(failed.status, 3);
  SpoolResult missing = spoolFile("/tmp/x", "t", "", (f.path / "none").string());
  EXPECT_FALSE(missing.ok);
  EXPECT_TRUE(missing.noSpooler);
  SpoolResult notOnPath = spoolFile("/tmp/x", "t", "", "payora-no-such-spooler");
  EXPECT_TRUE(notOnPath.noSpooler);
}

}  // namespace
}  // namespace payora::os
