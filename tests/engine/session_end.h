// The message of the session end that evaluating a text causes, for the engine's fixtures.
#pragma once

#include <string>

#include "platform/xbase/compiler.h"
#include "platform/xbase/error.h"
#include "platform/xbase/session.h"

namespace payora::engine {

// The message of the session end that evaluating `text` in `s` causes, "" when it does not
// end the session.
inline std::string sessionEndMessage(xbase::Session& s, const std::string& text) {
  try {
    xbase::evaluate(s, text);
  } catch (const xbase::SessionEnd& e) {
    return e.message();
  }
  return "";
}

}  // namespace payora::engine
