// The history of a sample installation: the operations that `payora-admin init` runs on the
// freshly written tables, so that the demo opens on months already computed. The list is the
// text file history.lst beside the installation text (sample/history.lst), one run a line:
//   # comment
//   2026.01 S_ 01          period, payroll file code, operation number
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "admin/operation_command.h"
#include "core/wiring.h"

namespace payora::admin {

// The runs listed in `text`; a line that is not "aaaa.ll CODE NR" is reported in `error`
// (with its line number) and the list is then empty.
std::vector<OperationRequest> parseHistory(const std::string& text, std::string& error);

// The history file of a sample installation text folder, "" when it has none.
std::string historyFileOf(const std::string& sampleDir);

// Runs every request on the installation in `folder`, in order, through the same code as
// `payora-admin operation`, each in a session given the program by `wire`. Stops at the first
// run that fails and says which in `error`.
bool runHistory(const std::string& folder, const std::vector<OperationRequest>& runs,
                std::string& error, const core::SessionFn& wire);

}  // namespace payora::admin
