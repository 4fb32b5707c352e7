// The file window of a payroll file run on a headless console: its bar from the layout
// register, the record forms and operations called by name on the record shown, the window
// list without closed or withheld layouts, and the beeps of an empty window.
#include <gtest/gtest.h>

#include "core/interface.h"
#include "core/payroll_catalogue.h"
#include "file_window_fixture.h"
#include "workspace/file_window.h"
#include "workspace/op_sal.h"

namespace payora::workspace {
namespace {

namespace k = term::key;
using testing::layoutRow;
using testing::personnelWindow;
using xbase::Value;

// What the record-form stand-ins were called with, and the record then current.
std::vector<std::string> calls;

std::string currentPerson(xbase::Session& s) {
  dbf::Table* t = data::workAreas(s).current();
  if (!t || t->eof() || !t->fieldPos("SP_03")) return "?";
  return xbase::rtrim(t->getField(t->fieldPos("SP_03")).text());
}

std::string joined(const char* name, xbase::Session& s, std::span<Value> a) {
  std::string out = name;
  for (const auto& v : a)
    out += " " + (v.isText() ? v.text() : v.isLogical() ? (v.boolean() ? ".T." : ".F.") : "?");
  return out + " @" + currentPerson(s);
}
Value fakeView(xbase::Session& s, std::span<Value> a) {
  calls.push_back(joined("SAL_VIEW", s, a));
  return Value::logical(true);
}
Value fakeEdit(xbase::Session& s, std::span<Value> a) {
  calls.push_back(joined("SAL_EDIT", s, a));
  return Value::logical(true);
}
Value fakeDelete(xbase::Session& s, std::span<Value> a) {
  calls.push_back(joined("SAL_DELETE", s, a));
  return Value::logical(true);
}

class FileWindowMenuTest : public testing::FileWindowTest {
 protected:
  void SetUp() override { calls.clear(); }
  bool openPersonal() {
    core::setFis(s, core::salFindex(s, "P_"));
    return opSal(s, {});
  }
  void standIns() {
    s.registerFunction("SAL_VIEW", fakeView);
    s.registerFunction("SAL_EDIT", fakeEdit);
    s.registerFunction("SAL_DELETE", fakeDelete);
  }
};

TEST_F(FileWindowMenuTest, TheSamplePersonnelWindowShowsItsBarAndRecords) {
  open();
  con->then("Personal / Personal", [&] {
    std::string screen = con->text();
    for (const char* item : {"Fereastra", "Vizual.", "Modif.", "Adaugare", "Stergere",
                             "Esc-revenire", "POPESCU", "DUMITRESCU", "Marca", "Prenume"})
      EXPECT_NE(screen.find(item), std::string::npos) << item << "\n" << screen;
    // No list layouts: no list menu.
    EXPECT_EQ(screen.find("Listare selectiva"), std::string::npos);
  });
  con->when("", {k::kEsc});
  EXPECT_TRUE(openPersonal());
  EXPECT_EQ(areas().tableOfAlias("p_"), nullptr);
  EXPECT_EQ(areas().tableOfAlias("s_"), nullptr);
}

TEST_F(FileWindowMenuTest, TheRecordMenusCallTheFormsByNameOnTheRecordShown) {
  open();
  standIns();
  con->when("Personal / Personal", {k::kDown});
  // Keys the browse window hands back to the bar follow the ones queued with them: one a step.
  con->when("", {k::kRight});
  con->when("", {k::kEnter});  // Vizual.
  con->when("Fisa personala", {k::kEnter});
  con->then("!Fisa personala", [&] {
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "SAL_VIEW 01 Fisa personala @000002");
  });
  con->when("", {k::kRight, k::kEnter});  // Modif.: the form that edits
  con->when("Date persoana", {k::kEnter});
  con->when("!Date persoana", {k::kRight, k::kRight, k::kEnter});  // Stergere: no pull-down
  con->when("", {k::kEsc});
  EXPECT_TRUE(openPersonal());
  EXPECT_EQ(calls, (std::vector<std::string>{"SAL_VIEW 01 Fisa personala @000002",
                                             "SAL_EDIT M 02 Date persoana @000002",
                                             "SAL_DELETE 01 Fisa personala @000002"}));
}

TEST_F(FileWindowMenuTest, ClosedAndWithheldWindowsAreNeverOffered) {
  layouts({personnelWindow("01", "Personal"), personnelWindow("02", "Alta fereastra"),
           personnelWindow("03", "<Inchisa"), personnelWindow("04", ""),
           layoutRow({{"FIS", "P_"},
                      {"ORD", "2"},
                      {"NR", "05"},
                      {"DENUM", "Doar grupa Z"},
                      {"GRUT_DA", "Z"}}),
           personnelWindow("06", "Fara cimpuri")});
  open();
  con->when("Personal / Personal", {k::kEnter});  // Fereastra
  con->then("Alta fereastra", [&] {
    std::string screen = con->text();
    EXPECT_EQ(screen.find("Inchisa"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Doar grupa Z"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Fara cimpuri"), std::string::npos) << screen;
  });
  con->when("", {k::kDown, k::kEnter});
  // The other window: its own columns, the records where they were.
  con->when("Personal / Alta fereastra", {k::kEnter});
  con->when("Fara cimpuri", {k::kDown, k::kDown, k::kEnter});
  // No component is flagged for window 06: said, and the window shown before stays.
  con->when("Fereastra 06 nu are cimpuri de afisat !", {k::kEsc});
  con->then("Personal / Alta fereastra", [&] {
    EXPECT_NE(con->text().find("1800512400011"), std::string::npos) << con->text();
  });
  con->when("", {k::kEsc});
  EXPECT_TRUE(openPersonal());
  // Without record windows there are no record menus.
  core::setFis(s, core::salFindex(s, "P_"));
  std::string first;
  EXPECT_EQ(existsPullDwn(s, "", &first), "F");
  EXPECT_EQ(first, "01");
}

TEST_F(FileWindowMenuTest, AWindowTakenAwayMeanwhileIsSaidToBeGone) {
  layouts({personnelWindow("01", "Personal"), personnelWindow("02", "Alta fereastra")});
  open();
  con->when("Personal / Personal", {k::kEnter});  // Fereastra
  con->then("Alta fereastra", [&] {
    // Another station deletes window 02 while the list is open.
    int previous = areas().currentArea();
    areas().selectArea(areas().firstFreeArea(200));
    ASSERT_TRUE(areas().use(inst.path("DEF/TFL.DBF"), "other", dbf::ShareMode::Shared));
    dbf::Table& t = *areas().current();
    for (t.goTop(); !t.eof(); t.skip(1))
      if (xbase::rtrim(t.getField(t.fieldPos("NR")).text()) == "02") {
        ASSERT_TRUE(t.lockRecord());
        t.deleteRecord();
        t.commit();
        t.unlock();
      }
    areas().close();
    areas().selectArea(previous);
  });
  con->when("", {k::kDown, k::kEnter});
  con->when("Modificari de alt utilizator. Operatie abandonata !", {k::kEsc});
  con->then("Personal / Personal", [] {});
  con->when("", {k::kEsc});
  EXPECT_TRUE(openPersonal());
}

TEST_F(FileWindowMenuTest, TheStatementsTypedRecordsAreNotChangedFromTheWindow) {
  // The statement's first record carries a record type: its change menu only beeps.
  inst.rewrite("SAL/S_.tbl", [](std::string& text) {
    std::size_t at = text.find("\n | 2026.01 | 000001");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 3, "\nT |");
  });
  open();
  standIns();
  core::setFis(s, core::salFindex(s, "S_"));
  std::size_t before = 0;
  con->then("Stat de salarii / Stat de salarii", [&] { before = con->beeps().size(); });
  con->when("", {k::kRight, k::kRight, k::kEnter});  // Modif. on 000001
  con->then("", [&] { EXPECT_EQ(con->beeps().size(), before + 1); });
  con->when("", {k::kDown});
  con->when("", {k::kEnter});  // Modif. on 000002: its pull-down
  con->when("Date lunare", {k::kEnter});
  con->when("", {k::kEsc});
  EXPECT_TRUE(opSal(s, {}));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].substr(0, 25), "SAL_EDIT M 02 Date lunare");
}

