// The memo editor: a text edited in a framed window on the console, line by line, with the
// cursor keys, typing in insert or overwrite mode, Enter for a new line, Backspace, Del, Ctrl T
// (next word), Ctrl Y (line), Tab, Ins; Ctrl W (or F10) keeps the text, Esc drops it, F6 moves
// the window between its own place and the whole screen. The status on the bottom frame tells
// the page, the line and the column.
#pragma once

#include <optional>
#include <string>

#include "platform/xbase/session.h"
#include "platform/xbase/value.h"

namespace payora::ui {

struct MemoEditCall {
  int top = 0, left = 0, bottom = 0, right = 0;  // the window's own place
  std::optional<std::string> title = {};
  std::string text = {};
  bool editable = true;     // false: the text is only shown (Ctrl W or Esc leave it)
  bool wholeFirst = false;  // starts on the whole screen
  int tab = 4;
  int pageLength = 66;  // for the "Pag:" count
  xbase::Value palette = xbase::Value::character("GET");
};

// The text kept with Ctrl W or F10; nullopt when Esc dropped it (or it was only shown).
std::optional<std::string> editMemo(xbase::Session& s, const MemoEditCall& call);

inline constexpr const char* kMemoKeep = "Ctrl W     - Terminare cu salvare";
inline constexpr const char* kMemoDrop = "Esc        - Abandonare";
inline constexpr const char* kMemoResize = "F6         - Marire/micsorare fereastra";

}  // namespace payora::ui
