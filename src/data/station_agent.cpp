#include "data/station_agent.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "data/data_util.h"
#include "data/environment.h"
#include "data/frontend.h"
#include "data/paths.h"
#include "data/registry.h"
#include "platform/xbase/session.h"

namespace payora::data {

namespace {

std::string readAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool writeFile(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

// Renames, retrying for a short while (a virus scanner or the agent may hold the file).
bool renameRetrying(xbase::Session& session, const std::string& from, const std::string& to) {
  for (int i = 0; i < 10; ++i) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    frontend(session).pause(0.1);
  }
  return false;
}

std::string crlf(std::initializer_list<std::string> lines) {
  std::string out;
  for (const auto& l : lines) out += l + kLineEnd;
  return out;
}

std::string trimmed(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t b = 0;
  while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  return s.substr(b);
}

}  // namespace

bool runQwTools(xbase::Session& session, const std::string& name, const std::string& command,
                const std::string& title, Wait wait, std::string* message, bool showError) {
  Frontend& ui = frontend(session);
  auto fail = [&](const std::string& text) {
    if (message) *message = text;
    if (showError) ui.alert(text);
    return false;
  };
  Registry reg(session);
  int scat = reg.indexOf("scat");
  if (!reg.valid(scat)) return fail("scat -nedefinit in Catalogul fisierelor !");
  std::string station = stationId();
  std::string base = reg.folder(reg.indexOf("tmp")) + name + station;

  std::time_t now = std::time(nullptr);
  std::tm tm = *std::localtime(&now);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y.%m.%d-%H:%M:%S", &tm);
  std::string marker = name + station + "-" + stamp + ":";

  std::string batch = "@echo off" + std::string(kLineEnd) + "echo Ruleaza: " + title + kLineEnd +
                      "echo." + kLineEnd;
  if (lower(command).find("/wait") != std::string::npos)
    batch += crlf({"echo Asteptati ... nu inchideti fereastra de comanda !", "echo."});
  batch +=
      crlf({command, "", "echo " + marker + "%ERRORLEVEL% >" + stPath(session, base + ".REZ")});
  std::string request = crlf(
      {"[RUN]", "MODE=/MIN", "DIRECTORY=", "EXE=" + stPath(session, base + ".BAT"), "PARAMETERS="});

  for (const char* ext : {".REZ", ".BAT", ".~~~"})
    if (!safeErase(session, base + ext, -2.0))
      return fail("Incerc sa sterg fisierul " + base + ext);

  auto cleanup = [&] {
    safeErase(session, base + ".REZ", -2.0);
    safeErase(session, base + ".BAT", -2.0);
  };
  if (!writeFile(base + ".~~~", batch) || !renameRetrying(session, base + ".~~~", base + ".BAT") ||
      !fileExists(base + ".BAT")) {
    cleanup();
    return fail("Generare fisier comanda nereusita !");
  }
  std::string reqBase = reg.folder(scat) + name + station;
  if (!writeFile(reqBase + ".~~~", request) ||
      !renameRetrying(session, reqBase + ".~~~", reqBase + ".CMD") ||
      !fileExists(reqBase + ".CMD")) {
    cleanup();
    return fail("Generare fisier comanda qWTools nereusita !");
  }

  // The result file, checked once a second.
  double waited = 0;
  bool spent = false;
  while (!fileExists(base + ".REZ")) {
    if (wait && waited >= *wait) {
      spent = true;
      break;
    }
    idle("<");
    ui.pause(1.0);
    idle(">");
    waited += 1;
  }
  bool ok = false;
  std::string result;
  if (!spent) {
    for (int i = 0; i < 3; ++i) {
      std::string text = readAll(base + ".REZ");
      if (text.compare(0, marker.size(), marker) == 0) {
        ok = true;
        result = trimmed(text.substr(marker.size()));
        break;
      }
      if (i < 2) ui.pause(1.0);
    }
  }
  cleanup();
  if (ok) {
    if (message) *message = result;
    return true;
  }
  if (spent) return fail("Timpul disponibil pentru asteptare a epuizat !");
  return fail("Rularea porgramului extern nu a decurs corect !");
}

bool stFileEx(xbase::Session& session, const std::string& path, std::string* message,
              bool showError) {
  Registry reg(session);
  std::string station = stationId();
  std::string listing = reg.folder(reg.indexOf("tmp")) + "DIR_" + station + ".TXT";
  std::string name = fileNamePart(path) + fileExtPart(path);
  safeErase(session, listing, -2.0);
  std::string command = "dir \"" + stPath(session, path) + "\" /b >" + stPath(session, listing);
  std::string runMessage;
  runQwTools(session, "DIRF", command, "Verificare " + name, 3.0, &runMessage, false);
  Frontend& ui = frontend(session);
  auto fail = [&](const std::string& text) {
    if (message) *message = text;
    if (showError) ui.alert(text);
    return false;
  };
  for (int i = 0; i < 3 && !fileExists(listing); ++i) ui.pause(1.0);
  if (!fileExists(listing)) return fail("Verificare nereusita " + name + " !");
  std::string text = lower(readAll(listing));
  safeErase(session, listing, -2.0);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
    if (trimmed(line) == lower(name)) {
      if (message) message->clear();
      return true;
    }
  return fail(name + " nu se gaseste in calea indicata !");
}

int dosCommand(xbase::Session& session, const std::string& command, bool clearScreen, bool echo,
               bool restore) {
  Frontend& ui = frontend(session);
  ui.lendTerminal(clearScreen);
  std::string product = "Payora";
  if (const xbase::Value* id = session.variable("Q_APPLIDNT");
      id && id->isArray() && id->items().size() > 1 && id->items()[1].isText())
    product = id->items()[1].text();
  if (echo) {
    char buf[4096];
    std::printf("%s - %s>%s\n", product.c_str(), ::getcwd(buf, sizeof buf) ? buf : "",
                command.c_str());
  }
  std::fflush(stdout);
  int rc = std::system(command.c_str());
  (void)rc;
  if (clearScreen) {
    const xbase::Value* any = session.variable("Q_MESANYKEY");
    std::printf("%s...\n", any && any->isText() ? any->text().c_str() : "");
  }
  ui.takeTerminalBack(clearScreen, restore);
  return 0;
}

}  // namespace payora::data
