// The safety copy of the period initialisation: what it holds comes back byte for byte, files
// created after it go, a restore can be repeated and survives being killed half way, and the
// pending marker drives the restore at the next start.
#include "data/period_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "data/file_bytes.h"
#include "data/temp_dir.h"

namespace payora::data {
namespace {

using testing::readBytes;
using testing::TempDir;
namespace fs = std::filesystem;

void put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Every regular file under the folder with its bytes (the archive folder left out).
std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::string rel = fs::relative(e.path(), folder).string();
    if (rel.rfind("ARHIVA/", 0) == 0) continue;
    out[rel] = readBytes(e.path().string());
  }
  return out;
}

struct Installation {
  TempDir dir;
  std::string sal, sys, archive;
  std::vector<std::string> files;
  Installation() {
    sal = dir / "SAL";
    sys = dir / "SYS";
    fs::create_directories(sal);
    fs::create_directories(sys);
    fs::create_directories(dir / "ARHIVA");
    archive = dir / "ARHIVA/INITPER_2026.03.tar.gz";
    std::string big(300 * 1024, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7919 % 251);
    put(sal + "/S_.DBF", big);
    put(sal + "/S_.DBT", "memo blocks");
    put(sal + "/S_.NTX", std::string(2048, '\x1a'));
    put(sal + "/S_.NTX.pagelog", "a frame left by a killed station");
    put(sal + "/L_.DBF", "periods");
    put(sys + "/STARE.DBF", "state");
    put(dir / "FILES.DBF", "catalogue, not part of the copy");
    // T1 has no memo and no index yet: a hook may create them.
    put(sal + "/T1.DBF", "attendance");
    files = {sal + "/S_.DBF", sal + "/S_.DBT", sal + "/S_.NTX", sal + "/L_.DBF",
             sal + "/T1.DBF", sal + "/T1.DBT", sal + "/T1.NTX", sys + "/STARE.DBF"};
  }
  // What a half-done initialisation leaves: files changed, created, removed, engine notes.
  void damage() {
    put(sal + "/S_.DBF", "moved to the next period");
    put(sal + "/S_.NTX", "rebuilt");
    fs::remove(sal + "/S_.NTX.pagelog");
    put(sal + "/S_.DBF.keylog", "a note against the new records");
    put(sal + "/T1.DBT", "new memo");
    put(sal + "/T1.NTX", "new index");
    fs::remove(sal + "/L_.DBF");
    put(sys + "/STARE.DBF", "state of the next period");
  }
};

TEST(PeriodArchive, RestoreBringsBackEveryFileByteForByte) {
  Installation inst;
  auto before = snapshot(inst.dir.path());
  createArchive(inst.archive, inst.files);
  EXPECT_FALSE(fs::exists(inst.archive + ".tmp"));
  inst.damage();
  ASSERT_NE(snapshot(inst.dir.path()), before);

  RestoreResult r = restoreArchive(inst.archive);
  EXPECT_EQ(snapshot(inst.dir.path()), before);
  EXPECT_EQ(r.archive, inst.archive);
  // Present when copied: the six files and the page log; created afterwards: removed.
  EXPECT_EQ(r.restored.size(), 7u);
  std::vector<std::string> removed = {inst.sal + "/S_.DBF.keylog", inst.sal + "/T1.DBT",
                                      inst.sal + "/T1.NTX"};
  EXPECT_EQ(r.removed, removed);
  for (const auto& f : inst.files) EXPECT_FALSE(fs::exists(f + ".rst")) << f;
}

