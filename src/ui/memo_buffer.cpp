#include "ui/memo_buffer.h"

#include <algorithm>

namespace payora::ui {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

MemoBuffer::MemoBuffer(std::string_view text) {
  std::string current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines_.push_back(std::move(current));
      current.clear();
    } else if (c == '\x1A' && i + 1 == text.size()) {
      // A memo written by another program may end with the end-of-file character.
    } else {
      current += c;
    }
  }
  lines_.push_back(std::move(current));
}

std::string MemoBuffer::text() const {
  std::vector<std::string> kept = lines_;
  // Blanks typed past a line's end carry nothing.
  for (auto& l : kept)
    while (!l.empty() && l.back() == ' ') l.pop_back();
  while (kept.size() > 1 && kept.back().empty()) kept.pop_back();
  std::string out;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i) out += "\r\n";
    out += kept[i];
  }
  return out;
}

void MemoBuffer::type(char c) {
  std::string& l = line();
  if (col_ > length()) l.resize(static_cast<std::size_t>(col_), ' ');
  if (insert_ || col_ >= static_cast<int>(l.size()))
    l.insert(l.begin() + col_, c);
  else
    l[static_cast<std::size_t>(col_)] = c;
  ++col_;
  changed_ = true;
}

void MemoBuffer::newLine() {
  std::string& l = line();
  std::string rest =
      col_ < static_cast<int>(l.size()) ? l.substr(static_cast<std::size_t>(col_)) : std::string();
  if (col_ < static_cast<int>(l.size())) l.resize(static_cast<std::size_t>(col_));
  lines_.insert(lines_.begin() + row_ + 1, std::move(rest));
  ++row_;
  col_ = 0;
  changed_ = true;
}

void MemoBuffer::backspace() {
  if (col_ > 0) {
    --col_;
    if (col_ < length()) line().erase(static_cast<std::size_t>(col_), 1);
    changed_ = true;
    return;
  }
  if (row_ == 0) return;
  std::string rest = std::move(line());
  lines_.erase(lines_.begin() + row_);
  --row_;
  col_ = length();
  line() += rest;
  changed_ = true;
}

void MemoBuffer::del() {
  if (col_ < length()) {
    line().erase(static_cast<std::size_t>(col_), 1);
    changed_ = true;
    return;
  }
  if (row_ + 1 >= static_cast<int>(lines_.size())) return;
  if (col_ > length()) line().resize(static_cast<std::size_t>(col_), ' ');
  line() += lines_[static_cast<std::size_t>(row_) + 1];
  lines_.erase(lines_.begin() + row_ + 1);
  changed_ = true;
}

void MemoBuffer::deleteWord() {
  std::string& l = line();
  if (col_ >= length()) {
    del();
    return;
  }
  std::size_t at = static_cast<std::size_t>(col_), end = at;
  while (end < l.size() && !isBlank(l[end])) ++end;
  while (end < l.size() && isBlank(l[end])) ++end;
  l.erase(at, end - at);
  changed_ = true;
}

void MemoBuffer::deleteLine() {
  if (lines_.size() == 1) {
    lines_[0].clear();
  } else {
    lines_.erase(lines_.begin() + row_);
    row_ = std::min(row_, static_cast<int>(lines_.size()) - 1);
  }
  col_ = 0;
  changed_ = true;
}

void MemoBuffer::tab(int width) {
  width = std::max(1, width);
  int next = (col_ / width + 1) * width;
  if (insert_) {
    while (col_ < next) type(' ');
  } else {
    col_ = next;
  }
}

void MemoBuffer::left() {
  if (col_ > 0) {
    --col_;
  } else if (row_ > 0) {
    --row_;
    col_ = length();
  }
}

void MemoBuffer::right() { ++col_; }

void MemoBuffer::up() {
  if (row_ > 0) --row_;
}

void MemoBuffer::down() {
  if (row_ + 1 < static_cast<int>(lines_.size())) ++row_;
}

void MemoBuffer::end() { col_ = length(); }

void MemoBuffer::wordLeft() {
  const std::string& l = line();
  int c = std::min(col_, length());
  while (c > 0 && isBlank(l[static_cast<std::size_t>(c) - 1])) --c;
  while (c > 0 && !isBlank(l[static_cast<std::size_t>(c) - 1])) --c;
  col_ = c;
}

void MemoBuffer::wordRight() {
  const std::string& l = line();
  int c = col_, n = length();
  while (c < n && !isBlank(l[static_cast<std::size_t>(c)])) ++c;
  while (c < n && isBlank(l[static_cast<std::size_t>(c)])) ++c;
  col_ = c;
}

void MemoBuffer::pageUp(int rows) { row_ = std::max(0, row_ - std::max(1, rows)); }

void MemoBuffer::pageDown(int rows) {
  row_ = std::min(static_cast<int>(lines_.size()) - 1, row_ + std::max(1, rows));
}

void MemoBuffer::top() {
  row_ = 0;
  col_ = 0;
}

void MemoBuffer::bottom() {
  row_ = static_cast<int>(lines_.size()) - 1;
  col_ = length();
}

void MemoBuffer::moveTo(int row, int col) {
  row_ = std::clamp(row, 0, static_cast<int>(lines_.size()) - 1);
  col_ = std::max(0, col);
}

}  // namespace payora::ui
