// The inverse calculation: the value of a component variable for which a result expression of
// the record reaches a target (the gross pay that gives a wanted net), found by changing the
// variable in decimal steps and recalculating the record after each change.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/xbase/session.h"

namespace payora::engine {

struct InverseProblem {
  std::string variable;                           // the component variable changed
  int exponent = 0;                               // the first step is 10 ^ exponent
  std::function<std::optional<double>()> result;  // nullopt: not a number
  double target = 0;
  int budget = 100;              // changes allowed
  std::function<void()> recalc;  // recalculates the record after a change
};

// Raises the variable by the step until the result exceeds the target, lowers it until it falls
// below, then goes on with a step ten times smaller; after the round at exponent 0 (or below)
// it stops with success. A result equal to the target is success at once. An exhausted budget
// is a failure: the variable gets its value back and the record is recalculated. `used` counts
// the changes made.
bool inverseCalc(xbase::Session& s, const InverseProblem& p, int& used);

void registerInverseFunctions(xbase::Session& s);

}  // namespace payora::engine
