// The dictionary screens on a headless console over the sample installation: the rules of the
// definition form with their messages (nothing stored while one refuses), and one operation of
// each kind typed as a clerk types it: a component added with a calculation formula (the data
// file rebuilt with its field), changed, attached, closed, renamed and deleted; a formula that
// does not parse, names an unknown component or has the wrong type refused and never stored.
#include "engine/dictionary_window.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/access_test.h"
#include "core/payroll_catalogue.h"
#include "core/spine_fixture.h"
#include "core/startup.h"
#include "core/system_records.h"
#include "data/access.h"
#include "data/fake_frontend.h"
#include "data/frontend.h"
#include "data/registry.h"
#include "engine/dictionary_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/term/headless_console.h"
#include "platform/term/keys.h"
#include "platform/xbase/lib/text.h"
#include "support/played_console.h"
#include "ui/colours.h"
#include "ui/ui_state.h"

namespace payora::engine {
namespace {

namespace k = term::key;
using testing::SampleInstallation;
using xbase::Value;

using ScriptedConsole = testing::PlayedConsole;

class DictionaryWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { start("$"); }
  void start(const std::string& option) {
    data::setFrontend(s, frontend);
    app::wire(s);
    core::openSession(s, inst.path(), option);
    ui::attachConsole(s, &con);
    data::Registry reg(s);
    int apl = reg.indexOf("apl");
    ui::loadColours(s, apl > 0 ? reg.folder(apl) : "", core::systemRecords(s).colourFile);
    core::setRefusalNotice(
        s, [this](xbase::Session&, const std::vector<std::string>& l) { refusals.push_back(l); });
    select("S_");
  }
  void TearDown() override {
    for (const auto& u : con.unmet) ADD_FAILURE() << "never shown: " << u;
    EXPECT_TRUE(con.steps.empty()) << con.steps.size() << " steps left unplayed";
  }
  void select(const std::string& code) { core::setFis(s, core::salFindex(s, code)); }

  // Runs the program's part, ending quietly when the script is played out.
  template <class F>
  void play(F f) {
    try {
      f();
    } catch (const term::HeadlessInputExhausted&) {
    }
  }

  // The fields of a data file as stored.
  std::vector<std::string> fieldsOf(const std::string& rel) {
    std::vector<std::string> out;
    xbase::Session k;
    dbf::WorkAreas areas(k);
    EXPECT_TRUE(areas.use(inst.path(rel), "look", dbf::ShareMode::Shared));
    for (const auto& f : areas.current()->fields()) out.push_back(f.name);
    return out;
  }
  std::vector<FormulaValues> formulasOf(const std::string& code) {
    std::vector<FormulaValues> out;
    xbase::Session k;
    dbf::WorkAreas areas(k);
    EXPECT_TRUE(areas.use(inst.path("DEF/CMPF.DBF"), "look", dbf::ShareMode::Shared));
    dbf::Table& t = *areas.current();
    for (t.goTop(); !t.eof(); t.skip(1)) {
      if (t.deleted() || xbase::rtrim(t.getField(t.fieldPos("COMP")).text()) != code) continue;
      FormulaValues f;
      f.tipf = t.getField(t.fieldPos("TIPF")).text();
      f.text = xbase::rtrim(t.getField(t.fieldPos("FCALC")).text());
      out.push_back(f);
    }
    return out;
  }

