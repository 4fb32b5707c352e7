// The register window of constants and functions on a headless console over the sample
// installation, typed as a clerk types: a constant added and changed, another station's change
// refusing a save, a progressive function added with its intervals (an overlapping or gapped
// interval refused with its message), the test calculator, and a function deleted with its
// intervals.
#include "engine/constants_window.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/spine_fixture.h"
#include "core/startup.h"
#include "core/system_records.h"
#include "data/access.h"
#include "data/fake_frontend.h"
#include "data/frontend.h"
#include "data/registry.h"
#include "engine/constants_functions.h"
#include "engine/constants_ops.h"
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

// Each test gets a fresh copy of the sample installation and a 25-by-80 played console. TearDown
// fails the test for any screen text a step waited for that never appeared, and for any keys left
// unplayed.
class ConstantsWindowTest : public ::testing::Test {
 protected:
  // The order matters: the fake frontend and the wiring come before the session opens, and the
  // console is attached before the colours load. An "apl" index of zero or less passes an empty
  // folder, so the colour file is looked for without a folder.
  void SetUp() override {
    data::setFrontend(s, frontend);
    app::wire(s);
    core::openSession(s, inst.path(), "");
    ui::attachConsole(s, &con);
    data::Registry reg(s);
    int apl = reg.indexOf("apl");
    ui::loadColours(s, apl > 0 ? reg.folder(apl) : "", core::systemRecords(s).colourFile);
  }
  void TearDown() override {
    for (const auto& u : con.unmet) ADD_FAILURE() << "never shown: " << u;
    // A step left over means the window returned before the script reached that screen.
    EXPECT_TRUE(con.steps.empty()) << con.steps.size() << " steps left unplayed";
  }
  template <class F>
  void play(F f) {
    try {
      f();
    } catch (const term::HeadlessInputExhausted&) {
    }
  }
  // The register as stored: code -> {kind, value, counter}.
  struct Stored {
    char kind = ' ';
    double value = 0;
    int counter = 0;
    std::string name;
  };
  // Opens CF.DBF in a session of its own, so it reads what reached the file rather than anything
  // the window's session still holds. It skips deleted records and returns the first live record
  // whose trimmed COD equals code. std::nullopt is what the deletion and refusal tests check for.
  std::optional<Stored> stored(const std::string& code) {
    xbase::Session k;
    dbf::WorkAreas areas(k);
    EXPECT_TRUE(areas.use(inst.path("DEF/CF.DBF"), "look", dbf::ShareMode::Shared));
    dbf::Table& t = *areas.current();
    for (t.goTop(); !t.eof(); t.skip(1)) {
      if (t.deleted() || xbase::rtrim(t.getField(t.fieldPos("COD")).text()) != code) continue;
      Stored r;
      // The kind is the first character of TIP: 'C' constant, 'P' progressive function, 'D'
      // dictionary code in these tests.
      r.kind = t.getField(t.fieldPos("TIP")).text()[0];
      r.value = t.getField(t.fieldPos("VALOARE")).num();
      // NB_UPD counts saves: a fresh record is stored with 1, and the sample's CAS starts at 0.
      r.counter = static_cast<int>(t.getField(t.fieldPos("NB_UPD")).num());
      r.name = xbase::rtrim(t.getField(t.fieldPos("DENUMIRE")).text());
      return r;
    }
    return std::nullopt;
  }
  // Counts the live FUNI.DBF rows for code, read from disk in a separate session like stored().
  int intervalCount(const std::string& code) {
    xbase::Session k;
    dbf::WorkAreas areas(k);
    EXPECT_TRUE(areas.use(inst.path("DEF/FUNI.DBF"), "look", dbf::ShareMode::Shared));
    dbf::Table& t = *areas.current();
    int n = 0;
    for (t.goTop(); !t.eof(); t.skip(1))
      n += !t.deleted() && xbase::rtrim(t.getField(t.fieldPos("COD")).text()) == code;
    return n;
  }
  double cofct(const std::string& code, double x) {
    // x goes in as a number of width 12 with 2 decimals. Any non-empty message fails the test, and
    // the value is returned regardless.
    Answer a = engine::cofct(s, Value::character(code), Value::number(x, 12, 2));
    EXPECT_EQ(a.message, "") << code << " " << x;
    return a.value.num();
  }

