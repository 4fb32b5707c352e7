// The keyed lookup that translated formulas use for a component of another payroll file
// (IMPI), and the mark that makes a file being exported answer from its current record.
#pragma once

#include <string>
#include <string_view>

#include "platform/xbase/session.h"
#include "platform/xbase/value.h"

namespace payora::engine {

// IMPI(code, key expression, field): the field of the record of payroll file `code` whose
// first-index key equals the key expression evaluated in the caller's context; the field's
// empty value when no record has the key (the file's record then goes back where it was); NIL
// when the lookup cannot be made (file not registered, no key, no such field). The file is
// opened for the lookup when it is not open (and closed again). The caller's area, and its
// order and record, are left as they were. A key found in the index whose record is deleted
// ends the session with "Indecsii fisierului " + alias + " distrusi !".
xbase::Value impi(xbase::Session& session, std::string_view code, std::string_view keyText,
                  std::string_view field);

// While a LookupMemo lives (a whole-file calculation run, under its file lock), IMPI remembers
// the record each file's last lookup found: asked again for the same key while the file still
// stands on that record, it answers from it without a search. Outside a run every lookup
// searches, so that a form sees what other stations saved meanwhile. Memos nest.
class LookupMemo {
 public:
  explicit LookupMemo(xbase::Session& session);
  ~LookupMemo();
  LookupMemo(const LookupMemo&) = delete;
  LookupMemo& operator=(const LookupMemo&) = delete;

 private:
  xbase::Session& session_;
};

// X_NOSEARCH: the payroll file (code) whose components IMPI reads from its current record
// without a search, "" for none. Setting answers the previous mark.
std::string setNoSearch(xbase::Session& session, std::string_view code);
std::string noSearch(xbase::Session& session);

}  // namespace payora::engine
