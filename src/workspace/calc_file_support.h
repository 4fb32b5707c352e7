// What the file verbs share: the whole-file lock they need to write, expressions evaluated in
// a given work area, and the current file's key over its component variables.
#pragma once

#include <string>
#include <string_view>

#include "platform/xbase/compiler.h"
#include "platform/xbase/session.h"
#include "platform/xbase/value.h"

namespace payora::dbf {
class Table;
}

namespace payora::workspace::detail {

// Holds the current file writable for a whole-file verb: nothing to do when the table is open
// exclusively or already file-locked (a whole-file operation holds its lock), otherwise a file
// lock (with the waits of table access) released when the hold ends.
class WholeFileHold {
 public:
  WholeFileHold(xbase::Session& s, dbf::Table& t);
  ~WholeFileHold();
  WholeFileHold(const WholeFileHold&) = delete;
  WholeFileHold& operator=(const WholeFileHold&) = delete;
  bool held() const { return held_; }

 private:
  dbf::Table& t_;
  bool held_ = false;
  bool took_ = false;
};

// Evaluates `text` with work area `area` selected (the previous selection put back).
xbase::Value evaluateIn(xbase::Session& s, int area, const xbase::ExprRef& expr);
// Whether a value counts as true for a condition: only .T. does.
bool isTrue(const xbase::Value& v);

// A key expression of file `fileCode` written over its fields ("SS_00+SS_03") rewritten over
// the component variables ("S_00+S_03"): each "S" + file code becomes the file code.
std::string keyOverVariables(std::string_view keyText, std::string_view fileCode);

}  // namespace payora::workspace::detail
