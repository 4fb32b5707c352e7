// The plain table window on a headless console over the sample installation: records added,
// changed and deleted through the forms built from the table's structure, what another station
// changed meanwhile left as it is, nothing written by a form that was not saved, and windows
// that cannot open going back quietly.
#include "core/plain_table.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/notes_key.h"
#include "core/plain_table_window.h"
#include "core/startup.h"
#include "core/system_records.h"
#include "data/access.h"
#include "data/fake_frontend.h"
#include "data/frontend.h"
#include "data/registry.h"
#include "platform/dbf/work_areas.h"
#include "platform/term/headless_console.h"
#include "platform/term/keys.h"
#include "platform/xbase/date.h"
#include "platform/xbase/lib/text.h"
#include "spine_fixture.h"
#include "support/played_console.h"
#include "ui/colours.h"
#include "ui/ui_state.h"

namespace payora::core {
namespace {

namespace k = term::key;
namespace fs = std::filesystem;
using testing::SampleInstallation;
using xbase::Value;

using testing::PlayedConsole;

// One stored row of the periods file as periods() reads it back: the code from SL_00, the name
// from SL_01, the date from SL_08, the NB_UPD counter and the deletion flag.
struct Period {
  std::string code, name;
  std::int32_t day = 0;
  int counter = 0;
  bool deleted = false;
};

// Each test gets a fresh copy of the sample installation and its own session. The played console
// holds the screens and keys the test queues; they are played only while a window runs, so a test
// queues its whole script before calling the window.
class PlainTableTest : public ::testing::Test {
 protected:
  // The frontend is set before openSession so that whatever the session start asks or reports
  // reaches the fake frontend. The colours are read from the folder of the "apl" alias when the
  // registry has it (indexOf above zero); otherwise the folder is empty.
  void SetUp() override {
    data::setFrontend(s, frontend);
    openSession(s, inst.path());
    ui::attachConsole(s, &con);
    data::Registry reg(s);
    int apl = reg.indexOf("apl");
    ui::loadColours(s, apl > 0 ? reg.folder(apl) : "", systemRecords(s).colourFile);
  }
  // Every screen a step waited for that never appeared becomes a failure. Steps left over mean the
  // window ended before it used all of the queued input.
  void TearDown() override {
    for (const auto& u : con.unmet) ADD_FAILURE() << "never shown: " << u;
    EXPECT_TRUE(con.steps.empty()) << con.steps.size() << " steps left unplayed";
  }

  dbf::WorkAreas& areas() { return data::workAreas(s); }
  std::string periodsFile() { return inst.path("SAL/L_.DBF"); }

