// The program's text interface as the start-up and the end sequence drive it: opening the
// console with the start screen, the palettes, the background window, the mouse, the title
// line, the global keys, the main menu and its loop, Q_END's message in windows and giving the
// terminal back. Without a console opener the program runs without interface: the start and end
// lines and the messages go to the console streams (tests, tools, and payora when its standard
// input or output is not a terminal).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/term/console.h"
#include "platform/xbase/session.h"
#include "ui/main_menu.h"
#include "ui/session_ui.h"

namespace payora::core {

struct InterfaceOptions {
  // Opens the console the interface draws on; none, with the reason in *error, when it cannot.
  std::function<std::unique_ptr<term::Console>(std::string* error)> openConsole;
  // The running program's file name, matched against the application records' EXE_FILE for the
  // menu bar's title.
  std::string programName;
  bool wanted() const { return static_cast<bool>(openConsole); }
};

// Q_BEGIN's console steps: opens the console (ending the start with the reason when it cannot),
// sets the terminal's title to the product and the folder and shows the start screen.
void openConsole(xbase::Session& s, const InterfaceOptions& options, const std::string& folder);
bool consoleOpen(xbase::Session& s);
// Q_BEGIN's last step: the palettes of the colour file named by the application record, from
// the application file's folder; then the interface counts as started (Q_QMETSTARTED).
void startInterface(xbase::Session& s);
bool interfaceStarted(xbase::Session& s);
void showBackground(xbase::Session& s);  // the background screen window, for the session
void startMouse(xbase::Session& s);
void drawTitleLine(xbase::Session& s);  // X_INFGEN
// The global keys, the main menu titled SNUMEPR and its loop until the user ends it; then the
// background window is closed.
void runMainMenu(xbase::Session& s, const InterfaceOptions& options);
// Q_END's message when the interface is started: true when it was shown in windows.
bool showEndMessage(xbase::Session& s, int level, const std::string& message,
                    const std::vector<std::string>& lines);
// Gives the terminal back as it was (screen, cursor, colours, mouse). Safe to call at any time,
// also when no console was opened.
void closeConsole(xbase::Session& s);

// What the title line and the information window show, from the session.
ui::SessionInfo sessionInfo(xbase::Session& s);
// SNUMEPR: the name of the application record for this application whose EXE_FILE names the
// running program (its leading letters, case ignored), else the product's long name.
std::string menuTitle(xbase::Session& s, const std::string& programName);
// The installation as the main menu table sees it, with the actions of its entries: what a
// command or a payroll file's pull-down opens is the session's wiring (core/wiring.h).
ui::MenuContext menuContext(xbase::Session& s);
// PULLDWNOP(row): the pull-down of a payroll file with its operations; always true.
bool pullDwnOp(xbase::Session& s, int row);

}  // namespace payora::core
