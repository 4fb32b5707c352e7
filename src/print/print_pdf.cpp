// The built-in PDF: the list is first laid out as pages of character cells (what a printer
// head would have left on paper: a carriage return goes back over the line, a blank never
// erases a character already printed), then each page is drawn by runs of equal attributes.
// Guarantees: every cell holds a character of the list converted from code page 852 through
// the console's own table, with the attributes in force when it was written; the line pitch
// is the font's height, so that the box-drawing glyphs of one line meet those of the next.
#include "print/print_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/term/codepage.h"

namespace payora::print {

namespace {

constexpr double kA4Short = 595.276;  // 210 mm in points
constexpr double kA4Long = 841.890;   // 297 mm
constexpr double kPdfMargin = 28.35;  // 1 cm on every side
// The largest size a list is drawn at (80 columns on portrait), and the smallest at which a
// portrait page is still read comfortably; below it a landscape page is tried.
constexpr double kLargestSize = 10.0;
constexpr double kReadableSize = 9.0;
// A page longer than this is a continuous list: it is cut into pages of kContinuousLines.
constexpr int kLongestPage = 132;
constexpr int kContinuousLines = 66;
constexpr const char* kPdfFamily = "DejaVu Sans Mono";

enum PdfAttr : std::uint8_t { kBold = 1, kItalic = 2, kUnderline = 4 };

struct PdfCell {
  char32_t ch = 0;  // 0: nothing printed here
  std::uint8_t attrs = 0;
};
using PdfLine = std::vector<PdfCell>;
using PdfPageCells = std::vector<PdfLine>;

// The font's proportions at size 1: advance of a character, ascent and descent.
struct PdfFontMetrics {
  double advance = 0.6;
  double ascent = 0.93;
  double descent = 0.24;
  double height() const { return ascent + descent; }
};

cairo_font_face_t* pdfFace(std::uint8_t attrs) {
  return cairo_toy_font_face_create(
      kPdfFamily, attrs & kItalic ? CAIRO_FONT_SLANT_OBLIQUE : CAIRO_FONT_SLANT_NORMAL,
      attrs & kBold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
}

// Measured once, unhinted, at a large size so that nothing is rounded.
const PdfFontMetrics& pdfMetrics() {
  static const PdfFontMetrics metrics = [] {
    PdfFontMetrics m;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, options);
    cairo_font_face_t* face = pdfFace(0);
    cairo_set_font_face(cr, face);
    const double size = 1000;
    cairo_set_font_size(cr, size);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    cairo_text_extents_t te;
    cairo_text_extents(cr, "M", &te);
    if (cairo_status(cr) == CAIRO_STATUS_SUCCESS && te.x_advance > 0 && fe.ascent > 0) {
      m.advance = te.x_advance / size;
      m.ascent = fe.ascent / size;
      m.descent = fe.descent / size;
    }
    cairo_font_face_destroy(face);
    cairo_font_options_destroy(options);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return m;
  }();
  return metrics;
}

// The list's pages as cells. Control bytes other than line ends, form feeds, tabs and the
// attribute toggles carry nothing a PDF can show and are left out.
std::vector<PdfPageCells> layOutList(std::string_view list) {
  const term::CodePage& cp = term::CodePage::cp852();
  std::vector<PdfPageCells> pages(1);
  std::size_t row = 0, col = 0;
  std::uint8_t attrs = 0;
  for (unsigned char c : list) {
    switch (c) {
      case '\r':
        col = 0;
        continue;
      case '\n':
        ++row;
        col = 0;
        continue;
      case '\f':
        pages.emplace_back();
        row = col = 0;
        continue;
      case '\t':
        col = (col / 8 + 1) * 8;
        continue;
      case 15:
        attrs ^= kBold;
        continue;
      case 14:
        attrs ^= kItalic;
        continue;
      case 17:
        attrs ^= kUnderline;
        continue;
      default:
        break;
    }
    if (c < 32) continue;
    // A blank moves the head; only an underlined one leaves a mark.
    if (c == ' ' && !(attrs & kUnderline)) {
      ++col;
      continue;
    }
    PdfPageCells& page = pages.back();
    if (page.size() <= row) page.resize(row + 1);
    PdfLine& line = page[row];
    if (line.size() <= col) line.resize(col + 1);
    PdfCell& cell = line[col];
    if (c != ' ' || cell.ch == 0) cell = {cp.toUnicode(c), attrs};
    ++col;
  }
  // The form feed that ends the last page opens no page of its own.
  if (pages.size() > 1 && pages.back().empty()) pages.pop_back();
  return pages;
}

int widestLine(const std::vector<PdfPageCells>& pages) {
  std::size_t widest = 0;
  for (const PdfPageCells& page : pages)
    for (const PdfLine& line : page) widest = std::max(widest, line.size());
  return static_cast<int>(widest);
}

int longestPage(const std::vector<PdfPageCells>& pages) {
  std::size_t longest = 0;
  for (const PdfPageCells& page : pages) longest = std::max(longest, page.size());
  return static_cast<int>(longest);
}

// The size at which `columns` x `lines` fit a page `width` x `height` within the margins.
double fittingSize(double width, double height, int columns, int lines) {
  const PdfFontMetrics& m = pdfMetrics();
  double byWidth = (width - 2 * kPdfMargin) / (columns * m.advance);
  double byHeight = (height - 2 * kPdfMargin) / (lines * m.height());
  return std::min({kLargestSize, byWidth, byHeight});
}

// Draws one line of cells from its left edge at `x`, its baseline at `y`, by runs of equal
// attributes; the gaps inside a run are drawn as blanks unless the run is underlined.
void drawPdfLine(cairo_t* cr, const PdfLine& line, double x, double y, const PdfLayout& layout,
                 cairo_font_face_t* const faces[4]) {
  const double advance = pdfMetrics().advance * layout.fontSize;
  std::string utf8;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i].ch == 0) {
      ++i;
      continue;
    }
    const std::uint8_t attrs = line[i].attrs;
    std::size_t lastMark = i;
    std::size_t markedBytes = 0;
    utf8.clear();
    for (std::size_t k = i; k < line.size(); ++k) {
      const PdfCell& cell = line[k];
      if (cell.ch != 0 && cell.attrs == attrs) {
        term::appendUtf8(utf8, cell.ch);
        lastMark = k;
        markedBytes = utf8.size();
      } else if (cell.ch == 0 && !(attrs & kUnderline)) {
        utf8 += ' ';
      } else {
        break;
      }
    }
    utf8.resize(markedBytes);
    const std::size_t cells = lastMark + 1 - i;
    const double left = x + static_cast<double>(i) * advance;
    cairo_set_font_face(cr, faces[attrs & (kBold | kItalic)]);
    cairo_set_font_size(cr, layout.fontSize);
    cairo_move_to(cr, left, y);
    cairo_show_text(cr, utf8.c_str());
    if (attrs & kUnderline) {
      cairo_rectangle(cr, left, y + 0.12 * layout.fontSize, static_cast<double>(cells) * advance,
                      0.06 * layout.fontSize);
      cairo_fill(cr);
    }
    i = lastMark + 1;
  }
}

