// Small helpers shared by the interface's files: the arguments of the stored-text functions it
// registers (a number or a text when given, a text, a flag), and a line centred in a width.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "platform/xbase/lib/args.h"
#include "platform/xbase/value.h"

namespace payora::ui {

inline std::optional<int> optInt(std::span<xbase::Value> a, std::size_t i) {
  const xbase::Value& v = xbase::lib::argAt(a, i);
  if (!v.isNumber()) return std::nullopt;
  return static_cast<int>(v.num());
}
inline std::optional<std::string> optText(std::span<xbase::Value> a, std::size_t i) {
  const xbase::Value& v = xbase::lib::argAt(a, i);
  if (!v.isText()) return std::nullopt;
  return v.text();
}
// "" for anything but a text.
inline std::string textArg(std::span<xbase::Value> a, std::size_t i) {
  return optText(a, i).value_or("");
}
// False for anything but a logical.
inline bool flag(std::span<xbase::Value> a, std::size_t i) {
  return xbase::lib::boolArg(a, i, false);
}

// `text` after the blanks that centre it in `width` (none after it).
inline std::string centred(const std::string& text, int width) {
  int left = std::max(0, (width - static_cast<int>(text.size())) / 2);
  return std::string(static_cast<std::size_t>(left), ' ') + text;
}

}  // namespace payora::ui
