#include "ui/list_window.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/term/headless_console.h"
#include "platform/term/keys.h"
#include "platform/xbase/lib/transform.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/menus.h"

namespace payora::ui {

using xbase::Value;
namespace k = term::key;

namespace {

struct ListState {
  int rows = 0;
  bool headers = false;
};

ListState& listState(Window& w) { return *static_cast<ListState*>(w.typeState.get()); }
const xbase::ArrayData& listColumns(const Window& w) { return w.items.items(); }

int colWidthOf(const Value& c) {
  const Value& h = c.items()[0];
  return h.isText()     ? static_cast<int>(h.text().size())
         : h.isNumber() ? static_cast<int>(h.num())
                        : 0;
}

int& index(Window& w) { return w.selection[0]; }
int& curRow(Window& w) { return w.selection[1]; }
int count(const Window& w) { return w.selection[2]; }
int firstRow(const Window& w) { return w.originRow; }

void paintLine(xbase::Session& s, Window& w, int row, bool current) {
  auto& st = listState(w);
  if (row < 1 || row > st.rows) return;
  int item = index(w) - curRow(w) + row;
  int r = firstRow(w) + row - 1;
  term::Attr a = roleAttr(s, current ? kSelected : kNormal);
  int right = w.framed() ? w.right - 1 : w.right;
  auto& con = console(s);
  con.screen().clear({r, w.originCol, r, right}, a);
  if (item < 1 || item > count(w)) return;
  for (const Value& c : listColumns(w)) {
    int x = w.originCol + static_cast<int>(c.items()[3].num());
    int room = std::min(colWidthOf(c), right - x + 1);
    if (room <= 0) continue;
    Value arg = Value::integer(item);
    Value v = c.items()[1].isBlock() ? c.items()[1].blockObj().call(s, std::span<Value>(&arg, 1))
                                     : Value();
    std::string pic = c.items()[2].isText() ? c.items()[2].text() : std::string();
    std::string text = xbase::transform(s, v, pic);
    text.resize(static_cast<std::size_t>(room), ' ');
    con.write(r, x, text, a);
  }
}

Value runList(xbase::Session& s, Window& w) {
  auto& st = listState(w);
  qlRefrAll(s, w);
  for (;;) {
    int key = qInkey(s, 0.0);
    bool left = key == k::kLeftDown || key == k::kLeftDouble;
    MouseZone z;
    bool zone = k::isMouse(key) && mZone(s, w, "", &z);
    if (left && zone && z.id != "L") {
      if (z.id == "X" || z.id == "x") return Value::logical(false);
      if (z.id == "S") return Value::logical(true);
      if (z.id == "f") qFx(s, activeWindow(s));
      if (z.id == "?") lWinHelp(s, w);
      if (z.id == "A") qlHome(s, w);
      if (z.id == "Z") qlEnd(s, w);
      if (z.id == "U") qlPgUp(s, w);
      if (z.id == "D") qlPgDn(s, w);
      if (z.id == "u") qlUp(s, w);
      if (z.id == "d") qlDown(s, w);
      continue;
    }
    if ((left || (key == k::kMouseMove && mLeftDown(s))) && zone && z.id == "L") {
      int row = mouseRow(s) - firstRow(w) + 1;
      int item = index(w) - curRow(w) + row;
      if (item >= 1 && item <= count(w) && row != curRow(w)) {
        paintLine(s, w, curRow(w), false);
        index(w) = item;
        curRow(w) = row;
        paintLine(s, w, row, true);
      }
      if (key == k::kLeftDouble) {
        pause(s, 0.3);
        return Value::logical(true);
      }
      if (key == k::kMouseMove) continue;
    } else if (key == k::kMouseMove && mLeftDown(s)) {
      // Held above or below the list: keep moving.
      int row = mouseRow(s) - firstRow(w) + 1;
      if (row < 1) qlUp(s, w);
      if (row > st.rows) qlDown(s, w);
      continue;
    }
    Key exit;
    bool isExit = false;
    for (const auto& x : w.exitKeys)
      if (x.code == key) {
        exit = x;
        isExit = true;
      }
    if (isExit && !(k::isMouse(key) && !(zone && z.id == "L")))
      return exit.action ? exit.action("QL_LIST", 0, "") : Value();
    if (key == k::kEnter) return Value::logical(true);
    if (key == k::kUp || key == 1014)
      qlUp(s, w);
    else if (key == k::kDown || key == 1015)
      qlDown(s, w);
    else if (key == k::kPgUp)
      qlPgUp(s, w);
    else if (key == k::kPgDn)
      qlPgDn(s, w);
    else if (key == k::kHome)
      qlHome(s, w);
    else if (key == k::kEnd)
      qlEnd(s, w);
    else if (key == k::kMouseMove) {
      if (hasMessageLineZone(s, w)) pMessMZone(s, w.mouseZones);
    } else if (!left) {
      beepKey(s);
    }
  }
}

}  // namespace

Value newLColumn(const Value& header, const Value& value, const Value& picture) {
  return Value::array(xbase::ArrayData{header, value, picture, Value::integer(0)});
}

bool isListWindow(const Window& w) { return w.has('l') && w.selection.size() >= 3; }

WindowRef newListWindow(xbase::Session& s, std::string type, std::optional<int> top,
                        std::optional<int> left, std::optional<int> bottom,
                        std::optional<std::string> title, Value palette, std::vector<Value> columns,
                        std::vector<int> selection) {
  auto& scr = console(s).screen();
  int width = 0;
  bool headers = false;
  for (const Value& c : columns) {
    c.items()[3] = Value::integer(width);
    width += colWidthOf(c) + 1;
    headers = headers || c.items()[0].isText();
  }
  int t = top.value_or(5), b = bottom.value_or(scr.maxRow() - 5);
  int l = left.value_or((scr.maxCol() - width) / 2);
  int r = l + width;
  selection.resize(3, 0);
  selection[2] = std::max(selection[2], 0);
  selection[0] = std::clamp(selection[0], 1, std::max(selection[2], 1));
  selection[1] = std::clamp(selection[1], 0, selection[0]);
  auto w = newWindow(s, type + "l", t, l, b, r, std::move(title), std::move(palette),
                     Value::array(std::move(columns)), std::move(selection));
  auto st = std::make_shared<ListState>();
  st->headers = headers;
  w->typeState = st;
  // The hint names the keys the caller gave the window by the time it is created.
  w->onBeforeCreate = [&s](Window& win) {
    if (mPresent(s)) return Value();
    bool f10 = false, enter = false, esc = false;
    for (const auto& key : win.functionKeys) f10 = f10 || key.code == -9;
    for (const auto& key : win.exitKeys) {
      enter = enter || key.code == k::kEnter;
      esc = esc || key.code == k::kEsc;
    }
    win.messageLine = std::string("Shift F1-ajutor, ") + (f10 ? "F10-meniu, " : "") +
                      (enter ? "ENTER-acceptare, " : "") + (esc ? "ESC-revenire" : "");
    return Value();
  };
  std::weak_ptr<Window> weak = w;
  w->functionKeys.clear();
  w->functionKeys.push_back(newKey(k::shiftF(1), "Shift F1   - Ajutor documentatie si taste",
                                   [&s, weak](const std::string&, int, const std::string&) {
                                     if (auto self = weak.lock()) lWinHelp(s, *self);
                                     return Value::logical(true);
                                   }));
  w->onCreate = [&s](Window& win) {
    auto& ls = listState(win);
    auto& sc = console(s).screen();
    int right = win.framed() ? win.right - 1 : win.right;
    if (ls.headers) {
      for (const Value& c : listColumns(win)) {
        const Value& h = c.items()[0];
        if (h.isText())
          say(s, win.originRow, win.originCol + static_cast<int>(c.items()[3].num()), h.text(),
              kBright);
      }
      std::uint8_t line = term::singleFrame(console(s).codec().console())[1];
      sc.fill({win.originRow + 1, win.originCol, win.originRow + 1, right}, line,
              roleAttr(s, kBorder));
      win.originRow += 2;
    }
    int bottom = win.framed() ? win.bottom - 1 : win.bottom;
    ls.rows = std::max(1, bottom - win.originRow + 1);
    win.mouseZones.clear();
    win.mouseZones.push_back(
        {"L", win.originRow, win.originCol, win.originRow + ls.rows - 1, right, {}, true});
    if (mPresent(s))
      bld24MZones(s, win.mouseZones,
                  {{"?", "Help"},
                   {"f", "Fx"},
                   {"A", "|<"},
                   {"U", "<<"},
                   {"u", "<"},
                   {"d", ">"},
                   {"D", ">>"},
                   {"Z", ">|"},
                   {"S", "Enter"},
                   {"x", "Esc"}});
    addCloseBox(s, win);
    if (curRow(win) < 1 && count(win) > 0) curRow(win) = 1;
    curRow(win) = std::min(curRow(win), ls.rows);
    qlRefrAll(s, win);
    return Value();
  };
  w->onRun = [&s](Window& win) {
    if (!win.has('K')) s.assign("Q_DOCOPEL", Value::character("wlist"));
    return runList(s, win);
  };
  return w;
}

void qlRefrAll(xbase::Session& s, Window& w) {
  auto& st = listState(w);
  for (int r = 1; r <= st.rows; ++r) paintLine(s, w, r, r == curRow(w) && count(w) > 0);
}

void qlPutLine(xbase::Session& s, Window& w) { paintLine(s, w, curRow(w), count(w) > 0); }

void qlDown(xbase::Session& s, Window& w) {
  auto& st = listState(w);
  if (index(w) >= count(w)) {
    beepKey(s);
    return;
  }
  ++index(w);
  if (curRow(w) < st.rows) {
    paintLine(s, w, curRow(w), false);
    ++curRow(w);
    paintLine(s, w, curRow(w), true);
  } else {
    qlRefrAll(s, w);
  }
}

void qlUp(xbase::Session& s, Window& w) {
  if (index(w) <= 1) {
    beepKey(s);
    return;
  }
  --index(w);
  if (curRow(w) > 1) {
    paintLine(s, w, curRow(w), false);
    --curRow(w);
    paintLine(s, w, curRow(w), true);
  } else {
    qlRefrAll(s, w);
  }
}

void qlHome(xbase::Session& s, Window& w) {
  if (index(w) <= 1 && curRow(w) <= 1) {
    beepKey(s);
    return;
  }
  index(w) = std::min(1, count(w));
  curRow(w) = index(w);
  qlRefrAll(s, w);
}

void qlEnd(xbase::Session& s, Window& w) {
  if (index(w) >= count(w)) {
    beepKey(s);
    return;
  }
  index(w) = count(w);
  curRow(w) = std::min(listState(w).rows, count(w));
  qlRefrAll(s, w);
}

void qlPgDn(xbase::Session& s, Window& w) {
  if (index(w) >= count(w)) {
    beepKey(s);
    return;
  }
  index(w) = std::min(count(w), index(w) + listState(w).rows);
  curRow(w) = std::min(curRow(w), index(w));
  qlRefrAll(s, w);
}

void qlPgUp(xbase::Session& s, Window& w) {
  if (index(w) <= 1) {
    beepKey(s);
    return;
  }
  index(w) = std::max(1, index(w) - listState(w).rows);
  curRow(w) = std::min(curRow(w), index(w));
  qlRefrAll(s, w);
}

void lWinHelp(xbase::Session& s, Window&) {
  WindowRef active = activeWindow(s);
  std::vector<std::string> nav = {std::string("\x18") + " , " + "\x19" + "      - linie  sus, jos",
                                  "Home, End  - prima, ultima linie",
                                  "PgUp, PgDn - pagina sus, jos"};
  std::vector<WindowRef> pages = {
      hlpExitKeys(s, active),
      newMessage(s, "", std::nullopt, std::nullopt, std::string("Taste de navigare si selectare"),
                 Value::character("HELP"), nav),
      hlpFuncKeys(s, active)};
  static int entry = 1;
  entry = pMessages(s, pages, entry);
}

}  // namespace payora::ui
