// The program's composition root, shared by payora and payora-admin: the one place that knows
// every subsystem. It decides which families of stored names a session registers beyond core's
// own, what each command of the main menu opens, and through which subsystem the main menu
// opens, operates on and describes a payroll file. A new subsystem (print, declarations,
// scripts, registers) is registered here and nowhere below.
#pragma once

#include "core/wiring.h"
#include "platform/xbase/session.h"

namespace payora::app {

// The whole program's wiring.
core::Wiring programWiring();
// Installs the whole program's wiring on a session that has not started yet.
void wire(xbase::Session& session);

}  // namespace payora::app
