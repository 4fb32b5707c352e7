// What the subsystems above core lend it at run time. core runs the start sequence, draws the
// main menu and initialises periods, but which families of stored names exist beyond its own,
// what a main-menu command opens and how a payroll file is opened, described and operated on
// are decided above it: the program's composition root (src/app/) installs them on a session
// before the session starts.
//
// A session without wiring is core alone: its own stored names and those of the layers below,
// every main-menu command saying that it is not available yet, payroll files opened as plain
// tables where they have one, and the period initialisation's columns under their own titles.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/xbase/session.h"

namespace payora::core {

using SessionFn = std::function<void(xbase::Session&)>;

// One whole-file operation of a payroll file, as its pull-down lists it.
struct FileOperation {
  std::string number, name;
};

// What a payroll file's pull-down in the main menu asks of the subsystem that owns the file
// windows. Each acts on the current payroll file (core selects it with X_SETFIS first).
struct PayrollFileServices {
  // The operations offered to this user on file `code`, in key order; none at all when the
  // layout register could not be opened (the pull-down then closes).
  std::function<std::optional<std::vector<FileOperation>>(xbase::Session&, const std::string& code)>
      operations;
  // Whether the layout register gives the current file a file window.
  std::function<bool(xbase::Session&)> hasWindow;
  SessionFn openWindow;
  std::function<void(xbase::Session&, const std::string& number)> runOperation;
  // The field dictionary's window over the current file's components.
  SessionFn describeFields;
};

struct Wiring {
  // Families of stored names beyond core's own, registered in this order as the session
  // starts, right after core's.
  std::vector<SessionFn> families;
  // What the main menu's commands open, by their title in the menu table (outer blanks do not
  // count). A command without an entry says that it is not available yet.
  std::map<std::string, SessionFn> commands;
  PayrollFileServices files;
  // The title that the window of catalogue row `row` gives component `code`; "" when none.
  std::function<std::string(xbase::Session&, int row, const std::string& code)> componentTitle;
};

// Installs the wiring the session runs with; replaces any installed before.
void installWiring(xbase::Session& session, Wiring wiring);
// The session's wiring: an empty one when none was installed.
const Wiring& wiring(xbase::Session& session);
// Registers the wired families, in order (a step of the start sequence).
void registerWiredFamilies(xbase::Session& session);

}  // namespace payora::core
