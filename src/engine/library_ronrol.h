// The cash calculator between the new leu (RON) and the old one (ROL), 1 RON = 10000 ROL: what
// the cashier receives and gives back, typed in either currency, against a value in RON.
#pragma once

#include <string>
#include <vector>

#include "platform/xbase/session.h"
#include "platform/xbase/value.h"

namespace payora::engine {

inline constexpr double kRolPerRon = 10000;

struct RonRolAmounts {
  double value = 0;  // to be paid, RON
  double receivedRon = 0, receivedRol = 0;
  double returnedRon = 0, returnedRol = 0;
  std::string answer;  // "D" when the cashier ended the dialog
};

// What is still to receive, still to give back and the difference received - value -
// returned, in RON (each rounded to 2 decimals).
struct RonRolBalance {
  double toReceive = 0, toReturn = 0, difference = 0;
  bool settled() const { return toReceive == 0 && toReturn == 0 && difference == 0; }
};
RonRolBalance ronRolBalance(const RonRolAmounts& a);

// Q_CALCRONROL: the dialog "Calculator RON-ROL", repeated until the balance is settled and the
// answer to "Terminare ?" is "D"; Esc resets the amounts received and returned and leaves.
// `labels` replace the row titles in order, `pictures` the RON and ROL pictures.
RonRolAmounts qCalcRonRol(xbase::Session& s, double value, const std::vector<std::string>& labels,
                          const std::vector<std::string>& pictures);

void registerRonRolFunctions(xbase::Session& s);

}  // namespace payora::engine
