// The screen of a tmux pane as cells with their colours (from capture-pane -e), for the end-to-end
// tests that must tell a highlighted menu entry or button from the others.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace payora::e2e {

// One cell of the pane: its character (UTF-8) and its colours as the terminal was told them.
struct Cell {
  std::string ch;
  std::string fg, bg;
};
using CellRow = std::vector<Cell>;

// Splits capture-pane -e output into rows of cells, following the colour sequences.
inline std::vector<CellRow> parsePane(const std::string& text) {
  std::vector<CellRow> rows(1);
  std::string fg, bg;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t end = text.find_first_of("ABCDEFGHJKSTfmnsu", i + 2);
      if (end == std::string::npos) break;
      if (text[end] == 'm') {
        std::vector<std::string> params;
        std::string body = text.substr(i + 2, end - i - 2);
        std::size_t a = 0;
        while (true) {
          std::size_t b = body.find(';', a);
          params.push_back(body.substr(a, b == std::string::npos ? b : b - a));
          if (b == std::string::npos) break;
          a = b + 1;
        }
        for (std::size_t p = 0; p < params.size(); ++p) {
          int v = params[p].empty() ? 0 : std::stoi(params[p]);
          if (v == 0) {
            fg.clear();
            bg.clear();
          } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97) || v == 39) {
            fg = v == 39 ? "" : params[p];
          } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107) || v == 49) {
            bg = v == 49 ? "" : params[p];
          } else if ((v == 38 || v == 48) && p + 2 < params.size() && params[p + 1] == "5") {
            (v == 38 ? fg : bg) = "5;" + params[p + 2];
            p += 2;
          }
        }
      }
      i = end + 1;
    } else {
      std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      rows.back().push_back({text.substr(i, len), fg, bg});
      i += len;
    }
  }
  return rows;
}

inline std::string rowText(const CellRow& row) {
  std::string t;
  for (const auto& c : row) t += c.ch;
  return t;
}

// The column (in cells) where `what` starts in the row, or -1.
inline int columnOf(const CellRow& row, const std::string& what) {
  for (std::size_t start = 0; start < row.size(); ++start) {
    std::string t;
    for (std::size_t i = start; i < row.size() && t.size() < what.size(); ++i) t += row[i].ch;
    if (t == what) return static_cast<int>(start);
  }
  return -1;
}

// The words of a row shown in colours other than the row's most common ones: the highlighted
// entry of a menu bar.
inline std::string highlighted(const CellRow& row) {
  std::map<std::pair<std::string, std::string>, int> count;
  for (const auto& c : row) ++count[{c.fg, c.bg}];
  std::pair<std::string, std::string> usual;
  int best = -1;
  for (const auto& [colours, n] : count)
    if (n > best) best = n, usual = colours;
  std::string t;
  for (const auto& c : row)
    if (std::make_pair(c.fg, c.bg) != usual) t += c.ch;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

}  // namespace payora::e2e
