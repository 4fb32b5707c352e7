// The period initialisation with the payroll workspace's own OP_SAL, reached by its stored name
// in a session of the whole program: the period hooks of the layout register move the data, or
// are undone together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/period_init_fixture.h"
#include "platform/dbf/work_areas.h"

namespace payora::core {
namespace {

using namespace period_init_testing;

// With the payroll workspace's own OP_SAL: a hook "02" that appends the new period's record to
// the statement moves the data; a later hook that fails puts the statement back as it was.
TEST_F(PeriodInit, WorkspaceHooksMoveTheDataOrAreUndone) {
  const std::string move =
      "S_ | 0 | 02 | Stat nou | | | | | | | | | (DBAPPEND(), FIELDPUT(2, PERIOADA), .T.)\n";
  auto statement = [](const Installation& inst) {
    xbase::Session s;
    dbf::WorkAreas areas(s);
    areas.use(inst.path("SAL/S_.DBF"), "", dbf::ShareMode::Shared, true);
    dbf::Table* t = areas.current();
    std::vector<std::string> periods;
    for (t->goTop(); !t->eof(); t->skip(1)) periods.push_back(t->getField(2).text());
    return periods;
  };
  {
    Installation inst("20260331", move);
    std::size_t before = statement(inst).size();
    Station run(inst, false, app::wire);
    run.dialogue->answers = {" Da ", " Da "};
    EXPECT_TRUE(run.init()) << ::testing::PrintToString(run.dialogue->events);
    auto after = statement(inst);
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.back(), "2026.04");
  }
  {
    Installation inst("20260331", move + "J_ | 0 | 02 | Notite | | | | | | | | | NU_EXISTA()\n");
    auto before = inst.files();
    Station run(inst, false, app::wire);
    run.dialogue->answers = {" Da ", " Da "};
    EXPECT_FALSE(run.init());
    EXPECT_EQ(run.dialogue->events.back(), "report");
    EXPECT_EQ(inst.files(), before);
    EXPECT_EQ(run.var("PERIOADA"), "2026.03");
  }
}

}  // namespace
}  // namespace payora::core
