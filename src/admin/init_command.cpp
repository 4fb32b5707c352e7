// payora-admin init DIR [--force] [--sample SOURCE] [--no-history]: writes the sample
// installation (readable text under sample/installation) into DIR as DBF/NTX/DBT files, then
// runs the operations its history lists (sample/history.lst: the months already computed).
// The files are written into a fresh folder beside DIR and moved into place only when
// complete, so that a failure leaves nothing half-written and an existing installation
// untouched.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "admin/commands.h"
#include "admin/sample_history.h"
#include "data/installation_text.h"
#include "platform/xbase/lib/stdlib.h"
#include "platform/xbase/session.h"

namespace payora::admin {

namespace fs = std::filesystem;

namespace {

std::string findSample(const std::string& given) {
  if (!given.empty()) return given;
  if (const char* env = std::getenv("PAYORA_SAMPLE")) return env;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path();
         dir = dir.parent_path()) {
      fs::path candidate = dir / "sample" / "installation";
      if (fs::is_directory(candidate)) return candidate.string();
    }
  }
  return "sample/installation";
}

bool holdsInstallation(const fs::path& dir) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    std::string name = e.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == "FILES.DBF") return true;
  }
  return false;
}

int initUsage() {
  std::fprintf(stderr, "usage: payora-admin init DIR [--force] [--sample SOURCE] [--no-history]\n");
  return 2;
}

}  // namespace

int initCommand(const Args& args, const core::SessionFn& wire) {
  std::string target, sample;
  bool force = false, history = true;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--force") {
      force = true;
    } else if (args[i] == "--no-history") {
      history = false;
    } else if (args[i] == "--sample" && i + 1 < args.size()) {
      sample = args[++i];
    } else if (!args[i].empty() && args[i][0] == '-') {
      std::fprintf(stderr, "payora-admin init: unknown option \"%s\"\n", args[i].c_str());
      return initUsage();
    } else if (target.empty()) {
      target = args[i];
    } else {
      return initUsage();
    }
  }
  if (target.empty()) return initUsage();
  sample = findSample(sample);
  if (!fs::is_directory(sample)) {
    std::fprintf(stderr, "payora-admin init: the sample installation text %s is missing\n",
                 sample.c_str());
    return 1;
  }

  fs::path dir = fs::absolute(target).lexically_normal();
  if (dir.filename().empty()) dir = dir.parent_path();
  std::error_code ec;
  bool exists = fs::exists(dir, ec);
  if (exists && !fs::is_directory(dir)) {
    std::fprintf(stderr, "payora-admin init: %s exists and is not a folder\n", target.c_str());
    return 1;
  }
  if (exists && !force) {
    if (holdsInstallation(dir)) {
      std::fprintf(stderr,
                   "payora-admin init: %s already holds an installation (FILES.DBF); "
                   "use --force to replace it\n",
                   target.c_str());
      return 1;
    }
    if (!fs::is_empty(dir)) {
      std::fprintf(stderr, "payora-admin init: %s is not empty; use --force to replace it\n",
                   target.c_str());
      return 1;
    }
  }

  fs::path fresh =
      dir.parent_path() / (dir.filename().string() + ".init-" + std::to_string(::getpid()));
  try {
    xbase::Session session;
    xbase::registerStandardLibrary(session);
    data::materialiseInstallation(session, sample, fresh.string());
  } catch (const std::exception& e) {
    fs::remove_all(fresh, ec);
    std::fprintf(stderr, "payora-admin init: %s\n", e.what());
    return 1;
  }
  if (std::string file = history ? historyFileOf(sample) : ""; !file.empty()) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string why;
    std::vector<OperationRequest> runs = parseHistory(text, why);
    if (why.empty()) runHistory(fresh.string(), runs, why, wire);
    if (!why.empty()) {
      fs::remove_all(fresh, ec);
      std::fprintf(stderr, "payora-admin init: %s\n", why.c_str());
      return 1;
    }
  }
  fs::path old =
      dir.parent_path() / (dir.filename().string() + ".old-" + std::to_string(::getpid()));
  if (exists) fs::rename(dir, old, ec);
  if (!ec) fs::rename(fresh, dir, ec);
  if (ec) {
    if (exists && fs::exists(old)) fs::rename(old, dir);
    fs::remove_all(fresh);
    std::fprintf(stderr, "payora-admin init: cannot move the installation into %s: %s\n",
                 target.c_str(), ec.message().c_str());
    return 1;
  }
  if (exists) fs::remove_all(old, ec);
  std::printf("Installation written to %s\n", dir.c_str());
  return 0;
}

}  // namespace payora::admin
