// The report: the recursive walk over group levels with their titles and totals, and the
// printing of one record (PRLINE) with multi-line and wrapped values. Guarantees: every printed
// value is added once into every group's totals, whether or not its line is shown (summary mode
// shows only totals); a group title that would be cut off by the page foot moves to the next
// page, which first repeats the enclosing groups' titles marked " (continuare)"; the group depth
// is asserted at every level's entry and exit.
#include <algorithm>
#include <cassert>

#include "print/print_engine.h"
#include "print/print_internal.h"
#include "print/print_text.h"
#include "util/number_text.h"

namespace payora::print {

using detail::callClosure;
using xbase::Session;
using xbase::Value;

namespace {

std::string rightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool sameKey(const Value& a, const Value& b) {
  if (a.type() != b.type()) return a.isText() && b.isText() && a.text() == b.text();
  switch (a.type()) {
    case xbase::Type::Character:
    case xbase::Type::Memo:
      return a.text() == b.text();
    case xbase::Type::Numeric:
      return a.num() == b.num();
    case xbase::Type::Date:
      return a.day() == b.day();
    case xbase::Type::Logical:
      return a.boolean() == b.boolean();
    case xbase::Type::Nil:
      return true;
    default:
      // Arrays, closures and objects are the same key only when they are the same thing.
      return false;
  }
}

// One report run over a job that is printing now.
class ReportWalk {
 public:
  ReportWalk(Session& s, PrintJob& job) : s_(s), st_(printState(s)), job_(job) {}

  void run() {
    shapeTotals();
    callClosure(s_, job_.before);
    newPage(s_, std::nullopt, true);
    while (holds()) walk(0);
    callClosure(s_, job_.after);
  }

 private:
  bool summary() const { return st_.summaryMode; }
  int detailLevel() const { return static_cast<int>(job_.groups.size()) - 1; }

  // The report goes on while the condition holds (by default: not at the end of the table).
  bool holds() {
    if (job_.condition.isBlock()) {
      Value v = callClosure(s_, job_.condition);
      return v.isLogical() && v.boolean();
    }
    xbase::NativeFunction eof = s_.findFunction("EOF");
    if (!eof) return false;
    Value r = eof(s_, {});
    return r.isLogical() && !r.boolean();
  }

  void advance() {
    if (job_.perRecord.isBlock()) {
      callClosure(s_, job_.perRecord);
      return;
    }
    if (xbase::NativeFunction skip = s_.findFunction("DBSKIP")) skip(s_, {});
  }

  // The keys of this level and the levels around it still have the values the groups began
  // with.
  bool keysHold(int level) {
    for (int l = 0; l <= level; ++l) {
      const PrintGroup& g = job_.groups[l];
      if (g.key.isBlock() && !sameKey(callClosure(s_, g.key), g.keyValue)) return false;
    }
    return true;
  }

  void shapeTotals() {
    for (PrintGroup& g : job_.groups) {
      g.slots.resize(job_.columns.size());
      resetTotals(g);
    }
  }

  void resetTotals(PrintGroup& g) {
    g.running.assign(job_.columns.size(), TotalSlot{});
    for (std::size_t i = 0; i < g.slots.size() && i < job_.columns.size(); ++i) {
      const Value& slot = g.slots[i];
      TotalSlot& t = g.running[i];
      if (slot.isNumber()) {
        t.kind = TotalSlot::Kind::Sum;
        t.decimals = pictureDecimals(job_.columns[i].picture);
      } else if (slot.isText() && rightTrimmed(slot.text()).empty()) {
        t.kind = TotalSlot::Kind::Common;
      } else if (slot.isText() && rightTrimmed(slot.text()) == "U") {
        t.kind = TotalSlot::Kind::CommonNonEmpty;
      }
    }
  }

