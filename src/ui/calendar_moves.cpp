#include "ui/calendar_moves.h"

#include <algorithm>

#include "platform/xbase/date.h"

namespace payora::ui {

namespace {

int mondayColumn(std::int32_t day) { return (xbase::dayOfWeek(day) + 5) % 7; }

}  // namespace

std::int32_t addMonthsKeepingDay(std::int32_t day, int months) {
  xbase::Ymd d = xbase::ymdFromDay(day);
  if (d.year == 0) return day;
  int index = d.year * 12 + (d.month - 1) + months;
  int year = index / 12, month = index % 12 + 1;
  if (year < 1 || year > 9999) return day;
  return xbase::dayFromYmd(year, month, std::min(d.day, xbase::daysInMonth(year, month)));
}

GridCell gridCellOf(std::int32_t day) {
  xbase::Ymd d = xbase::ymdFromDay(day);
  std::int32_t first = day - (d.day - 1);
  int offset = mondayColumn(first) + d.day - 1;
  return {offset / 7, offset % 7};
}

std::int32_t dayAtCell(std::int32_t anyDayOfMonth, GridCell cell) {
  xbase::Ymd d = xbase::ymdFromDay(anyDayOfMonth);
  if (d.year == 0) return 0;
  std::int32_t first = anyDayOfMonth - (d.day - 1);
  int n = cell.row * 7 + cell.col - mondayColumn(first) + 1;
  if (cell.col < 0 || cell.col > 6 || n < 1 || n > xbase::daysInMonth(d.year, d.month)) return 0;
  return first + n - 1;
}

}  // namespace payora::ui
