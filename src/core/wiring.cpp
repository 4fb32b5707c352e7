#include "core/wiring.h"

#include <memory>

namespace payora::core {

namespace {

const int kWiringKey = 0;

}  // namespace

void installWiring(xbase::Session& s, Wiring w) {
  s.extension(&kWiringKey) = std::make_shared<Wiring>(std::move(w));
}

const Wiring& wiring(xbase::Session& s) {
  static const Wiring kNone;
  const auto& ext = s.extension(&kWiringKey);
  return ext ? *static_cast<const Wiring*>(ext.get()) : kNone;
}

void registerWiredFamilies(xbase::Session& s) {
  // A copy: a family may install further wiring while it registers.
  const std::vector<SessionFn> families = wiring(s).families;
  for (const auto& family : families) family(s);
}

}  // namespace payora::core
