/*
 * Gives the file verbs a whole-file write hold, evaluation of an expression inside a chosen work
 * area, and the rewrite of a key expression from field names to component variable names.
 * WholeFileHold and evaluateIn switch the session's selected work area only while they work and
 * put the previous selection back.
 */
#include "workspace/calc_file_support.h"

#include <cctype>

#include "data/access.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/lib/text.h"

namespace payora::workspace::detail {

// When the table is exclusive or already file-locked, held_ is set but took_ stays false, so the
// destructor never releases a lock this hold did not take.
WholeFileHold::WholeFileHold(xbase::Session& s, dbf::Table& t) : t_(t) {
  if (t.exclusive() || t.fileLocked()) {
    held_ = true;
    return;
  }
  auto& areas = data::workAreas(s);
  const int keep = areas.currentArea();
  areas.selectArea(t.area());
  // data::filLock acts on the selected area, hence the switch to the table's area before it and
  // back after.
  held_ = took_ = data::filLock(s);
  areas.selectArea(keep);
}

WholeFileHold::~WholeFileHold() {
  if (took_) t_.unlock();
}

xbase::Value evaluateIn(xbase::Session& s, int area, const xbase::ExprRef& expr) {
  auto& areas = data::workAreas(s);
  const int keep = areas.currentArea();
  areas.selectArea(area);
  // Back restores the caller's selection even when eval throws.
  struct Back {
    dbf::WorkAreas& a;
    int k;
    ~Back() { a.selectArea(k); }
  } back{areas, keep};
  return expr->eval(s);
}

bool isTrue(const xbase::Value& v) { return v.isLogical() && v.boolean(); }

std::string keyOverVariables(std::string_view keyText, std::string_view fileCode) {
  const std::string field = "S" + xbase::upper(std::string(fileCode));
  std::string out;
  std::string upperKey = xbase::upper(std::string(keyText));
  // Matching is case-insensitive and only at a name start, so "SS_00+SS_03" with code "S" gives
  // "S_00+S_03", while "XSS_00" is left as written.
  for (std::size_t i = 0; i < keyText.size();) {
    if (upperKey.compare(i, field.size(), field) == 0 &&
        (i == 0 ||
         !(std::isalnum(static_cast<unsigned char>(keyText[i - 1])) || keyText[i - 1] == '_'))) {
      out += fileCode;
      i += field.size();
    } else {
      out += keyText[i++];
    }
  }
  return out;
}

}  // namespace payora::workspace::detail
