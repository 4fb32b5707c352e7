// The definition form (CMPS_GETS) shared by the operations of the dictionary window.
#pragma once

#include <functional>
#include <string>

#include "engine/dictionary_ops.h"
#include "platform/xbase/session.h"

namespace payora::engine {

// What the form is shown for: the editing modes of the dictionary operations, and the two
// read-only ones.
enum class FormPurpose { View, Edit, Attach, Add, Delete };

// The title of the form: the purpose's prefix and the file title centred in 68 columns,
// then "[Deschis]" or "[Inchis]".
std::string definitionTitle(xbase::Session& session, FormPurpose purpose, bool open);

// Shows the form over `d` and reads it. In the editing purposes the form is saved through
// saveDefinition when it ends with Ctrl W or Enter on its last field (a refused save keeps the
// form open with the message, another user's change ends it); Tab and Shift Tab open the
// component's formula window (an added component is saved first). In the read-only purposes
// `whileShown` runs with the form on screen and answers whether to go on; nothing is read.
// True when the definition was saved; `d` then holds what was saved.
bool runDefinitionForm(xbase::Session& session, Definition& d, FormPurpose purpose,
                       const std::function<bool()>& whileShown = {});

// Whether the condition component of `code` may change: its formulas (calculation formulas for
// two blank `fexp`, else those of that export) are keyed by the condition's values, so only
// while it has none or a single catch-all one (condition value beginning with "~").
bool conditionEditable(xbase::Session& session, const std::string& code,
                       const std::string& fexp = "  ");

// The form in the export mode: code, name, type, width and decimals, and the component's
// condition for export `exportCode`; `editable` lets the name and the condition change (saved
// with Ctrl W); Tab opens the export formulas. True when saved; `d` then holds what was saved.
bool runExportForm(xbase::Session& session, Definition& d, const std::string& exportCode,
                   bool editable);

}  // namespace payora::engine
