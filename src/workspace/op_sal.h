// OP_SAL: opens the current payroll file with its companions, nomenclatures and registers, and
// runs one action on it: the file window (mode " "), a period hook (mode "I") or a whole-file
// operation (mode "O"), closing everything it opened on every way out.
#pragma once

#include <string>

#include "platform/xbase/session.h"

namespace payora::workspace {

struct OpSalCall {
  std::string mode = " ";   // " " (or ""), "I" or "O"
  std::string number = {};  // the hook's or operation's number
  bool message = false;     // a plain wait box instead of the confirmation
  std::string code = {};    // X_CODOPER, default the current file's code
};

bool opSal(xbase::Session& s, const OpSalCall& call);

// What a file the dictionary defines no fields for says instead of opening.
std::string unmodelledMessage(const std::string& title);

// The expression text of the current-period filter of catalogue row `row`.
std::string periodFilterText(int row);

}  // namespace payora::workspace