  SampleInstallation inst;
  xbase::Session s;
  std::shared_ptr<testing::FakeFrontend> frontend = std::make_shared<testing::FakeFrontend>();
  ScriptedConsole con{25, 80};
};

// Right, Right, Enter on the menu picks the third action, adding (Right, Enter is Modificare and
// three Rights are Stergere in the other tests). Enter on the kind list takes its first item, a
// constant. Ctrl-W saves, and Esc leaves once PLAFON shows in the register.
TEST_F(ConstantsWindowTest, AConstantIsAdded) {
  con.when("Constante si functii", {k::kRight, k::kRight, k::kEnter});
  con.when("Functie cu cota progresiva", {k::kEnter});  // Constanta
  con.type("ADAUGARE CONSTANTA", "PLAFON", {k::kEnter});
  // Enter ends the name, and the next two pass the fields before the value.
  con.type("", "Plafon de test", {k::kEnter, k::kEnter, k::kEnter});
  con.type("", "1234.5", {k::kCtrlW});
  con.when("PLAFON", {k::kEsc});
  play([&] { EXPECT_TRUE(opCf(s)); });
  auto added = stored("PLAFON");
  ASSERT_TRUE(added);
  EXPECT_EQ(added->kind, 'C');
  EXPECT_EQ(added->value, 1234.5);
  EXPECT_EQ(added->counter, 1);
  EXPECT_EQ(added->name, "Plafon de test");
  // A constant ignores x: COFCT returns its stored value.
  EXPECT_NEAR(cofct("PLAFON", 0), 1234.5, 1e-9);
}

// Worked numbers: the first interval [0, 1000] has fixed 0 and rate 10, so COFCT at 1000 is 1000 *
// 10% = 100. The second [1000, 5000] has fixed 100 and rate 20. At 1000.01 that gives 100 + 0.01 *
// 20% = 100.002, and at 5000 it gives 100 + 4000 * 20% = 900.
TEST_F(ConstantsWindowTest, AProgressiveFunctionGetsItsIntervalsAndTheCalculatorShowsItsValues) {
  con.when("Constante si functii", {k::kRight, k::kRight, k::kEnter});
  // End moves to the last kind, the progressive function.
  con.when("Functie cu cota progresiva", {k::kEnd, k::kEnter});
  con.type("ADAUGARE FUNCTIE CU COTA PROGRESIVA", "SCALA", {k::kEnter});
  con.type("", "Scala de test", {k::kTab});
  // Tab saves the new function and opens its intervals.
  con.when("Intervale SCALA", {k::alt('A')});
  // First interval: lower 0, upper 1000, fixed amount 0, rate 10, saved with Ctrl-W.
  con.type("ADAUGARE FUNCTIE PE INTERVAL", "0", {k::kEnter});
  con.type("", "1000", {k::kEnter});
  con.type("", "0", {k::kEnter});
  con.type("", "10", {k::kCtrlW});
  con.when("Intervale SCALA", {k::alt('A')});
  // The next interval starts where the last one ends; F1 on the fixed amount offers the value
  // the first interval reaches there.
  con.when("ADAUGARE FUNCTIE PE INTERVAL", {k::kEnter});
  con.type("", "5000", {k::kEnter, k::kF1});
  con.when("Cota fixa calculata pe baza", {k::kEnter});
  // 100.00 is the first interval's value at 1000: 1000 * 10%.
  con.then("", [&] { EXPECT_NE(con.text().find("100.00"), std::string::npos) << con.text(); });
  con.when("", {k::kEnter});
  con.type("", "20", {k::kCtrlW});
  // An interval that overlaps the last one is refused.
  con.when("Intervale SCALA", {k::alt('A')});
  // 4000..6000 overlaps 1000..5000, so the overlap message appears. Esc closes it and the next Esc
  // abandons the form, leaving two intervals.
  con.type("ADAUGARE FUNCTIE PE INTERVAL", "4000", {k::kEnter});
  con.type("", "6000", {k::kCtrlW});
  con.when(kIntervalOverlap, {k::kEsc});
  con.when("", {k::kEsc});
  // The calculator.
  con.when("Intervale SCALA", {k::f(10)});
  con.type("CALCULE", "1000.01", {k::kEnter});
  con.when("Continuati ?", {});
  // 100 + (1000.01 - 1000) * 20% = 100.002, as traced above.
  con.then("COFCT(SCALA,X) = 100.002", [] {});
  // "N" answers "Continuati ?" and closes the calculator.
  con.type("", "N");
  con.when("Intervale SCALA", {k::kEsc});
  con.when("SCALA", {k::kEsc});
  play([&] { EXPECT_TRUE(opCf(s)); });
  auto added = stored("SCALA");
  ASSERT_TRUE(added);
  EXPECT_EQ(added->kind, 'P');
  EXPECT_EQ(intervalCount("SCALA"), 2);
  EXPECT_NEAR(cofct("SCALA", 1000), 100, 1e-9);
  EXPECT_NEAR(cofct("SCALA", 1000.01), 100.002, 1e-9);
  EXPECT_NEAR(cofct("SCALA", 5000), 900, 1e-9);
}