  // "Another station": its own open of the periods file, with the index, in a free area.
  template <class F>
  void asOtherStation(F f, dbf::ShareMode mode = dbf::ShareMode::Shared) {
    // The current area is saved and selected again at the end, so the window under test finds its
    // own selection as it left it.
    int previous = areas().currentArea();
    areas().selectArea(areas().firstFreeArea(200));
    ASSERT_TRUE(areas().use(periodsFile(), "other", mode));
    dbf::Table& t = *areas().current();
    // With the index attached and order 0, goToCode walks the rows in key order, and an append
    // made here also goes into L_.NTX.
    ASSERT_TRUE(t.attachIndex(inst.path("SAL/L_.NTX")));
    t.setOrder(0);
    f(t);
    // The unlock and flush come before the close so that the window's own open of the file sees
    // these writes.
    t.unlock();
    t.flush();
    areas().close();
    areas().selectArea(previous);
  }
  // A linear scan in index order that compares right-trimmed SL_00. On a match the table stays on
  // that record. Without one the table is left at eof and the result is false.
  static bool goToCode(dbf::Table& t, const std::string& code) {
    for (t.goTop(); !t.eof(); t.skip(1))
      if (xbase::rtrim(t.getField(t.fieldPos("SL_00")).text()) == code) return true;
    return false;
  }
  // The periods file as stored, deleted records included.
  std::vector<Period> periods() {
    // The rows are read by physical record number rather than through the index. That keeps
    // deleted rows and the append order, so all.back() is the latest appended record.
    std::vector<Period> out;
    asOtherStation([&](dbf::Table& t) {
      for (std::uint32_t r = 1; r <= t.recCount(); ++r) {
        t.goTo(r);
        Period p;
        p.code = xbase::rtrim(t.getField(t.fieldPos("SL_00")).text());
        p.name = xbase::rtrim(t.getField(t.fieldPos("SL_01")).text());
        p.day = t.getField(t.fieldPos("SL_08")).day();
        p.counter = static_cast<int>(t.getField(t.fieldPos("NB_UPD")).num());
        p.deleted = t.deleted();
        out.push_back(p);
      }
    });
    return out;
  }
  // An empty result means the code was never added or is deleted. More than one result would mean
  // the key is stored twice.
  std::vector<Period> live(const std::string& code) {
    std::vector<Period> out;
    for (const auto& p : periods())
      if (p.code == code && !p.deleted) out.push_back(p);
    return out;
  }
  // The event log's entries for the periods file: operation and phase.
  std::vector<std::string> periodEvents() {
    // HLOG.DBF is opened under its own alias in a free area. Rows whose SC01 is "l_" are kept, and
    // each is written as SD01 and SD02 run together, a space, then SC02, giving strings such as
    // "A> 2027.01".
    std::vector<std::string> out;
    int previous = areas().currentArea();
    areas().selectArea(areas().firstFreeArea(200));
    EXPECT_TRUE(areas().use(inst.path("SYS/HLOG.DBF"), "logcopy"));
    dbf::Table& t = *areas().current();
    for (t.goTop(); !t.eof(); t.skip(1))
      if (xbase::rtrim(t.getField(t.fieldPos("SC01")).text()) == "l_")
        out.push_back(xbase::rtrim(t.getField(t.fieldPos("SD01")).text()) +
                      xbase::rtrim(t.getField(t.fieldPos("SD02")).text()) + " " +
                      xbase::rtrim(t.getField(t.fieldPos("SC02")).text()));
    areas().close();
    areas().selectArea(previous);
    return out;
  }
  // Plays a save by another station. The name and NB_UPD both change under a record lock. The
  // counter is taken modulo 1000 to fit its three digits, so 999 becomes 0, as the window's own
  // save does in TheCounterWrapsFrom999ToZero.
  void bumpName(const std::string& code, const std::string& name) {
    asOtherStation([&](dbf::Table& t) {
      ASSERT_TRUE(goToCode(t, code));
      ASSERT_TRUE(t.lockRecord());
      t.putField(t.fieldPos("SL_01"), Value::character(name));
      int upd = t.fieldPos("NB_UPD");
      t.putField(upd, Value::number(static_cast<int>(t.getField(upd).num() + 1) % 1000, 3, 0));
      t.commit();
    });
  }
  // Runs the periods window until it is left. The result is false when the window cannot open.
  bool openPeriods() { return opPlainPayrollFile(s, "L_"); }
  // Moves the browse onto a period by typing its code into the key column, and waits for the
  // list to show only it.
  void find(const std::string& code) {
    // The text waited for is another period's code: 2026.02 when the sought one is 2026.01,
    // 2026.01 otherwise. The sought code is on screen from the start, so it would not show that
    // the list had moved.
    con.type("2026.01", code);
    con.when(code == "2026.01" ? "!2026.02 " : "!2026.01 ", {});
  }

