// The browse window's loop: keys and clicks turned into pending movements, filter typing and
// column changes; the display is stabilized between keys and whenever the keyboard is idle.
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/dbf/table.h"
#include "platform/term/headless_console.h"
#include "platform/term/keys.h"
#include "platform/xbase/lib/text.h"
#include "platform/xbase/lib/transform.h"
#include "ui/browse_column.h"
#include "ui/browse_state.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/messages.h"

namespace payora::ui {

using xbase::Value;
namespace k = term::key;

namespace {

// The dialect's codes of the control keys the browse names, and the terminal's plain ones.
constexpr int kCtrlL = 524, kCtrlN = 526, kCtrlT = 532, kCtrlY = 537, kAltT = 276;
constexpr int kWheelUp = 1014, kWheelDown = 1015;
bool is(int key, int code, int plain) { return key == code || key == plain; }

bool findKey(const std::vector<Key>& keys, int code, Key* out) {
  for (const auto& x : keys)
    if (x.code == code) {
      if (out) *out = x;
      return true;
    }
  return false;
}

class BrowseLoop {
 public:
  BrowseLoop(xbase::Session& s, Window& w, dbf::Table& t)
      : s_(s), w_(w), t_(t), st_(browseState(w)) {}

  Value run();

 private:
  int nextKey();
  bool stabilize() { return stabilizeIn(s_, w_, t_, true); }
  void selectRowAtMouse();
  void dragStep();
  void changeColumn(int column);
  void stepColumn(int dir);
  void typed(int key);
  void afterFilterChange();
  bool inList() const;
  int listRowAtMouse() const;

