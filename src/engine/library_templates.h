// Working-day templates ("machete") and the day headers of the attendance sheets: one
// character per day of a range, "X" a working day, "-" a non-working day, blank no day.
//
// Every function walks a day counter that starts at the start date and advances after it is
// used, so step i belongs to start + (i - 1) days. A result of length 0 is a single blank.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/session.h"

namespace payora::engine {

// PER_ZILE: for i = 1 .. day of `end`, the last digit of (day of `start` + i - 1).
std::string perZile(std::int32_t start, std::int32_t end);
// PER_NUMEZILE: for i = 1 .. day of `end`, the weekday initial ("LMMJVSD") of start + i - 1.
std::string perNumeZile(std::int32_t start, std::int32_t end);
// PER_INIT: the same walk over a seven-character weekly pattern (Monday first). A day the
// pattern makes working but that is a legal holiday of `holidays` ("ll.zz" entries and the
// movable-feast codes) is non-working: the template is what the month's calendar says.
std::string perInit(std::int32_t start, std::int32_t end, std::string_view pattern,
                    const std::vector<std::string>& holidays);
// The same with the installation's holiday list.
std::string perInit(xbase::Session& s, std::int32_t start, std::int32_t end,
                    std::string_view pattern);
// PER_VALID: the trimmed template is exactly last - first + 1 characters of "X" and "-".
bool perValid(std::int32_t first, std::int32_t last, std::string_view tpl);
inline constexpr const char* kBadTemplate = "Macheta eronata !";
// PER_CALCUL: occurrences of `c` in the trimmed template.
int perCalcul(std::string_view tpl, char c);
// PREZ_ZILE: per character of the trimmed template, " " + the last digit of the day + " ".
std::string prezZile(std::int32_t start, std::string_view tpl);
// PREZ_NUMEZILE: per character of the trimmed template, the weekday initial between "[" and
// "]" on a "-" day, between blanks otherwise.
std::string prezNumeZile(std::int32_t start, std::string_view tpl);

// The installation's holiday list (the CALENDAR parameters); a failed read is told and
// counts as empty.
std::vector<std::string> installationHolidays(xbase::Session& s);

void registerTemplateFunctions(xbase::Session& s);

}  // namespace payora::engine
