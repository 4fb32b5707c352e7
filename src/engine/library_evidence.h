// Readers of the employees' monthly evidence sheets, the payroll file T5: records keyed by
// person code (ST503) and period "aaaa.ll" (ST500), several per person and month, ST500M
// marking sub-records (blank for the main record). Both readers evaluate their expressions on
// T5's records in T5's area and put back the caller's area and T5's order and record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/xbase/session.h"
#include "platform/xbase/value.h"

namespace payora::engine {

// CIT_FISEEV: from the month before `period` backwards, while the month is not before the
// person's first period, fewer than `wanted` months were found and fewer than `allowed` were
// scanned: each month is scanned, and its records satisfying `condition` add `expression` (to a
// sum up to 2005.06, whose total is rounded to whole units, the old currency having no
// subunits in use, or to a sum after), the month counting as found once.
struct EvidenceSum {
  double sum = 0;
  int found = 0;
  int scanned = 0;
};
struct EvidenceQuery {
  std::string person;
  xbase::Value expression;  // text or block
  xbase::Value condition;   // text or block; NIL for every record
  int wanted = 0;
  std::optional<int> allowed;  // no limit but the first period when not given
  std::string period;          // the working period
};
EvidenceSum citFiseEv(xbase::Session& s, const EvidenceQuery& q);

// CIT2_FISEEV: one value per month, `months` months from `period` backwards. Months without
// records take the empty value of the expression's type at the person's first record; a month's
// value is its first record's, then texts and dates of its main records replace it, numbers add
// up and logical values combine with "and".
xbase::Value cit2FiseEv(xbase::Session& s, const std::string& person, const std::string& period,
                        int months, const xbase::Value& expression);

void registerEvidenceFunctions(xbase::Session& s);

}  // namespace payora::engine