TEST_F(FileWindowMenuTest, F2OffersTheOtherWindowsOfTheFileAColumnNames) {
  open();
  std::size_t before = 0;
  con->when("Stat de salarii / Stat de salarii", {k::kDown});  // into the records: 000002
  con->when("", {k::f(2)});
  con->when("Ferestre de ajutor", {k::kDown, k::kEnter});  // the personnel's second window
  con->then("p_ / Date de angajare", [&] {
    EXPECT_NE(con->text().find("000002 2850723400023"), std::string::npos) << con->text();
  });
  con->when("", {k::kDown, k::kEnter});
  // The window's key (its first indexed column, the person code) filters the statement.
  con->when("!000004 ", {});
  con->then("", [&] {
    EXPECT_NE(con->text().find("000003       4100"), std::string::npos) << con->text();
    before = con->beeps().size();
  });
  // A column that names no file: F2 only beeps.
  con->when("", {k::kCtrlRight});
  con->when("", {k::f(2)});
  con->then("", [&] { EXPECT_EQ(con->beeps().size(), before + 1); });
  con->when("", {k::kEsc});
  core::setFis(s, core::salFindex(s, "S_"));
  EXPECT_TRUE(opSal(s, {}));
}

TEST_F(FileWindowMenuTest, TheMainMenuListsTheFileOperationsOfferedToTheUser) {
  auto op = [](const char* nr, const char* name, const char* tipf, const char* yes) {
    return layoutRow({{"FIS", "S_"},
                      {"ORD", "1"},
                      {"NR", nr},
                      {"DENUM", name},
                      {"TIPF", tipf},
                      {"GRUT_DA", yes}});
  };
  layouts({op("01", "Calcul stat", "D", ""), op("02", "<Veche", "", ""),
           op("03", "Doar grupa Z", "", "Z"), op("04", "Pe articol", "A", ""),
           op("05", "Inchidere", "F", ""),
           layoutRow({{"FIS", "S_"}, {"ORD", "2"}, {"NR", "01"}, {"DENUM", "Stat"}})});
  open();
  con->then("Descriere: cimpuri", [&] {
    std::string screen = con->text();
    EXPECT_NE(screen.find("Operatia : 01 Calcul stat"), std::string::npos) << screen;
    // The next operation indented to the same column.
    EXPECT_NE(screen.find("           05 Inchidere"), std::string::npos) << screen;
    for (const char* hidden : {"Veche", "Doar grupa Z", "Pe articol"})
      EXPECT_EQ(screen.find(hidden), std::string::npos) << hidden << "\n" << screen;
  });
  con->when("", {k::kEsc});
  EXPECT_TRUE(core::pullDwnOp(s, core::salFindex(s, "S_")));
}

