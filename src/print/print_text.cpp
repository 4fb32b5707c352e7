// The print engine's pure text rules: line cutting at break characters, the header line,
// centring and the printer target pattern. Guarantees: cutting always makes progress, so a
// wrapped text ends after a bounded number of lines.
#include "print/print_text.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

namespace payora::print {

namespace {

std::string twoDigits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n % 100);
  return buf;
}

std::string leftTrimmed(std::string_view s) {
  std::size_t i = s.find_first_not_of(' ');
  return i == std::string_view::npos ? std::string() : std::string(s.substr(i));
}

}  // namespace

std::string strLine(std::string& text, int width, std::string_view breaks) {
  width = std::max(width, 1);
  const std::size_t w = static_cast<std::size_t>(width);
  if (text.size() <= w) {
    std::string line = std::move(text);
    text.clear();
    return line;
  }
  // A blank break may sit just past the width: the line before it fills the column exactly.
  std::size_t cut = std::string_view::npos;
  bool blank = false;
  for (std::size_t i = std::min(w, text.size() - 1) + 1; i-- > 0;) {
    char c = text[i];
    if (breaks.find(c) == std::string_view::npos) continue;
    if (c == ' ' && i > 0) {
      cut = i;
      blank = true;
      break;
    }
    if (c != ' ' && i < w) {
      cut = i + 1;
      break;
    }
  }
  std::string line;
  std::string rest;
  if (cut == std::string_view::npos || cut == 0) {
    line = text.substr(0, w);
    rest = leftTrimmed(std::string_view(text).substr(w));
  } else {
    line = text.substr(0, cut);
    rest = leftTrimmed(std::string_view(text).substr(blank ? cut + 1 : cut));
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  assert(line.size() <= w && rest.size() < text.size());
  text = std::move(rest);
  return line;
}

int wrappedLineCount(std::string text, int width, std::string_view breaks) {
  int n = 0;
  do {
    strLine(text, width, breaks);
    ++n;
  } while (!text.empty());
  return n;
}

std::string headerLine(std::string_view heading, int width, std::string_view parts,
                       std::string_view code, std::string_view date, int page) {
  if (parts.empty()) parts = "CDP";
  std::string right;
  auto add = [&](std::string_view piece) {
    if (!right.empty()) right += ' ';
    right += piece;
  };
  if (parts.find('C') != std::string_view::npos) add(code);
  if (parts.find('D') != std::string_view::npos) add(date);
  if (parts.find('P') != std::string_view::npos) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "Pag.%3d", page);
    add(buf);
  }
  std::string line(heading);
  int room = width - static_cast<int>(right.size());
  if (static_cast<int>(line.size()) < room)
    line.append(room - line.size(), ' ');
  else if (!right.empty())
    line += ' ';
  return line + right;
}

std::string centred(std::string_view text, int width) {
  int pad = std::max(0, (width - static_cast<int>(text.size())) / 2);
  return std::string(pad, ' ') + std::string(text);
}

std::string targetName(std::string_view pattern, const TargetParts& p) {
  std::string out;
  std::size_t i = 0;
  auto runOf = [&](char c) {
    std::size_t n = 0;
    while (i + n < pattern.size() && pattern[i + n] == c) ++n;
    return n;
  };
  while (i < pattern.size()) {
    char c = pattern[i];
    std::size_t run = runOf(c);
    if (c == 'c') {
      out += p.code.size() > run ? p.code.substr(p.code.size() - run) : p.code;
      i += run;
    } else if (c == 't' && run >= 6) {
      out += twoDigits(p.hour) + twoDigits(p.minute) + twoDigits(p.second);
      i += 6;
    } else if (c == 't' && run >= 4) {
      out += twoDigits(p.minute) + twoDigits(p.second);
      i += 4;
    } else if (c == 't' && run >= 2) {
      out += twoDigits(p.second);
      i += 2;
    } else if (c == 'a' && run >= 4) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d", p.year);
      out += buf;
      i += 4;
    } else if (c == 'a' && run >= 2) {
      out += twoDigits(p.year);
      i += 2;
    } else if (c == 'l' && run >= 2) {
      out += twoDigits(p.month);
      i += 2;
    } else if (c == 'z' && run >= 2) {
      out += twoDigits(p.day);
      i += 2;
    } else if (c == 's' && run >= 2) {
      out += p.station;
      i += 2;
    } else if (c == 'x') {
      out += p.application;
      i += 1;
    } else {
      out += c;
      i += 1;
    }
  }
  return out;
}

}  // namespace payora::print
