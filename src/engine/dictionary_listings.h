// The listings of the dictionary window: the full description of the file's components, their
// calculation formulas, and the export formulas of one export. Each is built as a paginated
// text listing (ui/listing.h); the window sends it to the screen or the printer.
#pragma once

#include <string>
#include <vector>

#include "engine/dictionary_ops.h"
#include "platform/xbase/session.h"
#include "ui/listing.h"

namespace payora::engine {

enum class DictionaryListing { Description, Formulas, Export };

// The listing of the current payroll file's dictionary; `exportCode` names the export for
// DictionaryListing::Export. The date is today's.
ui::Listing dictionaryListing(xbase::Session& session, DictionaryListing kind,
                              const std::string& exportCode = {});

// The formula records of component `code` with FEXP `fexp` (two blanks: calculation
// formulas; an export code: that export's formulas), in key order.
std::vector<FormulaValues> componentFormulas(xbase::Session& session, const std::string& code,
                                             const std::string& fexp);

// The type word of the full description: "Cod", "Text", "Numeric", "Data calendaristica", and
// "Cimp" for the others (formula and memo fields).
std::string typeWord(char type);

// `text` cut into pieces of `width` characters (trailing blanks trimmed; none when empty).
std::vector<std::string> pieces(const std::string& text, int width);

}  // namespace payora::engine