TEST_F(FileWindowMenuTest, AnEmptyWindowOnlyBeeps) {
  layouts(
      {layoutRow({{"FIS", "P_"},
                  {"ORD", "2"},
                  {"NR", "01"},
                  {"DENUM", "Nimeni"},
                  {"FILC", "P_03"},
                  {"FILV", "'999999'"}}),
       layoutRow({{"FIS", "P_"}, {"ORD", "3"}, {"NR", "01"}, {"DENUM", "Fisa"}, {"TIPF", "VM"}}),
       layoutRow({{"FIS", "P_"},
                  {"ORD", "1"},
                  {"NR", "01"},
                  {"DENUM", "Pe articol"},
                  {"OPER2", "P_07 := P_07"}})});
  open();
  standIns();
  std::size_t before = 0;
  con->then("Personal / Nimeni", [&] { before = con->beeps().size(); });
  con->when("", {k::f(10)});
  con->then("", [&] { EXPECT_EQ(con->beeps().size(), before + 1); });
  con->when("", {k::kRight});
  con->when("", {k::kEnter});  // Vizual.: the pull-down, then the beep
  con->when("Fisa", {k::kEnter});
  con->then("!Fisa ", [&] { EXPECT_EQ(con->beeps().size(), before + 2); });
  con->when("", {k::kEsc});
  EXPECT_TRUE(openPersonal());
  EXPECT_TRUE(calls.empty());
}

TEST_F(FileWindowMenuTest, TheSampleStatementOffersItsMenus) {
  open();
  core::setFis(s, core::salFindex(s, "S_"));
  std::string first;
  EXPECT_EQ(existsPullDwn(s, "", &first), "FVEADO");
  EXPECT_EQ(first, "01");
  EXPECT_EQ(existsPullDwn(s, "3", nullptr), "VEAD");
}

}  // namespace
}  // namespace payora::workspace
