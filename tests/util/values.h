// Values the util tests hand to the functions: texts, numbers with two decimals, dates.
#pragma once

#include "platform/xbase/date.h"
#include "platform/xbase/value.h"

namespace payora::util::testing {

inline xbase::Value str(const char* s) { return xbase::Value::character(s); }
inline xbase::Value num(double n) { return xbase::Value::number(n, 0, 2); }
inline xbase::Value date(int y, int m, int d) {
  return xbase::Value::date(xbase::dayFromYmd(y, m, d));
}

}  // namespace payora::util::testing
