#include "ui/messages.h"

#include <algorithm>
#include <cctype>

#include "data/session_end.h"
#include "platform/term/keys.h"
#include "platform/xbase/lib/text.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/ui_state.h"

namespace payora::ui {

using xbase::Value;

namespace {

bool batchOn(xbase::Session& s) {
  const Value* v = s.variable("APELBAT");
  return v && v->isLogical() && v->boolean();
}

// What every message function saves and puts back.
struct LineState {
  xbase::Session& s;
  int role;
  term::CursorShape shape;
  int row, col;
  LineState(xbase::Session& ss)
      : s(ss),
        role(uiState(ss).role),
        shape(console(ss).screen().cursorShape()),
        row(console(ss).screen().cursorRow()),
        col(console(ss).screen().cursorCol()) {}
  ~LineState() {
    setColor(s, role);
    auto& scr = console(s).screen();
    scr.setCursorShape(shape);
    scr.setCursor(row, col);
  }
};

std::optional<std::string> message(xbase::Session& s, int level, std::string text,
                                   std::optional<double> wait) {
  static const int roles[] = {kHelp, kWarning, kError};
  auto& st = uiState(s);
  if (wait && *wait == 0) text = xbase::alltrim(text) + " ...";
  if (level > 0 && batchOn(s) && !st.stopOnError) {
    st.batchMessages.push_back((level == 2 ? "*** " : "*   ") + text);
    if (st.batchCallback) st.batchCallback(text);
    return std::nullopt;
  }
  LineState saved(s);
  auto& con = console(s);
  auto& scr = con.screen();
  int last = scr.maxRow();
  term::ScreenImage image = scr.save({last, 0, last, scr.maxCol()});
  setColor(s, roles[level]);
  scr.clear({last, 0, last, scr.maxCol()}, st.colour);
  int width = std::min<int>(static_cast<int>(text.size()), scr.maxCol());
  int col = (scr.maxCol() + 1 - width) / 2;
  con.write(last, col, text.substr(0, width), st.colour);
  if (level > 0 && batchOn(s) && st.stopOnError) {
    if (st.batchCallback) st.batchCallback(text);
    data::endSession(s, 1, text);
  }
  if (level == 2) beepErr(s);
  if (level == 1) beepWar(s);
  if (!wait) return std::string(" ");
  clearKeyboard(s);
  scr.setCursorShape(term::CursorShape::kNormal);
  scr.setCursor(last, std::min(col + width, scr.maxCol()));
  int k = 0;
  for (;;) {
    k = xInkey(s, *wait == 0 ? std::optional<double>(0.0) : wait, "*");
    if (k == term::key::kMouseMove || k == term::key::kRightUp) continue;
    break;
  }
  scr.restore(last, 0, image);
  return std::string(1, static_cast<char>(k & 0xFF));
}

}  // namespace

std::optional<std::string> mesErr(xbase::Session& s, const std::string& text,
                                  std::optional<double> wait) {
  return message(s, 2, text, wait);
}
std::optional<std::string> mesWar(xbase::Session& s, const std::string& text,
                                  std::optional<double> wait) {
  return message(s, 1, text, wait);
}
std::optional<std::string> mesHlp(xbase::Session& s, const std::string& text,
                                  std::optional<double> wait) {
  return message(s, 0, text, wait);
}

void clearMessageLine(xbase::Session& s, int role) {
  auto& scr = console(s).screen();
  scr.clear({scr.maxRow(), 0, scr.maxRow(), scr.maxCol()}, roleAttr(s, role));
}

bool mesQry(xbase::Session& s, const std::string& question, const std::string& letters,
            std::string& answer) {
  LineState saved(s);
  auto& con = console(s);
  auto& scr = con.screen();
  int last = scr.maxRow();
  clearMessageLine(s, kNormal);
  auto up = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
  char ans = answer.empty() ? ' ' : up(answer[0]);
  answer = std::string(1, ans);
  // The choice-bar form: the question ends with [D/N] or [D,N], optionally followed by " :".
  std::string q = question;
  while (!q.empty() && q.back() == ' ') q.pop_back();
  std::string slash, comma;
  for (std::size_t i = 0; i < letters.size(); ++i) {
    if (i) {
      slash += '/';
      comma += ',';
    }
    slash += letters[i];
    comma += letters[i];
  }
  std::string body;
  bool bar = false;
  for (const std::string& list : {slash, comma})
    for (const std::string& tail : {std::string("[") + list + "]", "[" + list + "] :"})
      if (!bar && q.size() >= tail.size() &&
          q.compare(q.size() - tail.size(), tail.size(), tail) == 0) {
        body = xbase::alltrim(q.substr(0, q.size() - tail.size()));
        bar = true;
      }
  if (bar) {
    int len = static_cast<int>(body.size());
    int col = (scr.maxCol() + 1 - len - 1) / 2;
    con.write(last, col, body, roleAttr(s, kNormal));
    int first = col + len + 1;
    int n = static_cast<int>(letters.size());
    std::size_t at = letters.find(ans);
    int hi = at == std::string::npos ? 0 : static_cast<int>(at);
    scr.setCursorShape(term::CursorShape::kHidden);
    auto draw = [&] {
      for (int i = 0; i < n; ++i) {
        std::string cell =
            i == hi ? std::string("<") + letters[i] + "> " : std::string(" ") + letters[i] + "  ";
        con.write(last, first + 4 * i, cell, roleAttr(s, i == hi ? kSelected : kUnselect));
      }
      answer = std::string(1, letters[hi]);
    };
    auto cellUnderMouse = [&]() -> int {
      if (mouseRow(s) != last) return -1;
      int c = mouseCol(s) - first;
      return c >= 0 && c < 4 * n ? c / 4 : -1;
    };
    for (;;) {
      draw();
      int k = qInkey(s, 0.0);
      if (k == term::key::kEsc) return false;
      if (k == term::key::kEnter) return true;
      if (k == term::key::kLeft) {
        hi = (hi + n - 1) % n;
      } else if (k == term::key::kRight) {
        hi = (hi + 1) % n;
      } else if (k == term::key::kHome) {
        hi = 0;
      } else if (k == term::key::kEnd) {
        hi = n - 1;
      } else if (k == term::key::kMouseMove) {
        if (int c = cellUnderMouse(); c >= 0) hi = c;
      } else if (k == term::key::kLeftDown || k == term::key::kLeftDouble) {
        int c = cellUnderMouse();
        if (c < 0) {
          beepKey(s);
          continue;
        }
        hi = c;
        draw();
        con.flush();
        return true;
      } else if (k >= 32 && k < 256 &&
                 letters.find(up(static_cast<char>(k))) != std::string::npos) {
        hi = static_cast<int>(letters.find(up(static_cast<char>(k))));
        draw();
        con.flush();
        return true;
      } else {
        beepKey(s);
      }
    }
  }
  // The typed-answer form.
  std::string text = xbase::alltrim(question) + " ";
  int len = static_cast<int>(text.size());
  int col = (scr.maxCol() + 1 - len - 1) / 2;
  con.write(last, col, text, roleAttr(s, kNormal));
  int field = col + len;
  bool valid = letters.find(ans) != std::string::npos && ans != ' ';
  con.write(last, field, std::string(1, valid ? ans : ' '), roleAttr(s, kSelected));
  if (!valid) beepKey(s);
  scr.setCursorShape(term::CursorShape::kNormal);
  for (;;) {
    scr.setCursor(last, field);
    int k = qInkey(s, 0.0);
    if (k == term::key::kEsc) return false;
    if (k == term::key::kEnter) {
      if (valid) return true;
      beepKey(s);
    } else if (k >= 32 && k <= 127) {
      ans = up(static_cast<char>(k));
      answer = std::string(1, ans);
      con.write(last, field, answer, roleAttr(s, kSelected));
      valid = letters.find(ans) != std::string::npos;
      if (!valid) beepKey(s);
    } else if ((k == term::key::kLeftDown || k == term::key::kLeftDouble) && valid &&
               mouseRow(s) == last && mouseCol(s) == field) {
      return true;
    } else if (k != term::key::kMouseMove) {
      beepKey(s);
    }
  }
}

bool setBat(xbase::Session& s, std::optional<bool> batch, std::optional<bool> stopOnError,
            std::function<void(const std::string&)> callback) {
  Value* v = s.variable("APELBAT");
  if (!v) return false;
  auto& st = uiState(s);
  bool previous = v->isLogical() && v->boolean();
  bool wasStop = st.stopOnError;
  if (batch) {
    *v = Value::logical(*batch);
    if (!*batch) {
      st.stopOnError = false;
      st.batchMessages.clear();
      st.batchCallback = nullptr;
      return previous;
    }
  }
  if (stopOnError) st.stopOnError = *stopOnError;
  if ((batch && *batch != previous) || st.stopOnError != wasStop) {
    st.batchMessages.clear();
    st.batchCallback = nullptr;
  }
  if (callback) st.batchCallback = std::move(callback);
  return previous;
}

bool getBat(xbase::Session& s, bool* stopOnError) {
  if (stopOnError) *stopOnError = uiState(s).stopOnError;
  return batchOn(s);
}

const std::vector<std::string>& mesBat(xbase::Session& s, const std::string& line) {
  auto& st = uiState(s);
  if (batchOn(s)) {
    if (line.compare(0, 4, "*** ") != 0 && line.compare(0, 4, "*   ") != 0)
      data::endSession(s, 1, "q_MesBat() -mesaj fara \"*\" in fata !");
    st.batchMessages.push_back(line);
  }
  return st.batchMessages;
}

int errBat(xbase::Session& s) {
  auto& st = uiState(s);
  if (st.batchMessages.empty()) return 0;
  for (const auto& l : st.batchMessages)
    if (l.compare(0, 3, "***") == 0) return 2;
  return 1;
}

}  // namespace payora::ui
