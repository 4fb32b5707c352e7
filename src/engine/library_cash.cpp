/*
 * Shares the cash available on the S8 list among its payees, denomination by denomination, and
 * checks a finished breakdown. shareCash first resets every payee to fully covered with no notes.
 * It then uses the divisible method when each value is a multiple of the next, and the
 * proportional one otherwise. Both methods leave the notes nobody takes, with their value, in the
 * last record. The divisible method walks from the last (smallest) denomination to the first,
 * sharing whole groups of small notes that stand for one larger note through shareGroups.
 */
#include "engine/library_cash.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace payora::engine {

namespace {

// Every payee starts fully covered (covered = toPay) with no notes and no rest. The available
// record keeps its counts and is only resized, so that indexing by denomination stays in range.
void reset(CashList& list) {
  const std::size_t n = list.notes.size();
  for (CashRow& p : list.payees) {
    p.counts.assign(n, 0);
    p.covered = p.toPay;
    p.rest = 0;
  }
  list.last.counts.assign(n, 0);
  list.last.toPay = list.last.covered = list.last.rest = 0;
  list.available.counts.resize(n, 0);
}

Bani totalToPay(const CashList& list) {
  Bani sum = 0;
  for (const CashRow& p : list.payees) sum += p.toPay;
  return sum;
}

// Shares `n` notes among shares proportional to `capacity`, each rounded with a running carry:
// a share is rounded up only when the carry collected from earlier round-downs pays for it.
// The last payee with a capacity takes what is left; nobody gets more than its capacity.
std::vector<long long> proportionalShares(long long n, const std::vector<long long>& capacity) {
  std::vector<long long> out(capacity.size(), 0);
  const long long total = std::accumulate(capacity.begin(), capacity.end(), 0LL);
  // With nothing to share, or nobody with any room, all shares stay zero.
  if (n <= 0 || total <= 0) return out;
  std::size_t lastWithCapacity = 0;
  for (std::size_t i = 0; i < capacity.size(); ++i)
    if (capacity[i] > 0) lastWithCapacity = i;
  long long left = n;
  double carry = 0;
  // Example with n = 5 and capacities {3, 3, 3}. The first share is 1, and its fraction 2/3 goes
  // to the carry. The second has up = 1/3, below the carry, so it becomes 2 and the carry drops to
  // 1/3. The last takes the 2 left, giving {1, 2, 2}.
  for (std::size_t i = 0; i < capacity.size() && left > 0; ++i) {
    if (capacity[i] <= 0) continue;
    long long share;
    if (i == lastWithCapacity) {
      share = left;
    } else {
      // n * capacity / total, exactly: a whole part and a fraction.
      const long long whole = n * capacity[i] / total;
      const double fraction = static_cast<double>(n * capacity[i] % total) / total;
      const double up = fraction > 0 ? 1 - fraction : 0;
      share = whole;
      // A fraction within 0.01 of a whole number is never rounded up; it only feeds the carry.
      if (up > 0.01) {
        if (carry > up) {
          share = whole + 1;
          carry -= up;
        } else {
          carry += fraction;
        }
      } else {
        carry += fraction;
      }
    }
    // Keeps a rounded-up or last share within the payee's capacity and the notes still left.
    share = std::min({share, capacity[i], left});
    out[i] = share;
    left -= share;
  }
  return out;
}

// Needs the cash available to equal the total to pay exactly, to the ban. Each denomination in
// list order is shared in proportion to how many of its notes fit in what each payee still has
// uncovered. Notes that fit nowhere stay in the last record, whose covered total becomes the sum
// of the payees' uncovered rests.
std::string proportional(CashList& list) {
  const Bani available = list.available.covered;
  const Bani toPay = totalToPay(list);
  if (available != toPay)
    return "Total monetar # total de plata ! Diferenta: " + amountText(available - toPay);
  const std::size_t n = list.notes.size();
  list.last.counts = list.available.counts;
  list.last.covered = available;
  for (CashRow& p : list.payees) {
    // From here rest counts down what is still to be paid, and covered counts up what the notes
    // pay.
    p.rest = p.toPay;
    p.covered = 0;
  }
  for (std::size_t j = 0; j < n; ++j) {
    const Bani v = list.notes[j].value;
    std::vector<long long> capacity;
    for (const CashRow& p : list.payees) capacity.push_back(p.rest > 0 ? p.rest / v : 0);
    const std::vector<long long> given = proportionalShares(list.last.counts[j], capacity);
    for (std::size_t i = 0; i < list.payees.size(); ++i) {
      CashRow& p = list.payees[i];
      p.counts[j] += given[i];
      p.rest -= given[i] * v;
      p.covered += given[i] * v;
      list.last.counts[j] -= given[i];
    }
  }
  list.last.covered = 0;
  for (const CashRow& p : list.payees) list.last.covered += p.rest;
  list.last.rest = 0;
  return "";
}

// Unused notes of one denomination go to the last record, with their value.
void leave(CashList& list, std::size_t j, long long notes) {
  list.last.counts[j] += notes;
  list.last.covered += notes * list.notes[j].value;
  list.last.toPay += notes * list.notes[j].value;
}

// Shares `groups` groups (each worth one note of value `big`) among the payees in proportion
// to what they still have to be paid in larger notes; answers the groups given to each.
std::vector<long long> shareGroups(const CashList& list, long long groups, Bani big) {
  const std::size_t np = list.payees.size();
  std::vector<long long> given(np, 0);
  Bani running = 0;
  // Only positive covered amounts weigh in; with none, or with no groups, nobody gets any.
  for (const CashRow& p : list.payees) running += std::max<Bani>(p.covered, 0);
  if (groups <= 0 || running <= 0) return given;
  std::vector<double> share(np, 0), rounded(np, 0);
  std::vector<long long> room(np, 0);
  for (std::size_t i = 0; i < np; ++i) {
    const Bani t = std::max<Bani>(list.payees[i].covered, 0);
    share[i] = static_cast<double>(groups) * static_cast<double>(t) / static_cast<double>(running);
    // Rounded to the nearest whole group: a share of 2.5 becomes 3.
    rounded[i] = static_cast<double>(static_cast<long long>(share[i] + 0.5));
    // Never more groups than the larger notes it still needs.
    room[i] = t / big;
  }
  std::vector<std::size_t> order(np);
  std::iota(order.begin(), order.end(), 0);
  // First pass, largest share first: each payee takes its rounded share as far as its room and the
  // groups left allow, so earlier payees can use up the groups.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return share[a] > share[b]; });
  long long left = groups;
  for (std::size_t i : order) {
    if (left <= 0) break;
    long long want = std::min(static_cast<long long>(rounded[i]), room[i]);
    long long take = std::min(want, left);
    given[i] = take;
    left -= take;
  }
  // Second pass, largest rounding loss first (share minus rounded, negative when rounded up):
  // groups still left go one each to payees with room. Groups left after both passes are not
  // handed out.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return share[a] - rounded[a] > share[b] - rounded[b];
  });
  for (std::size_t i : order) {
    if (left <= 0) break;
    if (given[i] >= room[i]) continue;
    ++given[i];
    --left;
  }
  return given;
}

