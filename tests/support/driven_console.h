// A headless console that hands over to the test whenever the program waits for a key with none
// queued, so that the test can read the screen the program shows at that moment and queue more.
#pragma once

#include <functional>
#include <optional>

#include "platform/term/headless_console.h"

namespace payora::testing {

class DrivenConsole : public term::HeadlessConsole {
 public:
  using HeadlessConsole::HeadlessConsole;
  std::function<void(DrivenConsole&)> onIdle;

 protected:
  std::optional<term::InputEvent> waitEvent(int timeoutMs) override {
    if (queuedEvents() == 0 && onIdle) onIdle(*this);
    return HeadlessConsole::waitEvent(timeoutMs);
  }
};

}  // namespace payora::testing
