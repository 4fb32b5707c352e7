// Comparing the values of fields with the values of stored expressions, the way the file
// window's filters and the layouts' record filters do, the way a record's field is matched
// against a code looked for, and telling an empty field.
#pragma once

#include "platform/xbase/value.h"

namespace payora::workspace {

// Texts equal once trailing blanks are dropped; numbers, dates and logicals by value; values of
// different types never equal.
bool sameValue(const xbase::Value& a, const xbase::Value& b);
// A stored field against a code looked for (a code already taken, a code still referenced):
// texts equal once trailing blanks are dropped, numbers exactly, dates by value; nothing else
// is equal.
bool sameStoredValue(const xbase::Value& a, const xbase::Value& b);
// An empty field: NIL, a text of blanks, an empty date (a number is never empty).
bool blank(const xbase::Value& v);

}  // namespace payora::workspace
