#include <gtest/gtest.h>

#include "core/catalogue.h"
#include "core/payroll_catalogue.h"
#include "core/session_vars.h"
#include "data/fake_frontend.h"
#include "data/frontend.h"
#include "data/installation_text.h"
#include "data/temp_dir.h"
#include "engine/component.h"
#include "engine/dictionary_tables.h"
#include "platform/xbase/lib/stdlib.h"
#include "platform/xbase/lib/text.h"
#include "platform/xbase/session.h"

namespace payora::engine {
namespace {

// The sample installation's dictionary gives the personnel file and the statement their lists:
// every formula compiles, every component has its field in the data file, and the statement's
// period and person code lead its index.
TEST(SampleDictionary, ListsOfPersonnelAndStatementBuildFromTheSample) {
  testing::TempDir dir;
  xbase::Session s;
  xbase::registerStandardLibrary(s);
  data::materialiseInstallation(s, std::string(PAYORA_SOURCE_DIR) + "/tests/fixtures/installation",
                                dir.path());
  data::setFrontend(s, std::make_shared<testing::FakeFrontend>());
  core::declareMainVariables(s);
  core::declareBeginVariables(s);
  core::buildRegistry(s, dir.path());
  core::buildPayrollCatalogue(s);
  int errors = 0;
  s.setErrorHandler([&](xbase::Session&, const xbase::ErrorInfo& e) {
    ADD_FAILURE() << e.text() << " " << e.description;
    ++errors;
    return xbase::ErrorAnswer::fail();
  });
  struct {
    const char* file;
    size_t components;
  } files[] = {{"P_", 8}, {"S_", 18}};
  for (const auto& f : files) {
    core::setFis(s, core::salFindex(s, f.file));
    auto list = componentList(s);
    ASSERT_TRUE(list) << f.file;
    EXPECT_EQ(list->size(), f.components) << f.file;
    for (const auto& c : *list) EXPECT_GT(c.fieldPos, 0) << c.code;
  }
  EXPECT_EQ(errors, 0);
  auto list = componentList(s);
  EXPECT_EQ(findComponent(*list, "S_00")->indexOrder, 1);
  const Component* spor = findComponent(*list, "S_21");
  ASSERT_TRUE(spor);
  EXPECT_EQ(xbase::rtrim(spor->cond), "S_22");
  ASSERT_EQ(spor->formulas.size(), 3u);
  EXPECT_EQ(spor->formulas.back().tipf, std::string(30, '~'));
  EXPECT_EQ(findComponent(*list, "S_11")->validationOp, ".AND.~");
}

}  // namespace
}  // namespace payora::engine
