// Q_FILEMENU: a browse window under its operations bar. The bar runs attached to the browse
// window: it waits on its own row, opens a pull-down only on Enter or a click, and hands every
// key it does not use to the browse window, which hands back Left, Right, Enter and clicks on
// the bar. While the bar waits, the browse window goes on with its display.
#include <algorithm>

#include "platform/term/keys.h"
#include "ui/browse_column.h"
#include "ui/browse_state.h"
#include "ui/browse_window.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/menubar.h"
#include "ui/menus.h"
#include "ui/messages.h"

namespace payora::ui {

using xbase::Value;
namespace k = term::key;

namespace {

BarData& barData(Window& w) { return *static_cast<BarData*>(w.typeState.get()); }

void paintFileMenuCommand(xbase::Session& s, Window& bar, int i, bool high) {
  auto& d = barData(bar);
  if (i < 1 || i > static_cast<int>(d.cmds.size())) return;
  std::string text = d.cmds[static_cast<std::size_t>(i) - 1].text;
  if (i == static_cast<int>(d.cmds.size()) && bar.framed())
    text.resize(std::max<std::size_t>(
                    text.size(), static_cast<std::size_t>(std::max(0, bar.right - d.cols.back()))),
                ' ');
  say(s, d.row, d.cols[static_cast<std::size_t>(i) - 1], text, high ? kSelected : kNormal);
}

std::string barHint(const Window& bar, const Window& browse, int sel) {
  const auto& d = *static_cast<const BarData*>(bar.typeState.get());
  const auto& st = *static_cast<const BrowseState*>(browse.typeState.get());
  bool pull = sel >= 1 && sel <= static_cast<int>(d.cmds.size()) &&
              d.cmds[static_cast<std::size_t>(sel) - 1].hasPulldown();
  return std::string("Shift F1-ajutor, ") + (st.hasFilters ? "F1-ajutor filtru, " : "") +
         (pull ? "ENTER-meniu, " : "ENTER-acceptare, ") + "ESC-revenire";
}

// The pull-down of command `cmd` opened from the bar as a pop-up.
Value explicitPulldown(xbase::Session& s, const WindowRef& bar, int cmd) {
  auto& d = barData(*bar);
  const BarCmd& c = d.cmds[static_cast<std::size_t>(cmd) - 1];
  auto& scr = console(s).screen();
  int width = 0;
  for (const auto& p : c.pulldown) width = std::max(width, static_cast<int>(p.text.size()));
  width += bar->framed() ? 4 : 0;
  int left = d.cols[static_cast<std::size_t>(cmd) - 1] - 1;
  if (left + width - 1 > scr.maxCol()) left = scr.maxCol() - width + 1;
  int top = bar->bottom + 1 + (bar->has('O') && bar->right < scr.maxCol() ? 1 : 0);
  std::string type = bar->type;
  std::erase(type, 'b');
  auto p = newPulldown(s, type + "XK", top, std::max(left, 0), std::nullopt, std::nullopt,
                       Value::integer(bar->paletteNumber), c.pulldown,
                       bar->selection.size() > 1 ? bar->selection[1] : 1);
  static_cast<PulldownData*>(p->typeState.get())->bar = bar.get();
  for (const auto& fk : bar->functionKeys) setKeyIn(p->functionKeys, fk);
  for (const auto& ek : bar->exitKeys) setKeyIn(p->exitKeys, ek);
  setKeyIn(p->exitKeys, newKey(k::kEsc, "Esc        - Revenire in bara de meniu",
                               yields(Value::logical(false))));
  if (isExitKey(s, bar, k::kEnter))
    for (int code : {k::kLeftDown, k::kLeftDouble})
      if (!isExitKey(s, p, code))
        setKeyIn(p->exitKeys, newKey(code, "", yields(Value::logical(true))));
  Value r = popupWindow(s, p);
  if (bar->selection.size() < 2) bar->selection.resize(2, 1);
  bar->selection[1] = p->selection[0];
  bar->lastKey = p->lastKey;
  return r;
}

Value runAttachedBar(xbase::Session& s, const WindowRef& bar, const WindowRef& browse) {
  auto& d = barData(*bar);
  int n = static_cast<int>(d.cmds.size());
  if (n == 0) {
    beepKey(s);
    return Value::logical(false);
  }
  if (bar->selection.size() < 2) bar->selection.resize(2, 1);
  int& sel = bar->selection[0];
  sel = std::clamp(sel, 1, n);
  int shown = 0;
  bool highlightRan = false;
  bool pending = bar->mouseState == "A";
  if (pending) {
    bar->mouseState.clear();
    if (int c = commandAt(s, *bar)) sel = c;
  }
  for (;;) {
    if (shown != sel) {
      if (shown) paintFileMenuCommand(s, *bar, shown, false);
      paintFileMenuCommand(s, *bar, sel, true);
      shown = sel;
      highlightRan = false;
      if (!mPresent(s)) mesHlp(s, barHint(*bar, *browse, sel));
    }
    int key;
    if (pending) {
      key = bar->lastKey;
      pending = false;
    } else {
      bar->functionKeysAllowed = browse->functionKeysAllowed;
      placeCursor(s, *browse);
      key = qInkey(s, 0.333);
    }
    if (key == 0) {
      if (!isStable(*browse)) {
        BrowseScope scope(s, *browse);
        if (scope.table()) stabilizeIn(s, *browse, *scope.table(), true);
      }
      continue;
    }
    bool click = key == k::kLeftDown || key == k::kLeftDouble;
    MouseZone z;
    if (click && mZone(s, *bar, "", &z) && z.id != "M") {
      if (z.id == "x" || z.id == "X") return Value::logical(false);
      if (z.id == "f") qFx(s, bar);
      if (z.id == "?") keyHelp(s);
      continue;
    }
    if (key == k::kMouseMove) {
      if (int c = commandAt(s, *bar)) sel = c;
      continue;
    }
    if (key == k::kRight || key == k::kLeft) {
      int to = key == k::kRight ? sel % n + 1 : (sel + n - 2) % n + 1;
      if (to != sel) bar->selection[1] = 1;
      sel = to;
      continue;
    }
    int clicked = click ? commandAt(s, *bar) : 0;
    if (clicked && clicked != sel) {
      bar->selection[1] = 1;
      sel = clicked;
      paintFileMenuCommand(s, *bar, shown, false);
      paintFileMenuCommand(s, *bar, sel, true);
      shown = sel;
    }
    const BarCmd& cmd = d.cmds[static_cast<std::size_t>(sel) - 1];
    Key exit;
    bool isExit = isExitKey(s, bar, key, &exit);
    if ((key == k::kEnter || clicked) && cmd.hasPulldown()) {
      explicitPulldown(s, bar, sel);
      continue;
    }
    if ((key == k::kEnter || clicked) && !isExit) {
      if (cmd.action) {
        Value r = cmd.action();
        if (r.isLogical() && !r.boolean()) return r;
      }
      continue;
    }
    if (isExit && (!k::isMouse(key) || clicked)) {
      if (clicked) bar->mouseState = "E";
      return exit.action ? exit.action("Q_FILEMENU", 0, "") : Value();
    }
    if (!highlightRan && cmd.onHighlight) {
      highlightRan = true;
      cmd.onHighlight();
    }
    // Anything else is the browse window's.
    if (k::isMouse(key)) bar->mouseState = "E";
    bar->lastKey = key;
    return Value();
  }
}

// Hands a key from one window of the pair to the other.
void handOver(xbase::Session& s, Window& to, int key) {
  if (k::isMouse(key)) {
    to.lastKey = key;
    to.mouseState = "A";
  } else if (key != 0) {
    qKeyboard(s, {key});
  }
}

void pairHelp(xbase::Session& s, const WindowRef& bar, const WindowRef& browse) {
  auto& d = barData(*bar);
  int sel = std::clamp(bar->selection.empty() ? 1 : bar->selection[0], 1,
                       std::max<int>(1, static_cast<int>(d.cmds.size())));
  bool pull = !d.cmds.empty() && d.cmds[static_cast<std::size_t>(sel) - 1].hasPulldown();
  std::vector<std::string> barLines = {
      std::string("\x1A") + " , " + "\x1B" + "      - comanda dreapta, stinga",
      pull ? "Enter      - meniu" : "Enter      - acceptare comanda"};
  std::vector<WindowRef> pages = {
      hlpExitKeys(s, bar),
      newMessage(s, "", std::nullopt, std::nullopt, std::string("Taste de navigare si selectare"),
                 Value::character("HELP"), barLines),
      newMessage(s, "", std::nullopt, std::nullopt,
                 std::string("Taste de navigare si selectare in fisier"), Value::character("HELP"),
                 browseNavigationLines(*browse)),
      hlpFuncKeys(s, activeWindow(s))};
  static int entry = 1;
  entry = pMessages(s, pages, entry);
}

}  // namespace

Value fileMenu(xbase::Session& s, const WindowRef& fw, const WindowRef& bar,
               const WindowRef& background) {
  Value* doc = s.variable("Q_DOCOPEL");
  bool printing = doc && doc->isText() && doc->text() == "uimprim";
  if (!printing && !(fw->has('K') && bar->has('K')))
    s.assign("Q_DOCOPEL", Value::character("filemenu"));
  WindowRef previous = deactWindow(s, false, false);
  if (background) createWindow(s, background);

  std::weak_ptr<Window> wbar = bar, wfw = fw;
  Key help = newKey(k::shiftF(1), "Shift F1   - Ajutor documentatie si taste",
                    [&s, wbar, wfw](const std::string&, int, const std::string&) {
                      auto b = wbar.lock();
                      auto f = wfw.lock();
                      if (b && f) pairHelp(s, b, f);
                      return Value::logical(true);
                    });
  setKeyIn(bar->functionKeys, help);
  setKeyIn(fw->functionKeys, help);
  Hook barRun = bar->onRun;
  bar->onRun = [&s, wbar, wfw](Window&) {
    auto b = wbar.lock();
    auto f = wfw.lock();
    return b && f ? runAttachedBar(s, b, f) : Value::logical(false);
  };
  if (!fw->has('^') && !fw->has('*')) fw->type += '*';
  auto& st = browseState(*fw);
  st.menuMode = true;
  st.bar = bar.get();
  createWindow(s, bar);
  if (mPresent(s)) {
    bar->messageLine.reset();
    int last = console(s).screen().maxRow();
    for (auto& z : bar->mouseZones)
      if (z.bottom == last) z.enabled = false;
  }
  createWindow(s, fw);

  Value last;
  for (;;) {
    uiState(s).current = bar;
    actWindow(s, bar);
    last = runWindow(s);
    deactWindow(s, false, true);
    int key = bar->lastKey;
    if (isExitKey(s, bar, key) || (last.isLogical() && !last.boolean())) break;
    handOver(s, *fw, key);
    if (bar->mouseState == "E") bar->mouseState.clear();
    if (!mPresent(s)) {
      fw->messageImage = {};
      fw->messageLine = barHint(*bar, *fw, bar->selection.empty() ? 1 : bar->selection[0]);
    }
    uiState(s).current = fw;
    actWindow(s, fw);
    last = runWindow(s);
    deactWindow(s, false, true);
    key = fw->lastKey;
    bool closeClick = (key == k::kLeftDown || key == k::kLeftDouble) &&
                      (mZone(s, *fw, "x") || mZone(s, *fw, "X"));
    if ((isExitKey(s, fw, key) && key != k::kEnter) || closeClick) break;
    handOver(s, *bar, key);
    if (fw->mouseState == "E") fw->mouseState.clear();
  }

  destroyWindow(s, fw);
  destroyWindow(s, bar);
  if (background) destroyWindow(s, background);
  bar->onRun = barRun;
  st.menuMode = false;
  st.bar = nullptr;
  if (previous) {
    uiState(s).current = previous;
    actWindow(s, previous);
  }
  return last;
}

}  // namespace payora::ui
