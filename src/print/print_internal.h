// What the engine's own files share and nobody else calls: writing bytes with the printer's
// retry rule, ending a job by an abort, the room left on a page and calling stored closures.
#pragma once

#include <string_view>
#include <vector>

#include "platform/xbase/session.h"
#include "platform/xbase/value.h"
#include "print/print_engine.h"

namespace payora::print::detail {

// Writes bytes to the job's current device (retrying while the user asks to when the printer
// refuses them); on a refusal that is not retried, the job ends and PrintAbort is thrown.
void emit(xbase::Session& session, std::string_view bytes);
// Ends the job through endPrint and throws PrintAbort.
[[noreturn]] void abortJob(xbase::Session& session, bool quiet);
// Lines still free for the body below the current row; effectively unbounded without a page
// length.
int linesLeft(const PrintJob& job, const PrintState& state);
// Calls a closure (anything else answers NIL).
xbase::Value callClosure(xbase::Session& session, const xbase::Value& block,
                         std::vector<xbase::Value> args = {});

}  // namespace payora::print::detail