  xbase::Session& s_;
  Window& w_;
  dbf::Table& t_;
  BrowseState& st_;
  bool dragging_ = false;
};

bool BrowseLoop::inList() const {
  MouseZone z;
  return mZone(s_, w_, "L", &z);
}

int BrowseLoop::listRowAtMouse() const { return mouseRow(s_) - listTop(w_) + 1; }

void BrowseLoop::selectRowAtMouse() {
  int row = listRowAtMouse();
  if (row < 1 || row > st_.painted) return;
  if (isStable(w_) && st_.hilited > 0) {
    int cur = selRow(w_);
    if (row == cur) return;
    auto& scr = console(s_).screen();
    int top = listTop(w_);
    scr.paint({top + cur - 1, w_.left + 1, top + cur - 1, w_.right - 1}, roleAttr(s_, kNormal));
    scr.paint({top + row - 1, w_.left + 1, top + row - 1, w_.right - 1}, roleAttr(s_, kSelected));
    st_.hilited = row;
    selRow(w_) = row;
    st_.recno = st_.shown[static_cast<std::size_t>(row) - 1];
    st_.atEdge = 0;
    t_.goTo(st_.recno);
  } else {
    st_.lines += row - selRow(w_);
  }
}

// While the button is held above or below the list, one line per poll.
void BrowseLoop::dragStep() {
  if (!dragging_ || !mLeftDown(s_)) {
    dragging_ = false;
    return;
  }
  int row = listRowAtMouse();
  if (row < 1)
    --st_.lines;
  else if (row > st_.rows)
    ++st_.lines;
}

int BrowseLoop::nextKey() {
  if (w_.mouseState == "A") {
    w_.mouseState.clear();
    stabilizeIn(s_, w_, t_, false);
    return w_.lastKey;
  }
  stabilize();
  for (;;) {
    int key;
    if (isStable(w_) && !dragging_) {
      placeCursor(s_, w_);
      key = qInkey(s_, 0.0);
    } else {
      key = qInkey(s_, 0.03);
    }
    if (key != 0) return key;
    dragStep();
    stabilize();
  }
}

void BrowseLoop::afterFilterChange() {
  requestJump(w_, -1);
  st_.atEdge = 0;
  paintFilterRow(s_, w_);
  placeCursor(s_, w_);
}

void BrowseLoop::changeColumn(int column) {
  if (column == selColumn(w_)) return;
  selColumn(w_) = column;
  int key = st_.keyColumn;
  decideKeyColumn(s_, w_, &t_, column);
  if (key != st_.keyColumn && boxSd() && w_.framed()) {
    // The key column's mark sits on the frame line above the filter row.
    int old = setColor(s_, kActBorder);
    const auto& cp = console(s_).codec().console();
    w_.frameBlock(w_, term::singleFrame(cp), term::singleJunctions(cp), term::singleJunctions(cp));
    setColor(s_, old);
    paintHeaders(s_, w_);
  }
  placeCursor(s_, w_);
}

void BrowseLoop::stepColumn(int dir) {
  int n = columnCount(w_);
  int c = selColumn(w_);
  for (int i = 0; i < n; ++i) {
    c = (c - 1 + dir + n) % n + 1;
    if (usableColumn(w_, c)) break;
  }
  if (usableColumn(w_, c)) changeColumn(c);
}

void BrowseLoop::typed(int key) {
  const Value& c = browseColumn(w_, selColumn(w_));
  if (!colHasFilter(c) || key > colCharLimit(c)) {
    beepKey(s_);
    return;
  }
  std::size_t limit = static_cast<std::size_t>(colWidth(c));
  auto order = colOrder(c);
  if (order && *order > 0) limit = xbase::transform(s_, colValue(s_, c), colPicture(c)).size();
  std::string& text = colFilterText(c);
  auto& con = console(s_);
  bool added = false;
  for (;;) {
    if (text.size() >= limit) {
      beepKey(s_);
      break;
    }
    std::string ch(1, static_cast<char>(key));
    if (!colKeepCase(c))
      ch = xbase::upper(ch);
    else if (!colPicture(c).empty()) {
      std::string through = xbase::transform(s_, Value::character(ch), colPicture(c));
      if (!through.empty()) ch = through.substr(0, 1);
    }
    text += ch;
    added = true;
    int next = con.peekKey();
    if (next < 32 || next > colCharLimit(c)) break;
    con.readKey(0);
    key = next;
  }
  if (added) afterFilterChange();
}

Value BrowseLoop::run() {
  if (t_.filterText() != st_.tableFilter) {
    st_.tableFilter = t_.filterText();
    requestJump(w_, -1);
  }
  paintFilterRow(s_, w_);
  bool filters = st_.hasFilters || st_.hiddenOnly;
  if (filters && columnCount(w_) > 0 && !usableColumn(w_, selColumn(w_))) stepColumn(-1);
  for (;;) {
    int key = nextKey();
    bool left = key == k::kLeftDown || key == k::kLeftDouble;
    bool right = key == k::kRightDown || key == k::kRightDouble;
    MouseZone z;
    bool zone = k::isMouse(key) && mZone(s_, w_, "", &z);

    // Clicks on the zones and in the list.
    if (left && zone && z.id != "L" && z.id != "F") {
      if (z.id == "x" || z.id == "X") return Value::logical(false);
      if (z.id == "S") {
        stabilizeIn(s_, w_, t_, false);
        return Value::logical(true);
      }
      if (z.id == "f") {
        qFx(s_, activeWindow(s_));
        continue;
      }
      if (z.id == "h") {
        filterHelp(s_, w_);
        continue;
      }
      if (z.id == "?") {
        browseHelp(s_, w_);
        continue;
      }
      const std::string& id = z.id;
      if (id == "A" || id == "Z") {
        int where = id == "A" ? -1 : 1;
        if (st_.jump == where || (st_.atEdge == where && isStable(w_)))
          beepKey(s_);
        else
          requestJump(w_, where);
        continue;
      }
      if (id == "D") ++st_.pages;
      if (id == "U") --st_.pages;
      if (id == "d") ++st_.lines;
      if (id == "u") --st_.lines;
      if (id == "D" || id == "U" || id == "d" || id == "u") continue;
    }
    if ((left || (key == k::kMouseMove && mLeftDown(s_))) && inList()) {
      selectRowAtMouse();
      dragging_ = mLeftDown(s_);
    } else if (key == k::kMouseMove && dragging_) {
      dragStep();
    }
    if (key == k::kLeftDown && mLeftDown(s_) && !zone && !w_.has('*') && moverW(s_, w_) &&
        !inList()) {
      moveWindow(s_, w_);
      continue;
    }
    if (key == k::kRightDown && inList()) {
      Key f10;
      if (findKey(w_.functionKeys, -9, &f10) && f10.action) {
        selectRowAtMouse();
        stabilizeIn(s_, w_, t_, false);
        f10.action("QF_BROWSE", 0, "");
        continue;
      }
    }

    // Exit keys; a click counts only in the list, or over another window of a running set.
    Key exit;
    if (findKey(w_.exitKeys, key, &exit)) {
      bool counts = true;
      if (k::isMouse(key)) {
        counts = inMultiWindowL(s_, w_) ? mmWin(s_, nullptr, &w_) > 0 : inList();
      }
      if (counts) {
        if (key == k::kLeftDouble) {
          stabilizeIn(s_, w_, t_, false);
          pause(s_, 0.1);
        }
        return exit.action ? exit.action("QF_BROWSE", 0, "") : Value();
      }
    }

    if (st_.menuMode) {
      if (key == k::kLeft || key == k::kRight) return Value();
      if (k::isMouse(key) && key != k::kMouseMove && st_.bar && mZone(s_, *st_.bar, "M")) {
        w_.mouseState.assign(1, 'E');  // (a literal here trips a false -Wrestrict in g++ 12)
        return Value();
      }
      if (key == k::kEnter) {
        stabilizeIn(s_, w_, t_, false);
        return Value::logical(true);
      }
    }

    if (key == k::kHome || key == k::kEnd) {
      int where = key == k::kHome ? -1 : 1;
      if (st_.jump == where || (st_.atEdge == where && isStable(w_)))
        beepKey(s_);
      else
        requestJump(w_, where);
      continue;
    }
    if (key == k::kPgDn) {
      ++st_.pages;
      continue;
    }
    if (key == k::kPgUp) {
      --st_.pages;
      continue;
    }
    if (key == k::kUp || key == kWheelUp) {
      --st_.lines;
      continue;
    }
    if (key == k::kDown || key == kWheelDown) {
      ++st_.lines;
      continue;
    }
    if (is(key, kCtrlL, 12)) {
      markOutOfDate(w_);
      continue;
    }
    if (is(key, kCtrlN, 14)) {
      st_.scanLock = !st_.scanLock;
      continue;
    }
    if (is(key, kCtrlT, 20) || key == kAltT) {
      if (columnCount(w_) == 0) {
        beepKey(s_);
        continue;
      }
      stabilizeIn(s_, w_, t_, false);
      columnTotal(s_, w_, t_, key == kAltT);
      continue;
    }

    if (filters && columnCount(w_) > 0) {
      if ((left || right) && zone && z.id == "F") {
        int column = std::atoi(z.text.value_or("0").c_str());
        if (column != selColumn(w_) && usableColumn(w_, column)) changeColumn(column);
        if (right) {
          stabilizeIn(s_, w_, t_, false);
          filterHelp(s_, w_);
        }
        continue;
      }
      if (key == k::kCtrlLeft || key == k::kCtrlRight) {
        stepColumn(key == k::kCtrlLeft ? -1 : 1);
        continue;
      }
      const Value& c = browseColumn(w_, selColumn(w_));
      if (is(key, kCtrlY, k::kCtrlY)) {
        if (colFilterText(c).empty()) {
          beepKey(s_);
          continue;
        }
        colFilterText(c).clear();
        keyColumnAfterClear(s_, w_, &t_);
        afterFilterChange();
        continue;
      }
      if (key == k::kBackspace) {
        std::string& text = colFilterText(c);
        if (text.empty()) {
          beepKey(s_);
          continue;
        }
        text.pop_back();
        if (text.empty()) keyColumnAfterClear(s_, w_, &t_);
        afterFilterChange();
        continue;
      }
      if (key >= 32 && key <= 255) {
        typed(key);
        continue;
      }
    }

    if (key == k::kMouseMove) {
      if (zone || hasMessageLineZone(s_, w_)) pMessMZone(s_, w_.mouseZones);
      continue;
    }
    if (k::isMouse(key) || key == 0) continue;
    beepKey(s_);
  }
}

}  // namespace

Value runBrowse(xbase::Session& s, Window& w) {
  BrowseScope scope(s, w);
  if (!scope.table()) {
    mesErr(s, "Fisierul ferestrei nu este deschis !", 0.0);
    return Value::logical(false);
  }
  BrowseLoop loop(s, w, *scope.table());
  return loop.run();
}

}  // namespace payora::ui
