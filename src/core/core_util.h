// Small helpers shared by the spine's files: a text argument of a stored-text function, and a
// text in upper case.
#pragma once

#include <cctype>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/xbase/value.h"

namespace payora::core {

// Argument `i` when it is a text; "" for anything else or a missing argument.
inline std::string textArg(std::span<xbase::Value> args, std::size_t i) {
  return i < args.size() && args[i].isText() ? args[i].text() : std::string();
}

// By the C library's character type, unlike xbase::upper which changes a-z only.
inline std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace payora::core
