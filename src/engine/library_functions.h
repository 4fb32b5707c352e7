// The calculation library that formulas call by name: working-day templates and attendance
// strings, the cash breakdown of the payment list, the evidence-sheet readers, the inverse
// calculation, the monthly checks of annual sheets and small helpers.
#pragma once

#include "platform/xbase/session.h"

namespace payora::engine {

void registerLibraryFunctions(xbase::Session& s);

}  // namespace payora::engine