  // A fresh installation per test, so writes made by one test never reach another.
  SampleInstallation inst;
  xbase::Session s;
  std::shared_ptr<testing::FakeFrontend> frontend = std::make_shared<testing::FakeFrontend>();
  PlayedConsole con{25, 80};
};

// The key code sent before typing a new value into a form field. Afterwards the field holds only
// what was typed: the test below reads back exactly "Ian 2027".
constexpr int kCtrlY = 537;
// The window waits again: its hint is back on the message line (a form or a message is gone).
constexpr const char* kReady = "ENTER-acceptare, ESC-revenire";

// A new record starts with counter 1 and a change raises it to 2. The deletion keeps the row
// physically, marked deleted. The log gets one entry for each saved operation, in order.
TEST_F(PlainTableTest, AddChangeAndDeleteGoThroughTheFormsBetweenEventLogEntries) {
  con.when("2026.01", {k::kRight, k::kRight, k::kEnter});  // Adaugare
  con.type("ADAUGARE Perioada", "2027.01", {k::kEnter});
  con.type("", "Ianuarie 2027", {k::kEnter});
  con.type("", "31012027", {k::kEnter});
  con.when("Salvati ? ", {'D'});
  // The check runs while this screen is shown, so it reads the file through a second open while
  // the window still has it open.
  con.then("Ianuarie 2027", [&] {
    auto added = live("2027.01");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].name, "Ianuarie 2027");
    EXPECT_EQ(added[0].day, xbase::dayFromYmd(2027, 1, 31));
    EXPECT_EQ(added[0].counter, 1);
  });
  con.when("", {k::kLeft, k::kEnter});  // Modificare, on the new record
  con.when("MODIFICARE Perioada", {kCtrlY});
  con.type("", "Ian 2027", {k::kCtrlW});
  con.when("Salvati ? ", {'D'});
  con.then("Ian 2027", [&] {
    auto changed = live("2027.01");
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].name, "Ian 2027");
    EXPECT_EQ(changed[0].counter, 2);
  });
  con.when("", {k::kRight, k::kRight, k::kEnter});  // Stergere
  con.when("STERGERE Perioada", {});
  con.when("Stergeti ? ", {'D'});
  con.when(kReady, {k::kEsc});
  // Nothing queued above has run yet: it plays inside openPeriods, so this count is taken before
  // the add.
  std::size_t before = periods().size();
  EXPECT_TRUE(openPeriods());
  EXPECT_TRUE(live("2027.01").empty());
  auto all = periods();
  EXPECT_EQ(all.size(), before + 1);
  EXPECT_TRUE(all.back().deleted);
  EXPECT_EQ(periodEvents(), (std::vector<std::string>{"A> 2027.01", "E> 2027.01", "S> 2027.01"}));
  // The window gave the session back as it found it: the periods file closed.
  EXPECT_EQ(areas().tableOfAlias("l_"), nullptr);
}

// Counter 2 after two bumps and no save means neither the refused change nor the refused deletion
// wrote. The empty log shows that refused operations leave no entry.
TEST_F(PlainTableTest, ARecordChangedByAnotherStationMeanwhileKeepsTheOtherStationsValues) {
  find("2026.05");
  con.when("Mai 2026", {k::kRight, k::kEnter});  // Modificare
  // The rename lands between the form's read of the record and its save, which the window then
  // refuses.
  con.then("MODIFICARE Perioada", [&] { bumpName("2026.05", "Mai (statia 2)"); });
  con.when("", {kCtrlY});
  con.type("", "Mai 2026 nou", {k::kCtrlW});
  con.when("Salvati ? ", {'D'});
  con.when(plain::kEditConflict, {k::kEnter});
  // The same for a deletion asked while another station changed the record.
  con.when(kReady, {k::kRight, k::kRight, k::kEnter});  // Stergere
  // The other station's change lands while the deletion question is on screen, before the answer.
  con.then("Stergeti ? ", [&] { bumpName("2026.05", "Mai (statia 3)"); });
  con.when("", {'D'});
  con.when(plain::kDeleteConflict, {k::kEnter});
  con.when(kReady, {k::kEsc});
  EXPECT_TRUE(openPeriods());
  auto may = live("2026.05");
  ASSERT_EQ(may.size(), 1u);
  EXPECT_EQ(may[0].name, "Mai (statia 3)");
  EXPECT_EQ(may[0].counter, 2);
  EXPECT_TRUE(periodEvents().empty());
}