  SampleInstallation inst;
  xbase::Session s;
  std::shared_ptr<testing::FakeFrontend> frontend = std::make_shared<testing::FakeFrontend>();
  ScriptedConsole con{25, 80};
  std::vector<std::vector<std::string>> refusals;
};

// ------------------------------------------------------------------ the form's rules

Definition valid() {
  Definition d;
  d.code = "S_50";
  d.name = "Prima";
  d.type = 'N';
  d.width = 10;
  d.decimals = 0;
  return d;
}

TEST_F(DictionaryWindowTest, EachFieldIsRefusedWithItsMessage) {
  struct Case {
    const char* what;
    std::function<void(Definition&)> edit;
    int field;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"empty code", [](Definition& d) { d.code = ""; }, 0, "Cimp vid!"},
      {"code of another file", [](Definition& d) { d.code = "P_99"; }, 0, "Cimp vid!"},
      {"existing code", [](Definition& d) { d.code = "S_10"; }, 0, "Cimp EXISTENT !"},
      {"unknown type", [](Definition& d) { d.type = 'X'; }, 2,
       "Tastati: N-numar, D-Data, C-cod, T-text, F-formula, M-memo !"},
      {"number width 0", [](Definition& d) { d.width = 0; }, 3,
       "Latime eronata, latime numere [1-15] cifre !"},
      {"code too wide",
       [](Definition& d) {
         d.type = 'C';
         d.width = 51;
       },
       3, "Latime eronata, latime cod [1-50] caractere !"},
      {"date not 10",
       [](Definition& d) {
         d.type = 'D';
         d.width = 8;
       },
       3, "Latime eronata, latime data calendaristica 10 caractere !"},
      {"decimals too many", [](Definition& d) { d.decimals = 9; }, 4, "Numar zecimale eronat !"},
      {"memo window too low",
       [](Definition& d) {
         d.type = 'M';
         d.width = 78;
         d.decimals = 2;
       },
       4, "Eroare lungime fereastra text !"},
      {"unknown condition", [](Definition& d) { d.cond = "S_77"; }, 5,
       "Cimp conditie inexistent !"},
      {"condition not a code", [](Definition& d) { d.cond = "S_10"; }, 5,
       "Cimp conditie trebuie sa fie de tip C !"},
      {"list kind on a number", [](Definition& d) { d.listKind = 'D'; }, 6,
       "Eroare, tastati: D sau N !"},
      {"unknown nomenclature",
       [](Definition& d) {
         d.type = 'C';
         d.listKind = 'N';
         d.listCode = "zzzz";
       },
       7, "Fisier nomenclator inexistent !"},
      {"code without kind", [](Definition& d) { d.listCode = "sect"; }, 7,
       "Fisier/Rubrica nu este vid !"},
      {"validation without operator", [](Definition& d) { d.fval = "S_50 > 0"; }, 8,
       "Formula eronata !"},
      {"validation that does not parse", [](Definition& d) { d.fval = ".AND. S_50 >"; }, 8,
       "Formula eronata !"},
      {"validation naming an unknown component", [](Definition& d) { d.fval = ".AND. S_77 > 0"; },
       8, "Formula eronata !"},
      {"validation that is not logical", [](Definition& d) { d.fval = ".AND. S_10 + 1"; }, 8,
       "Formula eronata !"},
      {"initialisation that does not parse", [](Definition& d) { d.fini = "S_10 *"; }, 9,
       "Formula eronata !"},
      {"file-window flags", [](Definition& d) { d.ff = "XY"; }, 10,
       "Marcati ferestrele in care apare cu X !"},
      {"memo in a file window",
       [](Definition& d) {
         d.type = 'M';
         d.width = 78;
         d.decimals = 10;
         d.ff = "X";
       },
       10, "Marcati ferestrele in care apare cu X !"},
      {"form flags", [](Definition& d) { d.fg = "XZ"; }, 12,
       "Marcati ferestrele in care apare cu: X, M sau C !"},
      {"list flags", [](Definition& d) { d.ll = "XQ"; }, 14,
       "Marcati listele in care apare cu: X, =, T, U, 1 sau 2 !"},
  };
  for (const auto& c : cases) {
    Definition d = valid();
    c.edit(d);
    EXPECT_EQ(definitionFieldMessage(s, d, FormMode::Add, c.field), c.message) << c.what;
    EXPECT_EQ(definitionFormMessage(s, d, FormMode::Add), c.message) << c.what;
  }
  // A field is not blamed for an earlier field that is wrong.
  Definition d = valid();
  d.code = "";
  d.ff = "XY";
  EXPECT_EQ(definitionFieldMessage(s, d, FormMode::Add, 10), "");
  // Good values pass, and a number wider than 15 only warns.
  d = valid();
  d.fval = ".AND. S_50 >= 0";
  d.fini = "S_10 * 0";
  d.width = 16;
  std::string warning;
  EXPECT_EQ(definitionFormMessage(s, d, FormMode::Add, &warning), "");
  EXPECT_EQ(warning, "Latime numar > 15 caractere !");
}

// ------------------------------------------------------------------ operations through the screens