TEST(PeriodArchive, RestoreKeepsFileModes) {
  Installation inst;
  ::chmod((inst.sal + "/L_.DBF").c_str(), 0640);
  createArchive(inst.archive, inst.files);
  inst.damage();
  restoreArchive(inst.archive);
  EXPECT_EQ(fs::status(inst.sal + "/L_.DBF").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(PeriodArchive, RestoreCanBeRepeated) {
  Installation inst;
  auto before = snapshot(inst.dir.path());
  createArchive(inst.archive, inst.files);
  inst.damage();
  restoreArchive(inst.archive);
  RestoreResult again = restoreArchive(inst.archive);
  EXPECT_EQ(snapshot(inst.dir.path()), before);
  EXPECT_EQ(again.restored.size(), 7u);
  EXPECT_TRUE(again.removed.empty());
}

// A restore killed before each rename in turn, then run again, ends with the copy in place.
TEST(PeriodArchive, RestoreKilledAtEveryFileCompletesWhenRunAgain) {
  Installation inst;
  auto before = snapshot(inst.dir.path());
  createArchive(inst.archive, inst.files);
  const int steps = static_cast<int>(inst.files.size() * 3);
  for (int kill = 1; kill <= steps; ++kill) {
    inst.damage();
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int n = 0;
      try {
        restoreArchive(inst.archive, [&](const std::string&) {
          if (++n == kill) ::raise(SIGKILL);
        });
      } catch (...) {
        ::_exit(3);
      }
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << "kill " << kill;
    restoreArchive(inst.archive);
    EXPECT_EQ(snapshot(inst.dir.path()), before) << "kill " << kill;
  }
}

TEST(PeriodArchive, DamagedArchiveReplacesNothing) {
  Installation inst;
  createArchive(inst.archive, inst.files);
  inst.damage();
  auto damaged = snapshot(inst.dir.path());
  // Cut the archive short: the copy is incomplete and must not be half applied.
  std::string bytes = readBytes(inst.archive);
  put(inst.archive, bytes.substr(0, bytes.size() / 2));
  EXPECT_THROW(restoreArchive(inst.archive), ArchiveError);
  auto after = snapshot(inst.dir.path());
  for (auto it = after.begin(); it != after.end();)
    it = it->first.size() > 4 && it->first.ends_with(".rst") ? after.erase(it) : std::next(it);
  EXPECT_EQ(after, damaged);
  EXPECT_THROW(restoreArchive(inst.dir / "ARHIVA/none.tar.gz"), ArchiveError);
  put(inst.dir / "ARHIVA/plain.tar.gz", "not an archive at all");
  EXPECT_THROW(restoreArchive(inst.dir / "ARHIVA/plain.tar.gz"), ArchiveError);
}

TEST(PeriodArchive, UnwritableArchiveFolderIsAnErrorAndLeavesNothing) {
  Installation inst;
  EXPECT_THROW(createArchive(inst.dir / "NOFOLDER/x.tar.gz", inst.files), ArchiveError);
  EXPECT_FALSE(fs::exists(inst.dir / "NOFOLDER"));
}

TEST(PeriodArchive, PendingMarkerDrivesTheRestoreOnce) {
  Installation inst;
  std::string marker = pendingMarkerPath(inst.dir.path());
  EXPECT_EQ(marker, inst.dir / "INITPER.PND");
  EXPECT_EQ(pendingMarkerPath(inst.dir.path() + "/"), marker);
  EXPECT_FALSE(pendingArchive(marker));
  EXPECT_FALSE(restorePending(inst.dir.path()));

  auto before = snapshot(inst.dir.path());
  createArchive(inst.archive, inst.files);
  {
    // While the initialising process lives it holds the marker: nobody restores under it.
    MarkerLock live = writePendingMarker(marker, inst.archive);
    EXPECT_TRUE(live.held());
    EXPECT_FALSE(fs::exists(marker + ".tmp"));
    EXPECT_EQ(pendingArchive(marker), inst.archive);
    inst.damage();
    auto damaged = snapshot(inst.dir.path());
    EXPECT_THROW(restorePending(inst.dir.path()), MarkerBusy);
    EXPECT_EQ(snapshot(inst.dir.path()), damaged);
  }

  auto r = restorePending(inst.dir.path());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->archive, inst.archive);
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_EQ(snapshot(inst.dir.path()), before);
  EXPECT_FALSE(restorePending(inst.dir.path()));

  auto lines = restoreReport(*r);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Initializare perioada neterminata: s-au restaurat 7 fisiere din arhiva");
  EXPECT_EQ(lines[1], inst.archive);
  EXPECT_NE(lines[2].find("S_.DBF, S_.DBT, S_.NTX"), std::string::npos) << lines[2];
  EXPECT_EQ(lines.back(), "Sterse (create dupa copie): 3 fisiere");
}

// A whole installation's report still fits a message box: long paths cut from the left, the
// names of the files on a few lines and the rest counted.
TEST(PeriodArchive, ReportFitsAMessageBox) {
  RestoreResult r;
  r.archive = "/" + std::string(120, 'x') + "/ARHIVA/INITPER_2026.03_20261213_010203.tar.gz";
  for (int i = 0; i < 200; ++i) r.restored.push_back("/data/SAL/F" + std::to_string(i) + ".DBF");
  auto lines = restoreReport(r);
  EXPECT_LE(lines.size(), 10u);
  for (const auto& l : lines) EXPECT_LE(l.size(), 76u) << l;
  EXPECT_EQ(lines[1].substr(0, 3), "...");
  EXPECT_TRUE(lines[1].ends_with("/ARHIVA/INITPER_2026.03_20261213_010203.tar.gz")) << lines[1];
  EXPECT_EQ(lines[2].substr(0, 16), "F0.DBF, F1.DBF, ");
  ASSERT_EQ(lines.back().rfind("si inca ", 0), 0u) << lines.back();
  // Every file is either named or counted.
  std::size_t named = 0;
  for (std::size_t i = 2; i + 1 < lines.size(); ++i)
    for (auto at = lines[i].find(".DBF"); at != std::string::npos;
         at = lines[i].find(".DBF", at + 1))
      ++named;
  EXPECT_EQ(lines.back(), "si inca " + std::to_string(200 - named) + " fisiere");
  EXPECT_EQ(shortPath("/a/b", 76), "/a/b");
}

TEST(PeriodArchive, MarkerOfAMissingArchiveStays) {
  Installation inst;
  std::string marker = pendingMarkerPath(inst.dir.path());
  writePendingMarker(marker, inst.dir / "ARHIVA/gone.tar.gz").release();
  EXPECT_THROW(restorePending(inst.dir.path()), ArchiveError);
  EXPECT_TRUE(fs::exists(marker));
  removePendingMarker(marker);
  removePendingMarker(marker);  // already gone: nothing to do
  EXPECT_FALSE(fs::exists(marker));
}

}  // namespace
}  // namespace payora::data
