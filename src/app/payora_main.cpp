// payora DATA-FOLDER [$ | SCRIPT]: the payroll program.
//
// The text interface runs when standard input and standard output are both terminals. Started
// with either of them redirected (a pipe, a file, /dev/null), the program has no screen to draw
// on and no keyboard to read: it runs the start and end steps with their console lines and
// messages only, which is what scripted runs and the end-to-end tests rely on.
#include <unistd.h>

#include <string>

#include "app/wiring.h"
#include "core/startup.h"
#include "platform/term/terminal_console.h"
#include "platform/xbase/session.h"

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : "";
  std::string option = argc > 2 ? argv[2] : "";
  payora::core::InterfaceOptions ui;
  ui.programName = argc > 0 ? argv[0] : "payora";
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
    ui.openConsole = [](std::string* error) -> std::unique_ptr<payora::term::Console> {
      return payora::term::TerminalConsole::open(payora::term::Codec::fromEnvironment(),
                                                 payora::term::TerminalOptions::fromEnvironment(),
                                                 error);
    };
  }
  payora::xbase::Session session;
  payora::app::wire(session);
  return payora::core::runProgram(session, folder, option, stdout, ui);
}
