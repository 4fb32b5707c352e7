// Attendance strings of the attendance sheets: three characters per day of the month, a
// two-character code followed by ",". A code is a term of the attendance rubric (a leave or
// absence code), a number of hours right-aligned (" 8", "10"), a digit and a letter (hours of a
// kind), "-" right-aligned for a rest day, or blank. The strings are built from a working-day
// template (library_templates.h), checked in forms and counted by the statement's formulas.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/session.h"

namespace payora::engine {

// PREZ_INIT: for each template position (date = first + i - 1): on an "X" day within
// [hire, leave] and [from, to) (only when `from` is set) the second code, else on an "X" day
// within [hire, leave] the code (both raise `count`), else on a "-" day "-" right-aligned to the
// code's width, else blanks; each followed by ",". Empty dates are open bounds.
struct AttendanceInit {
  std::int32_t first = 0;
  std::string tpl;
  std::int32_t hire = 0, leave = 0;
  std::string code;
  std::int32_t from = 0, to = 0;
  std::optional<std::string> code2;  // blanks of the code's width when not given
};
std::string prezInit(const AttendanceInit& in, int& count);

// PREZ_VALID without the form: "" when the string is valid for the template, else the message
// of the first failing day. `terms` are the attendance rubric's terms padded to its width.
std::string prezValidMessage(std::string_view tpl, std::string_view att, double norm,
                             const std::vector<std::string>& terms);
inline constexpr const char* kNoRubric = "Rubrica inexistenta in Dictionar !";
inline constexpr const char* kBadAlignment = "Aliniere eronata !";

// PREZ_CALCUL: the sum over the days of the template (day i falls on firstDay + i - 1) of what
// `mode` counts for the day's code.
double prezCalcul(std::string_view tpl, std::string_view att, double norm, std::string_view mode,
                  std::int32_t firstDay);

// PREZ_ZICAL and PREZ_ZIULT over the working period [periodFirst, periodLast] narrowed to
// [hire, leave]. A day is active (1) or suspended (0): an "X" day is suspended when its code is
// in `suspension` (codes separated by commas or blanks), other days keep the day before's state.
struct ActiveDaysInput {
  std::string tpl, att;
  std::int32_t periodFirst = 0, periodLast = 0;
  std::int32_t hire = 0, leave = 0;
  std::string suspension;
  std::optional<int> initial;  // PREZ_ZICAL only
};
// Days of the range whose state is 1; the state before the first "X" day is `initial`, or
// without one that of the first "X" day (1 when there is none).
int prezZiCal(const ActiveDaysInput& in);
// The state of the last "X" day of the range (1 when none; 0 for an empty range).
int prezZiUlt(const ActiveDaysInput& in);

void registerAttendanceFunctions(xbase::Session& s);

}  // namespace payora::engine