// Needs the cash available to cover at least the total to pay. Once the part of an amount below
// the next larger note is paid in the current note, what remains is a multiple of that larger
// note. That is why groups of big / v current notes can stand in for larger notes.
std::string divisible(CashList& list) {
  const Bani available = list.available.covered;
  const Bani toPay = totalToPay(list);
  if (available < toPay)
    return "Total monetar < total de plata ! Diferenta: " + amountText(available - toPay);
  const std::size_t n = list.notes.size();
  std::vector<long long> left = list.available.counts;
  for (std::size_t jj = n; jj-- > 0;) {
    const Bani v = list.notes[jj].value;
    const Bani big = jj > 0 ? list.notes[jj - 1].value : 0;
    for (CashRow& p : list.payees) {
      // The part below the current note can be paid neither in it nor in any larger note, so it
      // moves to rest.
      const Bani odd = p.covered % v;
      p.covered -= odd;
      p.rest += odd;
      // need is the number of current notes for the part below the next larger note, or the whole
      // remaining amount for the first note. With values 5 and 1 and 17 covered, it is 2 ones,
      // leaving 15 for the fives.
      const long long need = (jj == 0 ? p.covered : p.covered % big) / v;
      const long long take = std::clamp<long long>(left[jj], 0, need);
      p.counts[jj] += take;
      left[jj] -= take;
      // covered drops by all of need even when fewer notes were at hand; the shortfall (need -
      // take) * v goes to rest.
      p.covered -= need * v;
      p.rest += (need - take) * v;
    }
    if (jj == 0) {
      leave(list, jj, left[jj]);
      left[jj] = 0;
      continue;
    }
    // r current notes make one larger note; the odd ones that form no whole group go to the last
    // record.
    const long long r = big / v;
    const long long odd = left[jj] % r;
    leave(list, jj, odd);
    left[jj] -= odd;
    // By now each payee's covered is a multiple of big, so each group shared by it replaces one
    // larger note.
    const std::vector<long long> groups = shareGroups(list, left[jj] / r, big);
    for (std::size_t i = 0; i < list.payees.size(); ++i) {
      list.payees[i].counts[jj] += groups[i] * r;
      list.payees[i].covered -= groups[i] * big;
      left[jj] -= groups[i] * r;
    }
    // Groups that shareGroups did not give out also go to the last record.
    leave(list, jj, left[jj]);
    left[jj] = 0;
  }
  // During the walk covered held what was still to be paid in larger notes; it is set back to the
  // amount paid in notes.
  for (CashRow& p : list.payees) p.covered = p.toPay - p.rest;
  return "";
}

}  // namespace

