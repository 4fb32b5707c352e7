// The payroll file catalogue X_FISIERE: one row per payroll data file, in the order the menus
// and the period initialisation use. Row members: code, title, record noun, component list,
// period-field position, write companions, reserved, open companions.
#pragma once

#include <functional>
#include <string>

#include "platform/xbase/session.h"

namespace payora::core {

enum RowMember {
  kRowCode = 1,
  kRowTitle,
  kRowNoun,
  kRowComponents,
  kRowPeriodField,
  kRowWriteCompanions,
  kRowReserved,
  kRowOpenCompanions
};

// Builds every row into X_FISIERE (MAIN step 7).
void buildPayrollCatalogue(xbase::Session& session);
// Prunes the rows whose files are not registered, finds the period field of T_ and T3 and reads
// the titles of the rows that take them from the file catalogue (MAIN step 16). False when the
// titles cannot be read.
bool preparePayrollCatalogue(xbase::Session& session);

// X_SETFIS(row): makes the row current and answers X_FIL.
int setFis(xbase::Session& session, int row);
// SAL_FINDEX(code): the row of `code`, 0 when absent.
int salFindex(xbase::Session& session, const std::string& code);
// SAL_GETNAMEXFIS(filter): titles and nouns from the file catalogue into the rows that satisfy
// `filter` (all when empty); false when the catalogue cannot be opened. The rows that satisfy
// `keepWhenBlank` keep their own title where the catalogue gives none.
using RowFilter = std::function<bool(const xbase::Value& row)>;
bool salGetNameXFis(xbase::Session& session, const RowFilter& filter = {},
                    const RowFilter& keepWhenBlank = {});

// A member of a row as text ("" when not text).
std::string rowText(const xbase::Value& row, int member);

}  // namespace payora::core
