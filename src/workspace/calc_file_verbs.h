// The file verbs that an operation's expressions call on the whole current payroll file:
// emptying and packing it (FIS_STERGERE, FIS_REORG, FIS_ZSTERGERE), copying records from another
// payroll file (FIS_ADAUGARE), marking breaks between successive records (FIS_VALSUC),
// balancing the time-sheet groups (FIS_CORECTIE), and reading totals and values of another open
// file (CIMP_TOTAL, CIMP_CIT).
#pragma once

#include <string>
#include <vector>

#include "platform/xbase/session.h"
#include "platform/xbase/value.h"

namespace payora::workspace {

// FIS_STERGERE: without the operation's record filter the file is emptied (physically, through
// the rebuild, when it is open exclusively and no table filter hides records of it; else every
// visible record deleted); with it every filtered record is deleted.
bool fisStergere(xbase::Session& s);
// FIS_REORG (pack) and FIS_ZSTERGERE (empty): the file is rebuilt beside itself and replaced
// only when its new form is complete, then reopened as it was open, with its filter and order.
// A file that cannot be taken ends the session with "Fisierul " + title + " nu poate fi
// deschis !".
bool fisReorg(xbase::Session& s);
bool fisZstergere(xbase::Session& s);

// FIS_ADAUGARE(source, condition, mode): records of payroll file `source` that satisfy
// `condition` (its component codes, as fields) copied into the current file. Each record to be
// written takes its components from the initialisation formulas, then the source's fields of
// the same suffix and type; its key in the current file is the current file's first index key
// over those values. `mode` "" updates the records found and appends the others, "T" only
// appends, any other text is a condition over the current file's fields whose records are
// reused (in physical order) before new ones are appended, and the unused ones deleted.
bool fisAdaugare(xbase::Session& s, const std::string& source, const xbase::Value& condition,
                 const xbase::Value& mode);

// FIS_VALSUC(key, checks, target, value): for the records in the order of `key`, `target` :=
// `value` where a record continues the previous one (same key) and one of the checks {operator,
// remembered expression, compared expression} fails, else an empty text.
bool fisValsuc(xbase::Session& s, const std::string& key, const xbase::Value& checks,
               const std::string& target, const xbase::Value& value);

// FIS_CORECTIE: the time sheets' groups balanced ("Tip fisier eronat" for other files).
bool fisCorectie(xbase::Session& s);

// CIMP_TOTAL and CIMP_CIT over the open payroll file `code`; `message` receives why nothing
// could be read ("" when all went well).
xbase::Value cimpTotal(xbase::Session& s, const std::string& code, const std::string& condition,
                       const std::string& expression, std::string& message);
xbase::Value cimpCit(xbase::Session& s, const std::string& code, const std::string& condition,
                     const std::string& expression, std::string& message);

void registerCalcFileVerbs(xbase::Session& s);

}  // namespace payora::workspace
