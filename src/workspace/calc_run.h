// The calculation run of an operation: every record of the current payroll file (through the
// operation's record filter) or the current record alone, its per-record expressions run in
// turn, each on the record as stored and its results written before the next one starts.
#pragma once

#include <string>

#include "platform/xbase/session.h"
#include "platform/xbase/value.h"

namespace payora::workspace {

// XOP_BLD_OBJ("CR"): the record filter of the current operation (X_CODOPER + "1" + X_NROPER)
// from its FILC and FILV; "DEL" drops it.
void xopBuildFilter(xbase::Session& s, const std::string& what);
// Filtered navigation of the current file: XOP_GOTOP, XOP_SKIP, XOP_EOF, and XOP_FILTER(mode).
void xopGoTop(xbase::Session& s);
void xopSkip(xbase::Session& s);
bool xopEof(xbase::Session& s);
bool xopFilter(xbase::Session& s, const std::string& mode);
// Whether the running operation has a record filter.
bool xopFilterActive(xbase::Session& s);

// SAL_CALCN(display): the whole-file run of the current operation; `display` items 3 onwards
// are component positions shown while the run goes on. True when the run completed.
bool salCalcN(xbase::Session& s, const xbase::Value& display);
// SAL_CALCA(number, inForm): operation `number` on the current record.
bool salCalcA(xbase::Session& s, const std::string& number, bool inForm);

void registerCalcRunFunctions(xbase::Session& s);

}  // namespace payora::workspace