TEST_F(DictionaryWindowTest, AComponentIsAddedWithAFormulaAndTheDataFileGainsItsField) {
  // The form: code, name, type, then Tab saves the new component and opens its formulas.
  con.when("ADAUGARE CIMP / Stat de salarii", {});
  con.type("Cimp          :", "S_50", {k::kEnter});
  con.type("", "Prima", {k::kEnter});
  con.type("", "N", {k::kEnter});
  con.when("", {k::kTab});
  con.when("Formule de calcul S_50", {k::alt('A')});
  con.when("ADAUGARE FORMULA", {});
  // A formula naming an unknown component is refused and the form stays.
  con.type("Formula calcul:", "S_77 * 2", {k::kCtrlW});
  con.when("Formula eronata !", {k::kCtrlY});
  // A formula of the wrong type (text for a number) is refused too.
  con.type("", "'abc'", {k::kCtrlW});
  con.when("Formula eronata !", {k::kCtrlY});
  con.type("", "ROUND(S_10 * 0.05, 0)", {k::kCtrlW});
  con.when("ROUND(S_10 * 0.05, 0)", {k::kEsc});
  // Saved, the form goes on as a change form.
  con.when("MODIFICARE CIMP / Stat de salarii", {k::kEsc});
  std::string added;
  play([&] { added = cmpsAdd(s, 'r'); });
  EXPECT_EQ(added, "S_50  ");
  auto d = readDefinition(s, "S_50");
  ASSERT_TRUE(d);
  EXPECT_EQ(xbase::rtrim(d->name), "Prima");
  EXPECT_EQ(d->type, 'N');
  EXPECT_EQ(d->width, 12);
  auto formulas = formulasOf("S_50");
  ASSERT_EQ(formulas.size(), 1u);
  EXPECT_EQ(formulas[0].text, "ROUND(S_10 * 0.05, 0)");
  EXPECT_EQ(formulas[0].tipf, std::string(30, '~'));
  auto fields = fieldsOf("SAL/S_.DBF");
  EXPECT_NE(std::find(fields.begin(), fields.end(), "SS_50"), fields.end());
}

// F1 on the definition form: the condition from the component pick list, a window flag from
// the file's windows, and the titles filled from the name.
TEST_F(DictionaryWindowTest, F1FillsTheConditionTheFlagsAndTheTitles) {
  con.when("ADAUGARE CIMP / Stat de salarii", {});
  con.type("Cimp          :", "S_52", {k::kEnter});
  con.type("", "Contributie asig.sociale-ang", {k::kEnter});
  con.type("", "N", {k::kEnter, k::kEnter, k::kEnter});
  con.when("", {k::kF1});
  con.when(" Cimp ", {k::kDown, k::kEnter});  // the file's second component, its period
  con.when("", {k::kEnter, k::kEnter, k::kEnter, k::kEnter, k::kEnter, k::kF1});
  con.when("02 Contributii si impozit", {k::kDown, k::kEnter});
  con.when("", {k::kEnter, k::kF1, k::kEnter, k::kEnter, k::kF1, k::kEnter, k::kEnter, k::kF1});
  con.when("sociale-ang", {k::kCtrlW});
  con.when("MODIFICARE CIMP / Stat de salarii", {k::kEsc});
  std::string added;
  play([&] { added = cmpsAdd(s, 'r'); });
  EXPECT_EQ(added, "S_52  ");
  auto d = readDefinition(s, "S_52");
  ASSERT_TRUE(d);
  EXPECT_EQ(xbase::rtrim(d->cond), "S_00");
  EXPECT_EQ(xbase::rtrim(d->ff), " X");
  EXPECT_EQ(xbase::rtrim(d->tf), "Contributie");
  EXPECT_EQ(xbase::rtrim(d->tg), "Contributie asig.soc");
  EXPECT_EQ(xbase::rtrim(d->tl[0]), "Contributie");
  EXPECT_EQ(xbase::rtrim(d->tl[1]), "asig.");
  EXPECT_EQ(xbase::rtrim(d->tl[2]), "sociale-ang");
  EXPECT_EQ(xbase::rtrim(d->tl[3]), "");
}

TEST_F(DictionaryWindowTest, ARefusedFieldKeepsTheFormAndNothingIsStored) {
  con.when("ADAUGARE CIMP / Stat de salarii", {});
  con.type("Cimp          :", "S_10", {k::kEnter});
  con.when("Cimp EXISTENT !", {k::kEsc});
  std::string added = "x";
  play([&] { added = cmpsAdd(s, 'r'); });
  EXPECT_EQ(added, "");
  // A validation formula that does not parse, typed last: Ctrl W is refused with the message.
  con.when("ADAUGARE CIMP / Stat de salarii", {});
  con.type("Cimp          :", "S_51", {k::kEnter});
  con.type("", "Test",
           {k::kEnter, k::kEnter, k::kEnter, k::kEnter, k::kEnter, k::kEnter, k::kEnter});
  con.type("", ".AND. S_51 >", {k::kCtrlW});
  con.when("Formula eronata !", {k::kEsc});
  play([&] { added = cmpsAdd(s, 'r'); });
  EXPECT_EQ(added, "");
  EXPECT_FALSE(readDefinition(s, "S_51").has_value());
  auto fields = fieldsOf("SAL/S_.DBF");
  EXPECT_EQ(std::find(fields.begin(), fields.end(), "SS_51"), fields.end());
}

