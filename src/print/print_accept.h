// What accepting the print dialog computes without a screen: the paper length in lines and the
// eject rule, the character density, the margins of odd and even pages (mirrored on paper
// printed on both sides), and the dialog's first printer and paper by their "U" groups. Each is
// a pure function: the refusals come back as the dialog's messages, nothing is shown here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "print/print_job.h"

namespace payora::print {

// The paper length in lines at `lpi` lines per inch (paper lengths are given at 6 per inch).
int paperLines(int paperLength, int lpi);

struct LengthCheck {
  bool ok = false;
  std::string message;  // "Lg.pagina:" + length + " > lg.hartie:" + paper lines, when refused
  EjectRule eject;      // when accepted
};
// The page length against the paper: continuous listing (9999) ejects by 4 line feeds,
// continuous paper (9999) by filling to the page length, paper holding less than two pages by a
// form feed, otherwise one fill per page on the sheet and a form feed after the last one.
LengthCheck checkLength(int pageLength, int paperLength, int lpi);

// The character densities a printer type defines (a non-empty sequence).
struct Densities {
  bool cpi10 = false, cpi12 = false, cpi17 = false, cpi20 = false;
  bool any() const { return cpi10 || cpi12 || cpi17 || cpi20; }
};
// The paper width in characters at a density (17 per inch counts as 16.67).
int paperChars(int paperWidth, int cpi);

struct DensityChoice {
  int cpi = 0;          // 0 when refused
  std::string message;  // "Lat.pagina:" + width + " > lat.hartie:" + paper width
};
// The first of 10, 12, 17, 20 per inch that the printer defines and at which the paper holds
// `textWidth` characters. A printer type that defines none prints at its own 10 per inch.
DensityChoice chooseDensity(int textWidth, int paperWidth, const Densities& defined);

struct Margins {
  int leftOdd = 0, rightOdd = 0, leftEven = 0, rightEven = 0;
  bool operator==(const Margins&) const = default;
};
// The margins of odd and even pages that centre `textWidth` on paper `paperWidth` characters
// wide, starting from the job's own margins; on paper printed on both sides the even pages
// mirror the odd ones.
Margins computeMargins(int paperWidth, int textWidth, Margins job, bool bothSides);

// A printer or paper type as the dialog's first choice needs it.
struct PrinterChoiceInfo {
  std::string code;
  std::string used;  // "U" in use; exactly a group code ("U0", "UI", "U2".."U9") pairs it
  Densities densities;
  bool lpi8 = false;  // defines 8 lines per inch
};
struct PaperChoiceInfo {
  std::string code;
  std::string used;  // in use; holding a group code pairs it with that group's printers
  int width = 0;     // characters at 10 per inch
  int length = 0;    // lines at 6 per inch
};
struct InitialChoice {
  std::string printer;  // "" when none fits
  std::string paper;
  int lpi = 6;
};
// The dialog's first printer and paper: the job's when both exist; with one, the other from the
// same "U" group; with neither, the first pair of the groups "U0", "UI", "U2".."U9" (from "UI"
// when the job has no page length) whose paper holds the job at the printer's densest density
// and at 6, else 8, lines per inch.
InitialChoice chooseInitial(const std::string& jobPrinter, const std::string& jobPaper,
                            int pageLength, int textWidth,
                            const std::vector<PrinterChoiceInfo>& printers,
                            const std::vector<PaperChoiceInfo>& papers);

// A printer sequence as the printer register stores it: each byte two hexadecimal digits and one
// separator ("1B,45," is ESC "E"). A sequence that comes to a single blank counts as empty; the
// text stops at the first pair that is not hexadecimal.
std::string sequenceBytes(std::string_view stored);

// How a printer type is driven, from the marker that opens its initialisation: ESC "DOS" a
// printer port, ESC "WIN" or ESC "WIS" a system printer whose name follows ESC "p" (up to the
// next ESC). `sequence` is what the printer itself is sent.
struct PrinterDrive {
  enum class Kind { Unmarked, Port, System };
  Kind kind = Kind::Unmarked;
  std::string systemPrinter;
  std::string sequence;
};
PrinterDrive printerDrive(std::string_view init);

// The dialog's destination: "" when it is one of "IMPRIMANTA", "DISC", "ECRAN", "TEXT1".."TEXT9",
// else "Destinatie TEXT1,TEXT2,...,TEXT9 !" for a bad TEXT number and "Destinatie eronata !".
std::string checkDestination(const std::string& destination);

// Sets the job for its destination: the printer in printer mode; a list file under the job's
// code for "DISC", which keeps the printer's sequences and margins so that it can be printed
// later; for the screen and the text destinations a list file named by the destination and the
// station, with no printer sequence, no margin and no form feed between pages.
void applyDestination(PrintJob& job, const std::string& destination, const std::string& station);

}  // namespace payora::print