std::string readWhole(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  *ok = static_cast<bool>(in);
  std::ostringstream all;
  if (*ok) all << in.rdbuf();
  return all.str();
}

}  // namespace

PdfLayout choosePdfLayout(int columns, int lines) {
  columns = std::max(columns, 1);
  lines = std::max(lines, 1);
  double portrait = fittingSize(kA4Short, kA4Long, columns, lines);
  double landscape = fittingSize(kA4Long, kA4Short, columns, lines);
  PdfLayout layout;
  layout.landscape = portrait < kReadableSize && landscape > portrait;
  layout.pageWidth = layout.landscape ? kA4Long : kA4Short;
  layout.pageHeight = layout.landscape ? kA4Short : kA4Long;
  layout.fontSize = layout.landscape ? landscape : portrait;
  layout.pitch = layout.fontSize * pdfMetrics().height();
  layout.advance = layout.fontSize * pdfMetrics().advance;
  layout.columns = columns;
  layout.lines = lines;
  assert(layout.fontSize > 0);
  assert(columns * pdfMetrics().advance * layout.fontSize <= layout.pageWidth - 2 * kPdfMargin);
  assert(lines * layout.pitch <= layout.pageHeight - 2 * kPdfMargin + 1e-6);
  return layout;
}

bool writeListPdf(std::string_view list, const std::string& pdfPath, std::string* message,
                  PdfHint hint, PdfLayout* used) {
  std::vector<PdfPageCells> pages = layOutList(list);
  int columns = std::max(hint.columns, widestLine(pages));
  int lines = std::max(hint.lines, longestPage(pages));
  if (lines > kLongestPage) lines = kContinuousLines;
  // A page longer than a PDF page holds goes on over the following ones.
  std::vector<PdfPageCells> cut;
  for (PdfPageCells& page : pages) {
    if (static_cast<int>(page.size()) <= lines) {
      cut.push_back(std::move(page));
      continue;
    }
    for (std::size_t from = 0; from < page.size(); from += lines) {
      std::size_t to = std::min(page.size(), from + static_cast<std::size_t>(lines));
      cut.emplace_back(std::make_move_iterator(page.begin() + from),
                       std::make_move_iterator(page.begin() + to));
    }
  }
  assert(!cut.empty());
  const PdfLayout layout = choosePdfLayout(columns, lines);
  if (used) *used = layout;
  const PdfFontMetrics& m = pdfMetrics();

  cairo_surface_t* surface =
      cairo_pdf_surface_create(pdfPath.c_str(), layout.pageWidth, layout.pageHeight);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Payora");
  cairo_t* cr = cairo_create(surface);
  cairo_font_face_t* faces[4];
  for (std::uint8_t a = 0; a < 4; ++a) faces[a] = pdfFace(a);
  cairo_set_source_rgb(cr, 0, 0, 0);
  // The text block is centred across the page; it starts at the top margin.
  const double x = (layout.pageWidth - columns * m.advance * layout.fontSize) / 2;
  for (const PdfPageCells& page : cut) {
    assert(static_cast<int>(page.size()) <= layout.lines);
    for (std::size_t r = 0; r < page.size(); ++r) {
      double y = kPdfMargin + static_cast<double>(r) * layout.pitch + m.ascent * layout.fontSize;
      drawPdfLine(cr, page[r], x, y, layout, faces);
    }
    cairo_show_page(cr);
  }
  for (cairo_font_face_t* face : faces) cairo_font_face_destroy(face);
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::remove(pdfPath.c_str());
    if (message)
      *message =
          "Fisierul nu poate fi creat: " + pdfPath + " (" + cairo_status_to_string(status) + ")";
    return false;
  }
  return true;
}

