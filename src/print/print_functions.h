// The print engine under its stored names (Q_NEWPRINT, Q_NEWPCOLUMN, Q_NEWGROUP, Q_BEGPRINT,
// Q_REPORT, Q_ENDPRINT, Q_NEWPG, Q_EJECT, Q_PDEVOUT, Q_PGOFFSET, Q_STRLINE, Q_STESCSECV,
// Q_PRINISEQ, and the printer position PROW, PCOL, SETPRC), so that formulas, scripts and list
// definitions print through the same engine as C++ code.
#pragma once

#include "platform/xbase/session.h"

namespace payora::print {

void registerPrintFunctions(xbase::Session& session);

}  // namespace payora::print