  void addToTotals(std::size_t column, const Value& v, const std::string& shown) {
    for (PrintGroup& g : job_.groups) {
      if (column >= g.running.size()) continue;
      TotalSlot& t = g.running[column];
      switch (t.kind) {
        case TotalSlot::Kind::Sum:
          if (v.isNumber()) {
            t.sum += t.decimals >= 0 ? util::roundHalfAway(v.num(), t.decimals) : v.num();
            t.shownDecimals = std::max(t.shownDecimals, v.decimals());
          }
          break;
        case TotalSlot::Kind::Common:
        case TotalSlot::Kind::CommonNonEmpty: {
          std::string text = rightTrimmed(v.isText() ? v.text() : shown);
          if (t.kind == TotalSlot::Kind::CommonNonEmpty && text.empty()) break;
          if (!t.seen) {
            t.seen = true;
            t.value = text;
          } else if (text != t.value) {
            t.differs = true;
          }
          break;
        }
        case TotalSlot::Kind::None:
          break;
      }
    }
  }

  std::string totalText(const TotalSlot& t, const PrintColumn& c) {
    switch (t.kind) {
      case TotalSlot::Kind::Sum: {
        int dec = t.decimals >= 0 ? t.decimals : t.shownDecimals;
        return formatValue(s_, Value::number(t.sum, 0, dec), c.picture);
      }
      case TotalSlot::Kind::Common:
      case TotalSlot::Kind::CommonNonEmpty:
        return t.differs ? std::string() : t.value;
      case TotalSlot::Kind::None:
        break;
    }
    return "";
  }

  // Goes to the start of the next line of the body.
  void nextLine() { devPos(s_, st_.prow + 1, pgOffset(job_)); }

  // Makes room for `lines` lines; a new page repeats the titles of the levels above `upTo`.
  void room(int lines, int upTo) {
    if (newPage(s_, lines)) repeatTitles(upTo);
  }

  std::vector<std::string> titleLines(const PrintGroup& g, bool first) {
    std::vector<std::string> out;
    for (const Value& block : g.titles) {
      Value v = callClosure(s_, block, {Value::logical(first), g.keyValue});
      for (std::string line : textLines(v)) {
        line = rightTrimmed(line);
        if (!first && !line.empty()) line += " (continuare)";
        out.push_back(line);
      }
    }
    return out;
  }

  void printTitleLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      nextLine();
      if (!line.empty()) pdevOut(s_, Value::character(line), {}, false, "grtitl");
    }
  }

  // The titles of levels 0 .. upTo - 1, continued from the page before.
  void repeatTitles(int upTo) {
    if (summary()) return;
    for (int l = 0; l < upTo && l < static_cast<int>(job_.groups.size()); ++l)
      printTitleLines(titleLines(job_.groups[l], false));
  }

  void walk(int level) {
    assert(level >= 0 && level <= detailLevel());
    PrintGroup& g = job_.groups[level];
    job_.depth = level + 1;
    g.keyValue = g.key.isBlock() ? callClosure(s_, g.key) : Value();
    if (st_.pendingBreak) {
      st_.pendingBreak = false;
      if (newPage(s_, std::nullopt)) repeatTitles(level);
    }
    if (!summary()) {
      std::vector<std::string> lines = titleLines(g, true);
      if (!lines.empty()) {
        room(static_cast<int>(lines.size()), level);
        printTitleLines(lines);
      }
    }
    resetTotals(g);
    if (level == detailLevel()) {
      if (!summary())
        for (int i = 0; i < g.blankLines && detail::linesLeft(job_, st_) > 1; ++i) nextLine();
      while (holds() && keysHold(level)) {
        printRecord();
        advance();
      }
    } else {
      while (holds() && keysHold(level)) {
        walk(level + 1);
        assert(job_.depth == level + 1);
      }
    }
    printTotals(level);
    st_.pendingBreak = g.pageBreak;
    assert(job_.depth == level + 1);
    job_.depth = level;
  }

