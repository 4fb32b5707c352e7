// The administrator's commands of payora-admin, one function each: arguments after the
// command name, standard streams for input and output; the result is the exit code.
#pragma once

#include <string>
#include <vector>

#include "core/wiring.h"

namespace payora::admin {

using Args = std::vector<std::string>;

// The commands that open an installation's session take `wire`, which gives the session the
// whole program's subsystems before it starts (payora-admin passes the program's wiring).
int evalCommand(const Args& args, const core::SessionFn& wire);  // eval [EXPR...]
int replCommand(const Args& args);     // repl: interactive expression prompt
int dumpCommand(const Args& args);     // dump TABLE [--index FILE.NTX] [--deleted]
int checkCommand(const Args& args);    // check TABLE INDEX...
int reindexCommand(const Args& args);  // reindex TABLE INDEX...
// init DIR [--force]: writes the sample installation and runs its history.
int initCommand(const Args& args, const core::SessionFn& wire);
// password DIR normal|special [--clear]: sets (from standard input) or clears a password;
// password developer XXXX: the developer password of the month for those four characters.
int passwordCommand(const Args& args, const core::SessionFn& wire);
// operation DIR CODE NUMBER [--period aaaa.ll]: a whole-file operation of a payroll file run
// unattended (exit 0 when it completed, 1 otherwise with the reason).
int operationCommand(const Args& args, const core::SessionFn& wire);

}  // namespace payora::admin