TEST_F(ConstantsWindowTest, AChangeAfterAnotherStationsSaveIsAbandoned) {
  // Modificare opens the first entry, CAS.
  con.when("Constante si functii", {k::kRight, k::kEnter});  // Modificare, on CAS
  con.when("MODIFICARE CONSTANTA", {});
  con.then("", [&] {
    // Another station saves CAS while this form is open: its counter moves on.
    xbase::Session other;
    dbf::WorkAreas areas(other);
    ASSERT_TRUE(areas.use(inst.path("DEF/CF.DBF"), "other", dbf::ShareMode::Shared));
    dbf::Table& t = *areas.current();
    // The loop breaks with the table standing on CAS; the lock is taken on that record.
    for (t.goTop(); !t.eof(); t.skip(1))
      if (xbase::rtrim(t.getField(t.fieldPos("COD")).text()) == "CAS") break;
    ASSERT_TRUE(t.lockRecord());
    t.putField(t.fieldPos("NB_UPD"), Value::number(1, 3, 0));
    t.commit();
    t.unlock();
  });
  // Ctrl-Y clears the name field before the new name is typed.
  con.when("", {k::kCtrlY});
  con.type("", "Alt nume", {k::kCtrlW});
  con.when(kCfEditConflict, {k::kEsc});
  con.when("Constante si functii", {k::kEsc});
  play([&] { EXPECT_TRUE(opCf(s)); });
  auto cas = stored("CAS");
  ASSERT_TRUE(cas);
  // The save is abandoned: the name is the sample's, and the counter stays at the other station's
  // 1 rather than moving to 2.
  EXPECT_EQ(cas->name, "Cota contributiei de asigurari sociale");
  EXPECT_EQ(cas->counter, 1);
}

TEST_F(ConstantsWindowTest, AFunctionIsDeletedWithItsIntervals) {
  // The function and its two intervals are stored directly, so only the deletion goes through the
  // window.
  CfEntry f;
  f.code = "SCALA";
  f.kind = 'P';
  ASSERT_TRUE(addEntry(s, f).ok);
  ASSERT_TRUE(addInterval(s, "SCALA", 'P', {0, 1000, 0, 10, 0, 0}).ok);
  ASSERT_TRUE(addInterval(s, "SCALA", 'P', {1000, 5000, 100, 20, 0, 0}).ok);
  // CAS, CASS, IMPOZIT, SALMIN, SCALA.
  con.when("Constante si functii", {k::kDown, k::kDown, k::kDown, k::kDown});
  con.when("", {k::kRight, k::kRight, k::kRight, k::kEnter});  // Stergere
  con.when("STERGERE FUNCTIE CU COTA PROGRESIVA", {});
  // "D" confirms the deletion.
  con.type("Stergeti ?", "D");
  con.when("Constante si functii", {k::kEsc});
  play([&] { EXPECT_TRUE(opCf(s)); });
  EXPECT_FALSE(stored("SCALA"));
  EXPECT_EQ(intervalCount("SCALA"), 0);
  // SALMIN, the neighbour just above, survives, so only SCALA's record and intervals went.
  EXPECT_TRUE(stored("SALMIN"));
}

