// The exit keys of a list window whose records are viewed, changed, added, copied and deleted
// through a form (a component's formulas, a function's intervals).
#pragma once

#include <string>

#include "ui/window.h"

namespace payora::engine {

// Replaces `w`'s exit keys: Esc, Tab and Shift Tab answer "Q", Enter and Alt V "V"; when
// `editable`, Alt M, A, C and S answer "M", "A", "C" and "S". `tabHelp` is Tab's help line and
// `noun` ends the help line of each Alt key ("Alt V      - Vizualizare " + noun).
void setRecordListKeys(ui::Window& w, bool editable, const std::string& tabHelp,
                       const std::string& noun);

// Adds the exit key `key` answering `what`, with the help line `help` ("" none).
void addListKey(ui::Window& w, int key, const std::string& help, const char* what);

}  // namespace payora::engine
