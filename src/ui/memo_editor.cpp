#include "ui/memo_editor.h"

#include <algorithm>
#include <cstdio>

#include "platform/term/keys.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/memo_buffer.h"
#include "ui/ui_state.h"
#include "ui/window.h"

namespace payora::ui {

using xbase::Value;
namespace k = term::key;

namespace {

enum class Outcome { kKeep, kDrop, kResize };

// What the window shows of the buffer: the first line and column on screen, moved so that the
// cursor stays inside.
struct View {
  int firstRow = 0, firstCol = 0;
};

std::string status(const MemoBuffer& b, int pageLength) {
  int line = b.row() + 1;
  int page = (line - 1) / std::max(1, pageLength) + 1;
  int inPage = (line - 1) % std::max(1, pageLength) + 1;
  char buf[64];
  std::snprintf(buf, sizeof buf, "Pag:%-3dLin:%-3dCol:%-3d", page, inPage, b.col() + 1);
  return buf;
}

void paint(xbase::Session& s, Window& w, const MemoBuffer& b, View& v, int pageLength) {
  auto& con = console(s);
  auto& scr = con.screen();
  int top = w.originRow, left = w.originCol;
  int height = std::max(1, w.bottom - 1 - top + 1), width = std::max(1, w.right - 1 - left + 1);
  if (b.row() < v.firstRow) v.firstRow = b.row();
  if (b.row() >= v.firstRow + height) v.firstRow = b.row() - height + 1;
  if (b.col() < v.firstCol) v.firstCol = b.col();
  if (b.col() >= v.firstCol + width) v.firstCol = b.col() - width + 1;
  con.beginBatch();
  for (int r = 0; r < height; ++r) {
    std::string text;
    int at = v.firstRow + r;
    if (at < static_cast<int>(b.lines().size())) {
      const std::string& l = b.lines()[static_cast<std::size_t>(at)];
      if (v.firstCol < static_cast<int>(l.size()))
        text = l.substr(static_cast<std::size_t>(v.firstCol));
    }
    text.resize(static_cast<std::size_t>(width), ' ');
    say(s, top + r, left, text, kNormal);
  }
  std::string st = status(b, pageLength);
  int col = w.right - 1 - static_cast<int>(st.size());
  if (col > w.left) say(s, w.bottom, col, st, kBorder);
  scr.setCursor(top + b.row() - v.firstRow, left + b.col() - v.firstCol);
  scr.setCursorShape(b.insertMode() ? term::CursorShape::kInsert : term::CursorShape::kNormal);
  con.endBatch();
  con.flush();
}

bool printable(int key) { return (key >= 32 && key <= 126) || (key >= 128 && key <= 255); }

// The keys of one run of the window, until the text is kept, dropped or the window resized.
Outcome runKeys(xbase::Session& s, Window& w, MemoBuffer& b, const MemoEditCall& call) {
  View v;
  int height = std::max(1, w.bottom - 1 - w.originRow + 1);
  for (;;) {
    paint(s, w, b, v, call.pageLength);
    int key = qInkey(s, 0.0);
    if (key == k::kCtrlW || key == k::f(10)) return call.editable ? Outcome::kKeep : Outcome::kDrop;
    if (key == k::kEsc) return Outcome::kDrop;
    if (key == k::f(6)) return Outcome::kResize;
    switch (key) {
      case k::kUp:
        b.up();
        continue;
      case k::kDown:
        b.down();
        continue;
      case k::kLeft:
        b.left();
        continue;
      case k::kRight:
        b.right();
        continue;
      case k::kHome:
        b.home();
        continue;
      case k::kEnd:
        b.end();
        continue;
      case k::kCtrlLeft:
        b.wordLeft();
        continue;
      case k::kCtrlRight:
        b.wordRight();
        continue;
      case k::kPgUp:
        b.pageUp(height);
        continue;
      case k::kPgDn:
        b.pageDown(height);
        continue;
      case k::kCtrlPgUp:
        b.top();
        continue;
      case k::kCtrlPgDn:
        b.bottom();
        continue;
      case k::kCtrlHome:  // the first and the last line the window shows
        b.moveTo(v.firstRow, 0);
        continue;
      case k::kCtrlEnd:
        b.moveTo(v.firstRow + height - 1, 0);
        b.end();
        continue;
      case k::kIns:
        b.toggleInsert();
        continue;
      default:
        break;
    }
    if (!call.editable) {
      if (key != 0) beepKey(s);
      continue;
    }
    if (key == k::kEnter)
      b.newLine();
    else if (key == k::kBackspace)
      b.backspace();
    else if (key == k::kDel)
      b.del();
    else if (key == k::ctrl('t'))
      b.deleteWord();
    else if (key == k::kCtrlY)
      b.deleteLine();
    else if (key == k::kTab)
      b.tab(call.tab);
    else if (printable(key))
      b.type(static_cast<char>(key));
  }
}

}  // namespace

std::optional<std::string> editMemo(xbase::Session& s, const MemoEditCall& call) {
  MemoBuffer buffer(call.text);
  auto& scr = console(s).screen();
  bool whole = call.wholeFirst;
  term::CursorShape shape = scr.cursorShape();
  for (;;) {
    int top = whole ? 1 : call.top, left = whole ? 0 : call.left;
    int bottom = whole ? scr.maxRow() - 1 : call.bottom, right = whole ? scr.maxCol() : call.right;
    Outcome outcome = Outcome::kDrop;
    // A low window keeps its rows for the text.
    std::optional<std::string> title = bottom - top + 1 >= 8 ? call.title : std::nullopt;
    auto w = newWindow(s, "", top, left, bottom, right, title, call.palette, Value(), {},
                       [&](Window& win) {
                         outcome = runKeys(s, win, buffer, call);
                         return Value::logical(outcome == Outcome::kKeep);
                       });
    // The keys the window answers, for its key help.
    w->exitKeys.clear();
    w->exitKeys.push_back(newKey(k::kEsc, kMemoDrop, yields(Value::logical(false))));
    w->exitKeys.push_back(newKey(k::kCtrlW, call.editable ? kMemoKeep : "Ctrl W     - Revenire",
                                 yields(Value::logical(call.editable))));
    w->exitKeys.push_back(newKey(k::f(6), kMemoResize, yields(Value::logical(false))));
    popupWindow(s, w);
    if (outcome != Outcome::kResize) {
      scr.setCursorShape(shape);
      if (outcome == Outcome::kKeep) return buffer.text();
      return std::nullopt;
    }
    whole = !whole;
  }
}

}  // namespace payora::ui
