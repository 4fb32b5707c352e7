// A printed listing made of text: the page heading (the first heading line with the job code,
// the date and "Pag." and the page number at its right, further heading lines, the title
// centred, the column titles), the body cut into pages of a fixed length without splitting a
// block of lines that fits on a page, and the list file written from it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace payora::ui {

struct Listing {
  std::string code = {};  // job code: names the list file (see listingCode)
  std::string title = {};
  std::string date = {};                   // as printed in the heading
  std::vector<std::string> headings = {};  // heading lines; the first carries code, date, page
  std::vector<std::string> columnTitles = {};
  std::vector<std::vector<std::string>> blocks = {};  // body: blocks kept on one page if they fit
  int pageLength = 66;                                // lines per page
  int foot = 1;                                       // lines left free at the foot
};

// The job code as it names a file: upper case, at most 8 characters, characters other than
// letters, digits and $%'_@{}!#()& replaced by "_".
std::string listingCode(std::string_view code);

// The listing's width: its widest line, column title or heading (with the page part).
int listingWidth(const Listing& l);

// The heading lines of page `page` (1-based).
std::vector<std::string> listingHeading(const Listing& l, int page);

// The pages, each its lines from the heading down (trailing blanks trimmed).
std::vector<std::vector<std::string>> listingPages(const Listing& l);

// The list file's text: pages filled with empty lines to the page length (`formFeeds` false) or
// ended by a form feed (true), CR LF line ends, ending with the character 26.
std::string listingFileText(const Listing& l, bool formFeeds);

}  // namespace payora::ui
