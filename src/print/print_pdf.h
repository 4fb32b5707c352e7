// The built-in PDF of a list, for an office with no PDF printer of its own: the list as the
// engine wrote it (code page 852 text, CR LF line ends, form feeds between pages, and the
// engine's own bytes 15/14/17 switching emphasis, italic and underline) drawn on A4 pages in
// DejaVu Sans Mono through cairo. Guarantees:
// - one PDF page per list page (a page longer than a PDF page can hold is continued on the
//   next), never an empty page after the last form feed, at least one page;
// - the text reads back (pdftotext) as the list's characters: frames are the font's
//   box-drawing glyphs, set at the font's own line height so that they join into lines;
// - emphasis is bold, italic is oblique and underline a rule under the characters;
// - the page is portrait when the widest line and the page length fit it at a readable size,
//   else landscape, the font scaled down until both fit;
// - a PDF that could not be written whole is removed, with the reason in `message`.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "print/print_device.h"
#include "print/print_job.h"

namespace payora::print {

// What the list's own page format says; zero where the writer should measure the text alone.
struct PdfHint {
  int columns = 0;  // the line width in characters
  int lines = 0;    // the page length in lines (9999: a continuous list)
};

// The page chosen for a list: A4 in points, the font size and the line pitch in points.
struct PdfLayout {
  bool landscape = false;
  double pageWidth = 0;
  double pageHeight = 0;
  double fontSize = 0;
  double pitch = 0;
  double advance = 0;  // the width of a character
  int columns = 0;     // characters a line holds
  int lines = 0;       // lines a page holds
};

// The layout for lists `columns` wide and `lines` long (the font's metrics are cairo's).
PdfLayout choosePdfLayout(int columns, int lines);

// Draws `list` into a PDF at `pdfPath`; false with `message` when it could not be written.
// `used` receives the layout chosen.
bool writeListPdf(std::string_view list, const std::string& pdfPath, std::string* message,
                  PdfHint hint = {}, PdfLayout* used = nullptr);
// The same from a list file on disk.
bool writeListPdfFile(const std::string& listPath, const std::string& pdfPath, std::string* message,
                      PdfHint hint = {}, PdfLayout* used = nullptr);

// Lets go of the fonts that cairo and fontconfig keep for the life of the process, for a leak
// check at exit; a later PDF loads them again.
void releasePdfFonts();

// The PDF beside a list file: its name with the extension ".PDF".
std::string pdfPathFor(const std::string& listPath);

// Sets a job for the built-in PDF: a list file under the job's code, with no printer sequence
// and no margin (the PDF has its own), attribute toggles written as the engine's own bytes so
// that the PDF sees them, and a form feed after every page (a continuous list keeps its line
// feeds). The PDF is then made from the list file, beside it.
void preparePdfJob(PrintJob& job);

// A device that keeps the list file (when `listPath` is given) and makes the PDF when closed.
class PdfDevice final : public Device {
 public:
  // Null with `message` when the list file cannot be created.
  static std::unique_ptr<PdfDevice> open(const std::string& listPath, const std::string& pdfPath,
                                         PdfHint hint, std::string* message);
  bool write(std::string_view bytes) override;
  bool close(std::string* message) override;

 private:
  PdfDevice() = default;
  std::unique_ptr<FileDevice> list_;
  std::string pdfPath_;
  std::string text_;
  PdfHint hint_;
  bool closed_ = false;
};

}  // namespace payora::print
