// The reader loop of form windows: entering fields, the keys while a field has the focus,
// leaving a field with its validation and dependents, and the end check.
#include <algorithm>

#include "platform/term/keys.h"
#include "ui/colours.h"
#include "ui/form_state.h"
#include "ui/form_window.h"
#include "ui/keys.h"
#include "ui/messages.h"

namespace payora::ui {

using xbase::Value;
namespace k = term::key;

namespace {

// Key codes of the field editor besides the console's own Ctrl letters.
constexpr int kCtrlTDeleteWord = 532;
constexpr int kCtrlU = 533;
constexpr int kCtrlV = 534;
constexpr int kCtrlYClear = 537;

// Why a field is being left: a move to another field, or Enter / the end of the form (an
// invalid field then keeps the focus).
enum class Leave { kMove, kStay };

class Reader {
 public:
  Reader(xbase::Session& s, const WindowRef& w) : s_(s), w_(w), fs_(formSession(s)) {}

  Value run();

 private:
  GetField& field(int i) { return *fieldOf(items()[static_cast<std::size_t>(i) - 1]); }
  bool isField(int i) {
    return i >= 1 && i <= count() && fieldOf(items()[static_cast<std::size_t>(i) - 1]);
  }
  std::vector<Value>& items() { return formItems(*w_); }
  int count() { return static_cast<int>(items().size()); }
  FormData& data() { return *formData(*w_); }
  bool enterable(int i);
  int skip(int i, int dir);
  int firstBad();
  void focus(int i);
  // The key loop of field i; answers when the field is left (data().next set) or the read ends.
  void edit(int i);
  bool leave(int i, Leave how);
  void store(GetField& f);
  void reload(GetField& f);
  void undo(GetField& f);
  void refreshDependents(GetField& changed, bool& failed);
  int fieldAt(int row, int col);
  void endWith(const Key& key) {
    ending_ = key;
    data().next = 0;
  }
  void abandon(const Key& key) {
    abandonKey_ = key;
    abandoned_ = true;
    rs_.killed = true;
  }
  void placeCursor(GetField& f);

