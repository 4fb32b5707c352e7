#include "engine/library_attendance.h"

#include <cctype>
#include <cstdio>

#include "engine/constants_tables.h"
#include "engine/engine_util.h"
#include "engine/library_misc.h"
#include "platform/xbase/date.h"
#include "platform/xbase/lib/numbers.h"
#include "platform/xbase/lib/text.h"
#include "ui/form_validators.h"
#include "util/args.h"
#include "util/calendar.h"
#include "util/fatal.h"
#include "util/periods.h"

namespace payora::engine {

using xbase::Session;
using xbase::Value;

namespace {

constexpr std::size_t kCodeWidth = 2;
constexpr std::size_t kPiece = 3;

bool within(std::int32_t d, std::int32_t low, std::int32_t high) {
  return (low == 0 || d >= low) && (high == 0 || d <= high);
}

char tplAt(std::string_view tpl, std::size_t i) { return i < tpl.size() ? tpl[i] : ' '; }

std::string codeAt(std::string_view att, std::size_t i) {
  if (i * kPiece >= att.size()) return std::string(kCodeWidth, ' ');
  std::string c(att.substr(i * kPiece, kCodeWidth));
  c.resize(kCodeWidth, ' ');
  return c;
}

bool isBlank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

bool digitsAndBlanks(std::string_view s) {
  for (char ch : s)
    if (ch != ' ' && !std::isdigit(static_cast<unsigned char>(ch))) return false;
  return true;
}

double valOf(std::string_view s) { return xbase::val(s).num(); }

std::string normText(double norm) { return xbase::strOf(Value::number(norm, 2, 0), 2, 0); }

bool isWeekend(std::int32_t d) { return util::weekdayNumber(d) >= 6; }

}  // namespace

std::string prezInit(const AttendanceInit& in, int& count) {
  count = 0;
  const std::size_t width = in.code.empty() ? kCodeWidth : in.code.size();
  // Every day keeps its three positions: a shorter code is padded to the code's width.
  const std::string first = xbase::padRight(in.code, static_cast<long long>(width));
  const std::string second =
      in.code2 && in.code2->size() >= width
          ? *in.code2
          : xbase::padRight(in.code2.value_or(""), static_cast<long long>(width));
  std::string out;
  for (std::size_t i = 0; i < in.tpl.size(); ++i) {
    const std::int32_t d = in.first + static_cast<std::int32_t>(i);
    const char t = in.tpl[i];
    const bool employed = in.first > 0 && within(d, in.hire, in.leave);
    const bool inInterval = in.from > 0 && d >= in.from && (in.to == 0 || d < in.to);
    if (t == 'X' && employed && inInterval) {
      out += second;
      ++count;
    } else if (t == 'X' && employed) {
      out += first;
      ++count;
    } else if (t == '-') {
      out += xbase::padLeft("-", static_cast<long long>(width));
    } else {
      out += std::string(width, ' ');
    }
    out += ',';
  }
  return out;
}

std::string prezValidMessage(std::string_view tpl, std::string_view attIn, double norm,
                             const std::vector<std::string>& terms) {
  // A stored string is padded to its field's width and a template to its own: blank positions
  // past the template are days that do not exist, which accept only blank codes.
  const std::string att = xbase::rtrim(attIn);
  const std::string t = xbase::rtrim(tpl);
  if (att.size() % kPiece != 0) return kBadAlignment;
  const std::size_t pieces = att.size() / kPiece;
  for (std::size_t i = 0; i < pieces; ++i) {
    std::string_view p = std::string_view(att).substr(i * kPiece, kPiece);
    if (p[2] != ',' || p.substr(0, 2).find(',') != std::string_view::npos) return kBadAlignment;
  }
  if (pieces < t.size()) return kBadAlignment;

  for (std::size_t i = 0; i < pieces; ++i) {
    const char day = tplAt(t, i);
    const std::string c = codeAt(att, i);
    const std::string head = "Tip prezenta:" + c;
    if (day == ' ') {
      if (isBlank(c)) continue;
      return head + " in zi inexistenta !";
    }
    const bool working = day != '-';
    if (xbase::alltrim(c) == "-") {
      if (working) return head + " nepermis in zi lucratoare !";
      continue;
    }
    std::string verdict = head + " eronat !";
    bool decided = false;
    for (const std::string& term : terms) {
      if (term.find('x') == std::string::npos) {
        if (xbase::rtrim(term) != xbase::rtrim(c)) continue;
        if (!working)
          verdict = head + " nepermis in zi nelucratoare !";
        else
          verdict.clear();
        decided = true;
      } else if (term.rfind("xx", 0) == 0) {
        if (!digitsAndBlanks(c)) continue;
        const double v = valOf(c);
        if (v > 24) continue;
        if (v >= norm || !working)
          verdict.clear();
        else
          verdict = head + " < " + normText(norm) + " in zi lucratoare !";
        decided = true;
      } else if (term.size() >= 2 && term[0] == 'x' &&
                 std::isalpha(static_cast<unsigned char>(term[1]))) {
        const char letter = term[1];
        if (c[0] < '1' || c[0] > '9' || c[1] != letter) continue;
        if (std::islower(static_cast<unsigned char>(letter)))
          verdict.clear();
        else if (!working)
          verdict = head + " nepermis in zi nelucratoare !";
        else if (c[0] - '0' < norm)
          verdict.clear();
        // else: hours of an upper-case kind must stay below the norm
        decided = true;
      }
      if (decided) break;
    }
    if (!verdict.empty()) return verdict;
  }
  return "";
}

double prezCalcul(std::string_view tpl, std::string_view att, double norm, std::string_view modeIn,
                  std::int32_t firstDay) {
  const std::string mode = xbase::alltrim(modeIn);
  if (mode.empty()) return 0;
  const bool kindMode =
      mode.size() == 2 && mode[0] == 'x' && std::isalpha(static_cast<unsigned char>(mode[1]));
  double sum = 0;
  for (std::size_t i = 0; i < tpl.size(); ++i) {
    const char day = tpl[i];
    if (day == ' ') continue;
    std::string c = codeAt(att, i);
    for (char& ch : c)
      if (ch == '-' || ch == ',') ch = ' ';
    c = xbase::alltrim(c);
    if (c.empty()) continue;
    const double v = valOf(c);
    const bool rest = day == '-';
    const bool weekend = firstDay > 0 && isWeekend(firstDay + static_cast<std::int32_t>(i));
    double add = 0;
    if (mode == "x=") {
      add = v;
    } else if (mode == "x<") {
      add = v > norm ? norm : (rest ? 0 : v);
    } else if (mode == "x>") {
      add = v > norm ? v - norm : (rest ? v : 0);
    } else if (mode == "x>,X") {
      add = v > norm ? v - norm : 0;
    } else if (mode == "--") {
      add = rest && weekend ? v : 0;
    } else if (mode == "--,N") {
      add = v > 0 && v <= norm ? norm : (rest && weekend ? v : 0);
    } else if (mode == "-") {
      add = rest && !weekend ? v : 0;
    } else if (kindMode) {
      const bool kind = c.back() == mode[1];
      if (std::islower(static_cast<unsigned char>(mode[1])))
        add = kind ? v : 0;
      else
        add = kind && v > 0 && v < norm ? norm - v : 0;
    } else {
      add = !rest && c.rfind(mode, 0) == 0 ? norm : 0;
    }
    sum += add;
  }
  return sum;
}

namespace {

bool suspends(const std::string& code, const std::string& list) {
  const std::string c = xbase::alltrim(code);
  if (c.empty()) return false;
  std::size_t pos = 0;
  while (pos < list.size()) {
    std::size_t end = list.find_first_of(", ;", pos);
    if (end == std::string::npos) end = list.size();
    if (list.compare(pos, end - pos, c) == 0) return true;
    pos = end + 1;
  }
  return false;
}

struct Range {
  std::int32_t first = 0, last = 0;
  bool empty() const { return first == 0 || last == 0 || first > last; }
};

Range rangeOf(const ActiveDaysInput& in) {
  Range r{in.periodFirst, in.periodLast};
  if (in.hire > r.first) r.first = in.hire;
  if (in.leave != 0 && in.leave < r.last) r.last = in.leave;
  return r;
}

// Calls `visit(state)` for every day of the range, after the day's state is known; the state
// starts at `start`.
template <typename F>
void walk(const ActiveDaysInput& in, const Range& r, int start, F visit) {
  int state = start;
  for (std::int32_t d = r.first; d <= r.last; ++d) {
    const std::size_t i = static_cast<std::size_t>(d - in.periodFirst);
    if (tplAt(in.tpl, i) == 'X') state = suspends(codeAt(in.att, i), in.suspension) ? 0 : 1;
    visit(state, tplAt(in.tpl, i) == 'X');
  }
}

}  // namespace

int prezZiCal(const ActiveDaysInput& in) {
  const Range r = rangeOf(in);
  if (r.empty()) return 0;
  int start = 1;
  if (in.initial) {
    start = *in.initial;
  } else {
    bool seen = false;
    walk(in, r, 1, [&](int state, bool working) {
      if (working && !seen) start = state, seen = true;
    });
  }
  int active = 0;
  walk(in, r, start, [&](int state, bool) { active += state; });
  return active;
}

int prezZiUlt(const ActiveDaysInput& in) {
  const Range r = rangeOf(in);
  if (r.empty()) return 0;
  int last = 1;
  walk(in, r, 1, [&](int state, bool working) {
    if (working) last = state;
  });
  return last;
}

namespace {

using Args = std::span<Value>;

Value fPrezInit(Session&, Args a) {
  AttendanceInit in;
  in.first = dateArg(a, 0);
  in.tpl = util::textOr(a, 1, "");
  in.hire = dateArg(a, 2);
  in.leave = dateArg(a, 3);
  in.code = util::textOr(a, 4, "");
  in.from = dateArg(a, 6);
  in.to = dateArg(a, 7);
  if (util::argAt(a, 8).isText()) in.code2 = util::argAt(a, 8).text();
  int count = 0;
  std::string out = prezInit(in, count);
  util::setRef(a, 5, Value::integer(count));
  return Value::character(out);
}

Value fPrezValid(Session& s, Args a) {
  std::vector<DictTerm> found;
  const std::string rubric = util::textOr(a, 3, "");
  std::optional<int> width = dictRubricWidth(s, rubric, &found);
  if (!width) return Value::logical(ui::qValid(s, false, kNoRubric));
  std::vector<std::string> terms;
  for (const DictTerm& t : found) terms.push_back(xbase::padRight(t.term, std::max(*width, 1)));
  std::string m =
      prezValidMessage(util::textOr(a, 0, ""), util::textOr(a, 1, ""), util::numOr(a, 2, 0), terms);
  return Value::logical(ui::qValid(s, m.empty(), m));
}

Value fPrezCalcul(Session& s, Args a) {
  const double n = prezCalcul(util::textOr(a, 0, ""), util::textOr(a, 1, ""), util::numOr(a, 2, 0),
                              util::textOr(a, 3, ""), workingMonthStart(s));
  return Value::number(n, xbase::kDefaultWidth, n == static_cast<long long>(n) ? 0 : 2);
}

// The working period's first and last day: PERIOADA, or the month of DATAAPPL without one.
void workingPeriod(Session& s, std::int32_t& first, std::int32_t& last) {
  int year = 0, month = 0;
  const Value* p = s.variable("PERIOADA");
  if (p && p->isText() && util::readPeriod(xbase::alltrim(p->text()), year, month)) {
    first = xbase::dayFromYmd(year, month, 1);
  } else {
    first = workingMonthStart(s);
  }
  last = util::lastDayOfMonth(first);
}

std::int32_t optionalDate(Args a, std::size_t i, const char* message) {
  const Value& v = util::argAt(a, i);
  if (v.isNil()) return 0;
  if (!v.isDate()) util::endOnMisuse(message);
  return v.day();
}

// The arguments of PREZ_ZICAL and PREZ_ZIULT, checked in the order their messages are listed.
ActiveDaysInput activeDaysArgs(Session& s, Args a, bool withInitial) {
  ActiveDaysInput in;
  const Value& tpl = util::argAt(a, 0);
  if (!tpl.isText() || tpl.text().empty()) util::endOnMisuse("Parametru perioada incorecta!");
  const Value& att = util::argAt(a, 1);
  if (!att.isText() || att.text().empty()) util::endOnMisuse("Parametru prezenta incorecta!");
  const Value& susp = util::argAt(a, 4);
  if (!susp.isText() || susp.text().empty())
    util::endOnMisuse("Parametru lista stari suspendare incorecta!");
  in.hire = optionalDate(a, 2, "Parametru data angajarii incorecta!");
  in.leave = optionalDate(a, 3, "Parametru data lichidarii incorecta!");
  if (withInitial) {
    const Value& init = util::argAt(a, 5);
    if (!init.isNil()) {
      if (!init.isNumber() || (init.num() != 0 && init.num() != 1))
        util::endOnMisuse("Parametru stare initiala incorecta!");
      in.initial = static_cast<int>(init.num());
    }
  }
  if (in.hire != 0 && in.leave != 0 && in.hire > in.leave)
    util::endOnMisuse("Eroare parametrii Data angajarii > Data lichidarii!");
  in.tpl = tpl.text();
  in.att = att.text();
  in.suspension = susp.text();
  workingPeriod(s, in.periodFirst, in.periodLast);
  return in;
}

Value fPrezZiCal(Session& s, Args a) {
  return Value::integer(prezZiCal(activeDaysArgs(s, a, true)));
}
Value fPrezZiUlt(Session& s, Args a) {
  return Value::integer(prezZiUlt(activeDaysArgs(s, a, false)));
}

}  // namespace

void registerAttendanceFunctions(Session& s) {
  const std::pair<const char*, xbase::NativeFunction> table[] = {
      {"PREZ_INIT", fPrezInit},   {"PREZ_VALID", fPrezValid}, {"PREZ_CALCUL", fPrezCalcul},
      {"PREZ_ZICAL", fPrezZiCal}, {"PREZ_ZIULT", fPrezZiUlt},
  };
  for (const auto& [name, fn] : table) s.registerFunction(name, fn);
}

}  // namespace payora::engine
