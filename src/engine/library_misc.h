// Small helpers of the calculation library: the birth date in a personal numeric code, the
// working month's "today", a digits-only test, and the placeholders of the "nomm" register.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/xbase/session.h"
#include "platform/xbase/value.h"

namespace payora::engine {

// Q_DATACNP: the birth date written in a personal numeric code (a number is taken as its
// text); the empty date for anything but 13 characters, a first digit outside 1..9 or a date
// that does not exist. First digits 1, 2: 19xx; 3, 4: 18xx; 5, 6: 20xx; 7, 8, 9 (residents):
// the two-digit year read in the session's epoch. Neither text nor number ends the session.
std::int32_t dataCnp(const xbase::Value& cnp, int epoch);

// The first day of the working month: that of DATAAPPL's month (an installation may date its
// periods by their last day); 0 without a working date.
std::int32_t workingMonthStart(xbase::Session& s);

// DATACURENTA: today within the working month [monthStart, its last day].
std::int32_t dataCurenta(std::int32_t monthStart, std::int32_t today);

// ISALLDIGIT: only digits and blanks.
bool onlyDigitsAndBlanks(std::string_view text);

void registerMiscFunctions(xbase::Session& s);

}  // namespace payora::engine