  xbase::Session& s_;
  WindowRef w_;
  FormSession& fs_;
  ReaderState rs_;
  Key ending_;
  Key abandonKey_;
  bool abandoned_ = false;
  int dir_ = 1;
  bool lastKeyExit_ = false;
  bool hintShown_ = false;
  bool changedHere_ = false;
  bool keyRead_ = false;
  Value original_;  // the active field's value when it got the focus
};

bool Reader::enterable(int i) {
  if (!isField(i)) return false;
  GetField& f = field(i);
  if (f.status() == kStatusDisplay) return false;
  if (f.when.isBlock()) {
    rs_.active = fieldOf(items()[static_cast<std::size_t>(i) - 1]);
    Value ok = callBlock(s_, f.when);
    if (ok.isLogical() && !ok.boolean()) return false;
  }
  return true;
}

// The field to enter from i in the direction dir_, or 0 when the read ends.
int Reader::skip(int i, int dir) {
  dir_ = dir;
  int turns = 0;
  for (int guard = 0; guard < 4 * count() + 8; ++guard) {
    if (i > rs_.last) {
      if (fs_.readExit || lastKeyExit_ || ++turns > 2) return 0;
      dir_ = -1;
      i = rs_.last;
      continue;
    }
    if (i < rs_.first) {
      if (fs_.readExit || ++turns > 2) return 0;
      dir_ = 1;
      i = rs_.first;
      continue;
    }
    if (enterable(i)) return i;
    i += dir_;
  }
  return 0;
}

int Reader::firstBad() {
  for (int i = 1; i <= count(); ++i)
    if (isField(i)) {
      int st = field(i).status();
      if (st == kStatusRequired || st == kStatusInvalid) return i;
    }
  return 0;
}

void Reader::store(GetField& f) {
  if (!f.editor.changed() || !f.editor.convertible(s_)) return;
  rs_.updated = true;
  changedHere_ = true;
  f.set(s_, f.editor.value(s_));
  f.editor.load(s_, f.get(s_), f.picture);
}

// The buffer again from the variable: the cursor stays where it was unless the value changed
// meanwhile (a closure cleared or replaced it), when it goes back to the start.
void Reader::reload(GetField& f) {
  int column = f.editor.cursorColumn();
  std::string before = f.editor.buffer();
  f.editor.load(s_, f.get(s_), f.picture);
  if (f.editor.buffer() == before) f.editor.moveToColumn(column);
  displayField(s_, f);
}

void Reader::undo(GetField& f) {
  f.set(s_, original_);
  f.editor.load(s_, original_, f.picture);
  changedHere_ = false;
  displayField(s_, f);
}

void Reader::placeCursor(GetField& f) {
  auto& scr = console(s_).screen();
  scr.setCursorShape(fs_.insert ? term::CursorShape::kInsert : term::CursorShape::kNormal);
  scr.setCursor(f.row, f.col + f.editor.cursorColumn());
}

void Reader::focus(int i) {
  FieldRef f = fieldOf(items()[static_cast<std::size_t>(i) - 1]);
  rs_.active = f;
  rs_.readVar = f->name;
  original_ = f->get(s_);
  f->editor.load(s_, original_, f->picture);
  f->editor.armClear();
  changedHere_ = false;
  displayField(s_, *f);
  hintShown_ = false;
  if (f->status() == kStatusInvalid) {
    std::string e = f->errorText();
    if (e.empty())
      beepErr(s_);
    else
      mesErr(s_, e);
  } else if (!mPresent(s_) && !f->hint().empty()) {
    mesHlp(s_, f->hint());
    hintShown_ = true;
  }
}

int Reader::fieldAt(int row, int col) {
  for (int i = 1; i <= count(); ++i) {
    if (!isField(i)) continue;
    GetField& f = field(i);
    int width = std::max(1, f.editor.displayWidth());
    if (row == f.row && col >= f.col && col < f.col + width) return i;
  }
  return 0;
}

void Reader::refreshDependents(GetField& changed, bool& failed) {
  if (std::find(rs_.refreshing.begin(), rs_.refreshing.end(), &changed) != rs_.refreshing.end())
    return;
  rs_.refreshing.push_back(&changed);
  const Value& deps = changed.slot(kCargoDependents);
  std::vector<Value> closures;
  if (deps.isArray())
    closures = deps.items();
  else if (deps.isBlock())
    closures.push_back(deps);
  FieldRef changedRef = rs_.active;
  for (const Value& c : closures) {
    Value result = c.isBlock() ? callBlock(s_, c) : c;
    std::vector<Value> found;
    if (result.isObject()) {
      found.push_back(result);
    } else if (result.isArray() && !result.items().empty()) {
      if (result.items()[0].isNumber())
        found.push_back(result);
      else
        found = result.items();
    }
    for (const Value& it : found) {
      FieldRef d = fieldOf(it);
      if (!d) {
        paintTextItem(s_, *w_, it);
        continue;
      }
      if (std::find(rs_.refreshing.begin(), rs_.refreshing.end(), d.get()) != rs_.refreshing.end())
        continue;
      const Value& init = d->slot(kCargoInitial);
      if (init.isBlock()) d->set(s_, callBlock(s_, init));
      d->editor.load(s_, d->get(s_), d->picture);
      displayField(s_, *d);
      bool ok = true;
      if (d->valid.isBlock()) {
        // The dependent's validators speak of the dependent.
        FieldRef keep = rs_.active;
        rs_.active = d;
        Value r = callBlock(s_, d->valid, {d->get(s_), Value::logical(true)});
        rs_.active = keep;
        ok = !(r.isLogical() && !r.boolean());
      }
      if (!ok) {
        if (!failed) changed.setErrorText(d->errorText());
        failed = true;
        setGetStatus(s_, fieldOf(Value::object(changed.shared_from_this())), kStatusInvalid);
      } else if (d->status() != kStatusDisplay) {
        setGetStatus(s_, d, kStatusValid);
      }
      refreshDependents(*d, failed);
    }
  }
  rs_.active = changedRef;
  rs_.refreshing.pop_back();
}

bool Reader::leave(int i, Leave how) {
  GetField& f = field(i);
  FieldRef self = fieldOf(items()[static_cast<std::size_t>(i) - 1]);
  bool changed = f.editor.changed() || changedHere_;
  if (!f.editor.convertible(s_)) {
    // A date that does not exist never reaches the variable.
    f.setErrorText(kBadDate);
    setGetStatus(s_, self, kStatusInvalid);
    if (how == Leave::kStay) {
      mesErr(s_, kBadDate);
      return false;
    }
    mesErr(s_, kBadDate, 1.0);
    f.editor.load(s_, f.get(s_), f.picture);
    displayField(s_, f);
    return true;
  }
  if (f.editor.changed()) {
    rs_.updated = true;
    f.set(s_, f.editor.value(s_));
  }
  if (rs_.killed) return true;
  bool ok = true;
  if (f.valid.isBlock()) {
    Value r = callBlock(s_, f.valid, {f.get(s_), Value::logical(changed)});
    ok = !(r.isLogical() && !r.boolean());
  }
  reload(f);
  if (changed) {
    bool failed = false;
    refreshDependents(f, failed);
    if (failed) ok = false;
  }
  if (ok) {
    if (f.status() != kStatusDisplay) setGetStatus(s_, self, kStatusValid);
    return true;
  }
  setGetStatus(s_, self, kStatusInvalid);
  std::string e = f.errorText();
  if (how == Leave::kStay || rs_.killed) {
    if (rs_.killed) return true;
    if (e.empty())
      beepErr(s_);
    else
      mesErr(s_, e);
    changedHere_ = false;
    return false;
  }
  if ((changed || hintShown_) && !e.empty()) mesErr(s_, e, 1.0);
  return true;
}

void Reader::edit(int i) {
  GetField& f = field(i);
  auto& con = console(s_);
  Key enterKey;
  bool enterExits = isExitKey(s_, w_, k::kEnter, &enterKey);
  // Goes to `target` after leaving this field; false when the field keeps the focus.
  auto moveTo = [&](int target, int dir, Leave how = Leave::kMove) {
    data().next = target;
    if (!leave(i, how)) return false;
    if (rs_.killed) return true;
    int next = data().next;
    if (next == 0) return true;
    data().next = skip(next, dir);
    return true;
  };
  auto endHere = [&](const Key& key) {
    if (!leave(i, Leave::kStay)) return false;
    endWith(key);
    return true;
  };
  for (;;) {
    placeCursor(f);
    int key;
    if (w_->mouseState == "A" && k::isMouse(w_->lastKey)) {
      key = w_->lastKey;
      w_->mouseState.clear();
    } else {
      key = xInkey(s_, 0.0);
    }
    keyRead_ = true;
    w_->lastKey = key;
    Key exitKey, found;
    lastKeyExit_ = isExitKey(s_, w_, key, &exitKey);
    // Function keys of the window and global keys.
    bool fkey = isFuncKey(s_, w_, key, &found) && found.action &&
                !(w_->functionKeysAllowed && !*w_->functionKeysAllowed);
    if (!fkey && !lastKeyExit_ && isGlobalKey(s_, key, &found) && found.action) fkey = true;
    if (fkey) {
      store(f);
      data().next = i;
      found.action("Q_READ", 0, rs_.readVar);
      reload(f);
      if (rs_.killed) return abandon(Key{});
      if (data().next != i && moveTo(data().next, data().next > i ? 1 : -1)) return;
      data().next = i;
      continue;
    }
    if (key == k::kLeftDown) {
      MouseZone z;
      if (mZone(s_, *w_, "", &z)) {
        const std::string& id = z.id;
        if (id == "X" || id == "x") {
          undo(f);
          return abandon(Key{});
        }
        if (id == "?") {
          formHelp(s_, w_);
          continue;
        }
        if (id == "h") {
          store(f);
          fieldHelp(s_);
          reload(f);
          continue;
        }
        if (id == "f") {
          store(f);
          qFx(s_, w_);
          reload(f);
          if (rs_.killed) return abandon(Key{});
          continue;
        }
        if (id == "P") {
          key = kCtrlV;
        } else if (id == "A") {
          if (moveTo(rs_.first, 1)) return;
          continue;
        } else if (id == "Z") {
          if (moveTo(rs_.last, -1)) return;
          continue;
        } else if (id == "u") {
          if (moveTo(i - 1, -1)) return;
          continue;
        } else if (id == "d") {
          if (moveTo(i + 1, 1)) return;
          continue;
        } else if (id == "S") {
          if (endHere(enterKey)) return;
          continue;
        }
      }
    }
    if (key == kCtrlV) {
      std::string clip = con.clipboard();
      char t = f.editor.type();
      bool digit = !clip.empty() && ((clip[0] >= '0' && clip[0] <= '9') || clip[0] == '-');
      if (!clip.empty() && (t == 'C' || t == 'D' || (t == 'N' && digit)))
        con.pushText(clip);
      else
        beepKey(s_);
      continue;
    }
    if (key == k::kLeftDown) {
      int j = fieldAt(mouseRow(s_), mouseCol(s_));
      if (j == i) {
        f.editor.moveToColumn(mouseCol(s_) - f.col);
        continue;
      }
      if (j > 0 && isField(j) && field(j).status() != kStatusDisplay) {
        if (moveTo(j, j > i ? 1 : -1)) return;
        continue;
      }
      if (moverW(s_, *w_) && mLeftDown(s_) && !inMultiWindowL(s_, *w_)) {
        moveWindow(s_, *w_, [this](Window&, int dr, int dc) {
          for (auto& it : items())
            if (FieldRef g = fieldOf(it)) {
              g->row += dr;
              g->col += dc;
            }
        });
        continue;
      }
      if (lastKeyExit_ && exitKey.action && endHere(exitKey)) return;
      continue;
    }
    if (key == k::kRightDown) {
      int j = fieldAt(mouseRow(s_), mouseCol(s_));
      if (j > 0 && isField(j) && field(j).status() != kStatusDisplay) {
        qKeyboard(s_, {k::kF1});
        if (j != i && moveTo(j, j > i ? 1 : -1)) return;
      }
      continue;
    }
    switch (key) {
      case k::kHome:
        if (moveTo(rs_.first, 1)) return;
        continue;
      case k::kEnd:
        if (moveTo(rs_.last, -1)) return;
        continue;
      case k::kUp:
      case k::kCtrlLeft:
        if (moveTo(i - 1, -1)) return;
        continue;
      case k::kDown:
      case k::kCtrlRight:
        if (moveTo(i + 1, 1)) return;
        continue;
      default:
        break;
    }
    if (key == k::kEsc && lastKeyExit_) {
      mesWar(s_, kEscAbandon, 1.0);
      undo(f);
      return abandon(exitKey);
    }
    if (key == k::kEnter) {
      if (i == rs_.last && enterExits) {
        if (endHere(enterKey)) return;
        continue;
      }
      // Enter confirms the field: an invalid one keeps the focus.
      if (moveTo(i + 1, 1, Leave::kStay)) return;
      continue;
    }
    bool edited = true;
    switch (key) {
      case kCtrlU:
      case k::ctrl('u'):
        undo(f);
        break;
      case k::kIns:
        fs_.insert = !fs_.insert;
        break;
      case k::kRight:
        f.editor.right();
        break;
      case k::kLeft:
        f.editor.left();
        break;
      case k::kBackspace:
        f.editor.backspace();
        break;
      case k::kDel:
        f.editor.del();
        break;
      case kCtrlTDeleteWord:
      case k::ctrl('t'):
        f.editor.deleteWordRight();
        break;
      case kCtrlYClear:
      case k::kCtrlY:
        f.editor.clear();
        break;
      default:
        edited = false;
    }
    if (edited) {
      displayField(s_, f);
      continue;
    }
    if (lastKeyExit_) {
      if (endHere(exitKey)) return;
      continue;
    }
    if (key == k::kMouseMove) {
      if (hasMessageLineZone(s_, *w_)) pMessMZone(s_, w_->mouseZones);
      continue;
    }
    int top = f.editor.wideCharacters() ? 255 : 127;
    if (key >= 32 && key <= top) {
      char c = static_cast<char>(key);
      if (f.editor.type() == 'N' && (c == '.' || c == ',')) {
        f.editor.toDecimals();
        displayField(s_, f);
        continue;
      }
      if (!f.editor.put(c, fs_.insert)) {
        beepKey(s_);
        continue;
      }
      displayField(s_, f);
      if (f.editor.typedOut() && !fs_.confirm && i != rs_.last) {
        if (moveTo(i + 1, 1)) return;
      }
      continue;
    }
    beepKey(s_);
  }
}

Value Reader::run() {
  if (!w_->has('K')) s_.assign("Q_DOCOPEL", Value::character("wget"));
  if (fs_.format.isBlock()) callBlock(s_, fs_.format);
  auto& scr = console(s_).screen();
  auto endCursor = [&] { scr.setCursor(std::max(0, scr.maxRow() - 1), 0); };
  if (!formData(*w_) || items().empty()) {
    endCursor();
    return Value::logical(false);
  }
  rs_.window = w_;
  fs_.reads.push_back(&rs_);
  struct Pop {
    FormSession& fs;
    ~Pop() { fs.reads.pop_back(); }
  } pop{fs_};
  isExitKey(s_, w_, k::kEnter, &ending_);
  for (int i = 1; i <= count(); ++i)
    if (isField(i) && field(i).status() != kStatusDisplay) {
      if (!rs_.first) rs_.first = i;
      rs_.last = i;
    }
  // What the variables held before the read: given back when the read is abandoned.
  std::vector<std::pair<FieldRef, Value>> before;
  for (auto& it : items())
    if (FieldRef f = fieldOf(it)) {
      if (!f->owner.lock()) f->owner = w_;
      before.emplace_back(f, f->get(s_));
    }
  scr.setCursorShape(fs_.insert ? term::CursorShape::kInsert : term::CursorShape::kNormal);
  if (rs_.first == 0) {
    // Nothing to edit: the form ends at once, as if every field had been skipped.
    endCursor();
    fs_.lastUpdated = false;
    return ending_.action ? ending_.action("Q_READ", 0, "") : Value::logical(false);
  }
  int start = w_->selection.empty() ? 1 : w_->selection[0];
  data().next = skip(std::clamp(start, rs_.first, rs_.last), 1);
  bool checkedWithoutKey = false;
  try {
    for (;;) {
      if (rs_.killed) {
        abandoned_ = true;
        break;
      }
      if (data().next == 0) {
        if (int bad = firstBad()) {
          if (checkedWithoutKey && !keyRead_) {
            // The field to fix cannot take the focus: the form can never be completed.
            abandoned_ = true;
            break;
          }
          checkedWithoutKey = true;
          keyRead_ = false;
          mesErr(s_, kIncompleteFields, 1.0);
          data().next = skip(bad, 1);
          if (data().next == 0) {
            abandoned_ = true;
            break;
          }
          continue;
        }
        if (w_->formHook && !isTrue(w_->formHook(*w_))) {
          data().next = skip(rs_.first, 1);
          if (data().next == 0) break;
          continue;
        }
        break;
      }
      int i = data().next;
      focus(i);
      edit(i);
    }
  } catch (...) {
    fs_.lastUpdated = rs_.updated;
    throw;
  }
  fs_.lastUpdated = rs_.updated;
  endCursor();
  Value result;
  if (abandoned_) {
    // Esc answers its own action's result; a killed read or the close box answer false.
    result = abandonKey_.action ? abandonKey_.action("Q_READ", 0, rs_.readVar) : Value();
    if (!result.isLogical()) result = Value::logical(false);
  } else {
    result = ending_.action ? ending_.action("Q_READ", 0, rs_.readVar) : Value();
  }
  // A form that was not accepted leaves the variables as it found them.
  if (abandoned_ || (result.isLogical() && !result.boolean())) {
    for (auto& [f, v] : before) f->set(s_, v);
    for (auto& [f, v] : before) {
      f->editor.load(s_, v, f->picture);
      displayField(s_, *f);
    }
  }
  return result;
}

}  // namespace

Value runRead(xbase::Session& s, const WindowRef& w) {
  if (!w) return Value::logical(false);
  Reader r(s, w);
  return r.run();
}

}  // namespace payora::ui
