// Monthly checks of annual sheets: expressions written with "ll" where the month goes
// ("SF1ll01" reads the component of month "03" as "SF10301"), evaluated for the months "01" to
// "12" inside or outside a range of months.
#pragma once

#include <string>
#include <vector>

#include "platform/xbase/session.h"
#include "platform/xbase/value.h"

namespace payora::engine {

// The expression with every "ll" replaced by the two-digit month.
std::string forMonth(const std::string& expression, int month);

// FF_IN_NE0: every expression non-zero in every month of [first, last].
bool ffInNe0(xbase::Session& s, int first, int last, const std::vector<std::string>& exprs);
// FF_EX_EG0 and FF_EX_DED: every expression zero in every month outside [first, last].
bool ffExEg0(xbase::Session& s, int first, int last, const std::vector<std::string>& exprs);
// FF_IN_DED: in every month of [first, last] every expression is 0, an allowed value, or an
// allowed value plus one of the additions; an addition above 0 must show (allowed value +
// addition) in at least one month of each expression.
bool ffInDed(xbase::Session& s, int first, int last, const std::vector<std::string>& exprs,
             const std::vector<double>& allowed, double add1, double add2);

void registerAnnualFunctions(xbase::Session& s);

}  // namespace payora::engine
