// Running code that may ask for the session's end, and reading the end it asked for.
#pragma once

#include <string>
#include <utility>

#include "data/session_end.h"

namespace payora::testing {

// Runs `f` and answers the message and level of the end it requested ({"", -1} when none).
template <class F>
std::pair<std::string, int> endOf(F&& f) {
  try {
    f();
  } catch (const data::EndRequest& e) {
    return {e.message(), e.level()};
  }
  return {"", -1};
}

}  // namespace payora::testing
