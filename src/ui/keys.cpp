#include "ui/keys.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/term/headless_console.h"
#include "platform/term/keys.h"
#include "ui/colours.h"

namespace payora::ui {

using xbase::Value;

Key newKey(std::optional<int> code, std::string text, KeyAction action) {
  return Key{code, std::move(text), std::move(action)};
}

KeyAction yields(Value v) {
  return [v](const std::string&, int, const std::string&) { return v; };
}

Key setKeyIn(std::vector<Key>& list, const Key& key) {
  if (!key.code) return Key{};
  auto it =
      std::find_if(list.begin(), list.end(), [&](const Key& k) { return k.code == key.code; });
  Key previous = it == list.end() ? Key{} : *it;
  if (!key.action) {
    if (it != list.end()) list.erase(it);
  } else if (it != list.end()) {
    it->text = key.text;
    it->action = key.action;
  } else {
    list.push_back(key);
  }
  return previous;
}

namespace {

WindowRef orActive(xbase::Session& s, WindowRef w) { return w ? w : activeWindow(s); }

bool findIn(const std::vector<Key>& list, int code, Key* key) {
  for (const auto& k : list)
    if (k.code == code) {
      if (key) *key = k;
      return true;
    }
  return false;
}

}  // namespace

Key setExitKey(xbase::Session& s, WindowRef w, const Key& key) {
  w = orActive(s, w);
  return w ? setKeyIn(w->exitKeys, key) : Key{};
}
Key setFuncKey(xbase::Session& s, WindowRef w, const Key& key) {
  w = orActive(s, w);
  return w ? setKeyIn(w->functionKeys, key) : Key{};
}
Key setGlobalKey(xbase::Session& s, const Key& key) { return setKeyIn(uiState(s).globalKeys, key); }
bool isExitKey(xbase::Session& s, WindowRef w, int code, Key* key) {
  w = orActive(s, w);
  return w && findIn(w->exitKeys, code, key);
}
bool isFuncKey(xbase::Session& s, WindowRef w, int code, Key* key) {
  w = orActive(s, w);
  return w && findIn(w->functionKeys, code, key);
}
bool isGlobalKey(xbase::Session& s, int code, Key* key) {
  return findIn(uiState(s).globalKeys, code, key);
}

bool swichGlobalKeys(xbase::Session& s, std::optional<bool> on) {
  auto& st = uiState(s);
  bool previous = st.globalKeysOn;
  if (!on) return previous;
  if (!st.savedGlobalKeys) st.savedGlobalKeys = st.globalKeys;
  if (*on) {
    st.globalKeys = *st.savedGlobalKeys;
  } else {
    std::vector<Key> kept;
    for (const auto& k : st.globalKeys)
      if (k.code == -8 || k.code == -20) kept.push_back(k);
    st.globalKeys = kept;
  }
  st.globalKeysOn = *on;
  return previous;
}

namespace {

double timeoutOf(std::optional<double> wait) {
  if (!wait) return 0.0;        // only look
  if (*wait == 0) return -1.0;  // for ever
  return *wait;
}

}  // namespace

int xInkey(xbase::Session& s, std::optional<double> wait, const std::string& mode) {
  auto& con = console(s);
  auto& st = uiState(s);
  // Keyboard and every mouse event but the right-button release.
  const int mask = term::key::kEventAll & ~term::key::kEventRightUp;
  for (;;) {
    int k = con.readKey(timeoutOf(wait), mask);
    if (k == term::key::kLeftDown) st.leftDown = true;
    if (k == term::key::kLeftUp) {
      st.leftDown = false;
      continue;  // releases are not returned
    }
    if (k == term::key::kLeftDown && mode.find('*') == std::string::npos) {
      // The release between the two presses of a double click does not end the wait.
      int next = con.readKey(0.2, mask & ~term::key::kEventMove);
      if (next == term::key::kLeftUp) {
        st.leftDown = false;
        next = con.readKey(0.2, mask & ~term::key::kEventMove);
      }
      if (next == term::key::kLeftDouble) return next;
      if (next == term::key::kLeftUp) st.leftDown = false;
    }
    return k;
  }
}

int qInkey(xbase::Session& s, std::optional<double> wait, const std::string& mode) {
  auto& st = uiState(s);
  for (;;) {
    int k = xInkey(s, wait, mode);
    if (k == 0) return 0;
    WindowRef w = activeWindow(s);
    if (w) w->lastKey = k;
    if (!st.hotKeys) return k;
    Key key;
    if (w && isFuncKey(s, w, k, &key) && key.action) {
      if (w->functionKeysAllowed && !*w->functionKeysAllowed)
        beepKey(s);
      else
        key.action("Q_INKEY", 0, "");
      continue;
    }
    if (isGlobalKey(s, k, &key) && key.action) {
      key.action("Q_INKEY", 0, "");
      continue;
    }
    return k;
  }
}

void qKeyboard(xbase::Session& s, const std::vector<int>& codes) { console(s).pushKeys(codes); }

void clearKeyboard(xbase::Session& s) { console(s).clearTypeahead(); }

bool mPresent(xbase::Session& s, std::optional<bool> flag) {
  auto& st = uiState(s);
  if (flag) st.mousePresent = *flag;
  if (!st.mousePresent) {
    const char* v = std::getenv("Q_MOUSE");
    std::string t = v ? v : "";
    while (!t.empty() && t.back() == ' ') t.pop_back();
    for (auto& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    st.mousePresent = t != "OFF";
  }
  return *st.mousePresent && st.console && st.console->mousePresent();
}

bool mLeftDown(xbase::Session& s) { return uiState(s).leftDown; }
void mStart(xbase::Session& s) { uiState(s).mousePresent.reset(); }
int mouseRow(xbase::Session& s) { return console(s).mouse().row; }
int mouseCol(xbase::Session& s) { return console(s).mouse().col; }

bool mZone(xbase::Session& s, const Window& w, const std::string& id, MouseZone* zone, int* index) {
  int r = mouseRow(s), c = mouseCol(s);
  for (std::size_t i = 0; i < w.mouseZones.size(); ++i) {
    const auto& z = w.mouseZones[i];
    if (!z.enabled || z.id.compare(0, id.size(), id) != 0) continue;
    if (r >= z.top && r <= z.bottom && c >= z.left && c <= z.right) {
      if (zone) *zone = z;
      if (index) *index = static_cast<int>(i) + 1;
      return true;
    }
  }
  return false;
}

bool mSetActive(xbase::Session&, Window& w, std::optional<bool> enabled, int index) {
  if (index < 1 || index > static_cast<int>(w.mouseZones.size())) return false;
  bool previous = w.mouseZones[index - 1].enabled;
  if (enabled) w.mouseZones[index - 1].enabled = *enabled;
  return previous;
}

bool mExit(xbase::Session& s, const Window& w) {
  if (!mPresent(s) || !w.framed() || w.has('I')) return false;
  return !(w.has('x') && !w.has('X'));
}

bool moverW(xbase::Session& s, const Window& w) {
  return w.rect().contains(mouseRow(s), mouseCol(s));
}

int mmWin(xbase::Session& s, const std::vector<WindowRef>* windows, const Window* w) {
  auto& st = uiState(s);
  const std::vector<WindowRef>* set = windows;
  if (!set) {
    for (auto it = st.multiStack.rbegin(); it != st.multiStack.rend() && !set; ++it)
      if (!w ||
          std::any_of(it->begin(), it->end(), [&](const WindowRef& x) { return x.get() == w; }))
        set = &*it;
  }
  if (!set) return 0;
  for (std::size_t i = 0; i < set->size(); ++i) {
    const Window& x = *(*set)[i];
    if (&x == w || x.has('I')) continue;
    if (moverW(s, x)) return static_cast<int>(i) + 1;
  }
  return 0;
}

int row24MZones(xbase::Session& s) { return console(s).screen().maxRow() - 1; }

void bld24MZones(xbase::Session& s, std::vector<MouseZone>& zones,
                 const std::vector<ZoneSpec>& specs) {
  int last = console(s).screen().maxRow();
  int lastCol = console(s).screen().maxCol();
  int total = static_cast<int>(specs.size()) - 1;
  for (const auto& z : specs) total += static_cast<int>(z.label.size()) + 2;
  int start = (lastCol - total) / 2;
  for (const auto& z : specs) {
    int len = static_cast<int>(z.label.size());
    zones.push_back({z.id, last - 1, start, last, start + len + 1, " " + z.label + " ", z.enabled});
    start += len + 3;
  }
}

bool hasMessageLineZone(xbase::Session& s, const Window& w) {
  int last = console(s).screen().maxRow();
  return std::any_of(w.mouseZones.begin(), w.mouseZones.end(),
                     [&](const MouseZone& z) { return z.enabled && z.bottom == last; });
}

void pMessMZone(xbase::Session& s, std::vector<MouseZone>& zones) {
  auto& con = console(s);
  auto& scr = con.screen();
  con.beginBatch();
  int last = scr.maxRow();
  scr.clear({last, 0, last, scr.maxCol()}, roleAttr(s, kHelp));
  int r = mouseRow(s), c = mouseCol(s);
  MouseZone* closeBox = nullptr;
  for (auto& z : zones) {
    if (z.bottom == last) {
      bool inside = r >= z.top && r <= z.bottom && c >= z.left && c <= z.right;
      int role = !z.enabled ? kHelp : inside ? kSelected : kUnselect;
      con.write(last, z.left, z.text.value_or(""), roleAttr(s, role));
    } else if (z.enabled && z.id == "X") {
      // Only the close box has a hover state; the body zones ("M") keep their text.
      closeBox = &z;
    }
  }
  if (closeBox) {
    bool inside =
        r >= closeBox->top && r <= closeBox->bottom && c >= closeBox->left && c <= closeBox->right;
    std::optional<std::string> now = inside ? std::optional<std::string>("X") : std::nullopt;
    if (now != closeBox->text) {
      closeBox->text = now;
      con.write(closeBox->top, closeBox->left, inside ? " X " : " X ",
                roleAttr(s, inside ? kSelected : kBorder));
    }
  }
  con.endBatch();
}

void addCloseBox(xbase::Session& s, Window& w) {
  if (mExit(s, w)) w.mouseZones.push_back({"X", w.top, w.right - 3, w.top, w.right - 1, {}, true});
}

void pause(xbase::Session& s, double seconds) {
  console(s).flush();
  if (auto* h = dynamic_cast<term::HeadlessConsole*>(uiState(s).console))
    h->advanceClock(seconds);
  else
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

namespace {

bool beepOff() {
  const char* v = std::getenv("BEEP");
  std::string t = v ? v : "";
  while (!t.empty() && t.back() == ' ') t.pop_back();
  for (auto& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return t == "OFF";
}

void tone(xbase::Session& s, int hz, int ticks, bool silent) {
  if (silent || beepOff()) {
    pause(s, 0.1);  // instead of the tone
    return;
  }
  console(s).beep(hz, ticks * 1000 / 18);
}

// The flash: every cell of the message line in its first cell's colour turns WARNING.
template <class F>
void flash(xbase::Session& s, F&& sound) {
  auto& con = console(s);
  auto& scr = con.screen();
  int last = scr.maxRow();
  term::ScreenImage saved = scr.save({last, 0, last, scr.maxCol()});
  term::Attr first = scr.at(last, 0).attr;
  term::Attr warn = roleAttr(s, kWarning);
  for (int c = 0; c <= scr.maxCol(); ++c)
    if (scr.at(last, c).attr == first) scr.set(last, c, {scr.at(last, c).ch, warn});
  con.flush();
  sound();
  scr.restore(last, 0, saved);
}

}  // namespace

bool beepKey(xbase::Session& s, bool silent) {
  flash(s, [&] { tone(s, 150, 1, silent); });
  return silent;
}
bool beepWar(xbase::Session& s, bool silent) {
  flash(s, [&] { tone(s, 300, 5, silent); });
  return silent;
}
bool beepErr(xbase::Session& s, bool silent) {
  tone(s, 349, 3, silent);
  tone(s, 300, 5, silent);
  return silent;
}

std::vector<std::string> sortKeyLines(std::vector<std::string> lines) {
  auto isAltLetter = [](const std::string& l) {
    return l.size() >= 6 && l.compare(0, 4, "Alt ") == 0 && l[5] == ' ';
  };
  auto sortKey = [](const std::string& l) {
    std::string name = l.substr(0, std::min<std::size_t>(l.size(), 11));
    std::string rest = l.substr(name.size());
    std::string upper = name;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string suffix;
    for (auto [word, mark] : {std::pair{"SHIFT", "11111"}, {"CTRL", "2222"}, {"ALT", "333"}}) {
      std::string w = word;
      if (upper.compare(0, w.size(), w) == 0 &&
          (upper.size() == w.size() || upper[w.size()] == ' ')) {
        name = name.substr(w.size());
        suffix = mark;
        break;
      }
    }
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    std::string key = name;
    std::size_t end = key.find(' ');
    std::string keyName = key.substr(0, end);
    if (keyName.size() == 2 && (keyName[0] == 'F' || keyName[0] == 'f') &&
        std::isdigit(static_cast<unsigned char>(keyName[1])))
      keyName = std::string("F ") + keyName[1];
    return keyName + suffix + " " + rest;
  };
  std::vector<std::string> alt, other;
  for (auto& l : lines) (isAltLetter(l) ? alt : other).push_back(l);
  std::stable_sort(other.begin(), other.end(), [&](const std::string& a, const std::string& b) {
    return sortKey(a) < sortKey(b);
  });
  other.insert(other.end(), alt.begin(), alt.end());
  return other;
}

}  // namespace payora::ui
