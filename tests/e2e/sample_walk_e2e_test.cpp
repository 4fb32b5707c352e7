// The sample payroll walked at the keyboard as a payroll clerk would, in the built program in a
// real terminal, on the sample as `payora-admin init` writes it (January to November computed,
// December the working month): the month's calculation run from the statement's pull-down
// with its confirmation, the statement's window and its record form (every field of it on the
// screen), the personnel file searched and a person added, changed and deleted through the
// forms, an attendance sheet given unpaid leave, a deduction from pay added, the next period
// initialised and its calculation run. python3-dbfread reads every change back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/temp_dir.h"
#include "e2e/installed_sample.h"
#include "e2e/tmux_pane.h"

namespace payora {
namespace {

using e2e::readTable;
using e2e::Row;
using e2e::run;
using e2e::Size;

// The records whose `field` holds `value`.
std::vector<Row> where(const std::vector<Row>& rows, const std::string& field,
                       const std::string& value) {
  std::vector<Row> out;
  for (const Row& r : rows)
    if (r.count(field) && r.at(field) == value) out.push_back(r);
  return out;
}

Row one(const std::vector<Row>& rows, const std::string& f1, const std::string& v1,
        const std::string& f2, const std::string& v2) {
  for (const Row& r : rows)
    if (r.count(f1) && r.at(f1) == v1 && r.count(f2) && r.at(f2) == v2) return r;
  return {};
}

// A pause for a question that empties the keyboard buffer before it reads its answer.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(700)); }

class SampleWalkE2E : public ::testing::TestWithParam<Size> {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
    if (std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") != 0)
      GTEST_SKIP() << "python3-dbfread is not installed";
    int status = -1;
    std::string out =
        run(std::string("'") + PAYORA_BINARY_DIR + "/payora-admin' init '" + folder() +
                "' --sample '" + PAYORA_SOURCE_DIR + "/sample/installation' 2>&1",
            &status);
    ASSERT_EQ(status, 0) << out;
  }
  std::string folder() { return dir.path() + "/inst"; }
  std::string table(const std::string& name) { return folder() + "/SAL/" + name + ".DBF"; }
  testing::TempDir dir;
};

TEST_P(SampleWalkE2E, AClerkWorksTheMonthAndOpensTheNext) {
  Size size = GetParam();
  e2e::TmuxPane pane("payora-walk", folder(), size.cols, size.rows);
  ASSERT_TRUE(pane.waitText("Decembrie 2026")) << pane.text();
  ASSERT_TRUE(pane.waitText("Foaie colectiva de prezenta")) << pane.text();

  // Salarii > Stat de salarii > Operatia 01 Calcul salarii, confirmed with its default " Da ".
  for (int i = 0; i < 7; ++i) pane.keys("Down");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Operatia : 01 Calcul salarii")) << pane.text();
  pane.keys("Down");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Executati ?")) << pane.text();
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitGone("Executati ?")) << pane.text();
  ASSERT_TRUE(pane.waitText("Descriere: cimpuri")) << pane.text();
  ASSERT_TRUE(pane.waitGone("Asteptati")) << pane.text();
  // The run's progress lines (its own and the attendance sheets' run nested in it) are gone.
  EXPECT_EQ(pane.text().find("Marca               :"), std::string::npos) << pane.text();
  auto statements = readTable(table("S_"));
  EXPECT_EQ(where(statements, "SS_00", "2026.12").size(), 13u);
  EXPECT_EQ(one(statements, "SS_00", "2026.12", "SS_03", "000001")["SS_650"], "2699");
  EXPECT_EQ(where(readTable(table("T1")), "ST100", "2026.12").size(), 13u);

