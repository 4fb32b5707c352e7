// The calculator and the calendar as stored text calls them (Q_CALCULATOR, Q_CALENDAR,
// Q_HCALENDAR) and as the session's global keys F9 and Shift F9.
#pragma once

#include "platform/xbase/session.h"

namespace payora::ui {

void registerDeskFunctions(xbase::Session& s);
void registerDeskKeys(xbase::Session& s);

}  // namespace payora::ui
