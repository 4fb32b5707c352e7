// The menu bar's run in drop-down mode: the pull-down of the highlighted command stays open.
#pragma once

#include "ui/menus.h"

namespace payora::ui {

// The chosen command and option after a bar run: the action to run, or none.
Action chosenAction(const Window& bar);
// The bar's command under the mouse (1-based; the row above and below the bar count), 0 when
// none.
int commandAt(xbase::Session& s, Window& bar);

}  // namespace payora::ui