  // The statement's window, and its view form: every one of its 27 fields on the screen.
  pane.keys("Up");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Stat de salarii / Stat de salarii")) << pane.text();
  ASSERT_TRUE(pane.waitText("000001 POPESCU ION")) << pane.text();
  pane.keys("Right");  // the bar, on "Vizual."
  pane.keys("Enter");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("VIZUALIZARE SALAR")) << pane.text();
  for (const char* label : {"Perioada", "Zile lucratoare", "Salar de baza", "Venit brut", "CAS",
                            "CASS", "Deducere de baza", "Deducere tineri", "Impozit", "Salar net",
                            "Rest de plata", "CAM angajator", "Mesaje"})
    EXPECT_NE(pane.text().find(label), std::string::npos) << label << "\n" << pane.text();
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitGone("VIZUALIZARE SALAR")) << pane.text();
  // F10: the record operations of the statement.
  pane.keys("F10");
  ASSERT_TRUE(pane.waitText("02 Recalculare salar")) << pane.text();
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitGone("02 Recalculare salar")) << pane.text();
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitGone("Stat de salarii / Stat de salarii")) << pane.text();
  ASSERT_TRUE(pane.waitText("Descriere: cimpuri")) << pane.text();
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitGone("Descriere: cimpuri")) << pane.text();

  // Personal > Personal: searched by its key, then a person added, changed and deleted.
  pane.keys("Left");
  ASSERT_TRUE(pane.waitText("Retineri din salar")) << pane.text();
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Operatia : 01 Aducere la salariul minim")) << pane.text();
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Personal / Personal")) << pane.text();
  ASSERT_TRUE(pane.waitText("000004 DUMITRESCU")) << pane.text();
  pane.keys("Down");
  pane.type("00000");
  ASSERT_TRUE(pane.waitText("00000")) << pane.text();
  pane.type("5");
  ASSERT_TRUE(pane.waitGone("POPESCU")) << pane.text();
  EXPECT_NE(pane.text().find("000005 STANCU"), std::string::npos) << pane.text();
  pane.keys("C-y");
  ASSERT_TRUE(pane.waitText("POPESCU")) << pane.text();

  pane.keys("Left");  // the bar, round to "Esc-revenire", then back to "Adaugare"
  pane.keys("Left");
  pane.keys("Left");
  pane.keys("Enter");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("ADAUGARE PERSOANA")) << pane.text();
  // Each value typed, then Enter to the next field; the leave date stays empty.
  for (const char* value : {"000020", "TESTESCU", "ION", "PRODUCTIE", "1900101123456", "050127", "",
                            "5000", "", "", "", ""}) {
    if (*value) pane.type(value);
    pane.keys("Enter");
  }
  ASSERT_TRUE(pane.waitText("Salvati ?")) << pane.text();
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitGone("ADAUGARE PERSOANA")) << pane.text();
  ASSERT_TRUE(pane.waitText("000020 TESTESCU")) << pane.text();
  Row added = one(readTable(table("P_")), "SP_03", "000020", "SP_03", "000020");
  EXPECT_EQ(added["SP_031"], "TESTESCU");
  EXPECT_EQ(added["SP_041"], "PRODUCTIE");
  EXPECT_EQ(added["SP_110"], "2027-01-05");
  EXPECT_EQ(added["SP_120"], "None");
  EXPECT_EQ(added["SP_200"], "5000");

  pane.keys("Left");  // "Modif."
  pane.keys("Enter");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("MODIFICARE PERSOANA")) << pane.text();
  for (int i = 0; i < 6; ++i) pane.keys("Down");  // from the name to the base salary
  pane.keys("C-y");
  pane.type("5500");
  pane.keys("C-w");
  ASSERT_TRUE(pane.waitText("Salvati ?")) << pane.text();
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitGone("MODIFICARE PERSOANA")) << pane.text();
  Row changed = one(readTable(table("P_")), "SP_03", "000020", "SP_03", "000020");
  EXPECT_EQ(changed["SP_200"], "5500");
  EXPECT_EQ(changed["SP_031"], "TESTESCU");

  pane.keys("Right");  // "Adaugare", then "Stergere"
  pane.keys("Right");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("STERGERE PERSOANA")) << pane.text();
  ASSERT_TRUE(pane.waitText("Stergeti ?")) << pane.text();
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitGone("STERGERE PERSOANA")) << pane.text();
  ASSERT_TRUE(pane.waitText("F10-operatii")) << pane.text();
  EXPECT_EQ(pane.text().find("Se verifica"), std::string::npos) << pane.text();
  EXPECT_TRUE(where(readTable(table("P_")), "SP_03", "000020").empty());
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitGone("Personal / Personal")) << pane.text();
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitGone("Aducere la salariul minim")) << pane.text();

  // Personal > Retineri din salar: a loan instalment added for the working month.
  pane.keys("Down");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Descriere: cimpuri")) << pane.text();
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Retineri din salar / Retineri din salar")) << pane.text();
  pane.keys("Left");
  pane.keys("Left");
  pane.keys("Left");
  pane.keys("Enter");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("ADAUGARE RETINERE")) << pane.text();
  for (const char* value : {"000005", "RATA IMPRUMUT", "250"}) {
    pane.type(value);
    pane.keys("Enter");
  }
  ASSERT_TRUE(pane.waitText("Salvati ?")) << pane.text();
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("000005 RATA IMPRUMUT")) << pane.text();
  Row deduction = one(readTable(table("T4")), "ST400", "2026.12", "ST403", "000005");
  EXPECT_EQ(deduction["ST410"], "RATA IMPRUMUT");
  EXPECT_EQ(deduction["ST420"], "250");
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitGone("Retineri din salar / Retineri din salar")) << pane.text();
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitGone("Descriere: cimpuri")) << pane.text();

  // Salarii > Foaie colectiva de prezenta: three days of unpaid leave for 000001.
  pane.keys("Right");
  ASSERT_TRUE(pane.waitText("Foaie colectiva de prezenta")) << pane.text();
  pane.keys("Down");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Operatia : 01 Initializare foaie de prezenta")) << pane.text();
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Foaie colectiva de prezenta / Foaie de prezenta")) << pane.text();
  ASSERT_TRUE(pane.waitText("000001 POPESCU ION")) << pane.text();
  for (int i = 0; i < 4; ++i) pane.keys("Left");  // "Modif."
  pane.keys("Enter");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("MODIFICARE PREZENTA")) << pane.text();
  pane.type("141226");
  pane.keys("Enter");
  pane.type("171226");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Salvati ?")) << pane.text();
  EXPECT_NE(pane.text().find("CF,CF,CF"), std::string::npos) << pane.text();
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitGone("MODIFICARE PREZENTA")) << pane.text();
  Row sheet = one(readTable(table("T1")), "ST100", "2026.12", "ST103", "000001");
  EXPECT_EQ(sheet["ST115"], "2026-12-14");
  EXPECT_EQ(sheet["ST116"], "2026-12-17");
  EXPECT_EQ(sheet["ST130"], "18");
  EXPECT_EQ(sheet["ST150"], "3");
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitGone("Foaie colectiva de prezenta / Foaie de prezenta")) << pane.text();
  pane.keys("Escape");
  ASSERT_TRUE(pane.waitGone("Initializare foaie de prezenta")) << pane.text();

  // Perioade > Initializare perioada: December 2026 is closed, January 2027 opens.
  pane.keys("Left");
  pane.keys("Left");
  ASSERT_TRUE(pane.waitText("Initializare perioada")) << pane.text();
  pane.keys("Down");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("ati facut copia de arhiva ?")) << pane.text();
  // Both questions drop what was typed ahead of them: the answer comes once they are asked.
  settle();
  pane.keys("Left");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Perioada urmatoare : Ianuarie 2027")) << pane.text();
  settle();
  pane.keys("Left");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Ianuarie 2027")) << pane.text();
  ASSERT_TRUE(pane.waitGone("Initializati ?")) << pane.text();
  auto state = readTable(folder() + "/SYS/STARE.DBF", "DATA");
  ASSERT_EQ(state.size(), 1u);
  EXPECT_EQ(state[0]["DATA"], "2027-01-31");

  // Calcul salarii for January 2027: the minimum wage stays 4325, the facility has ended.
  pane.keys("Right");
  pane.keys("Right");
  ASSERT_TRUE(pane.waitText("Foaie colectiva de prezenta")) << pane.text();
  for (int i = 0; i < 7; ++i) pane.keys("Down");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Operatia : 01 Calcul salarii")) << pane.text();
  pane.keys("Down");
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitText("Executati ?")) << pane.text();
  pane.keys("Enter");
  ASSERT_TRUE(pane.waitGone("Executati ?")) << pane.text();
  ASSERT_TRUE(pane.waitText("Descriere: cimpuri")) << pane.text();
  statements = readTable(table("S_"));
  auto january = where(statements, "SS_00", "2027.01");
  EXPECT_EQ(january.size(), 13u);
  for (const Row& r : january) {
    EXPECT_EQ(r.at("SS_102"), "4325") << r.at("SS_03");
    EXPECT_EQ(r.at("SS_310"), "0") << r.at("SS_03");
    EXPECT_EQ(r.at("SS_120"), "18") << r.at("SS_03");
  }
  EXPECT_EQ(one(statements, "SS_00", "2027.01", "SS_03", "000001")["SS_650"], "2616");
}

INSTANTIATE_TEST_SUITE_P(Sizes, SampleWalkE2E, ::testing::Values(Size{80, 25}, Size{132, 43}));

}  // namespace
}  // namespace payora
