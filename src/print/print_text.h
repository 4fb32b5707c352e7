// The print engine's pure text rules: cutting a line off a long text at a break character, the
// page's header line, centring, and the printer target named by a pattern. Nothing here touches
// a device or the session, so each rule is tested on its own.
#pragma once

#include <string>
#include <string_view>

namespace payora::print {

// Q_STRLINE: cuts one line of at most `width` characters off `text` and leaves the rest there.
// A longer text is cut after the last break character that fits (a blank break is dropped, any
// other stays on the line), or at the width when none does; the rest starts at its first
// non-blank. Guarantees: the line is never longer than the width (when width >= 1) and the rest
// is strictly shorter than the text, so repeated cuts end.
std::string strLine(std::string& text, int width, std::string_view breaks = " .,;");

// How many lines `text` takes when cut repeatedly at `width`.
int wrappedLineCount(std::string text, int width, std::string_view breaks);

// The first heading line with the header parts at its right end, the line `width` wide (wider
// only when the heading leaves no room): parts "C" the job code, "D" the date, "P" "Pag." and
// the page number in three digits, in that order, separated by blanks.
std::string headerLine(std::string_view heading, int width, std::string_view parts,
                       std::string_view code, std::string_view date, int page);

// `text` preceded by the blanks that centre it in `width` (nothing is cut).
std::string centred(std::string_view text, int width);

// What the printer target pattern's letters stand for.
struct TargetParts {
  std::string code;  // the job code
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
  std::string station;  // two characters
  std::string application;
};

// The printer target name from its pattern: each run of "c" becomes as many last characters of
// the job code, "tttttt" hhmmss, "tttt" mmss, "tt" ss, "aaaa" the year, "aa" the two-digit year,
// "ll" the month, "zz" the day, "ss" the station, "x" the application code; every other
// character stays.
std::string targetName(std::string_view pattern, const TargetParts& parts);

}  // namespace payora::print
