// payora-admin: the administrator's tool.
#include <cstdio>
#include <cstring>
#include <string>

#include "admin/commands.h"

namespace {

struct Command {
  const char* name;
  int (*run)(const payora::admin::Args&);
  const char* usage;
};

const Command kCommands[] = {
    {"eval", payora::admin::evalCommand, "eval [EXPR...]"},
    {"repl", payora::admin::replCommand, "repl"},
    {"dump", payora::admin::dumpCommand, "dump TABLE [--index FILE.NTX] [--deleted]"},
    {"check", payora::admin::checkCommand, "check TABLE INDEX..."},
    {"reindex", payora::admin::reindexCommand, "reindex TABLE INDEX..."},
    {"init", payora::admin::initCommand, "init DIR [--force] [--sample SOURCE] [--no-history]"},
    {"password", payora::admin::passwordCommand,
     "password DIR normal|special [--clear] | password developer XXXX"},
    {"operation", payora::admin::operationCommand, "operation DIR CODE NUMBER [--period aaaa.ll]"},
};

int usage() {
  std::fprintf(stderr, "usage: payora-admin COMMAND ...\n");
  for (const auto& c : kCommands) std::fprintf(stderr, "  payora-admin %s\n", c.usage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  for (const auto& c : kCommands) {
    if (std::strcmp(argv[1], c.name) == 0) {
      payora::admin::Args args(argv + 2, argv + argc);
      return c.run(args);
    }
  }
  std::fprintf(stderr, "payora-admin: unknown command \"%s\"\n", argv[1]);
  return usage();
}
