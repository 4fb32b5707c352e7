// The text of a memo being edited: lines and a cursor, with the editing operations of the memo
// editor (typing in insert or overwrite mode, new lines, deleting characters, words and lines,
// moving by character, word, line and page). Kept apart from the screen so that the editing
// rules can be checked on their own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace payora::ui {

class MemoBuffer {
 public:
  // The text's lines end with CR LF, LF or a lone CR; tabs are kept as they are typed.
  explicit MemoBuffer(std::string_view text);

  // The text back, lines joined with CR LF (no line end after the last line).
  std::string text() const;
  const std::vector<std::string>& lines() const { return lines_; }
  int row() const { return row_; }
  int col() const { return col_; }
  bool insertMode() const { return insert_; }
  bool changed() const { return changed_; }

  void type(char c);  // at the cursor, inserted or over the character under it
  void newLine();     // splits the line at the cursor (in overwrite mode too)
  void backspace();   // the character left of the cursor; at a line's start, joins the lines
  void del();         // the character under the cursor; at a line's end, joins the next line
  void deleteWord();  // from the cursor to the start of the next word
  void deleteLine();  // the current line (an only line is emptied)
  void tab(int width);
  void toggleInsert() { insert_ = !insert_; }

  void left();
  void right();
  void up();
  void down();
  void home() { col_ = 0; }
  void end();
  void wordLeft();
  void wordRight();
  void pageUp(int rows);
  void pageDown(int rows);
  void top();
  void bottom();
  // To a line (kept inside the text) and a column.
  void moveTo(int row, int col);

 private:
  std::string& line() { return lines_[static_cast<std::size_t>(row_)]; }
  int length() const { return static_cast<int>(lines_[static_cast<std::size_t>(row_)].size()); }

  std::vector<std::string> lines_;
  int row_ = 0;
  int col_ = 0;  // may stand past the line's end; typing there pads with blanks
  bool insert_ = true;
  bool changed_ = false;
};

}  // namespace payora::ui
