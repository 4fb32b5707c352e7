#include "ui/calculator.h"

#include <algorithm>
#include <cstdio>

#include "platform/term/keys.h"
#include "platform/xbase/lib/text.h"
#include "platform/xbase/lib/transform.h"
#include "ui/browse_column.h"
#include "ui/browse_state.h"
#include "ui/colours.h"
#include "ui/form_window.h"
#include "ui/keys.h"
#include "ui/memo_editor.h"
#include "ui/window.h"

namespace payora::ui {

using xbase::Value;
namespace k = term::key;

namespace {

const int kCalculatorKey = 0;

constexpr int kHeight = 22;
constexpr int kWidth = 27;

// A button: its place as offsets from the window's top-left corner, its face and its key.
struct Button {
  int row;
  int col;
  const char* face;
  int key;
};
constexpr Button kButtons[] = {
    {6, 2, "    C    ", 'C'}, {6, 14, "MS ", 'W'},          {6, 18, "MR ", 'M'},
    {8, 14, "M+ ", 'P'},      {8, 18, "M- ", 'S'},          {10, 3, " % ", '%'},
    {10, 8, " / ", '/'},      {10, 13, " * ", '*'},         {10, 18, " - ", '-'},
    {12, 3, " 7 ", '7'},      {12, 8, " 8 ", '8'},          {12, 13, " 9 ", '9'},
    {12, 18, " + ", '+'},     {14, 3, " 4 ", '4'},          {14, 8, " 5 ", '5'},
    {14, 13, " 6 ", '6'},     {16, 3, " 1 ", '1'},          {16, 8, " 2 ", '2'},
    {16, 13, " 3 ", '3'},     {16, 18, "Enter", k::kEnter}, {18, 3, "    0   ", '0'},
    {18, 13, " . ", '.'},
};

enum class Target { kNone, kForm, kBrowse, kEditor };
struct HandBack {
  Target target = Target::kNone;
  std::string picture;
};

bool editingMemo(const Window& w) {
  return std::any_of(w.exitKeys.begin(), w.exitKeys.end(),
                     [](const Key& key) { return key.code == k::kCtrlW && key.text == kMemoKeep; });
}

// Where Enter may hand the accumulator: decided on the window active when the calculator opens.
HandBack handBackOf(xbase::Session& s) {
  WindowRef w = activeWindow(s);
  if (!w) return {};
  if (w->has('g')) {
    FieldRef f = getActive(s);
    if (f && f->editor.type() == 'N') return {Target::kForm, f->picture};
    return {};
  }
  if (w->has('f') && w->selection.size() >= 2 && selColumn(*w) >= 1 &&
      selColumn(*w) <= columnCount(*w)) {
    const Value& c = browseColumn(*w, selColumn(*w));
    if (colPicture(c).empty()) return {};
    BrowseScope scope(s, *w);
    if (colValue(s, c).isNumber()) return {Target::kBrowse, colPicture(c)};
    return {};
  }
  if (editingMemo(*w)) return {Target::kEditor, ""};
  return {};
}

std::string plainNumber(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  std::string t = buf;
  while (t.back() == '0') t.pop_back();
  if (t.back() == '.') t.pop_back();
  return t == "-0" ? "0" : t;
}

// The accumulator as the caller's field takes it when typed.
std::string handBackText(xbase::Session& s, const HandBack& h, double v) {
  Value n = Value::number(v, 20, 6);
  switch (h.target) {
    case Target::kForm: {
      if (h.picture.empty()) return plainNumber(v);
      // Typed into a numeric field, "," would move to the decimals and blanks are refused: the
      // number keeps only its sign, digits and point.
      std::string shown = xbase::transform(s, n, h.picture), typed;
      for (char c : shown)
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') typed += c;
      return typed;
    }
    case Target::kBrowse:
      return xbase::ltrim(xbase::transform(s, n, h.picture));
    case Target::kEditor:
      return plainNumber(v);
    case Target::kNone:
      break;
  }
  return "";
}

// The place kept for the session, pulled back inside the screen above the message line.
void placeWindow(xbase::Session& s, CalculatorSession& cs) {
  auto& scr = console(s).screen();
  int maxTop = std::max(0, scr.maxRow() - kHeight);
  int maxLeft = std::max(0, scr.maxCol() - (kWidth - 1));
  if (!cs.top) cs.top = 0;
  if (!cs.left) cs.left = maxLeft;
  cs.top = std::clamp(*cs.top, 0, maxTop);
  cs.left = std::clamp(*cs.left, 0, maxLeft);
}

void paintDisplay(xbase::Session& s, Window& w, const CalculatorModel& m) {
  int r = w.top + 2, c = w.left + 2;
  std::string upper = m.accumulator ? accumulatorText(*m.accumulator) : std::string(20, ' ');
  upper += " " + (m.pending.empty() ? std::string(" ") : m.pending) + " ";
  say(s, r, c, upper.substr(0, 23), kBright);
  std::string lower = m.input.empty() ? "0" : m.input;
  lower = std::string(std::max<int>(0, 23 - static_cast<int>(lower.size())), ' ') + lower;
  say(s, r + 1, c, lower.substr(0, 23), kBright);
}

void paintCalculator(xbase::Session& s, Window& w, const CalculatorModel& m) {
  auto& scr = console(s).screen();
  term::Rect display{w.top + 1, w.left + 1, w.top + 4, w.right - 1};
  scr.box(display, term::singleFrame(console(s).codec().console()), roleAttr(s, kBorder));
  for (const auto& b : kButtons) say(s, w.top + b.row, w.left + b.col, b.face, kUnselect);
  say(s, w.top + 20, w.left + 2, "Esc-iesire  Shift F1-ajutor", kNormal);
  paintDisplay(s, w, m);
}

void buildZones(xbase::Session& s, Window& w) {
  w.mouseZones.clear();
  for (const auto& b : kButtons) {
    int width = static_cast<int>(std::string(b.face).size());
    std::string key = b.key == k::kEnter ? "Enter" : std::string(1, static_cast<char>(b.key));
    w.mouseZones.push_back(
        {"M", w.top + b.row, w.left + b.col, w.top + b.row, w.left + b.col + width - 1, key, true});
  }
  if (mPresent(s))
    bld24MZones(s, w.mouseZones, {{"?", "Help"}, {"f", "Fx"}, {"S", "Enter"}, {"x", "Esc"}});
  addCloseBox(s, w);
}

// Shows the division message in the error role for two seconds; a key pressed meanwhile ends
// the wait and is kept for the calculator.
void divisionMessage(xbase::Session& s) {
  beepKey(s);
  auto& con = console(s);
  auto& scr = con.screen();
  int last = scr.maxRow();
  term::ScreenImage image = scr.save({last, 0, last, scr.maxCol()});
  scr.clear({last, 0, last, scr.maxCol()}, roleAttr(s, kError));
  std::string text = kCalcDivisionByZero;
  con.write(last, std::max(0, (scr.maxCol() + 1 - static_cast<int>(text.size())) / 2), text,
            roleAttr(s, kError));
  con.flush();
  if (con.typeaheadSize() == 0) {
    int key = con.readKey(2.0);
    if (key != 0) con.pushKey(key);
  }
  scr.restore(last, 0, image);
}

// Moves the window by the key; false for other keys.
bool moveKey(xbase::Session& s, CalculatorSession& cs, int key, bool* moved) {
  auto& scr = console(s).screen();
  int maxTop = std::max(0, scr.maxRow() - kHeight);
  int maxLeft = std::max(0, scr.maxCol() - (kWidth - 1));
  int top = *cs.top, left = *cs.left;
  switch (key) {
    case k::kUp:
      --top;
      break;
    case k::kDown:
      ++top;
      break;
    case k::kLeft:
      --left;
      break;
    case k::kRight:
      ++left;
      break;
    case k::kHome:
      top = 0;
      left = 0;
      break;
    case k::kEnd:
      top = maxTop;
      left = maxLeft;
      break;
    case k::kPgUp:
      top = 0;
      break;
    case k::kPgDn:
      top = maxTop;
      break;
    default:
      return false;
  }
  top = std::clamp(top, 0, maxTop);
  left = std::clamp(left, 0, maxLeft);
  *moved = top != *cs.top || left != *cs.left;
  if (!*moved && key != k::kHome && key != k::kEnd && key != k::kPgUp && key != k::kPgDn)
    beepKey(s);
  cs.top = top;
  cs.left = left;
  return true;
}

enum class Ending { kAbandon, kHandBack, kMoved };

Ending runCalculator(xbase::Session& s, Window& w, CalculatorSession& cs, bool handBack) {
  for (;;) {
    int key = qInkey(s, 0.0, "*");
    if (key == k::kLeftDown || key == k::kLeftDouble) {
      MouseZone z;
      if (!mZone(s, w, "", &z)) continue;
      if (z.id == "X" || z.id == "x") return Ending::kAbandon;
      if (z.id == "f") {
        qFx(s, activeWindow(s));
        continue;
      }
      if (z.id == "?") {
        keyHelp(s);
        continue;
      }
      if (z.id == "S")
        key = k::kEnter;
      else if (z.id == "M" && z.text)
        key = *z.text == "Enter" ? k::kEnter : (*z.text)[0];
      else
        continue;
    }
    if (key == k::kEsc) return Ending::kAbandon;
    if (key == k::kMouseMove) {
      if (hasMessageLineZone(s, w)) pMessMZone(s, w.mouseZones);
      continue;
    }
    bool moved = false;
    if (moveKey(s, cs, key, &moved)) {
      if (moved) return Ending::kMoved;
      continue;
    }
    CalculatorModel& m = cs.model;
    bool pendingEnter = key == k::kEnter && !m.pending.empty();
    if (key == k::kEnter && !pendingEnter && handBack) {
      if (!m.accumulator && !m.input.empty()) pressCalculatorKey(m, k::kEnter);
      return Ending::kHandBack;
    }
    switch (pressCalculatorKey(m, key)) {
      case CalcOutcome::kDone:
        paintDisplay(s, w, m);
        if (pendingEnter && handBack) return Ending::kHandBack;
        break;
      case CalcOutcome::kDivisionByZero:
        divisionMessage(s);
        break;
      case CalcOutcome::kRefused:
      case CalcOutcome::kNotMine:
        beepKey(s);
        break;
    }
  }
}

}  // namespace

CalculatorSession& calculatorSession(xbase::Session& s) {
  auto& ext = s.extension(&kCalculatorKey);
  if (!ext) ext = std::make_shared<CalculatorSession>();
  return *static_cast<CalculatorSession*>(ext.get());
}

Value qCalculator(xbase::Session& s, std::optional<double> value) {
  CalculatorSession& cs = calculatorSession(s);
  if (cs.busy) {
    beepKey(s);
    return Value();
  }
  cs.busy = true;
  struct Free {
    bool& busy;
    ~Free() { busy = false; }
  } release{cs.busy};
  if (value) cs.model.start(*value);
  const HandBack target = handBackOf(s);
  const bool handBack = target.target != Target::kNone;
  Ending ending = Ending::kMoved;
  while (ending == Ending::kMoved) {
    placeWindow(s, cs);
    auto w = newWindow(s, "", *cs.top, *cs.left, *cs.top + kHeight - 1, *cs.left + kWidth - 1,
                       std::nullopt, Value::character("CALCULATOR"));
    w->exitKeys.clear();
    w->exitKeys.push_back(
        newKey(k::kEsc, "Esc        - Abandonare", yields(Value::logical(false))));
    if (handBack)
      w->exitKeys.push_back(newKey(k::kEnter, kCalcHandBack, yields(Value::logical(true))));
    w->functionKeys.push_back(newKey(k::kUp, "Sageti     - Mutare calculator"));
    w->onCreate = [&s, &cs](Window& win) {
      paintCalculator(s, win, cs.model);
      buildZones(s, win);
      return Value();
    };
    w->onRun = [&s, &cs, &ending, handBack](Window& win) {
      ending = runCalculator(s, win, cs, handBack);
      return Value::logical(ending == Ending::kHandBack);
    };
    popupWindow(s, w);
  }
  if (ending == Ending::kHandBack && cs.model.accumulator) {
    console(s).pushKey(537);
    console(s).pushText(handBackText(s, target, *cs.model.accumulator));
  }
  if (!cs.model.accumulator) return Value();
  return Value::number(*cs.model.accumulator, 20, 6);
}

}  // namespace payora::ui
