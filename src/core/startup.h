// The program's spine: MAIN's start steps, Q_BEGIN, the end sequence and Q_END's console
// output, X_END. Nothing here calls exit(): ends are EndRequest exceptions that runProgram
// catches, and the exit code comes back as its result.
#pragma once

#include <cstdio>
#include <string>

#include "core/interface.h"
#include "platform/xbase/error.h"
#include "platform/xbase/session.h"

namespace payora::core {

// Runs MAIN on `folder` ("" for the current folder) with the optional second argument, writing
// the console lines to `console`. With a console opener in `ui` the session runs the text
// interface and the main menu; without one it starts and ends at once (console lines only).
// Returns the process exit code (the Q_END level).
int runProgram(xbase::Session& session, const std::string& folder, const std::string& option,
               std::FILE* console = stdout, const InterfaceOptions& ui = {});

// The start steps without an interface (registry, system records, working period, payroll
// catalogue, access modes): what runProgram does before the main loop, for tools that evaluate
// expressions inside an installation. Throws the EndRequest of a failed start.
void openSession(xbase::Session& session, const std::string& folder,
                 const std::string& option = "");

// Q_END's sequence for an end request: messages, console lines, the caller chain, X_END.
// Returns the exit code.
int finishSession(xbase::Session& session, const xbase::SessionEnd& end, std::FILE* console);

// X_END's line: product, version, " sfirsit : " and the time.
std::string endLine();
std::string startLine();  // product, version, " inceput : " and the time

// The spine's stored names and those of the layers it stands on (data, ui, util, the tables);
// the subsystems above core come through the session's wiring (core/wiring.h).
void registerCoreFunctions(xbase::Session& session);

}  // namespace payora::core