// Two rows are added: the other station's, and the one the window appended for its own add, which
// it marks deleted once the key turns out taken.
TEST_F(PlainTableTest, ANewKeyTakenByAnotherStationMeanwhileIsNotAddedTwice) {
  con.when("2026.01", {k::kRight, k::kRight, k::kEnter});
  con.type("ADAUGARE Perioada", "2027.01", {k::kEnter});
  // The second Enter leaves the date field empty.
  con.type("", "Statia 1", {k::kEnter, k::kEnter});
  con.then("Salvati ? ", [&] {
    asOtherStation([](dbf::Table& t) {
      ASSERT_TRUE(t.appendBlank());
      t.putField(t.fieldPos("SL_00"), Value::character("2027.01"));
      t.putField(t.fieldPos("SL_01"), Value::character("Statia 2"));
      t.commit();
    });
  });
  con.when("", {'D'});
  con.when(plain::kAddConflict, {k::kEnter});
  con.when(kReady, {k::kEsc});
  std::size_t before = periods().size();
  EXPECT_TRUE(openPeriods());
  auto added = live("2027.01");
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].name, "Statia 2");
  // The record appended for the refused one is deleted again.
  auto all = periods();
  ASSERT_EQ(all.size(), before + 2);
  EXPECT_TRUE(all.back().deleted);
}

TEST_F(PlainTableTest, NothingTypedReachesTheFileBeforeTheSave) {
  // The data file and its index are compared byte for byte, so a change to either one shows.
  auto bytes = [&] {
    return testing::readText(periodsFile()) + testing::readText(inst.path("SAL/L_.NTX"));
  };
  std::string before = bytes();
  // Add: Esc in the form; then typed again and answered N.
  con.when("2026.01", {k::kRight, k::kRight, k::kEnter});
  con.type("ADAUGARE Perioada", "2027.01", {k::kEnter});
  con.type("", "Nu se salveaza", {k::kEsc});
  con.when(kReady, {k::kEnter});
  con.type("ADAUGARE Perioada", "2027.01", {k::kEnter});
  con.type("", "Nici acum", {k::kEnter, k::kEnter});
  // Esc at the question goes back to the form, which keeps what was typed.
  con.when("Salvati ? ", {k::kEsc});
  con.then("Nici acum", [] {});
  con.when("", {k::kCtrlW});
  con.when("Salvati ? ", {'N'});
  // Change: Esc in the form, then N.
  con.when(kReady, {k::kLeft, k::kEnter});
  con.when("MODIFICARE Perioada", {kCtrlY});
  con.type("", "Schimbat", {k::kEsc});
  con.when(kReady, {k::kEnter});
  con.when("MODIFICARE Perioada", {kCtrlY});
  con.type("", "Schimbat", {k::kCtrlW});
  con.when("Salvati ? ", {'N'});
  // Delete answered N.
  con.when(kReady, {k::kRight, k::kRight, k::kEnter});
  con.when("Stergeti ? ", {'N'});
  con.when(kReady, {k::kEsc});
  EXPECT_TRUE(openPeriods());
  EXPECT_EQ(bytes(), before);
  EXPECT_TRUE(periodEvents().empty());
  // The form variables went with the window.
  EXPECT_EQ(s.variable("L__SL_01"), nullptr);
}

// The counter is set to 999 directly, so that a single save through the form has to write 0.
TEST_F(PlainTableTest, TheCounterWrapsFrom999ToZero) {
  asOtherStation([](dbf::Table& t) {
    ASSERT_TRUE(goToCode(t, "2026.02"));
    ASSERT_TRUE(t.lockRecord());
    t.putField(t.fieldPos("NB_UPD"), Value::number(999, 3, 0));
    t.commit();
  });
  find("2026.02");
  con.when("Februarie 2026", {k::kRight, k::kEnter});
  con.when("MODIFICARE Perioada", {kCtrlY});
  con.type("", "Februarie", {k::kCtrlW});
  con.when("Salvati ? ", {'D'});
  con.when(kReady, {k::kEsc});
  EXPECT_TRUE(openPeriods());
  auto feb = live("2026.02");
  ASSERT_EQ(feb.size(), 1u);
  EXPECT_EQ(feb[0].name, "Februarie");
  EXPECT_EQ(feb[0].counter, 0);
}

