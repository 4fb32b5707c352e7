#include "workspace/file_window_values.h"

#include <cmath>

#include "platform/xbase/lib/text.h"

namespace payora::workspace {

bool sameValue(const xbase::Value& a, const xbase::Value& b) {
  if (a.isText() && b.isText()) return xbase::rtrim(a.text()) == xbase::rtrim(b.text());
  if (a.isNumber() && b.isNumber()) return std::fabs(a.num() - b.num()) < 1e-9;
  if (a.isDate() && b.isDate()) return a.day() == b.day();
  if (a.isLogical() && b.isLogical()) return a.boolean() == b.boolean();
  return false;
}

bool sameStoredValue(const xbase::Value& a, const xbase::Value& b) {
  if (a.isText() && b.isText()) return xbase::rtrim(a.text()) == xbase::rtrim(b.text());
  if (a.isNumber() && b.isNumber()) return a.num() == b.num();
  if (a.isDate() && b.isDate()) return a.day() == b.day();
  return false;
}

bool blank(const xbase::Value& v) {
  if (v.isNil()) return true;
  if (v.isText()) return xbase::rtrim(v.text()).empty();
  if (v.isDate()) return v.day() == 0;
  return false;
}

}  // namespace payora::workspace
