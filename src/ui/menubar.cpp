#include "ui/menubar.h"

#include <algorithm>

#include "platform/term/keys.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/messages.h"

namespace payora::ui {

using xbase::Value;
namespace k = term::key;

namespace {

BarData& bar(Window& w) { return *static_cast<BarData*>(w.typeState.get()); }

void paintCommand(xbase::Session& s, Window& w, int i, bool high) {
  auto& d = bar(w);
  int n = static_cast<int>(d.cmds.size());
  std::string text = d.cmds[i - 1].text;
  if (i == n && w.framed())
    text.resize(
        std::max<std::size_t>(text.size(), static_cast<std::size_t>(w.right - d.cols[i - 1])), ' ');
  say(s, d.row, d.cols[i - 1], text, high ? kSelected : kNormal);
}

// Opens the highlighted command's pull-down below the bar; its result and last key go back.
Value dropDown(xbase::Session& s, const WindowRef& w, int cmd, int* key) {
  auto& d = bar(*w);
  const BarCmd& c = d.cmds[cmd - 1];
  auto& scr = console(s).screen();
  int width = 0;
  for (const auto& p : c.pulldown) width = std::max(width, static_cast<int>(p.text.size()));
  width += w->framed() ? 4 : 0;
  int left = d.cols[cmd - 1] - 1;
  if (left + width - 1 > scr.maxCol()) left = scr.maxCol() - width + 1;
  int top = w->bottom + 1 + (w->has('O') && w->right < scr.maxCol() ? 1 : 0);
  std::string type = w->type;
  std::erase(type, 'b');
  auto p = newPulldown(s, type + "K", top, left, std::nullopt, std::nullopt,
                       Value::integer(w->paletteNumber), c.pulldown,
                       w->selection.size() > 1 ? w->selection[1] : 1);
  static_cast<PulldownData*>(p->typeState.get())->bar = w.get();
  for (const auto& fk : w->functionKeys) setKeyIn(p->functionKeys, fk);
  std::weak_ptr<Window> weak = w;
  setKeyIn(p->functionKeys, newKey(-10, "Shift F1   - Ajutor documentatie si taste",
                                   [&s, weak](const std::string&, int, const std::string&) {
                                     hlpMenu(s, weak.lock());
                                     return Value::logical(true);
                                   }));
  for (const auto& ek : w->exitKeys) setKeyIn(p->exitKeys, ek);
  for (int code : {k::kLeft, k::kRight, k::kLeftDown, k::kMouseMove, k::kLeftDouble})
    if (!isExitKey(s, p, code))
      setKeyIn(p->exitKeys, newKey(code, "", yields(Value::logical(true))));
  Value r = pulldownWindow(s, p);
  if (w->selection.size() < 2) w->selection.resize(2, 1);
  w->selection[1] = p->selection[0];
  *key = p->lastKey;
  w->lastKey = p->lastKey;
  w->mouseState = p->mouseState;
  return r;
}

Value runBar(xbase::Session& s, const WindowRef& w) {
  auto& d = bar(*w);
  int n = static_cast<int>(d.cmds.size());
  if (n == 0) {
    beepKey(s);
    return Value::logical(false);
  }
  if (w->selection.size() < 2) w->selection.resize(2, 1);
  int& sel = w->selection[0];
  int shown = sel;
  Value result;
  for (;;) {
    if (shown != sel) {
      paintCommand(s, *w, shown, false);
      paintCommand(s, *w, sel, true);
      shown = sel;
    }
    int key = 0;
    bool fromPull = false;
    Value pullResult;
    if (d.cmds[sel - 1].hasPulldown()) {
      pullResult = dropDown(s, w, sel, &key);
      fromPull = true;
    } else {
      key = qInkey(s, 0.333);
      if (key == 0) continue;
    }
    bool click = key == k::kLeftDown || key == k::kLeftDouble;
    MouseZone z;
    if (click && mZone(s, *w, "", &z) && z.id != "M") {
      if (z.id == "x" || z.id == "X") return Value::logical(false);
      if (z.id == "f") qFx(s, w);
      if (z.id == "?") hlpMenu(s, w);
      continue;
    }
    if (key == k::kMouseMove) {
      if (int c = commandAt(s, *w)) sel = c;
      continue;
    }
    auto change = [&](int to) {
      if (to != sel) w->selection[1] = 1;
      sel = to;
    };
    if (key == k::kRight) {
      change(sel % n + 1);
      continue;
    }
    if (key == k::kLeft) {
      change((sel + n - 2) % n + 1);
      continue;
    }
    if (key == k::kHome || key == k::kEnd) {
      change(key == k::kHome ? 1 : n);
      continue;
    }
    if (click && fromPull && w->mouseState == "E") {
      // The pull-down ended by a click outside it: a bar command takes the highlight, a click
      // inside the pull-down's options chose it.
      if (int c = commandAt(s, *w)) {
        change(c);
        w->mouseState.clear();
        if (!d.cmds[c - 1].hasPulldown()) {
          Key enter;
          if (isExitKey(s, w, k::kEnter, &enter))
            return enter.action ? enter.action("", 0, "") : Value();
        }
        continue;
      }
      w->mouseState.clear();
      if (pullResult.isLogical() && pullResult.boolean()) return pullResult;
      beepKey(s);
      continue;
    }
    if (click && !fromPull) {
      if (int c = commandAt(s, *w)) {
        change(c);
        if (d.cmds[c - 1].hasPulldown()) continue;
        key = k::kEnter;
      }
    }
    Key ek;
    if (isExitKey(s, w, key, &ek)) {
      if (fromPull && d.cmds[sel - 1].hasPulldown()) return pullResult;
      return ek.action ? ek.action("Q_MENUBAR", 0, "") : Value();
    }
    if (key == k::kEnter && !fromPull) {
      if (d.cmds[sel - 1].action) {
        result = d.cmds[sel - 1].action();
        if (result.isLogical() && !result.boolean()) return result;
      }
      continue;
    }
    if (fromPull && !(pullResult.isLogical())) {
      // The pull-down was left without a key of the bar (its own Esc): leave the bar too.
      return Value::logical(false);
    }
    beepKey(s);
  }
}

}  // namespace

int commandAt(xbase::Session& s, Window& w) {
  auto& d = bar(w);
  int r = mouseRow(s), c = mouseCol(s);
  if (r < d.row - 1 || r > d.row + 1) return 0;
  for (std::size_t i = 0; i < d.cmds.size(); ++i)
    if (c >= d.cols[i] && c < d.cols[i] + static_cast<int>(d.cmds[i].text.size()))
      return static_cast<int>(i) + 1;
  return 0;
}

WindowRef newMenuBar(xbase::Session& s, std::string type, int top, std::optional<int> left,
                     std::optional<int> right, std::optional<std::string> title, Value palette,
                     std::vector<BarCmd> items, std::vector<int> selection) {
  auto& scr = console(s).screen();
  auto d = std::make_shared<BarData>();
  d->cmds = std::move(items);
  int col = left.value_or(0) + 1;
  for (const auto& c : d->cmds) {
    d->cols.push_back(col);
    col += static_cast<int>(c.text.size()) + 1;
    if (c.onHighlight) d->someHighlight = true;
  }
  int width = d->cols.empty() ? 2 : d->cols.back() + static_cast<int>(d->cmds.back().text.size());
  int l, r;
  if (!left) {
    l = (scr.maxCol() - width - 1) / 2;
    r = l + width;
    for (auto& c : d->cols) c += l;
  } else {
    l = *left;
    r = std::max(right.value_or(0), width);
  }
  d->row = top + 1 + (title ? 2 : 0);
  int bottom = top + 2 + (title ? 2 : 0);
  auto w = newWindow(s, type + "b", top, l, bottom, r, title, std::move(palette));
  w->typeState = d;
  int n = static_cast<int>(d->cmds.size());
  if (selection.empty()) selection = {1, 1};
  if (selection.size() < 2) selection.push_back(1);
  selection[0] = std::clamp(selection[0], 1, std::max(1, n));
  w->selection = selection;
  std::weak_ptr<Window> weak = w;
  w->functionKeys.clear();
  w->functionKeys.push_back(newKey(-10, "Shift F1   - Ajutor documentatie si taste",
                                   [&s, weak](const std::string&, int, const std::string&) {
                                     hlpMenu(s, weak.lock());
                                     return Value::logical(true);
                                   }));
  w->exitKeys.clear();
  w->exitKeys.push_back(
      newKey(k::kEsc, "Esc        - Revenire fara selectie", yields(Value::logical(false))));
  w->messageLine = "Shift F1-ajutor, ENTER-acceptare, ESC-revenire";
  auto basic = w->frameBlock;
  w->frameBlock = [&s, basic](Window& win, const term::BoxChars& box, const term::JunctionChars& j,
                              const term::JunctionChars& j2) {
    basic(win, box, j, j2);
    auto& dd = bar(win);
    auto& sc = console(s).screen();
    const auto& junctions = term::singleJunctions(console(s).codec().console());
    for (std::size_t i = 1; i < dd.cols.size(); ++i) {
      sc.set(dd.row + 1, dd.cols[i] - 1, {junctions[2], uiState(s).colour});
      if (!win.title) sc.set(dd.row - 1, dd.cols[i] - 1, {junctions[0], uiState(s).colour});
    }
  };
  w->onCreate = [&s](Window& win) {
    auto& dd = bar(win);
    Key enter;
    if (isExitKey(s, nullptr, k::kEnter, &enter) || [&] {
          for (const auto& x : win.exitKeys)
            if (x.code == k::kEnter) return true;
          return false;
        }()) {
      for (int code : {k::kLeftDown, k::kLeftDouble}) {
        bool has = false;
        for (const auto& x : win.exitKeys) has = has || x.code == code;
        if (!has) win.exitKeys.push_back(newKey(code, "", yields(Value::logical(true))));
      }
    }
    const auto& junctions = term::singleJunctions(console(s).codec().console());
    const auto& frame = term::singleFrame(console(s).codec().console());
    win.mouseZones.clear();
    for (std::size_t i = 0; i < dd.cmds.size(); ++i) {
      if (i > 0) {
        console(s).screen().set(dd.row, dd.cols[i] - 1, {frame[7], roleAttr(s, kBorder)});
        if (win.title)
          console(s).screen().set(dd.row - 1, dd.cols[i] - 1, {junctions[0], roleAttr(s, kBorder)});
      }
      paintCommand(s, win, static_cast<int>(i) + 1, static_cast<int>(i) + 1 == win.selection[0]);
      int len = static_cast<int>(dd.cmds[i].text.size());
      win.mouseZones.push_back({"M", dd.row - 1, dd.cols[i], dd.row + 1, dd.cols[i] + len - 1,
                                std::to_string(i + 1), true});
    }
    if (mPresent(s)) bld24MZones(s, win.mouseZones, {{"?", "Help"}, {"f", "Fx"}, {"x", "Esc"}});
    return Value();
  };
  w->onRun = [&s, weak](Window&) { return runBar(s, weak.lock()); };
  return w;
}

Action chosenAction(const Window& w) {
  const auto& d = *static_cast<const BarData*>(w.typeState.get());
  if (w.selection.empty() || w.selection[0] < 1 || w.selection[0] > static_cast<int>(d.cmds.size()))
    return {};
  const BarCmd& c = d.cmds[w.selection[0] - 1];
  if (!c.hasPulldown()) return c.action;
  int o = w.selection.size() > 1 ? w.selection[1] : 1;
  if (o < 1 || o > static_cast<int>(c.pulldown.size())) return {};
  return c.pulldown[o - 1].action;
}

}  // namespace payora::ui
