// The payroll engine's stored names, all families in the order a session registers them: the
// formulas, the field dictionary, the calculation verbs, the constants and the function
// library that formulas call.
#pragma once

namespace payora::xbase {
class Session;
}

namespace payora::engine {

void registerEngineFunctions(xbase::Session& session);

}  // namespace payora::engine