// A zero or negative later value answers false, which also keeps the modulo from dividing by zero.
// Lists of zero or one note count as divisible.
bool divisibleNotes(const std::vector<Denomination>& notes) {
  for (std::size_t j = 0; j + 1 < notes.size(); ++j)
    if (notes[j + 1].value <= 0 || notes[j].value % notes[j + 1].value != 0) return false;
  return true;
}

std::string shareCash(CashList& list) {
  reset(list);
  return divisibleNotes(list.notes) ? divisible(list) : proportional(list);
}

// Checks in this order. First, each payee's rest is not negative and covered plus rest equals
// toPay. Second, for each denomination the last record keeps exactly what was available less what
// the payees got, and not a negative count. Third, the last record's total equals the available
// total less all that the payees have covered.
std::string checkCash(const CashList& list) {
  const std::size_t n = list.notes.size();
  Bani coveredSum = 0;
  std::vector<long long> given(n, 0);
  for (const CashRow& p : list.payees) {
    const std::string name = p.name;
    if (p.rest < 0) return "Rest negativ la " + name + " !";
    if (p.covered + p.rest != p.toPay) return "Repartizare eronata la " + name + " !";
    coveredSum += p.covered;
    // A shorter counts vector adds nothing for the denominations it lacks, and a missing available
    // or kept count reads as zero.
    for (std::size_t j = 0; j < n && j < p.counts.size(); ++j) given[j] += p.counts[j];
  }
  for (std::size_t j = 0; j < n; ++j) {
    const long long have = j < list.available.counts.size() ? list.available.counts[j] : 0;
    const long long kept = j < list.last.counts.size() ? list.last.counts[j] : 0;
    if (kept != have - given[j] || kept < 0)
      return "Repartizarea monedei " + list.notes[j].title + " este eronata!";
  }
  if (list.last.covered != list.available.covered - coveredSum)
    return "Total monetar # suma valori de platit + rest";
  return "";
}

// Sign and magnitude are split, so -305 gives "-3.05"; a whole amount drops the cents, so 1200
// gives "12".
std::string amountText(Bani amount) {
  char buf[32];
  const Bani whole = (amount < 0 ? -amount : amount) / 100;
  const Bani cents = (amount < 0 ? -amount : amount) % 100;
  if (cents == 0)
    std::snprintf(buf, sizeof buf, "%s%lld", amount < 0 ? "-" : "", whole);
  else
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", amount < 0 ? "-" : "", whole, cents);
  return buf;
}

}  // namespace payora::engine
