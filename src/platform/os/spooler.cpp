#include "platform/os/spooler.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace payora::os {

namespace {

bool executable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The program as found: a name with a slash as it is, else the first match on PATH.
std::string locate(const std::string& program) {
  if (program.find('/') != std::string::npos) return executable(program) ? program : "";
  const char* path = std::getenv("PATH");
  std::string all = path ? path : "/usr/bin:/bin";
  std::size_t from = 0;
  while (from <= all.size()) {
    std::size_t to = all.find(':', from);
    std::string dir = all.substr(from, to == std::string::npos ? std::string::npos : to - from);
    // An empty PATH entry is the current folder.
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
    if (executable(candidate)) return candidate;
    if (to == std::string::npos) break;
    from = to + 1;
  }
  return "";
}

}  // namespace

SpoolResult spoolFile(const std::string& file, const std::string& title, const std::string& printer,
                      const std::string& program) {
  SpoolResult r;
  std::string found = locate(program);
  if (found.empty()) {
    r.noSpooler = true;
    return r;
  }
  std::vector<std::string> args = {found, "-s", "-t", title};
  if (!printer.empty()) {
    args.push_back("-d");
    args.push_back(printer);
  }
  args.push_back(file);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The command's own messages would write over the full-screen display: its standard
  // streams go to the null device, and its exit status tells the outcome.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int spawned = ::posix_spawn(&pid, found.c_str(), &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    r.status = -1;
    return r;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      r.status = -1;
      return r;
    }
  }
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.ok = r.status == 0;
  return r;
}

}  // namespace payora::os
