// The print dialog's acceptance rules as pure functions: paper length and eject rule, density,
// margins, and the first printer and paper by "U" group. Guarantees: margins are never negative
// and a page that fits its paper ends with left + text + right equal to the paper width.
#include "print/print_accept.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace payora::print {

namespace {

const char* const kGroupCodes[] = {"U0", "UI", "U2", "U3", "U4", "U5", "U6", "U7", "U8", "U9"};

// Strips only blanks at both ends, not tabs; an all-blank or empty text gives "", which byCode
// treats as no code and printerGroup as no group.
std::string trimmed(const std::string& s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Rounds halves upward, so 2.5 gives 3 and -0.5 gives 0; the scaling below depends on this rather
// than on rounding to even.
int roundHalfUp(double x) { return static_cast<int>(std::floor(x + 0.5)); }

// One page kind's margins: blanks spread so that the text sits centred, then the remainder
// settled so the line is exactly the paper's width, and a wide left margin balanced.
void fitMargins(int paper, int text, int pageWidth, int& left, int& right) {
  // Free columns the job's widest margin pair leaves on the paper; each zero margin first takes
  // one of them, so both sides can then be scaled by a nonzero factor.
  int free = paper - pageWidth;
  while (free >= 1 && (left == 0 || right == 0)) {
    if (left == 0)
      left = 1;
    else
      right = 1;
    --free;
  }
  if (left + right > 0) {
    // Scales both margins by the same factor so the text stays centred. For example, paper 80,
    // text 60, margins 5 and 5: pageWidth 70 and free 10, so left becomes 5·round(20/10)=10; base
    // is 15, so right becomes 5·round(25/15)=10.
    int scaledLeft = left * std::max(0, roundHalfUp(double(free + left + right) / (left + right)));
    int base = scaledLeft + right;
    int scaledRight =
        base > 0 ? right * std::max(0, roundHalfUp(double(free + scaledLeft + right) / base)) : 0;
    left = scaledLeft;
    right = scaledRight;
  }
  // Settles the line to exactly the paper width. A surplus goes to the left margin; a shortfall
  // comes off the right margin when it is large enough, else off the left, clamped at 0.
  int diff = paper - left - text - right;
  if (diff > 0) {
    left += diff;
  } else if (diff < 0) {
    if (right >= -diff)
      right += diff;
    else
      left = std::max(0, left + diff);
  }
  // Moves columns from left to right, keeping their sum, e.g. 20/4 becomes 16/8, where 16 is no
  // longer more than twice 8.
  while (left > 14 && left > 2 * right) {
    --left;
    ++right;
  }
  assert(left >= 0 && right >= 0);
}

// A printer belongs to a group only when its trimmed "used" equals a group code exactly; otherwise
// it gets "", which paperInGroup rejects, so it pairs with no paper.
std::string printerGroup(const PrinterChoiceInfo& p) {
  std::string used = trimmed(p.used);
  for (const char* g : kGroupCodes)
    if (used == g) return used;
  return "";
}

bool paperInGroup(const PaperChoiceInfo& p, const std::string& group) {
  // A substring test, so a paper whose "used" holds several codes belongs to each of those groups.
  return !group.empty() && p.used.find(group) != std::string::npos;
}

int densestCpi(const Densities& d) {
  if (d.cpi20) return 20;
  if (d.cpi17) return 17;
  if (d.cpi12) return 12;
  return 10;
}

// Whether the paper holds the job with this printer, and at which line density.
bool holds(const PrinterChoiceInfo& printer, const PaperChoiceInfo& paper, int pageLength,
           int width, int* lpi) {
  // The width check uses the printer's densest defined density, or 10 when it defines none.
  if (width > paperChars(paper.width, densestCpi(printer.densities))) return false;
  // A job with no page length fits any paper at 6 lines per inch.
  if (pageLength <= 0 || pageLength <= paper.length) {
    *lpi = 6;
    return true;
  }
  // At 8 lines per inch the paper holds 4/3 as many lines, e.g. 66 becomes 88.
  if (printer.lpi8 && pageLength <= paperLines(paper.length, 8)) {
    *lpi = 8;
    return true;
  }
  return false;
}

// Returns the first item whose trimmed code equals the trimmed key; a blank key matches nothing.
template <class T>
const T* byCode(const std::vector<T>& list, const std::string& code) {
  std::string key = trimmed(code);
  if (key.empty()) return nullptr;
  for (const T& item : list)
    if (trimmed(item.code) == key) return &item;
  return nullptr;
}

}  // namespace

// Integer division truncates: 10 lines at 8 per inch give 13.
int paperLines(int paperLength, int lpi) { return paperLength * lpi / 6; }

LengthCheck checkLength(int pageLength, int paperLength, int lpi) {
  LengthCheck r;
  int lines = paperLines(paperLength, lpi);
  if (pageLength > lines) {
    r.message = "Lg.pagina:" + std::to_string(pageLength) + " > lg.hartie:" + std::to_string(lines);
    return r;
  }
  r.ok = true;
  using K = EjectStep::Kind;
  // The continuous-listing case is tested first, so it wins even when the paper is also
  // continuous.
  if (pageLength == 9999) {
    r.eject = {{K::LineFeeds, 4}};
  } else if (paperLength == 9999) {
    r.eject = {{K::Fill, 0}};
  } else if (pageLength <= 0 || lines < 2 * pageLength) {
    r.eject = {{K::FormFeed, 0}};
  } else {
    int perSheet = lines / pageLength;
    r.eject.assign(perSheet - 1, EjectStep{K::Fill, 0});
    r.eject.push_back({K::FormFeed, 0});
  }
  return r;
}

int paperChars(int paperWidth, int cpi) {
  double perInch = cpi == 17 ? 16.67 : cpi;
  // Paper width 80 at 17 per inch gives floor(133.36)=133. The small epsilon keeps an exact
  // product from falling just below a whole number in floating point.
  return static_cast<int>(std::floor(paperWidth * perInch / 10.0 + 1e-9));
}

DensityChoice chooseDensity(int textWidth, int paperWidth, const Densities& defined) {
  Densities d = defined.any() ? defined : Densities{true, false, false, false};
  const std::pair<bool, int> order[] = {{d.cpi10, 10}, {d.cpi12, 12}, {d.cpi17, 17}, {d.cpi20, 20}};
  // Tried from the sparsest density up, so the text gets the widest characters that still fit.
  for (auto [has, cpi] : order)
    if (has && paperChars(paperWidth, cpi) >= textWidth) return {cpi, ""};
  return {0, "Lat.pagina:" + std::to_string(textWidth) +
                 " > lat.hartie:" + std::to_string(paperChars(paperWidth, densestCpi(d)))};
}

Margins computeMargins(int paperWidth, int textWidth, Margins job, bool bothSides) {
  // Both page kinds start from the wider of the two margin pairs, so both share the same free
  // column count.
  int pageWidth = std::max(job.leftOdd + job.rightOdd, job.leftEven + job.rightEven) + textWidth;
  Margins m = job;
  fitMargins(paperWidth, textWidth, pageWidth, m.leftOdd, m.rightOdd);
  fitMargins(paperWidth, textWidth, pageWidth, m.leftEven, m.rightEven);
  if (!bothSides) {
    m.leftEven = m.leftOdd;
    m.rightEven = m.rightOdd;
  } else if (!(m.leftOdd >= m.rightOdd && m.leftEven <= m.rightEven)) {
    m.leftEven = m.rightOdd;
    m.rightEven = m.leftOdd;
  }
  return m;
}

InitialChoice chooseInitial(const std::string& jobPrinter, const std::string& jobPaper,
                            int pageLength, int textWidth,
                            const std::vector<PrinterChoiceInfo>& printers,
                            const std::vector<PaperChoiceInfo>& papers) {
  const PrinterChoiceInfo* printer = byCode(printers, jobPrinter);
  const PaperChoiceInfo* paper = byCode(papers, jobPaper);
  InitialChoice r;
  int lpi = 6;
  // The job's own pair is kept even when the paper does not hold the job; only the line density
  // comes from holds, and it stays 6 then.
  if (printer && paper) {
    holds(*printer, *paper, pageLength, textWidth, &lpi);
    return {printer->code, paper->code, lpi};
  }
  if (printer) {
    std::string group = printerGroup(*printer);
    const PaperChoiceInfo* first = nullptr;
    for (const PaperChoiceInfo& p : papers) {
      if (!paperInGroup(p, group)) continue;
      if (holds(*printer, p, pageLength, textWidth, &lpi)) return {printer->code, p.code, lpi};
      // Remembers the first paper of the group, which is offered at 6 lines per inch when no paper
      // in the group holds the job.
      if (!first) first = &p;
    }
    return {printer->code, first ? first->code : "", 6};
  }
  if (paper) {
    const PrinterChoiceInfo* first = nullptr;
    for (const PrinterChoiceInfo& p : printers) {
      if (!paperInGroup(*paper, printerGroup(p))) continue;
      if (holds(p, *paper, pageLength, textWidth, &lpi)) return {p.code, paper->code, lpi};
      if (!first) first = &p;
    }
    return {first ? first->code : "", paper->code, 6};
  }
  for (const char* group : kGroupCodes) {
    // A job without a page length starts its search from "UI".
    if (pageLength <= 0 && std::string(group) == "U0") continue;
    for (const PrinterChoiceInfo& p : printers) {
      if (printerGroup(p) != group) continue;
      for (const PaperChoiceInfo& q : papers)
        if (paperInGroup(q, group) && holds(p, q, pageLength, textWidth, &lpi))
          return {p.code, q.code, lpi};
    }
  }
  // Both codes are empty when no pair in any group holds the job.
  return r;
}

std::string sequenceBytes(std::string_view stored) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  // Steps over two digits and one separator; a final pair without a separator is still read, since
  // only i+1 must be in range.
  for (std::size_t i = 0; i + 1 < stored.size(); i += 3) {
    int hi = hex(stored[i]);
    int lo = hex(stored[i + 1]);
    if (hi < 0 || lo < 0) break;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out == " " ? std::string() : out;
}

PrinterDrive printerDrive(std::string_view init) {
  PrinterDrive d;
  const std::string_view esc = "\x1b";
  auto startsWith = [&](std::string_view marker) {
    // Needs ESC plus a three-letter marker, so anything shorter is unmarked.
    return init.size() >= 4 && init[0] == '\x1b' && init.substr(1, 3) == marker;
  };
  if (startsWith("DOS")) {
    d.kind = PrinterDrive::Kind::Port;
    d.sequence = std::string(init.substr(4));
  } else if (startsWith("WIN") || startsWith("WIS")) {
    d.kind = PrinterDrive::Kind::System;
    std::string_view rest = init.substr(4);
    // The name ends at the next ESC, and the sequence resumes at that ESC; with no further ESC the
    // sequence is empty.
    if (rest.size() >= 2 && rest[0] == '\x1b' && rest[1] == 'p') {
      rest.remove_prefix(2);
      std::size_t end = rest.find(esc);
      d.systemPrinter = std::string(rest.substr(0, end));
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    d.sequence = std::string(rest);
  } else {
    d.sequence = std::string(init);
  }
  return d;
}

std::string checkDestination(const std::string& d) {
  std::string t = trimmed(d);
  if (t == "IMPRIMANTA" || t == "DISC" || t == "ECRAN") return "";
  if (t.rfind("TEXT", 0) == 0) {
    // Only one digit from 1 to 9 is accepted, so "TEXT0", "TEXT10" and a bare "TEXT" are refused.
    bool good = t.size() == 5 && t[4] >= '1' && t[4] <= '9';
    return good ? "" : "Destinatie TEXT1,TEXT2,...,TEXT9 !";
  }
  return "Destinatie eronata !";
}

void applyDestination(PrintJob& job, const std::string& destination, const std::string& station) {
  std::string d = trimmed(destination);
  // Callers must validate the destination with checkDestination first.
  assert(checkDestination(d).empty());
  if (d == "IMPRIMANTA") {
    job.mode = "P";
    return;
  }
  job.mode = "D";
  // A disc list keeps the printer settings so that it can be printed later.
  if (d == "DISC") return;
  // What is read on the screen or handed to a text program carries no printer control at all.
  job.code = jobFileCode(d + station);
  job.initSequence.clear();
  job.conversion.clear();
  job.fonts = {};
  job.lpiSequence.clear();
  job.cpiSequence.clear();
  job.emphasis.on = job.emphasis.off = "";
  job.italic.on = job.italic.off = "";
  job.underline.on = job.underline.off = "";
  job.leftOdd = job.leftEven = job.rightOdd = job.rightEven = 0;
  // A job without an eject rule gets a single default step. Form feeds become fills, which end
  // each page with line feeds up to the page length, at least one.
  EjectRule rule = job.eject.value_or(EjectRule{EjectStep{}});
  for (EjectStep& step : rule)
    if (step.kind == EjectStep::Kind::FormFeed) step = {EjectStep::Kind::Fill, 0};
  job.eject = rule;
}

}  // namespace payora::print
