// The month calendar's arithmetic: moving the highlighted date by months and years without
// leaving the month, and where a day stands in a month laid out Monday first.
#pragma once

#include <cstdint>

namespace payora::ui {

// The same day number `months` months away, cut to that month's last day (31 January plus one
// month is 28 or 29 February).
std::int32_t addMonthsKeepingDay(std::int32_t day, int months);

// A day's place in its month's grid: the week row (0 for the week of the 1st) and the weekday
// column (0 Monday ... 6 Sunday).
struct GridCell {
  int row = 0;
  int col = 0;
};
GridCell gridCellOf(std::int32_t day);
// The day of the month of `anyDayOfMonth` at a grid place; 0 when the place holds no day.
std::int32_t dayAtCell(std::int32_t anyDayOfMonth, GridCell cell);

}  // namespace payora::ui
