// The cash breakdown of the cash payment list S8: which notes and coins each payee gets out of
// the cash available. Amounts and note values are handled in whole bani (hundredths), so that
// divisibility and sums are exact.
//
// The list's records: the first holds the cash available (a count per denomination, the total
// in SS8UMT); each following record whose SS8U is "1" is a payee (SS8UMR to pay, SS8UMT covered
// in cash, SS8UMU left uncovered, SS8U04 the name); the last record collects what is left.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace payora::engine {

using Bani = long long;

struct Denomination {
  std::string code;   // the count component, "S8UM0T".."S8UM9T"
  std::string title;  // its file-window title: the value as written
  Bani value = 0;
};

struct CashRow {
  std::uint32_t recno = 0;
  std::string name;
  Bani toPay = 0;                 // SS8UMR
  Bani covered = 0;               // SS8UMT
  Bani rest = 0;                  // SS8UMU
  std::vector<long long> counts;  // one per denomination
};

struct CashList {
  std::vector<Denomination> notes;  // in code order
  CashRow available;                // the first record
  std::vector<CashRow> payees;
  CashRow last;
};

// Whether every denomination's value is a multiple of the next one's.
bool divisibleNotes(const std::vector<Denomination>& notes);

// FIS_MONREPARTIZARE on the list: resets the payees and the last record, then shares the
// notes by the divisible method when the values allow it, by the proportional one otherwise.
// "" on success; the message when the totals do not agree (the payees stay as reset).
std::string shareCash(CashList& list);
// FIS_MONVERIFICARE: "" when the breakdown holds together, else the first error found.
std::string checkCash(const CashList& list);

// An amount in bani written as the messages show it ("12.50", "-3").
std::string amountText(Bani amount);

}  // namespace payora::engine