// The deletion is refused with a message. In the change form, two Downs do not reach the date, and
// the name is still typed in. The date keeps the working period's last day, 31 March 2026.
TEST_F(PlainTableTest, TheWorkingPeriodIsNeitherDeletedNorRedated) {
  find("2026.03");  // the sample's working period
  con.when("Martie 2026", {k::kRight, k::kRight, k::kRight, k::kEnter});  // Stergere
  con.when("Perioada curenta nu poate fi stearsa !", {k::kEnter});
  // In its change form only the name can be typed into: the date is shown, not edited.
  con.when(kReady, {k::kLeft, k::kLeft, k::kEnter});
  con.when("MODIFICARE Perioada", {k::kDown, k::kDown, kCtrlY});
  con.type("", "Martie", {k::kCtrlW});
  con.when("Salvati ? ", {'D'});
  con.when(kReady, {k::kEsc});
  EXPECT_TRUE(openPeriods());
  auto march = live("2026.03");
  ASSERT_EQ(march.size(), 1u);
  EXPECT_EQ(march[0].name, "Martie");
  EXPECT_EQ(march[0].day, xbase::dayFromYmd(2026, 3, 31));
}

// The window is opened while another station holds the file exclusively. The frontend records the
// retry question, then the open gives up and returns false.
TEST_F(PlainTableTest, AFileThatCannotBeOpenedReturnsWithoutAWindow) {
  // Held exclusively by another station: the open is retried, then abandoned.
  asOtherStation(
      [&](dbf::Table&) {
        EXPECT_FALSE(openPeriods());
        ASSERT_FALSE(frontend->questions.empty());
        EXPECT_NE(frontend->questions.back().find("Incerc sa deschid PARTAJAT fisierul"),
                  std::string::npos);
      },
      dbf::ShareMode::Exclusive);
  // Missing: said on the message line, no end of the program.
  fs::remove(inst.path("SAL/J_.DBF"));
  // Queued before the call: the missing file is reported on the message line, and the answer lets
  // opPlainPayrollFile return false.
  con.when("NU exista !", {k::kEnter});
  EXPECT_FALSE(opPlainPayrollFile(s, "J_"));
}

// The memo written here holds CRLF between two lines. The view form shows only the first line. A
// change to the title keeps the memo text unchanged, CRLF included, and raises the blank record's
// counter from 0 to 1.
TEST_F(PlainTableTest, AMemoIsShownButNotEdited) {
  {
    int previous = areas().currentArea();
    areas().selectArea(areas().firstFreeArea(200));
    ASSERT_TRUE(areas().use(inst.path("SAL/J_.DBF"), "notes"));
    dbf::Table& t = *areas().current();
    ASSERT_TRUE(t.appendBlank());
    t.putField(t.fieldPos("SJ_00"), Value::number(1, 6, 0));
    t.putField(t.fieldPos("SJ_03"), Value::character("Instalare"));
    t.putField(t.fieldPos("SJ_04"), Value::memo("Prima linie a notei\r\na doua linie"));
    t.commit();
    t.unlock();
    areas().close();
    areas().selectArea(previous);
  }
  con.when("Instalare", {k::kEnter});  // Vizualizare
  con.then("VIZUALIZARE Nota", [&] {
    EXPECT_NE(con.text().find("SJ_04"), std::string::npos) << con.text();
    EXPECT_NE(con.text().find("Prima linie a notei"), std::string::npos) << con.text();
    EXPECT_EQ(con.text().find("a doua linie"), std::string::npos) << con.text();
  });
  con.when("", {k::kEsc});
  // Changing the title keeps the text.
  con.when(kReady, {k::kRight, k::kEnter});
  con.when("MODIFICARE Nota", {k::kDown, k::kDown, k::kDown, kCtrlY});
  con.type("", "Instalare noua", {k::kCtrlW});
  con.when("Salvati ? ", {'D'});
  con.when(kReady, {k::kEsc});
  EXPECT_TRUE(opPlainPayrollFile(s, "J_"));
  int previous = areas().currentArea();
  areas().selectArea(areas().firstFreeArea(200));
  ASSERT_TRUE(areas().use(inst.path("SAL/J_.DBF"), "notes"));
  dbf::Table& t = *areas().current();
  t.goTop();
  EXPECT_EQ(xbase::rtrim(t.getField(t.fieldPos("SJ_03")).text()), "Instalare noua");
  EXPECT_EQ(t.getField(t.fieldPos("SJ_04")).text(), "Prima linie a notei\r\na doua linie");
  EXPECT_EQ(t.getField(t.fieldPos("NB_UPD")).num(), 1);
  areas().close();
  areas().selectArea(previous);
}

