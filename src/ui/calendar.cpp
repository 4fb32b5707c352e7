#include "ui/calendar.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/term/keys.h"
#include "platform/xbase/date.h"
#include "platform/xbase/lib/dates.h"
#include "ui/calendar_moves.h"
#include "ui/colours.h"
#include "ui/form_picklists.h"
#include "ui/form_window.h"
#include "ui/keys.h"
#include "ui/window.h"
#include "util/calendar.h"
#include "util/date_text.h"

namespace payora::ui {

using xbase::Value;
namespace k = term::key;

namespace {

const int kCalendarKey = 0;

constexpr int kCalendarHeight = 11;
constexpr int kCalendarWidth = 24;
constexpr int kHeaderRow = 3;  // weekday names, below the title and its line
constexpr int kGridRow = 4;    // the first week
constexpr int kWeeks = 6;

// How a calendar ended: left without a date, accepted, or a click on the year or month.
enum class CalEnd { kAbandon, kAccept, kYear, kMonth };

struct CalendarView {
  std::int32_t today = 0;
  std::int32_t date = 0;
};

std::string titleOf(std::int32_t day) {
  char year[16];
  std::snprintf(year, sizeof year, "%5d", xbase::ymdFromDay(day).year);
  return util::monthNameOf(day) + year;
}

// Where createWindow centres the title, so that the year and month zones sit on it.
int titleColumn(const Window& w, const std::string& title) {
  int width = w.right - w.left - 1;
  return w.left + 1 + std::max(0, (width - static_cast<int>(title.size())) / 2);
}

void placeTitleZones(Window& w, std::int32_t day) {
  std::erase_if(w.mouseZones, [](const MouseZone& z) { return z.id == "a" || z.id == "l"; });
  std::string title = titleOf(day);
  int col = titleColumn(w, title);
  int monthLen = static_cast<int>(util::monthNameOf(day).size());
  w.mouseZones.push_back({"l", w.top + 1, col, w.top + 1, col + monthLen - 1, {}, true});
  w.mouseZones.push_back({"a",
                          w.top + 1,
                          col + monthLen + 1,
                          w.top + 1,
                          col + static_cast<int>(title.size()) - 1,
                          {},
                          true});
}

void paintDay(xbase::Session& s, const Window& w, const CalendarView& v, GridCell cell) {
  std::int32_t day = dayAtCell(v.date, cell);
  char text[8] = "   ";
  if (day) std::snprintf(text, sizeof text, "%3d", xbase::ymdFromDay(day).day);
  int role = day == v.date ? kSelected : day != 0 && day == v.today ? kLocked : kNormal;
  say(s, w.top + kGridRow + cell.row, w.left + 1 + cell.col * 3, text, role);
}

void paintMonth(xbase::Session& s, Window& w, const CalendarView& v) {
  std::string title = titleOf(v.date);
  w.title = title;
  say(s, w.top + 1, w.left + 1, std::string(static_cast<std::size_t>(w.right - w.left - 1), ' '),
      kNormal);
  say(s, w.top + 1, titleColumn(w, title), title, kTitle);
  say(s, w.top + kHeaderRow, w.left + 1, " Lu Ma Mi Jo Vi Si Du", kBright);
  for (int r = 0; r < kWeeks; ++r)
    for (int c = 0; c < 7; ++c) paintDay(s, w, v, {r, c});
  placeTitleZones(w, v.date);
}

// Moves the highlight; the whole month is painted again when the month changes.
void moveTo(xbase::Session& s, Window& w, CalendarView& v, std::int32_t day) {
  if (day <= 0) {
    beepKey(s);
    return;
  }
  xbase::Ymd from = xbase::ymdFromDay(v.date), to = xbase::ymdFromDay(day);
  std::int32_t old = v.date;
  v.date = day;
  if (from.year != to.year || from.month != to.month) {
    paintMonth(s, w, v);
    return;
  }
  paintDay(s, w, v, gridCellOf(old));
  paintDay(s, w, v, gridCellOf(day));
}

void buildCalendarZones(xbase::Session& s, Window& w) {
  w.mouseZones.clear();
  w.mouseZones.push_back(
      {"C", w.top + kGridRow, w.left + 1, w.top + kGridRow + kWeeks - 1, w.left + 21, {}, true});
  if (mPresent(s))
    bld24MZones(s, w.mouseZones,
                {{"?", "Help"},
                 {"f", "Fx"},
                 {"D", "<<"},
                 {"d", "<"},
                 {"H", "Azi"},
                 {"u", ">"},
                 {"U", ">>"},
                 {"S", "Enter"},
                 {"x", "Esc"}});
  addCloseBox(s, w);
}

CalEnd runCalendar(xbase::Session& s, const WindowRef& w, CalendarView& v) {
  for (;;) {
    int key = qInkey(s, 0.0, "*");
    if (key == k::kLeftDown || key == k::kLeftDouble) {
      MouseZone z;
      if (!mZone(s, *w, "", &z)) continue;
      if (z.id == "X" || z.id == "x") return CalEnd::kAbandon;
      if (z.id == "S" || z.id == "z") return CalEnd::kAccept;
      if (z.id == "a") return CalEnd::kYear;
      if (z.id == "l") return CalEnd::kMonth;
      if (z.id == "f") {
        qFx(s, w);
        continue;
      }
      if (z.id == "?") {
        keyHelp(s);
        continue;
      }
      if (z.id == "C") {
        int offset = mouseCol(s) - (w->left + 1);
        std::int32_t day = dayAtCell(v.date, {mouseRow(s) - (w->top + kGridRow), offset / 3});
        if (day == 0 || offset % 3 == 0) continue;  // the gap before a day is no day
        moveTo(s, *w, v, day);
        if (key == k::kLeftDouble) return CalEnd::kAccept;
        continue;
      }
      if (z.id == "d")
        key = k::kPgUp;
      else if (z.id == "u")
        key = k::kPgDn;
      else if (z.id == "D")
        key = k::kCtrlPgUp;
      else if (z.id == "U")
        key = k::kCtrlPgDn;
      else if (z.id == "H")
        key = k::kHome;
      else
        continue;
    }
    Key exit;
    if (isExitKey(s, w, key, &exit)) {
      Value r = exit.action ? exit.action("Q_CALENDAR", 0, "") : Value();
      return r.isLogical() && r.boolean() ? CalEnd::kAccept : CalEnd::kAbandon;
    }
    switch (key) {
      case k::kLeft:
        moveTo(s, *w, v, v.date - 1);
        break;
      case k::kRight:
        moveTo(s, *w, v, v.date + 1);
        break;
      case k::kUp:
        moveTo(s, *w, v, v.date - 7);
        break;
      case k::kDown:
        moveTo(s, *w, v, v.date + 7);
        break;
      case k::kPgUp:
        moveTo(s, *w, v, addMonthsKeepingDay(v.date, -1));
        break;
      case k::kPgDn:
        moveTo(s, *w, v, addMonthsKeepingDay(v.date, 1));
        break;
      case k::kCtrlPgUp:
        moveTo(s, *w, v, addMonthsKeepingDay(v.date, -12));
        break;
      case k::kCtrlPgDn:
        moveTo(s, *w, v, addMonthsKeepingDay(v.date, 12));
        break;
      case k::kHome:
        moveTo(s, *w, v, v.today);
        break;
      case k::kMouseMove:
        if (hasMessageLineZone(s, *w)) pMessMZone(s, w->mouseZones);
        break;
      default:
        beepKey(s);
    }
  }
}

// Opens the calendar on `start`; the session keeps its place and the highlighted date.
CalEnd showCalendar(xbase::Session& s, std::optional<int> row, std::optional<int> col,
                    std::int32_t start, std::int32_t& chosen) {
  CalendarSession& cs = calendarSession(s);
  auto& scr = console(s).screen();
  int top =
      std::clamp(row.value_or(cs.top.value_or(0)), 0, std::max(0, scr.maxRow() - kCalendarHeight));
  int left = std::clamp(col.value_or(cs.left.value_or(scr.maxCol())), 0,
                        std::max(0, scr.maxCol() - (kCalendarWidth - 1)));
  cs.top = top;
  cs.left = left;
  CalendarView v{xbase::today(), start};
  auto w = newWindow(s, "", top, left, top + kCalendarHeight - 1, left + kCalendarWidth - 1,
                     titleOf(start), Value::character("CALENDAR"));
  w->exitKeys.clear();
  w->exitKeys.push_back(newKey(k::kEsc, kCalendarNoChoice, yields(Value::logical(false))));
  w->exitKeys.push_back(newKey(k::kEnter, kCalendarChoice, yields(Value::logical(true))));
  CalEnd end = CalEnd::kAbandon;
  w->onCreate = [&s, &v](Window& win) {
    buildCalendarZones(s, win);
    paintMonth(s, win, v);
    return Value();
  };
  std::weak_ptr<Window> weak = w;
  w->onRun = [&s, &v, &end, weak](Window&) {
    end = runCalendar(s, weak.lock(), v);
    return Value::logical(end != CalEnd::kAbandon);
  };
  popupWindow(s, w);
  cs.date = v.date;
  chosen = v.date;
  return end;
}

std::int32_t lastDate(xbase::Session& s) {
  std::int32_t d = calendarSession(s).date;
  return d > 0 ? d : xbase::today();
}

// The calendar is open for as long as the guard lives; a second one gets the key beep.
struct BusyGuard {
  bool& busy;
  bool refused;
  explicit BusyGuard(bool& b) : busy(b), refused(b) { busy = true; }
  ~BusyGuard() {
    if (!refused) busy = false;
  }
};

std::string lower(std::string t) {
  for (auto& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

// The part of a format a click on the year or the month types; "" when the format has none.
std::string narrowedFormat(const std::string& format, CalEnd end) {
  const std::string f = lower(format);
  auto startsWith = [&](const char* p) { return f.rfind(p, 0) == 0; };
  if (end == CalEnd::kYear) {
    if (startsWith("aaaa.")) return format.substr(0, 4);
    if (startsWith("aa.")) return format.substr(0, 2);
  }
  if (end == CalEnd::kMonth) {
    if (startsWith("aaaa.ll")) return format.substr(0, 7);
    if (startsWith("aa.ll")) return format.substr(0, 5);
    if (startsWith("ll")) return format.substr(0, 2);
  }
  return "";
}

}  // namespace

CalendarSession& calendarSession(xbase::Session& s) {
  auto& ext = s.extension(&kCalendarKey);
  if (!ext) ext = std::make_shared<CalendarSession>();
  return *static_cast<CalendarSession*>(ext.get());
}

Value qCalendar(xbase::Session& s, std::optional<int> row, std::optional<int> col,
                std::optional<std::int32_t> date) {
  CalendarSession& cs = calendarSession(s);
  BusyGuard guard(cs.busy);
  if (guard.refused) {
    beepKey(s);
    return Value();
  }
  WindowRef caller = activeWindow(s);
  FieldRef field = caller && caller->has('g') ? getActive(s) : nullptr;
  bool dateField = field && field->editor.type() == 'D';
  std::int32_t start = date && *date > 0 ? *date : 0;
  if (!start && dateField) {
    Value v = field->editor.value(s);
    if (v.isDate()) start = v.day();
  }
  if (!start) start = lastDate(s);
  std::int32_t chosen = 0;
  if (showCalendar(s, row, col, start, chosen) == CalEnd::kAbandon) return Value();
  if (dateField) {
    console(s).pushKey(537);
    console(s).pushText(util::sessionDateText(s, chosen));
  }
  return Value::date(chosen);
}

bool qHCalendar(xbase::Session& s, std::optional<int> row, std::optional<int> col,
                const std::string& text, const std::string& format) {
  CalendarSession& cs = calendarSession(s);
  BusyGuard guard(cs.busy);
  if (guard.refused) {
    beepKey(s);
    return false;
  }
  std::int32_t start = util::parseDate(text, format, s.settings.epoch);
  if (start <= 0) start = lastDate(s);
  std::int32_t chosen = 0;
  CalEnd end = showCalendar(s, row, col, start, chosen);
  if (end == CalEnd::kAbandon) return false;
  std::string typed = narrowedFormat(format, end);
  typeIntoField(s, util::formatDate(chosen, typed.empty() ? format : typed));
  return true;
}

}  // namespace payora::ui
