// payora-admin: the administrator's tool.
#include <cstdio>
#include <cstring>
#include <string>

#include "admin/commands.h"
#include "app/wiring.h"

namespace {

struct Command {
  const char* name;
  int (*run)(const payora::admin::Args&);
  const char* usage;
};

namespace admin = payora::admin;
using payora::app::wire;

// The commands that open an installation get the whole program's wiring.
const Command kCommands[] = {
    {"eval", [](const admin::Args& a) { return admin::evalCommand(a, wire); }, "eval [EXPR...]"},
    {"repl", payora::admin::replCommand, "repl"},
    {"dump", payora::admin::dumpCommand, "dump TABLE [--index FILE.NTX] [--deleted]"},
    {"check", payora::admin::checkCommand, "check TABLE INDEX..."},
    {"reindex", payora::admin::reindexCommand, "reindex TABLE INDEX..."},
    {"init", [](const admin::Args& a) { return admin::initCommand(a, wire); },
     "init DIR [--force] [--sample SOURCE] [--no-history]"},
    {"password", [](const admin::Args& a) { return admin::passwordCommand(a, wire); },
     "password DIR normal|special [--clear] | password developer XXXX"},
    {"operation", [](const admin::Args& a) { return admin::operationCommand(a, wire); },
     "operation DIR CODE NUMBER [--period aaaa.ll]"},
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