// A 100-character field in a table registered through newAlias, so that opPlainTable can open it
// with "Text" as the record name shown in the form titles.
TEST_F(PlainTableTest, AFieldWiderThanTheFormScrollsAndIsSavedWhole) {
  dbf::WorkAreas::create(inst.path("SAL/WIDE.DBF"),
                         {{"NB_UPD", 'N', 3, 0}, {"COD", 'C', 4, 0}, {"TEXT", 'C', 100, 0}});
  data::NewAliasArgs alias;
  alias.alias = "wide";
  alias.folder = inst.path("SAL/");
  alias.name = inst.path("SAL/WIDE");
  alias.description = "Texte";
  ASSERT_GT(data::newAlias(s, alias), 0);
  std::string typed;
  // Thirty three-character groups make 90 characters: i = 5 gives "x05" and i = 12 gives "x12".
  // The distinct groups show which part of the field is on screen.
  for (int i = 0; i < 30; ++i) typed += "x" + std::string(i < 10 ? "0" : "") + std::to_string(i);
  con.when(kReady, {k::kRight, k::kRight, k::kEnter});
  con.type("ADAUGARE Text", "A1", {k::kEnter});
  con.type("", typed);
  // With "x27x28x29" shown and "x00x01x02" not shown, the field has scrolled to its end. The value
  // read back afterwards is all 90 characters.
  con.then("x27x28x29", [&] {
    // The form shows the end of what was typed, the field scrolled within the window.
    EXPECT_EQ(con.text().find("x00x01x02"), std::string::npos) << con.text();
  });
  con.when("", {k::kEnter});
  con.when("Salvati ? ", {'D'});
  con.when(kReady, {k::kEsc});
  EXPECT_TRUE(opPlainTable(s, "wide", "Texte", "Text"));
  int previous = areas().currentArea();
  areas().selectArea(areas().firstFreeArea(200));
  ASSERT_TRUE(areas().use(inst.path("SAL/WIDE.DBF"), "widecopy"));
  dbf::Table& t = *areas().current();
  t.goTop();
  ASSERT_FALSE(t.eof());
  EXPECT_EQ(xbase::rtrim(t.getField(t.fieldPos("TEXT")).text()), typed);
  areas().close();
  areas().selectArea(previous);
}

// Ctrl-F1 over the periods window opens the notes window, whose SJ_03 column shows. A second
// Ctrl-F1 inside the notes only beeps. Esc goes back to the periods (SL_08 shows), and the notes
// file is closed at the end.
TEST_F(PlainTableTest, CtrlF1OpensTheNotesOverAnyWindowButNotOverThemselves) {
  registerNotesKey(s);
  std::size_t beeps = 0;
  con.when("2026.01", {k::ctrlF(1)});
  con.when("SJ_03", {});
  // The beeps are counted before the second Ctrl-F1, so the later check sees only the beep caused
  // by it.
  con.then(kReady, [&] { beeps = con.beeps().size(); });
  con.when("", {k::ctrlF(1)});
  con.then(kReady, [&] {
    EXPECT_GT(con.beeps().size(), beeps);
    EXPECT_NE(con.text().find("Notite"), std::string::npos) << con.text();
  });
  con.when("", {k::kEsc});
  con.when("SL_08", {});
  con.when(kReady, {k::kEsc});
  EXPECT_TRUE(openPeriods());
  EXPECT_EQ(areas().tableOfAlias("j_"), nullptr);
}

