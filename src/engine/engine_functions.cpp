#include "engine/engine_functions.h"

#include "engine/calc_verbs.h"
#include "engine/constants_functions.h"
#include "engine/dictionary_functions.h"
#include "engine/formula_functions.h"
#include "engine/library_functions.h"

namespace payora::engine {

void registerEngineFunctions(xbase::Session& s) {
  // Formulas: the translation of component lists, the lookups and the formula services.
  registerFormulaFunctions(s);
  // The field dictionary's look-ups, lists and rebuilds.
  registerDictionaryFunctions(s);
  // The calculation's per-record verbs.
  registerCalcVerbs(s);
  // The register of constants and interval functions that formulas ask by code.
  registerConstantsFunctions(s);
  // The calculation library: templates, attendance strings, cash breakdown, evidence sheets.
  registerLibraryFunctions(s);
}

}  // namespace payora::engine
