// The component dictionary worked as a clerk would, in the built program inside a real terminal
// started in the description-editing mode: from the payroll statement's pull-down ("Descriere:
// cimpuri") a component is added with a calculation formula. The statement's data file is then
// read with an independent DBF reader: it has the new field, and every record keeps every old
// value. Finally the stored formula is translated and evaluated with a record's values.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/wiring.h"
#include "core/payroll_catalogue.h"
#include "core/startup.h"
#include "data/access.h"
#include "data/fake_frontend.h"
#include "data/frontend.h"
#include "data/registry.h"
#include "data/temp_dir.h"
#include "e2e/installed_sample.h"
#include "e2e/tmux_pane.h"
#include "engine/component.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/lib/text.h"
#include "platform/xbase/session.h"

namespace payora {
namespace {

namespace fs = std::filesystem;

// The payroll statement as python3-dbfread reads it: its field names, then one line per record
// with the values of `fields`.
std::string readStatement(const std::string& folder, const std::string& fields) {
  std::string script =
      "import dbfread\n"
      "t = dbfread.DBF('" +
      folder +
      "/SAL/S_.DBF', load=True)\n"
      "print(','.join(t.field_names))\n"
      "for r in t.records: print('|'.join(str(r.get(f)) for f in '" +
      fields + "'.split(',')))\n";
  return e2e::runPython(folder + "/read_statement.py", script);
}

const char* kOldFields =
    "SS_,SS_00,SS_03,SS_031,SS_10,SS_11,SS_12,SS_20,SS_21,SS_22,SS_30,SS_31,SS_32,SS_33,SS_34,"
    "SS_35,SS_40,SS_Z1,NB_UPD";

class DictionaryE2E : public e2e::InstalledSample<::testing::Test> {};

TEST_F(DictionaryE2E, AClerkAddsAComponentWithAFormulaAndTheFileKeepsEveryValue) {
  std::string before = readStatement(folder(), kOldFields);
  ASSERT_NE(before.find("2026.01|000001|POPESCU ION|6500|21|21|6500|650|A|7150|1788|715|0|4647|"
                        "465|4182||0"),
            std::string::npos)
      << before;
  ASSERT_EQ(before.find("SS_50"), std::string::npos) << before;

  // The program in the description-editing mode ("$" after the folder).
  e2e::TmuxPane pane("payora-dict", folder(), 80, 25, {"$"});
  // Salarii > Stat de salarii: the file's pull-down, then its dictionary.
  ASSERT_TRUE(pane.waitText("Stat de salarii")) << pane.text();
  for (int i = 0; i < 7; ++i) pane.keys("Down");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Descriere: cimpuri")) << pane.text();
  // The entry before the last, however many operations the file lists above it.
  pane.keys("End");
  pane.keys("Up");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Cimpuri / Stat de salarii")) << pane.text();
  ASSERT_TRUE(pane.waitText("Venit brut")) << pane.text();

  // Adaugare > Creare: the definition form.
  pane.keys("Right");
  pane.keys("Right");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Creare")) << pane.text();
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("ADAUGARE CIMP / Stat de salarii")) << pane.text();
  pane.type("S_50");
  pane.keys("Enter");
  pane.type("Prima");
  pane.keys("Enter");
  pane.type("N");
  pane.keys("Enter");
  // Tab saves the new component and opens its formula window.
  pane.keys("Tab");
  ASSERT_TRUE(pane.waitText("Formule de calcul S_50")) << pane.text();
  ASSERT_TRUE(pane.waitText("MODIFICARE CIMP / Stat de salarii")) << pane.text();
  pane.keys("M-a");
  ASSERT_TRUE(pane.waitText("ADAUGARE FORMULA")) << pane.text();
  // A formula naming a component that does not exist is refused.
  pane.type("S_77 * 2");
  pane.keys("C-w");
  ASSERT_TRUE(pane.waitText("Formula eronata !")) << pane.text();
  pane.keys("C-y");
  pane.type("ROUND(S_10 * 0.05, 0)");
  pane.keys("C-w");
  ASSERT_TRUE(pane.waitGone("ADAUGARE FORMULA")) << pane.text();
  ASSERT_TRUE(pane.waitText("ROUND(S_10 * 0.05, 0)")) << pane.text();
  // Out: the formula window, the form (now a change form), the dictionary, the pull-down.
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitText("MODIFICARE CIMP / Stat de salarii")) << pane.text();
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitGone("MODIFICARE CIMP")) << pane.text();
  ASSERT_TRUE(pane.waitText("S_50   Prima")) << pane.text();
  // The "Adaugare" pull-down is still open over the list.
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitGone("Copiere")) << pane.text();
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitText("Descriere: cimpuri")) << pane.text();
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitGone("Descriere: cimpuri")) << pane.text();
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitText(" Sfirsit program ? ")) << pane.text();
  bool ended = false;
  for (int i = 0; i < 10 && !ended; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    pane.keys("Enter");
    ended = pane.waitFor([&] { return pane.text().find("exit code") != std::string::npos; }, 60);
  }
  ASSERT_TRUE(ended) << pane.text();
  EXPECT_NE(pane.text().find("exit code 0"), std::string::npos) << pane.text();

  // Read back independently: the new field after the old ones, every old value kept.
  std::string after = readStatement(folder(), kOldFields);
  std::string header = after.substr(0, after.find('\n'));
  EXPECT_EQ(header,
            "SS_,SS_00,SS_03,SS_031,SS_10,SS_11,SS_12,SS_20,SS_21,SS_22,SS_30,SS_31,SS_32,SS_33,"
            "SS_34,SS_35,SS_40,SS_50,SS_Z1,NB_UPD")
      << after;
  EXPECT_EQ(after.substr(after.find('\n')), before.substr(before.find('\n')));
  std::string added = readStatement(folder(), "SS_03,SS_50");
  // A new field starts empty in every record.
  EXPECT_NE(added.find("000001|None\n000002|None\n000003|None\n000004|None"), std::string::npos)
      << added;

  // The formula stored for the new component translates and evaluates: the first employee's
  // base salary gives 5%.
  xbase::Session s;
  data::setFrontend(s, std::make_shared<testing::FakeFrontend>());
  app::wire(s);
  core::openSession(s, folder());
  core::setFis(s, core::salFindex(s, "S_"));
  auto list = engine::componentList(s);
  ASSERT_TRUE(list);
  const engine::Component* c = engine::findComponent(*list, "S_50");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->formulas.size(), 1u);
  EXPECT_EQ(xbase::rtrim(c->formulas[0].text), "ROUND(S_10 * 0.05, 0)");
  ASSERT_TRUE(c->formulas[0].closure.isBlock());
  xbase::PrivateScope scope(s);
  scope.declare("S_10", xbase::Value::number(6500, 10, 0));
  xbase::Value v = c->formulas[0].closure.blockObj().call(s, {});
  ASSERT_TRUE(v.isNumber());
  EXPECT_EQ(v.num(), 325);
}

}  // namespace
}  // namespace payora
