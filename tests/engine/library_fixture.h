// A session with the calculation library registered over the standard library, the Romanian
// legal holidays as the installation calendar and the working period June 2021.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/library_functions.h"
#include "engine/session_end.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/date.h"
#include "platform/xbase/lib/stdlib.h"
#include "platform/xbase/session.h"
#include "util/calendar_source.h"
#include "util/romanian_holidays.h"

namespace payora::engine {

inline std::int32_t ymd(int y, int m, int d) { return xbase::dayFromYmd(y, m, d); }

class LibrarySession : public ::testing::Test {
 protected:
  LibrarySession() {
    xbase::registerStandardLibrary(s);
    registerLibraryFunctions(s);
    util::setCalendarSource(s, std::make_shared<util::FixedCalendarSource>(
                                   util::romanianWeekend(), util::romanianLegalHolidays()));
    setPeriod(2021, 6);
  }

  void setPeriod(int year, int month) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d.%02d", year, month);
    s.assign("PERIOADA", xbase::Value::character(buf));
    s.assign("DATAAPPL", xbase::Value::date(ymd(year, month, 1)));
  }

  xbase::Value eval(const std::string& text) { return xbase::evaluate(s, text); }

  // The message of the session end that `text` causes, "" when it does not end the session.
  std::string endMessage(const std::string& text) { return sessionEndMessage(s, text); }

  xbase::Session s;
};

}  // namespace payora::engine
