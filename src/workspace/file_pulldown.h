// What the main menu's pull-down of a payroll file asks of the workspace: the whole-file
// operations offered to the user, whether the file has a window of its own, opening that window
// and running an operation. Each acts on the current payroll file (X_SETFIS).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/wiring.h"
#include "platform/xbase/session.h"

namespace payora::workspace {

// The operations the layout register offers the user on file `code`, in key order: open, in
// the user's groups and not reserved to the current record. None when the register cannot be
// opened.
std::optional<std::vector<core::FileOperation>> menuOperations(xbase::Session& s,
                                                               const std::string& code);
// Whether the layout register gives the current file a file window offered to the user.
bool hasFileWindow(xbase::Session& s);
// OP_SAL on the current file: its window, or operation `number` over the whole file.
void openFileWindow(xbase::Session& s);
void runFileOperation(xbase::Session& s, const std::string& number);

}  // namespace payora::workspace