bool writeListPdfFile(const std::string& listPath, const std::string& pdfPath, std::string* message,
                      PdfHint hint, PdfLayout* used) {
  bool ok = false;
  std::string list = readWhole(listPath, &ok);
  if (!ok) {
    if (message) *message = "Fisierul " + listPath + " nu exista";
    return false;
  }
  return writeListPdf(list, pdfPath, message, hint, used);
}

void releasePdfFonts() {
  cairo_debug_reset_static_data();
  FcFini();
}

std::string pdfPathFor(const std::string& listPath) {
  std::size_t dot = listPath.find_last_of('.');
  std::size_t sep = listPath.find_last_of("/\\");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return listPath + ".PDF";
  return listPath.substr(0, dot) + ".PDF";
}

void preparePdfJob(PrintJob& job) {
  job.mode = "D";
  job.initSequence.clear();
  job.conversion.clear();
  job.fonts = {};
  job.lpiSequence.clear();
  job.cpiSequence.clear();
  // The engine's toggle bytes pass through unchanged: the PDF writer reads them as attributes.
  job.emphasis.on = job.emphasis.off = "\x0f";
  job.italic.on = job.italic.off = "\x0e";
  job.underline.on = job.underline.off = "\x11";
  job.leftOdd = job.leftEven = job.rightOdd = job.rightEven = 0;
  if (job.pageLength >= 9999)
    job.eject = EjectRule{EjectStep{EjectStep::Kind::LineFeeds, 4}};
  else
    job.eject = EjectRule{EjectStep{}};
}

std::unique_ptr<PdfDevice> PdfDevice::open(const std::string& listPath, const std::string& pdfPath,
                                           PdfHint hint, std::string* message) {
  std::unique_ptr<PdfDevice> d(new PdfDevice());
  if (!listPath.empty()) {
    d->list_ = FileDevice::open(listPath, false, message);
    if (!d->list_) return nullptr;
  }
  d->pdfPath_ = pdfPath;
  d->hint_ = hint;
  return d;
}

bool PdfDevice::write(std::string_view bytes) {
  if (closed_) return false;
  text_.append(bytes);
  return !list_ || list_->write(bytes);
}

bool PdfDevice::close(std::string* message) {
  if (closed_) return true;
  closed_ = true;
  if (list_ && !list_->close(message)) return false;
  bool ok = writeListPdf(text_, pdfPath_, message, hint_);
  std::string().swap(text_);
  return ok;
}

}  // namespace payora::print
