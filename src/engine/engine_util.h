// Small helpers shared by the engine's files: the selected work area kept across a call, the
// payroll catalogue's rows and codes, the dictionary's codes, fields and logged changes, the
// arguments of the stored-text functions and the browse columns of the dictionary windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_util.h"
#include "data/event_log.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/lib/args.h"
#include "platform/xbase/lib/text.h"

namespace payora::engine {

// Puts the selected work area back when it goes out of scope: the data layer's own.
using KeepArea = data::KeepArea;

// The payroll catalogue's rows (X_FISIERE), null when it is not an array.
xbase::ArrayData* catalogueRows(xbase::Session& session);
// Catalogue row `row` (1-based), null when there is none.
const xbase::Value* catalogueRow(xbase::Session& session, int row);
// The codes of the catalogue rows (upper case, rows without a code left out).
std::vector<std::string> catalogueCodes(xbase::Session& session);
// The code of catalogue row `row` (0 = X_INDEX), "" when none.
std::string rowCode(xbase::Session& session, int row = 0);
std::string currentFileCode(xbase::Session& session);
int currentRow(xbase::Session& session);
// The title of the current catalogue row (trimmed); its code when the catalogue has none.
std::string currentFileTitle(xbase::Session& session);
// The key expression registered for registry index `index` (Q_FILEKEY, trimmed), "" when none.
std::string registeredKey(xbase::Session& session, int index);

// A component code as the dictionary keys it: upper case, padded to 6.
inline std::string pad6(std::string_view code) { return xbase::padRight(xbase::upper(code), 6); }

// The change counter after `c`: three digits, 999 wraps to 0.
inline int nextCounter(int c) { return (c + 1) % 1000; }

// Writes field `name` of the current record; a table without the field is left alone.
inline void put(dbf::Table& t, const char* name, const xbase::Value& v) {
  if (int pos = t.fieldPos(name)) t.putField(pos, v);
}

// The event-log bracket of one change: the log lock and the start entry (with `text`), then
// the end entry.
class Logged {
 public:
  explicit Logged(xbase::Session& s, const std::string& text = {}) : s_(s) {
    ok_ = data::logLock(s) && data::logEvent(s, "<", std::nullopt, text);
    if (!ok_) data::logUnlock(s);
  }
  ~Logged() {
    if (!ok_) return;
    data::logEvent(s_, ">");
    data::logUnlock(s_);
  }
  Logged(const Logged&) = delete;
  Logged& operator=(const Logged&) = delete;
  bool ok() const { return ok_; }

 private:
  xbase::Session& s_;
  bool ok_ = false;
};

// Arguments of the stored-text functions: a text ("" for anything else), a date (0 for
// anything else), the texts of an array ("" for its other items).
inline std::string str(std::span<xbase::Value> a, std::size_t i) {
  const xbase::Value& v = xbase::lib::argAt(a, i);
  return v.isText() ? v.text() : "";
}
inline std::int32_t dateArg(std::span<xbase::Value> a, std::size_t i) {
  const xbase::Value& v = xbase::lib::argAt(a, i);
  return v.isDate() ? v.day() : 0;
}
inline std::vector<std::string> texts(const xbase::Value& v) {
  std::vector<std::string> out;
  if (v.isArray())
    for (const auto& x : v.items()) out.push_back(x.isText() ? x.text() : "");
  return out;
}
// A count or exponent from a number of stored text, kept within [low, high] (NaN: low).
inline int clampInt(double x, int low, int high) {
  if (!(x >= low)) return low;
  return x > high ? high : static_cast<int>(x);
}

// A browse column showing `value` of the record of work area `area` in the width of `header`
// (blanks at the end of the table), filtered as text (Q_FCAR) with `filter` as its filter
// text, sorted by `order` when given.
xbase::Value textColumn(xbase::Session& s, int area, const std::string& header,
                        std::function<std::string(dbf::Table&)> value,
                        std::optional<int> order = {}, std::string filter = {});

}  // namespace payora::engine
