// The month calendar: a window over any screen that highlights a date, moved by days, weeks,
// months and years. From a form's date field it types the chosen date into the field after
// Ctrl Y (537); as a pick list (Q_HCALENDAR) it types the date in the caller's format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/xbase/session.h"
#include "platform/xbase/value.h"

namespace payora::ui {

// What the calendar keeps between calls: its place, the last date and whether it is open.
struct CalendarSession {
  std::optional<int> top;
  std::optional<int> left;
  std::int32_t date = 0;  // 0: today
  bool busy = false;
};
CalendarSession& calendarSession(xbase::Session& s);

// Q_CALENDAR(row, col, date): the chosen date, or none when it was left without one (or when a
// calendar is already open: key beep).
xbase::Value qCalendar(xbase::Session& s, std::optional<int> row = std::nullopt,
                       std::optional<int> col = std::nullopt,
                       std::optional<std::int32_t> date = std::nullopt);

// Q_HCALENDAR(row, col, text, format): the calendar as a pick list for a date written with a
// Q_DTOC format; true when a date was typed into the caller.
bool qHCalendar(xbase::Session& s, std::optional<int> row, std::optional<int> col,
                const std::string& text, const std::string& format);

inline constexpr const char* kCalendarNoChoice = "Esc        - Revenire fara selectie";
inline constexpr const char* kCalendarChoice = "Enter      - Revenire cu data selectata";

}  // namespace payora::ui
