/*
 * Gathers the registration of every library function group behind one call, so a session gains all
 * the names formulas can call by calling registerLibraryFunctions once.
 */
#include "engine/library_functions.h"

#include "engine/library_annual.h"
#include "engine/library_attendance.h"
#include "engine/library_cash_list.h"
#include "engine/library_evidence.h"
#include "engine/library_inverse.h"
#include "engine/library_misc.h"
#include "engine/library_prompts.h"
#include "engine/library_ronrol.h"
#include "engine/library_templates.h"

namespace payora::engine {

void registerLibraryFunctions(xbase::Session& s) {
  registerTemplateFunctions(s);
  registerAttendanceFunctions(s);
  registerAnnualFunctions(s);
  registerCashFunctions(s);
  registerEvidenceFunctions(s);
  registerInverseFunctions(s);
  registerMiscFunctions(s);
  registerPromptFunctions(s);
  registerRonRolFunctions(s);
}

}  // namespace payora::engine
