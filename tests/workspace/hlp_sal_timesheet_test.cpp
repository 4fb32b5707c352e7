// The time sheet's pick list (HLP_SAL_T_) asked from a form field of the statement: its fixed
// columns (the key columns only when they make the first index's key), kept to the person and
// the first classification of the form and to records with a positive count, the value given
// back chosen by the asking field, the record left on offered again, and a beep for a field the
// time sheet does not fill.
#include <gtest/gtest.h>

#include "core/payroll_catalogue.h"
#include "file_window_fixture.h"
#include "ui/form_field.h"
#include "ui/form_window.h"

namespace payora::workspace {
namespace {

namespace k = term::key;
using xbase::Value;

class TimeSheetPickTest : public testing::FileWindowTest {
 protected:
  void SetUp() override {
    inst.rewrite("FILES.tbl", [](std::string& text) {
      testing::replaceOnce(
          text, "t_ | T_ | SAL\\ | Evidenta timp lucrat | Inregistrare | S",
          "t_ | T_ | SAL\\ | Evidenta timp lucrat | Inregistrare | S | T_.NTX |  |  |  |  |  |  "
          "|  | ST_03+DTOS(ST_08)");
    });
    inst.rewrite("DEF/CMPS.tbl", [](std::string& text) {
      std::string rows;
      auto add = [&](const char* code, const char* type, const char* width, const char* dec,
                     const char* title) {
        rows += testing::dictionaryRow(text, {{"COMP", code},
                                              {"DENUM", title},
                                              {"TIP", type},
                                              {"LGE", width},
                                              {"LGZ", dec},
                                              {"TF", title}}) +
                "\n";
      };
      add("T_03", "C", "6", "0", "Marca");
      add("T_04", "C", "4", "0", "Sectie");
      add("T_050", "C", "10", "0", "Cod");
      add("T_08", "D", "8", "0", "Data");
      add("T_11", "C", "2", "0", "Clasa");
      add("T_14", "N", "6", "2", "Ore");
      add("T_A3", "N", "5", "0", "Numar");
      add("T_B1", "N", "10", "2", "Suma");
      testing::replaceOnce(text, "\n0 | S_ |", "\n" + rows + "0 | S_ |");
    });
    inst.write("SAL/T_.tbl",
               "@ ST_03 C6 | ST_04 C4 | ST_050 C10 | ST_08 D | ST_11 C2 | ST_14 N6.2 | ST_A3 N5 | "
               "ST_B1 N10.2 | NB_UPD N3\n"
               "% T_.NTX | ST_03+DTOS(ST_08)\n"
               "000001 | 0001 | CO | 20260105 | A | 8.00 | 1 | 1234.50 | 0\n"
               "000002 | 0001 | BO | 20260110 | A | 4.00 | 2 | 50.00 | 0\n"
               "000001 | 0002 | CM | 20260112 | A | 2.50 | 0 | 10.00 | 0\n"
               "000001 | 0001 | CS | 20260120 | B | 3.00 | 1 | 7.00 | 0\n"
               "000001 | 0003 | EV | 20260125 | A | 1.00 | 3 | 99.99 | 0\n");
    open();
    core::setFis(s, core::salFindex(s, "S_"));
    // The statement's form: the person and the first classification that filter the list.
    s.declarePublic("S_03", Value::character("000001"));
    s.declarePublic("S_E1", Value::character("A "));
  }

  // Reads a one-field form over S_ + `suffix` (a text of `width`) whose F1 is the time sheet's
  // pick list; the field's value after the read.
  std::string pick(const std::string& suffix, int width) {
    std::string name = "S_" + suffix;
    s.declarePublic(name, Value::character(std::string(static_cast<std::size_t>(width), ' ')));
    ui::FieldRef f = ui::newField(1, 1, name);
    f->slot(ui::kCargoPickList) = ui::actionBlock(
        [](xbase::Session& s) { return xbase::evaluate(s, "HLP_SAL_T_('T_', '')"); });
    auto w = ui::newGetWindow(s, "", 1, 0, 3, 40, std::nullopt, {}, Value::array({ui::item(f)}));
    ui::readForm(s, w);
    return xbase::rtrim(s.variable(name)->text());
  }
};

TEST_F(TimeSheetPickTest, TheListKeepsToTheFormsPersonAndClassAndGivesTheCode) {
  con->then("t_", [&] {
    std::string screen = con->text();
    for (const char* shown : {"CO", "EV", "2026.01.05", "1234.50", "Marca", "Suma"})
      EXPECT_NE(screen.find(shown), std::string::npos) << shown << "\n" << screen;
    // Another person, another class, a count of nothing; the section is not in the key.
    for (const char* hidden : {"BO", "CM", "CS", "Sectie"})
      EXPECT_EQ(screen.find(hidden), std::string::npos) << hidden << "\n" << screen;
  });
  con->when("", {k::kEnter});
  // The field's F1, the code typed back, then the Enter that ends the form.
  con->queueKeys({k::f(1)});
  EXPECT_EQ(pick("050", 10), "CO");
}

TEST_F(TimeSheetPickTest, EachAskingFieldTakesItsOwnValue) {
  con->queueKeys({k::f(1)});
  con->when("t_", {k::kEnter});
  EXPECT_EQ(pick("07X", 8), "05/01/26");  // the date, day first, short year
  con->queueKeys({k::f(1)});
  con->when("t_", {k::kEnter});
  EXPECT_EQ(pick("E4", 8), "8.00");
  con->queueKeys({k::f(1)});
  con->when("t_", {k::kEnter});
  EXPECT_EQ(pick("A0", 10), "   1234.50");  // in the amount's form picture
}

TEST_F(TimeSheetPickTest, TheRecordLeftIsOfferedAgain) {
  con->queueKeys({k::f(1)});
  con->when("t_", {k::kDown, k::kEsc});  // to EV, then away without a choice
  con->when("", {k::kEsc});              // and out of the form
  EXPECT_EQ(pick("050", 10), "");
  con->queueKeys({k::f(1)});
  con->when("t_", {k::kEnter});
  EXPECT_EQ(pick("050", 10), "EV");
}

TEST_F(TimeSheetPickTest, AFieldTheTimeSheetDoesNotFillOnlyBeeps) {
  std::size_t before = con->beeps().size();
  con->queueKeys({k::f(1)});
  con->then("", [&] {
    EXPECT_EQ(con->beeps().size(), before + 1);
    EXPECT_EQ(con->text().find("t_"), std::string::npos) << con->text();
  });
  con->when("", {k::kEsc});
  EXPECT_EQ(pick("99", 4), "");
}

}  // namespace
}  // namespace payora::workspace
