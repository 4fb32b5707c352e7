#include "ui/listing.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "ui/ui_util.h"

namespace payora::ui {

namespace {

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string pagePart(const Listing& l, int page) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "Pag.%3d", page);
  std::string part = listingCode(l.code);
  if (!l.date.empty()) part += (part.empty() ? "" : " ") + l.date;
  return part + (part.empty() ? "" : " ") + buf;
}

}  // namespace

std::string listingCode(std::string_view code) {
  std::string out;
  for (char c : code) {
    if (out.size() == 8) break;
    unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u))
      out += static_cast<char>(std::toupper(u));
    else
      out += std::strchr("$%'_@{}!#()&", c) && c != 0 ? c : '_';
  }
  return out;
}

int listingWidth(const Listing& l) {
  std::size_t w = l.title.size();
  for (const auto& h : l.headings) w = std::max(w, h.size());
  for (const auto& t : l.columnTitles) w = std::max(w, rtrim(t).size());
  for (const auto& b : l.blocks)
    for (const auto& line : b) w = std::max(w, rtrim(line).size());
  // The first heading line and the page part, a blank between them.
  std::size_t heading = l.headings.empty() ? 0 : rtrim(l.headings[0]).size();
  std::size_t first = (heading ? heading + 1 : 0) + pagePart(l, 1).size();
  return static_cast<int>(std::max(w, first));
}

std::vector<std::string> listingHeading(const Listing& l, int page) {
  const int width = listingWidth(l);
  std::vector<std::string> out;
  std::string part = pagePart(l, page);
  std::string first = l.headings.empty() ? std::string() : l.headings[0];
  first.resize(static_cast<std::size_t>(std::max(0, width - static_cast<int>(part.size()))), ' ');
  out.push_back(first + part);
  for (std::size_t i = 1; i < l.headings.size(); ++i) out.push_back(rtrim(l.headings[i]));
  if (!l.title.empty()) {
    out.push_back("");
    out.push_back(centred(l.title, width));
    out.push_back("");
  }
  if (!l.columnTitles.empty()) {
    out.push_back(std::string(static_cast<std::size_t>(width), '-'));
    for (const auto& t : l.columnTitles) out.push_back(rtrim(t));
    out.push_back(std::string(static_cast<std::size_t>(width), '-'));
  }
  return out;
}

std::vector<std::vector<std::string>> listingPages(const Listing& l) {
  std::vector<std::vector<std::string>> pages;
  const int headingLines = static_cast<int>(listingHeading(l, 1).size());
  // At least one body line per page, however long the heading.
  const int room = std::max(1, l.pageLength - std::max(0, l.foot) - headingLines);
  std::vector<std::string> page;
  int used = 0;
  auto newPage = [&] {
    pages.push_back(std::move(page));
    page = listingHeading(l, static_cast<int>(pages.size()) + 1);
    used = 0;
  };
  page = listingHeading(l, 1);
  for (const auto& block : l.blocks) {
    int size = static_cast<int>(block.size());
    // A block that fits on a page starts a new page rather than be split.
    if (used > 0 && used + size > room && size <= room) newPage();
    for (const auto& line : block) {
      if (used == room) newPage();
      page.push_back(rtrim(line));
      ++used;
    }
  }
  pages.push_back(std::move(page));
  return pages;
}

std::string listingFileText(const Listing& l, bool formFeeds) {
  std::string out;
  for (const auto& page : listingPages(l)) {
    for (const auto& line : page) out += line + "\r\n";
    if (formFeeds) {
      out += '\f';
    } else {
      for (int i = static_cast<int>(page.size()); i < l.pageLength; ++i) out += "\r\n";
    }
  }
  out += '\x1A';
  return out;
}

}  // namespace payora::ui