  void printTotals(int level) {
    PrintGroup& g = job_.groups[level];
    // Group footers stand out, except plain detail totals of a full listing.
    const bool stressed = !(level == detailLevel() && !summary());
    for (const Value& block : g.totals) {
      Value v = callClosure(s_, block, {Value(), g.keyValue});
      std::string text = v.isText() ? rightTrimmed(v.text()) : std::string();
      room(1, level + 1);
      nextLine();
      if (!text.empty()) {
        pdevOut(s_, Value::character(text), {}, false, stressed ? "sfgr" : "");
        continue;
      }
      for (std::size_t i = 0; i < job_.columns.size() && i < g.running.size(); ++i) {
        if (g.running[i].kind == TotalSlot::Kind::None) continue;
        const PrintColumn& c = job_.columns[i];
        std::string shown = totalText(g.running[i], c);
        if (shown.empty()) continue;
        if (c.position < st_.pcol) {
          room(1, level + 1);
          nextLine();
        }
        devPos(s_, st_.prow, c.position);
        pdevOut(s_, Value::character(shown), {}, false, stressed ? "grval" : "");
      }
    }
  }

  // Evaluates one value line of a column into its current text (a long text keeps its rest).
  void fill(std::size_t i, const Value& block) {
    PrintColumn& c = job_.columns[i];
    job_.currentColumn = static_cast<int>(i) + 1;
    Value v = callClosure(s_, block);
    std::string shown = formatValue(s_, v, c.picture);
    addToTotals(i, v, shown);
    c.rest.clear();
    if (!c.breaks.empty() && static_cast<int>(shown.size()) > c.width) {
      c.rest = shown;
      c.current = strLine(c.rest, c.width, c.breaks);
    } else {
      c.current = shown;
    }
  }

  void printLine() {
    for (const PrintColumn& c : job_.columns) {
      if (c.current.empty()) continue;
      // A value wider than its column pushes the next one along rather than overprinting it.
      devPos(s_, st_.prow, std::max(c.position, st_.pcol));
      pdevOut(s_, Value::character(c.current));
    }
  }

  void printRecord() {
    const int depth = static_cast<int>(job_.groups.size());
    int wrapped = 1;
    for (std::size_t i = 0; i < job_.columns.size(); ++i) {
      PrintColumn& c = job_.columns[i];
      if (c.values.empty()) {
        c.current.clear();
        c.rest.clear();
        continue;
      }
      fill(i, c.values[0]);
      if (!c.rest.empty())
        wrapped = std::max(wrapped, 1 + wrappedLineCount(c.rest, c.width, c.breaks));
    }
    job_.currentColumn = 1;
    const int needed = std::max(std::min(wrapped, 10), job_.valueLines);
    for (int line = 0;; ++line) {
      if (line > 0) {
        bool more = line < job_.valueLines;
        for (const PrintColumn& c : job_.columns) more = more || !c.rest.empty();
        if (!more) break;
        for (std::size_t i = 0; i < job_.columns.size(); ++i) {
          PrintColumn& c = job_.columns[i];
          if (!c.rest.empty())
            c.current = strLine(c.rest, c.width, c.breaks);
          else if (line < static_cast<int>(c.values.size()))
            fill(i, c.values[line]);
          else
            c.current.clear();
        }
        job_.currentColumn = 1;
      }
      if (summary()) continue;
      room(line == 0 ? needed : 1, depth);
      nextLine();
      printLine();
    }
  }

  Session& s_;
  PrintState& st_;
  PrintJob& job_;
};

}  // namespace

bool report(Session& s, const JobRef& job, std::optional<bool> summary) {
  PrintState& st = printState(s);
  if (!job || st.job != job) return false;
  if (summary) job->summary = summary;
  st.summaryMode = job->summary.value_or(false);
  try {
    ReportWalk(s, *job).run();
  } catch (const PrintAbort& a) {
    return a.quiet();
  }
  return true;
}

}  // namespace payora::print
