#include "data/station_agent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "data/fake_frontend.h"
#include "data/file_bytes.h"
#include "data/paths.h"
#include "data/registry.h"
#include "data/temp_dir.h"
#include "platform/xbase/session.h"

namespace payora::data {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::ScopedEnv;
using testing::TempDir;

struct AgentFixture {
  TempDir t;
  xbase::Session s;
  std::shared_ptr<testing::FakeFrontend> ui = std::make_shared<testing::FakeFrontend>();
  ScopedEnv station{"STATION", "ST03"};
  ScopedEnv stos{"Q_STOS", "linux_wp"};
  AgentFixture() {
    setFrontend(s, ui);
    // Each second of the program's waits lasts this many real milliseconds: long enough for
    // the agent thread to answer on a loaded machine (sanitizer builds under CI).
    ui->realPause = 50;
    fs::create_directories(t / "tmp");
    fs::create_directories(t / "scat");
    s.declarePublic("FIL_TMP", xbase::Value());
    s.declarePublic("FIL_SCAT", xbase::Value());
    Registry r(s);
    r.reset();
    RegistryEntry tmp;
    tmp.folder = t / "tmp/";
    tmp.name = tmp.folder;
    r.setIndex("tmp", r.append(tmp));
    RegistryEntry scat;
    scat.folder = t / "scat/";
    scat.name = scat.folder;
    r.setIndex("scat", r.append(scat));
  }
};

// The station agent played by the test: picks up the ".CMD" request, reads the batch file it
// names and writes the ".REZ" result as the batch's last line would (`marker` overrides it).
void playAgent(AgentFixture& f, std::atomic<bool>& stop, std::string* seenBatch,
               std::string* seenRequest, std::string markerOverride = "") {
  while (!stop) {
    for (const auto& e : fs::directory_iterator(f.t / "scat")) {
      if (e.path().extension() != ".CMD") continue;
      *seenRequest = readBytes(e.path().string());
      fs::remove(e.path());
      std::smatch m;
      std::regex exe("EXE=([^\r]*)\r\n");
      if (!std::regex_search(*seenRequest, m, exe)) return;
      *seenBatch = readBytes(m[1].str());
      std::regex last("echo (.*:)%ERRORLEVEL% >([^\r]*)\r\n$");
      if (!std::regex_search(*seenBatch, m, last)) return;
      std::string marker = markerOverride.empty() ? m[1].str() : markerOverride;
      std::ofstream(m[2].str(), std::ios::binary) << marker << "0 \r\n";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TEST(StationAgent, RunsThroughRequestAndResultFiles) {
  AgentFixture f;
  std::atomic<bool> stop{false};
  std::string batch, request;
  std::thread agent([&] { playAgent(f, stop, &batch, &request); });
  std::string message;
  bool ok = runQwTools(f.s, "EDIT", "notepad.exe /WAIT x.txt", "Editare", 10.0, &message);
  stop = true;
  agent.join();
  EXPECT_TRUE(ok) << message;
  EXPECT_EQ(message, "0");
  std::string base = f.t / "tmp/EDIT03";
  EXPECT_EQ(request, "[RUN]\r\nMODE=/MIN\r\nDIRECTORY=\r\nEXE=" + base + ".BAT\r\nPARAMETERS=\r\n");
  EXPECT_TRUE(
      batch.starts_with("@echo off\r\necho Ruleaza: Editare\r\necho.\r\n"
                        "echo Asteptati ... nu inchideti fereastra de comanda !\r\necho.\r\n"
                        "notepad.exe /WAIT x.txt\r\n\r\necho EDIT03-"))
      << batch;
  // The batch and result files are erased afterwards; the request was consumed by the agent.
  EXPECT_FALSE(fs::exists(base + ".BAT"));
  EXPECT_FALSE(fs::exists(base + ".REZ"));
  EXPECT_FALSE(fs::exists(base + ".~~~"));
}

TEST(StationAgent, NoAgentSpendsTheWait) {
  AgentFixture f;
  std::string message;
  EXPECT_FALSE(runQwTools(f.s, "EDIT", "x", "t", 3.0, &message, true));
  EXPECT_EQ(message, "Timpul disponibil pentru asteptare a epuizat !");
  EXPECT_EQ(f.ui->alerts.size(), 1u);
  EXPECT_FALSE(fs::exists(f.t / "tmp/EDIT03.BAT"));
}

TEST(StationAgent, ForeignResultIsNotTakenForOurs) {
  AgentFixture f;
  std::atomic<bool> stop{false};
  std::string batch, request;
  std::thread agent([&] { playAgent(f, stop, &batch, &request, "EDIT03-1999.01.01-00:00:00:"); });
  std::string message;
  bool ok = runQwTools(f.s, "EDIT", "x", "t", 10.0, &message);
  stop = true;
  agent.join();
  EXPECT_FALSE(ok);
  EXPECT_EQ(message, "Rularea porgramului extern nu a decurs corect !");
}

TEST(StationAgent, RequestFolderMustBeRegistered) {
  AgentFixture f;
  Registry(f.s).setIndex("scat", 0);
  std::string message;
  EXPECT_FALSE(runQwTools(f.s, "EDIT", "x", "t", 1.0, &message));
  EXPECT_EQ(message, "scat -nedefinit in Catalogul fisierelor !");
}

// An agent that also runs the listing of Q_STFILEEX's batch: "dir "PATH" /b >OUT" lists the
// file's name into OUT when the file exists.
void playListingAgent(AgentFixture& f, std::atomic<bool>& stop) {
  std::string batch, request;
  while (!stop) {
    for (const auto& e : fs::directory_iterator(f.t / "scat")) {
      if (e.path().extension() != ".CMD") continue;
      request = readBytes(e.path().string());
      std::smatch m;
      if (!std::regex_search(request, m, std::regex("EXE=([^\r]*)\r\n"))) return;
      batch = readBytes(m[1].str());
      if (std::regex_search(batch, m, std::regex("dir \"([^\"]*)\" /b >([^\r]*)\r\n"))) {
        std::ofstream out(m[2].str(), std::ios::binary);
        if (fs::is_regular_file(m[1].str()))
          out << fs::path(m[1].str()).filename().string() << "\r\n";
      }
      if (std::regex_search(batch, m, std::regex("echo (.*:)%ERRORLEVEL% >([^\r]*)\r\n$")))
        std::ofstream(m[2].str(), std::ios::binary) << m[1].str() << "0 \r\n";
      fs::remove(e.path());
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TEST(StationAgent, FileExistenceAsTheStationSeesIt) {
  struct Case {
    const char* file;
    bool agent;
    bool exists;
    const char* message;
  } cases[] = {
      {"Stat.TXT", true, true, ""},
      {"lipsa.txt", true, false, "lipsa.txt nu se gaseste in calea indicata !"},
      {"Stat.TXT", false, false, "Verificare nereusita Stat.TXT !"},
  };
  for (const auto& c : cases) {
    AgentFixture f;
    std::ofstream(f.t / "Stat.TXT") << "x";
    std::atomic<bool> stop{false};
    std::thread agent;
    if (c.agent) agent = std::thread([&] { playListingAgent(f, stop); });
    std::string message = "not set";
    EXPECT_EQ(stFileEx(f.s, f.t / c.file, &message, false), c.exists) << c.file;
    stop = true;
    if (agent.joinable()) agent.join();
    EXPECT_EQ(message, c.message) << c.file;
    EXPECT_FALSE(fs::exists(f.t / "tmp/DIR_03.TXT")) << "the listing is erased";
    EXPECT_TRUE(f.ui->alerts.empty());
  }
}

}  // namespace
}  // namespace payora::data