TEST_F(DictionaryWindowTest, ChangeAttachCloseRenameAndDelete) {
  Definition fresh = valid();
  fresh.code = "S_60";
  ASSERT_TRUE(saveDefinition(s, fresh, FormMode::Add).ok);
  // Change: the name (the first field the change form lets the user reach).
  con.when("MODIFICARE CIMP / Stat de salarii", {k::kCtrlY});
  con.type("", "Prima anuala", {k::kCtrlW});
  play([&] { EXPECT_TRUE(cmpsEdit(s, "S_60")); });
  EXPECT_EQ(xbase::rtrim(readDefinition(s, "S_60")->name), "Prima anuala");
  // Attach: only the flags and titles; the first field reached is the file-window flags.
  con.type("MODIFICARE CIMP / Stat de salarii", "XX", {k::kCtrlW});
  play([&] { EXPECT_TRUE(cmpsEdit(s, "S_60", true)); });
  EXPECT_EQ(xbase::rtrim(readDefinition(s, "S_60")->ff), "XX");
  EXPECT_EQ(xbase::rtrim(readDefinition(s, "S_60")->name), "Prima anuala");
  // Open/close: closing is asked first.
  con.type("Continuati ?", "N");
  play([&] { EXPECT_FALSE(cmpsDesch(s, "S_60")); });
  EXPECT_TRUE(readDefinition(s, "S_60")->open);
  con.type("Continuati ?", "D");
  play([&] { EXPECT_TRUE(cmpsDesch(s, "S_60")); });
  EXPECT_FALSE(readDefinition(s, "S_60")->open);
  // Code change: an existing code is refused, a new one renames the field.
  con.when("MODIFICARE COD CIMP", {});
  con.type("Cod nou", "S_10", {k::kEnter});
  con.when("Cod componenta existent !", {k::kCtrlY});
  con.type("", "S_61", {k::kEnter});
  con.type("Modificati ?", "D");
  play([&] { EXPECT_TRUE(cmpsChngFldn(s, "S_60")); });
  EXPECT_TRUE(readDefinition(s, "S_61").has_value());
  auto fields = fieldsOf("SAL/S_.DBF");
  EXPECT_NE(std::find(fields.begin(), fields.end(), "SS_61"), fields.end());
  EXPECT_EQ(std::find(fields.begin(), fields.end(), "SS_60"), fields.end());
  // Delete: the question, then the field leaves the data file.
  con.type("Stergeti ?", "D");
  play([&] { EXPECT_TRUE(cmpsDelete(s, "S_61")); });
  EXPECT_FALSE(readDefinition(s, "S_61").has_value());
  fields = fieldsOf("SAL/S_.DBF");
  EXPECT_EQ(std::find(fields.begin(), fields.end(), "SS_61"), fields.end());
}

TEST_F(DictionaryWindowTest, AComponentWithFormulasIsNotDeleted) {
  con.when("Cimp cu formule de calcul si/sau export. STERGERE ABANDONATA !", {k::kEsc});
  play([&] { EXPECT_FALSE(cmpsDelete(s, "S_30")); });
  EXPECT_TRUE(readDefinition(s, "S_30").has_value());
}

TEST_F(DictionaryWindowTest, TheWindowListsTheFileComponentsAndReachesTheOperations) {
  con.when("Cimpuri / Stat de salarii", {});
  con.then("Salar de baza", [this] {
    std::string screen = con.text();
    EXPECT_NE(screen.find("S_10"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("P_07"), std::string::npos) << screen;
  });
  con.when("", {k::kEsc});
  play([&] { EXPECT_TRUE(opCmps(s)); });
}

class DictionaryOutsideTheModeTest : public DictionaryWindowTest {
 protected:
  void SetUp() override { start(""); }
};

TEST_F(DictionaryOutsideTheModeTest, DefinitionsCanBeViewedButNotChanged) {
  play([&] { EXPECT_FALSE(cmpsEdit(s, "S_10")); });
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(cmpsAdd(s, 'r'), "");
  EXPECT_EQ(refusals.size(), 2u);
  con.when("VIZUALIZARE CIMP / Stat de salarii", {k::kEsc});
  play([&] { cmpsView(s, "S_10"); });
  EXPECT_EQ(refusals.size(), 2u);
}

}  // namespace
}  // namespace payora::engine
