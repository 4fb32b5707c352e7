#include "app/wiring.h"

#include "core/parameters_editor.h"
#include "core/period_init.h"
#include "engine/component.h"
#include "engine/constants_window.h"
#include "engine/dictionary_window.h"
#include "engine/engine_functions.h"
#include "print/print_functions.h"
#include "workspace/file_pulldown.h"
#include "workspace/workspace_functions.h"

namespace payora::app {

namespace {

// Families of stored names, in the order they are registered after core's own: a subsystem may
// replace a name of one registered before it.
std::vector<core::SessionFn> families() {
  return {
      // Formulas, the field dictionary, calculation verbs, constants, the function library.
      engine::registerEngineFunctions,
      // Payroll file windows, their services and the record editor.
      workspace::registerWorkspaceFunctions,
      // Print jobs, their pages and output, reached by name from list definitions and scripts.
      print::registerPrintFunctions,
  };
}

// The main menu's commands that open something, by their title in the menu table.
std::map<std::string, core::SessionFn> commands() {
  return {
      {"Parametri", [](xbase::Session& s) { core::menuParameters(s); }},
      {"Initializare perioada", [](xbase::Session& s) { core::opStat(s); }},
      {"Constante si functii", [](xbase::Session& s) { engine::opCf(s); }},
  };
}

// A payroll file's pull-down: its window and operations are the workspace's, the description
// of its fields the dictionary's.
core::PayrollFileServices payrollFiles() {
  core::PayrollFileServices f;
  f.operations = workspace::menuOperations;
  f.hasWindow = workspace::hasFileWindow;
  f.openWindow = workspace::openFileWindow;
  f.runOperation = workspace::runFileOperation;
  f.describeFields = [](xbase::Session& s) { engine::opCmps(s); };
  return f;
}

}  // namespace

core::Wiring programWiring() {
  core::Wiring w;
  w.families = families();
  w.commands = commands();
  w.files = payrollFiles();
  w.componentTitle = [](xbase::Session& s, int row, const std::string& code) {
    return engine::componentTitle(s, row, code);
  };
  return w;
}

void wire(xbase::Session& s) { core::installWiring(s, programWiring()); }

}  // namespace payora::app
