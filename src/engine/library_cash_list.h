// The cash payment list S8 as the cash functions see it: its denominations from the file's
// components, its records read into a CashList and written back, and the stored-text functions
// MON_TOTRIND, MON_CALCREST, FIS_MONREPARTIZARE and FIS_MONVERIFICARE.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/library_cash.h"
#include "platform/xbase/session.h"

namespace payora::engine {

// The open components S8UM0T..S8UM9T of a list, in code order, valued by their file-window
// titles. A title that is not a positive number ends the session ("Tipul cimpului " + code +
// " nu este numeric !").
std::vector<Denomination> denominations(const ComponentList& list);

// FIS_MONREPARTIZARE and FIS_MONVERIFICARE on the open file S8; a disagreement is shown as an
// error message. False when the file is not open, has no payee room or cannot be locked.
bool fisMonRepartizare(xbase::Session& s);
bool fisMonVerificare(xbase::Session& s);

void registerCashFunctions(xbase::Session& s);

}  // namespace payora::engine
