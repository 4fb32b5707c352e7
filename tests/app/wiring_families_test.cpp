// The composition root registers every subsystem's family of stored names: a wired session
// reaches the print engine by the names list definitions and scripts use.
#include <gtest/gtest.h>

#include "app/wiring.h"
#include "core/wiring.h"
#include "platform/xbase/session.h"

namespace payora::app {
namespace {

TEST(WiringFamilies, AWiredSessionReachesThePrintEngine) {
  xbase::Session session;
  wire(session);
  core::registerWiredFamilies(session);
  for (const char* name : {"Q_NEWPRINT", "Q_NEWPCOLUMN", "Q_NEWGROUP", "Q_BEGPRINT", "Q_REPORT",
                           "Q_NEWPG", "Q_EJECT", "Q_PDEVOUT", "Q_ENDPRINT", "Q_STRLINE"})
    EXPECT_NE(session.findFunction(name), nullptr) << name;
}

}  // namespace
}  // namespace payora::app