// Two PgDn from the first period reach March, and PgUp goes back to February. The change form
// opened after Esc shows February. The file bytes stay the same, because neither the view nor a
// change left with Esc writes.
TEST_F(PlainTableTest, ViewPagesThroughTheRecordsWithPgDnAndPgUp) {
  con.when("2026.01", {k::kEnter});  // Vizualizare, the first period
  con.when("VIZUALIZARE Perioada", {k::kPgDn, k::kPgDn});
  con.then("SL_01  Martie 2026", [&] {
    EXPECT_NE(con.text().find("PgDn,PgUp - pagina urmatoare/precedenta, ESC - revenire"),
              std::string::npos)
        << con.text();
  });
  con.when("", {k::kPgUp});
  con.when("SL_01  Februarie 2026", {k::kEsc});
  // The window stays on the record last shown.
  con.when(kReady, {k::kRight, k::kEnter});
  con.when("MODIFICARE Perioada", {});
  con.then("SL_01  Februarie 2026", [] {});
  con.when("", {k::kEsc});
  con.when(kReady, {k::kEsc});
  std::string before = testing::readText(periodsFile());
  EXPECT_TRUE(openPeriods());
  EXPECT_EQ(testing::readText(periodsFile()), before);
}

TEST_F(PlainTableTest, ANumericKeyIsCheckedThroughItsIndexWhenAdded) {
  {
    dbf::WorkAreas::create(inst.path("SAL/NUMS.DBF"), {{"NR", 'N', 4, 0}, {"DEN", 'C', 10, 0}});
    int previous = areas().currentArea();
    areas().selectArea(areas().firstFreeArea(200));
    ASSERT_TRUE(areas().use(inst.path("SAL/NUMS.DBF"), "numsinit"));
    dbf::Table& t = *areas().current();
    ASSERT_TRUE(t.appendBlank());
    t.putField(1, Value::number(7, 4, 0));
    t.putField(2, Value::character("sapte"));
    t.commit();
    t.createIndex(inst.path("SAL/NUMS.NTX"), "NR", false);
    areas().close();
    areas().selectArea(previous);
  }
  data::NewAliasArgs alias;
  alias.alias = "nums";
  alias.folder = inst.path("SAL/");
  alias.name = inst.path("SAL/NUMS");
  alias.indexFiles = std::vector<std::string>{inst.path("SAL/NUMS.NTX")};
  alias.key = "NR";
  ASSERT_GT(data::newAlias(s, alias), 0);
  con.when("sapte", {k::kRight, k::kRight, k::kEnter});
  con.type("ADAUGARE Numar", "7", {k::kEnter});
  // Typing the existing key 7 is refused. Ctrl-Y empties the field and 8 is typed, so the saved
  // row is record 2 with NR 8.
  con.when("Cod EXISTENT !", {kCtrlY});
  con.type("", "8", {k::kEnter});
  con.type("", "opt", {k::kEnter});
  con.when("Salvati ? ", {'D'});
  con.when("opt", {k::kEsc});
  EXPECT_TRUE(opPlainTable(s, "nums", "Numere", "Numar"));
  int previous = areas().currentArea();
  areas().selectArea(areas().firstFreeArea(200));
  ASSERT_TRUE(areas().use(inst.path("SAL/NUMS.DBF"), "numscopy"));
  dbf::Table& t = *areas().current();
  ASSERT_EQ(t.recCount(), 2u);
  t.goTo(2);
  EXPECT_EQ(t.getField(1).num(), 8);
  EXPECT_EQ(xbase::rtrim(t.getField(2).text()), "opt");
  areas().close();
  areas().selectArea(previous);
}

}  // namespace
}  // namespace payora::core
