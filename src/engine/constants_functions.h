// What formulas ask of the register of constants and functions: COFCT (a constant, a code or an
// interval function's value), CODICT (the term of a dictionary-based code), the interval
// functions themselves (FUNI_DIRCALC) and the inverse of a progressive one (FUNI_INVCALC), with
// their messages. Failures never throw: the result is 0 (or empty) and the message says why.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/constants_tables.h"
#include "platform/xbase/value.h"

namespace payora::xbase {
class Session;
}

namespace payora::engine {

// The reasons an interval function gives.
inline constexpr const char* kFuniBadCall = "apel eronat !";
inline constexpr const char* kFuniBadCode = "cod functie eronat !";
inline constexpr const char* kFuniOutOfBounds = "argument in afara limitelor !";

// FUNI_DIRCALC over intervals already read: the first interval that accepts `x` gives the value
// ("F": x < LS, CF; "I": x <= LS rounded to units, CF; "P": x <= LS, CF + (x - LI) * CP / 100).
// Only the upper bounds are tested. `reason` is empty on success.
struct FunValue {
  double value = 0;
  std::string reason;
};
FunValue funiDirCalc(char kind, const std::vector<Interval>& intervals, double x);

// FUNI_INVCALC over intervals already read: the argument x with x - f(x) = net, and the
// difference x - net; both 0 on failure.
struct Inverse {
  bool ok = false;
  double argument = 0, difference = 0;
  std::string reason;
};
Inverse funiInvCalc(const std::vector<Interval>& intervals, double net);

// The prefix of the messages: "Cimp " + the component being calculated + ": " while a
// calculation runs (CALC_FLD), empty otherwise.
std::string calcPrefix(xbase::Session& session);

// A value with the message explaining a failure ("" when none).
struct Answer {
  xbase::Value value;
  std::string message;
};

// COFCT without showing anything: kind "C" the value, "O" and "D" the code text, "F", "I", "P"
// the function at `argument`; numbers rounded to `decimals` when given; 0 on any error. `cf`
// and `funi` are opened for the call when the caller has not opened them.
Answer cofct(xbase::Session& session, const xbase::Value& code, const xbase::Value& argument,
             std::optional<int> decimals = std::nullopt);
// CODICT without showing anything; the term's description goes to `description`.
Answer codict(xbase::Session& session, const xbase::Value& code, std::string* description);
// FUNI_DIRCALC by code (the kind read from `cf`).
Answer funiDirCalc(xbase::Session& session, const xbase::Value& code, const xbase::Value& argument);
// FUNI_INVCALC by code: the value is the success; argument and difference are handed back.
Answer funiInvCalc(xbase::Session& session, const xbase::Value& code, const xbase::Value& net,
                   double* argument, double* difference);

// Registers COFCT, CODICT, FUNI_DIRCALC, FUNI_INVCALC, VF_CF, VF_FUNI, HLP_CF and OP_CF as
// stored-text functions. A message argument passed by reference receives the text; without
// one the text is shown as an error message.
// While a ConstantsSnapshot lives, COFCT reads each code from the registers once and answers it
// from memory afterwards: a calculation run sees one state of the constants throughout, instead
// of reading a scale again for every record. Snapshots nest; the last one to end forgets.
class ConstantsSnapshot {
 public:
  explicit ConstantsSnapshot(xbase::Session& session);
  ~ConstantsSnapshot();
  ConstantsSnapshot(const ConstantsSnapshot&) = delete;
  ConstantsSnapshot& operator=(const ConstantsSnapshot&) = delete;

 private:
  xbase::Session& session_;
};

void registerConstantsFunctions(xbase::Session& session);

}  // namespace payora::engine