TEST_F(ConstantsWindowTest, ADictionaryCodeMustNameARubric) {
  con.when("Constante si functii", {k::kRight, k::kRight, k::kEnter});
  // Two Downs then Enter pick the third kind, a code based on the dictionary.
  con.when("Functie cu cota progresiva", {k::kDown, k::kDown, k::kEnter});
  con.type("ADAUGARE COD PE BAZA DE DICTIONAR", "NIMIC", {k::kEnter});
  con.when("Rubrica inexistenta !", {k::kEsc});
  con.when("Constante si functii", {k::kEsc});
  play([&] { EXPECT_TRUE(opCf(s)); });
  // NIMIC names no rubric, so nothing is stored.
  EXPECT_FALSE(stored("NIMIC"));
}

TEST_F(ConstantsWindowTest, TheViewModeShowsTheEntryTheRegisterStandsOn) {
  // The cf alias is opened with keep recording what it displaces. vfCf positions the register on
  // SALMIN, and closeAlias restores the saved state at the end.
  data::SaveList keep;
  ASSERT_TRUE(data::useAlias(s, "cf", &keep, "R"));
  ASSERT_TRUE(vfCf(s, "SALMIN"));
  con.when("VIZUALIZARE CONSTANTA", {});
  con.then("", [&] {
    EXPECT_NE(con.text().find("SALMIN"), std::string::npos) << con.text();
    // The value is shown with four decimals.
    EXPECT_NE(con.text().find("4325.0000"), std::string::npos) << con.text();
  });
  con.when("", {k::kEsc});
  play([&] { EXPECT_TRUE(opCf(s, "V")); });
  data::closeAlias(s, {}, &keep);
}

// hlpCf returns true when an entry is chosen with Enter (End moves to the last one) and false when
// the list is left with Esc.
TEST_F(ConstantsWindowTest, ThePickListOffersTheRegister) {
  con.when("Salariul minim brut pe tara", {});
  con.then("", [&] {
    // "    Cod" with its leading spaces checks where the code column's heading sits.
    for (const char* t : {"    Cod", "Denumire", "Tip", "CASS", "IMPOZIT"})
      EXPECT_NE(con.text().find(t), std::string::npos) << t << "\n" << con.text();
  });
  con.when("", {k::kEnd, k::kEnter});
  bool chosen = false;
  play([&] { chosen = hlpCf(s); });
  EXPECT_TRUE(chosen);
  con.when("Salariul minim brut pe tara", {k::kEsc});
  play([&] { chosen = hlpCf(s); });
  EXPECT_FALSE(chosen);
}

TEST_F(ConstantsWindowTest, AFunctionsFormShowsItsIntervalsBelowAndTabEntersThem) {
  CfEntry f;
  f.code = "SCALA";
  f.kind = 'P';
  ASSERT_TRUE(addEntry(s, f).ok);
  ASSERT_TRUE(addInterval(s, "SCALA", 'P', {0, 1000, 0, 10, 0, 0}).ok);
  ASSERT_TRUE(addInterval(s, "SCALA", 'P', {1000, 5000, 100, 20, 0, 0}).ok);
  con.when("Constante si functii", {k::kDown, k::kDown, k::kDown, k::kDown});
  con.when("", {k::kRight, k::kEnter});  // Modificare
  con.when("MODIFICARE FUNCTIE CU COTA PROGRESIVA", {});
  con.then("", [&] {
    for (const char* t : {"Intervale SCALA", "Limita inferioara", "5000.00", "20.000"})
      EXPECT_NE(con.text().find(t), std::string::npos) << t << "\n" << con.text();
  });
  // Tab enters the intervals: the last one changes and the list below follows.
  con.when("", {k::kTab});
  // Down moves to the second interval, and Alt-M opens it for change. Enter passes the lower bound
  // and Ctrl-Y clears the upper before 7000 is typed.
  con.when("Intervale SCALA", {k::kDown, k::alt('M')});
  con.when("MODIFICARE FUNCTIE PE INTERVAL", {k::kEnter, k::kCtrlY});
  con.type("", "7000", {k::kCtrlW});
  // Tab on the changed list returns to the function's form, whose list below now shows 7000.00.
  con.when("7000.00", {k::kTab});
  con.when("MODIFICARE FUNCTIE CU COTA PROGRESIVA", {});
  con.then("", [&] { EXPECT_NE(con.text().find("7000.00"), std::string::npos) << con.text(); });
  con.when("", {k::kEsc});
  con.when("Constante si functii", {k::kEsc});
  play([&] { EXPECT_TRUE(opCf(s)); });
  // 100 + (7000 - 1000) * 20% = 1300 from the widened second interval.
  EXPECT_NEAR(cofct("SCALA", 7000), 1300, 1e-9);
}

