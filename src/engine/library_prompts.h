// Small dialogs that formulas and list layouts open: the person code asked for a payroll file
// (SAL_GMARCA) and the parameters of the payment orders' listing (OPT_GETPARAM).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/xbase/session.h"
#include "platform/xbase/value.h"

namespace payora::engine {

// SAL_GMARCA: asks for a person code labelled as the current file's component file code +
// "03" (which must be a "C" component; false otherwise), with the personnel pick list on F1 and
// "Inexistent !" for a code that is not in P_. True when confirmed; `code` gets the trimmed text.
bool salGMarca(xbase::Session& s, xbase::Value& code);

// OPT_GETPARAM: "LISTARE OPT/FVT". The copies and the single-account flags are asked only when
// given (not NIL). The company's bank accounts are the list's entries: a name (its digit is
// its position) or a pair {digit, name}.
struct PaymentOrderParams {
  xbase::Value number;     // first document number, 6 characters
  xbase::Value date;       // issue date
  xbase::Value account;    // one digit: a text or a number
  xbase::Value accounts;   // the list
  xbase::Value copies;     // 1..9, or NIL
  xbase::Value stateFlag;  // "D"/"N" or a logical, or NIL
  xbase::Value socialFlag;
};
bool optGetParam(xbase::Session& s, PaymentOrderParams& p);

void registerPromptFunctions(xbase::Session& s);

}  // namespace payora::engine
