// Where the benchmark programs find the installations they measure on, and how they lay one
// out in a scratch folder; also the component dictionary tables that some of them fill.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "data/installation_text.h"
#include "platform/xbase/lib/stdlib.h"
#include "platform/xbase/session.h"

namespace payora::bench {

// `rel` (a folder) in the nearest folder above the running program that holds it; the
// environment variable `env` overrides; `rel` itself, relative, when there is none.
inline std::string findAbove(const char* env, const std::string& rel) {
  namespace fs = std::filesystem;
  if (const char* v = std::getenv(env)) return v;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  for (fs::path dir = exe.parent_path(); !ec && !dir.empty() && dir != dir.root_path();
       dir = dir.parent_path())
    if (fs::is_directory(dir / rel)) return (dir / rel).string();
  return rel;
}

// The tests' frozen installation beside the build tree: its small statement layout is what
// the figures were measured on, whatever the demo sample grows into.
inline std::string fixtureInstallation(const char* env = "PAYORA_SAMPLE") {
  return findAbove(env, "tests/fixtures/installation");
}

// Lays out the installation text `from` afresh in `dir` (emptied first), with `k` given the
// standard library for it.
inline void installInto(xbase::Session& k, const std::string& from,
                        const std::filesystem::path& dir) {
  std::filesystem::remove_all(dir);
  xbase::registerStandardLibrary(k);
  data::materialiseInstallation(k, from, dir.string());
}

}  // namespace payora::bench