TEST_F(ConstantsWindowTest, ADictionaryCodeTakesATermOfItsRubric) {
  // A dictionary table of its own: rubric Moneda with terms EUR and RON of length 3, and rubric
  // Lung with a term of length 20.
  inst.write("DEF/DICT.tbl",
             "@ RUB C12 | TERM C20 | LUNG N2 | DEN C40\n"
             "Moneda | EUR | 3 | Euro\n"
             "Moneda | RON | 3 | Leu romanesc\n"
             "Lung | ABCDEFGHIJKLMNOPQRST | 20 | Prea lung\n");
  // A rubric wider than the value field is refused.
  con.when("Constante si functii", {k::kRight, k::kRight, k::kEnter});
  con.when("Functie cu cota progresiva", {k::kDown, k::kDown, k::kEnter});
  con.type("ADAUGARE COD PE BAZA DE DICTIONAR", "LUNG", {k::kEnter});
  // Lung's terms are 20 wide, more than the 15 the value field holds, so the code is refused and
  // Ctrl-Y clears it.
  con.when("Latime termen asociat > 15 !", {k::kCtrlY});
  // F1 on the code lists the rubrics.
  con.when("", {k::kF1});
  // Enter on the rubric list takes its first rubric, Moneda.
  con.when("Rubrici", {k::kEnter});  // Moneda
  con.when("", {k::kEnter});
  con.type("", "Moneda contabila", {k::kEnter, k::kEnter, k::kEnter});
  // A term that is not in the rubric, one too long, then F1 lists the terms.
  con.type("", "USD", {k::kEnter});
  con.when("Termen inexistent !", {k::kCtrlY});
  con.type("", "EURO", {k::kEnter});
  // "EURO" is four characters against the rubric's length 3.
  con.when("Lungime termen > 3", {k::kCtrlY, k::kF1});
  // F1 lists the rubric's terms, and Enter takes the first, EUR.
  con.when("Leu romanesc", {k::kEnter});  // EUR
  con.when("", {k::kCtrlW});
  con.when("MONEDA", {k::kEsc});
  play([&] { EXPECT_TRUE(opCf(s)); });
  auto added = stored("MONEDA");
  ASSERT_TRUE(added);
  EXPECT_EQ(added->kind, 'D');
  std::string description;
  // codict gives the term stored for the code, and fills description from the dictionary's DEN for
  // that term.
  Answer a = codict(s, Value::character("MONEDA"), &description);
  EXPECT_EQ(a.message, "");
  EXPECT_EQ(a.value.text(), "EUR");
  EXPECT_EQ(xbase::rtrim(description), "Euro");
}

TEST_F(ConstantsWindowTest, ANewCodeMustBeGivenAndNew) {
  con.when("Constante si functii", {k::kRight, k::kRight, k::kEnter});
  con.when("Functie cu cota progresiva", {k::kEnter});
  // Enter on an empty code gives "Cod vid !", and the form stays on the code.
  con.when("ADAUGARE CONSTANTA", {k::kEnter});
  con.when("Cod vid !", {});
  con.type("", "CAS", {k::kEnter});
  con.when("Constanta/functie EXISTENTA !", {k::kEsc});
  con.when("Constante si functii", {k::kEsc});
  play([&] { EXPECT_TRUE(opCf(s)); });
  // CAS's counter is still the sample's 0, so the existing entry was not rewritten.
  EXPECT_EQ(stored("CAS")->counter, 0);
}

TEST_F(ConstantsWindowTest, AnInstallationWithoutTheRegisterIsToldSo) {
  data::Registry reg(s);
  // Setting the funi alias to index 0 leaves FUNI unregistered. opCf then names the missing file
  // and returns false without opening.
  reg.setIndex("funi", 0);
  con.when("Fisierul: funi nu este definit !", {k::kEsc});
  bool opened = true;
  play([&] { opened = opCf(s); });
  EXPECT_FALSE(opened);
}

}  // namespace
}  // namespace payora::engine
