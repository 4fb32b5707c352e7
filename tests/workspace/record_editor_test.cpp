// The record editor on a headless console over the sample installation: a change saved by
// another station (another process) meanwhile abandons this station's save and keeps the other
// values; the update counter wraps from 999 to 0; an action expression answering false leaves
// nothing written; an add in a cycle copies only the "C" fields; a person still on the payroll
// statement is not deleted; a form that two columns cannot hold shows what fits; a component
// without a field in the table is named; a missing layout ends the session.
#include "workspace/record_editor.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/wiring.h"
#include "core/access_test.h"
#include "platform/xbase/compiler.h"
#include "record_fixture.h"
#include "ui/browse_window.h"
#include "ui/form_field.h"
#include "ui/form_state.h"

namespace payora::workspace {
namespace {

namespace k = term::key;
using testing::FormDef;
using testing::kCtrlY;
using testing::RecordConsole;
using testing::RecordInstallation;
using xbase::Value;

const std::vector<FormDef>& forms() {
  static const std::vector<FormDef> f = {
      {"P_", "01", "Fisa persoanei", "VS"},
      {"P_", "02", "Date persoana", "M"},
      {"P_", "03", "Angajari", "a"},
      // The action refuses the record once it is written: the journal takes it back.
      {"P_", "04", "Nume verificat", "M", "X_SUBOPER == '<'"},
      {"S_", "02", "Salar nou", "A"},
      // The people without dependants, one after the other while the count stays the same.
      {"P_", "05", "Fara persoane in intretinere", "m", "", "P_09", "0", "SP_09"},
      {"P_", "06", "Angajare verificata", "A", "X_SUBOPER == '<'"},
      // The action leaves a message for the end of the operation.
      {"P_", "07", "Nume cu aviz", "M", "(X_MESERR := 'Verificati actele', .T.)"},
      // Reserved to the supervisor: offered only in the description-editing mode.
      {"P_", "08", "Corectie supervizor", "N"},
      // Record operations: the read-only one of the current record is offered in the forms.
      {"P_", "01", "Verificare persoana", "AR", "", "", "", "", "1"},
      {"P_", "02", "Recalculare", "A", "", "", "", "", "1"},
      {"P_", "03", "<Inchisa", "AR", "", "", "", "", "1"},
  };
  return f;
}

// One station: a session on the installation with the personnel file open and current.
struct Station {
  xbase::Session s;
  std::shared_ptr<testing::FakeFrontend> frontend = std::make_shared<testing::FakeFrontend>();
  RecordConsole con;

  Station(const RecordInstallation& inst, int rows = 25, int cols = 80) : con(rows, cols) {
    data::setFrontend(s, frontend);
    app::wire(s);
    core::openSession(s, inst.path());
    ui::attachConsole(s, &con);
    data::Registry reg(s);
    int apl = reg.indexOf("apl");
    ui::loadColours(s, apl > 0 ? reg.folder(apl) : "", core::systemRecords(s).colourFile);
    open("P_");
  }
  void open(const std::string& code) {
    EXPECT_TRUE(data::useAlias(s, xbase::lower(code)));
    core::setFis(s, core::salFindex(s, code));
  }
  // Makes the record whose key field holds `key` current.
  void goTo(const std::string& field, const std::string& key) {
    auto f = editedFile(s);
    ASSERT_TRUE(f);
    dbf::Table& t = *f->table;
    for (t.goTop(); !t.eof(); t.skip(1))
      if (xbase::rtrim(t.getField(t.fieldPos(field)).text()) == key) return;
    FAIL() << key << " not found";
  }
  template <class F>
  void play(F f) {
    try {
      f();
    } catch (const term::HeadlessInputExhausted&) {
    }
  }
};

class RecordEditorTest : public ::testing::Test {
 protected:
  void SetUp() override { inst.prepare(forms()); }
  void TearDown() override {
    if (!station) return;
    for (const auto& u : station->con.unmet) ADD_FAILURE() << "never shown: " << u;
    EXPECT_TRUE(station->con.steps.empty()) << station->con.steps.size() << " steps left unplayed";
  }
  Station& start(int rows = 25, int cols = 80) {
    station = std::make_unique<Station>(inst, rows, cols);
    return *station;
  }
  std::string text(const std::map<std::string, Value>& r, const std::string& f) {
    auto it = r.find(f);
    return it != r.end() && it->second.isText() ? xbase::rtrim(it->second.text()) : "";
  }
  double number(const std::map<std::string, Value>& r, const std::string& f) {
    auto it = r.find(f);
    return it != r.end() && it->second.isNumber() ? it->second.num() : -1;
  }
  void setCounter(const std::string& key, int counter) {
    xbase::Session k;
    xbase::registerStandardLibrary(k);
    dbf::WorkAreas areas(k);
    ASSERT_TRUE(areas.use(inst.path("SAL/P_.DBF"), "p", dbf::ShareMode::Exclusive));
    dbf::Table& t = *areas.current();
    for (t.goTop(); !t.eof(); t.skip(1))
      if (xbase::rtrim(t.getField(t.fieldPos("SP_03")).text()) == key)
        t.putField(t.fieldPos("NB_UPD"), Value::number(counter, 3, 0));
    t.commit();
  }

  RecordInstallation inst;
  std::unique_ptr<Station> station;
};

// ------------------------------------------------------------------ saving a change

TEST_F(RecordEditorTest, AChangeSavedMeanwhileByAnotherStationIsKept) {
  Station& st = start();
  st.goTo("SP_03", "000001");
  RecordConsole& con = st.con;
  int childStatus = -1;
  // While this station's form is open another program changes the same person and saves.
  con.then("MODIFICARE PERSOANA / Date persoana", [&] {
    pid_t pid = ::fork();
    if (pid == 0) {
      int code = 1;
      try {
        ::setenv("STATION", "B2", 1);
        Station other(inst);
        other.goTo("SP_03", "000001");
        other.con.when("MODIFICARE PERSOANA", {kCtrlY});
        other.con.type("", "ALTUL", {k::kCtrlW});
        other.con.when("Salvati ? ", {'D'});
        other.play([&] { salEdit(other.s, 1, "02"); });
        code = other.con.steps.empty() ? 0 : 2;
      } catch (...) {
        code = 3;
      }
      ::_exit(code);
    }
    ::waitpid(pid, &childStatus, 0);
  });
  con.when("", {kCtrlY});
  con.type("", "PARINTE", {k::kCtrlW});
  con.when("Salvati ? ", {'D'});
  con.when(kEditConflict, {k::kEsc});
  st.play([&] { salEdit(st.s, 1, "02"); });
  ASSERT_TRUE(WIFEXITED(childStatus));
  EXPECT_EQ(WEXITSTATUS(childStatus), 0);
  auto r = inst.record("SAL/P_.DBF", "SP_03", "000001");
  EXPECT_EQ(text(r, "SP_031"), "ALTUL");
  EXPECT_EQ(number(r, "NB_UPD"), 1);
}

TEST_F(RecordEditorTest, ASaveWaitsForAWholeFileLockOfAnotherStationAndMayGiveUp) {
  // Another station holds the personnel file locked (a whole-file operation) while this one
  // saves a change: the record lock waits, asks, and the answer Abandon writes nothing.
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    xbase::Session k;
    xbase::registerStandardLibrary(k);
    dbf::WorkAreas areas(k);
    if (!areas.use(inst.path("SAL/P_.DBF"), "p", dbf::ShareMode::Shared)) ::_exit(1);
    if (!areas.current()->lockFile()) ::_exit(2);
    char c = 'x';
    if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(3);
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  Station& st = start();
  st.goTo("SP_03", "000001");
  st.con.when("MODIFICARE PERSOANA", {kCtrlY});
  st.con.type("", "BLOCAT", {k::kCtrlW});
  st.con.when("Salvati ? ", {'D'});
  st.play([&] { salEdit(st.s, 1, "02"); });
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  int status = -1;
  ::waitpid(pid, &status, 0);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_FALSE(st.frontend->questions.empty());
  EXPECT_EQ(st.frontend->questions.front().rfind("Incerc sa blochez un articol in fis. ", 0), 0u)
      << st.frontend->questions.front();
  auto r = inst.record("SAL/P_.DBF", "SP_03", "000001");
  EXPECT_EQ(text(r, "SP_031"), "POPESCU");
  EXPECT_EQ(number(r, "NB_UPD"), 0);
}

TEST_F(RecordEditorTest, AChangeToARecordDeletedMeanwhileIsAbandoned) {
  Station& st = start();
  st.goTo("SP_03", "000002");
  int childStatus = -1;
  st.con.then("MODIFICARE PERSOANA / Date persoana", [&] {
    pid_t pid = ::fork();
    if (pid == 0) {
      // Another program deletes the person, under its record lock.
      xbase::Session k;
      xbase::registerStandardLibrary(k);
      dbf::WorkAreas areas(k);
      if (!areas.use(inst.path("SAL/P_.DBF"), "p", dbf::ShareMode::Shared)) ::_exit(1);
      dbf::Table& t = *areas.current();
      for (t.goTop(); !t.eof(); t.skip(1))
        if (xbase::rtrim(t.getField(t.fieldPos("SP_03")).text()) == "000002") {
          if (!t.lockRecord()) ::_exit(2);
          t.deleteRecord();
          t.unlock();
          t.flush();
          ::_exit(0);
        }
      ::_exit(3);
    }
    ::waitpid(pid, &childStatus, 0);
  });
  st.con.when("", {kCtrlY});
  st.con.type("", "INVIAT", {k::kCtrlW});
  st.con.when("Salvati ? ", {'D'});
  st.con.when(kEditConflict, {k::kEsc});
  st.play([&] { salEdit(st.s, 1, "02"); });
  ASSERT_TRUE(WIFEXITED(childStatus));
  EXPECT_EQ(WEXITSTATUS(childStatus), 0);
  bool deleted = false;
  auto r = inst.record("SAL/P_.DBF", "SP_03", "000002", &deleted);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(text(r, "SP_031"), "IONESCU");
}

TEST_F(RecordEditorTest, TheCounterWrapsFrom999ToZero) {
  setCounter("000002", 999);
  Station& st = start();
  st.goTo("SP_03", "000002");
  st.con.when("MODIFICARE PERSOANA", {kCtrlY});
  st.con.type("", "IONESCU-POP", {k::kCtrlW});
  st.con.when("Salvati ? ", {'D'});
  st.play([&] { salEdit(st.s, 1, "02"); });
  auto r = inst.record("SAL/P_.DBF", "SP_03", "000002");
  EXPECT_EQ(text(r, "SP_031"), "IONESCU-POP");
  EXPECT_EQ(number(r, "NB_UPD"), 0);
  // And the next save goes on from 0.
  st.goTo("SP_03", "000002");
  st.con.when("MODIFICARE PERSOANA", {kCtrlY});
  st.con.type("", "IONESCU", {k::kCtrlW});
  st.con.when("Salvati ? ", {'D'});
  st.play([&] { salEdit(st.s, 1, "02"); });
  EXPECT_EQ(number(inst.record("SAL/P_.DBF", "SP_03", "000002"), "NB_UPD"), 1);
}

TEST_F(RecordEditorTest, AnActionAnsweringFalseLeavesNothingWritten) {
  Station& st = start();
  // A person on no statement, for the delete.
  st.con.type("ADAUGARE PERSOANA / Angajari", "000020", {k::kEnter});
  st.con.type("", "TEMPORAR", {k::kCtrlW});
  st.con.when("Salvati ? ", {'D'});
  st.play([&] { salAdd(st.s, 1, "03"); });
  // The action answers true before the write and false after it: the journal takes the
  // written change back, whatever the operation.
  st.goTo("SP_03", "000003");
  st.con.when("MODIFICARE PERSOANA / Nume verificat", {kCtrlY});
  st.con.type("", "RESPINS", {k::kCtrlW});
  st.con.when("Salvati ? ", {'D'});
  st.play([&] { salEdit(st.s, 1, "04"); });
  auto r = inst.record("SAL/P_.DBF", "SP_03", "000003");
  EXPECT_EQ(text(r, "SP_031"), "GEORGESCU");
  EXPECT_EQ(number(r, "NB_UPD"), 0);

  st.con.type("ADAUGARE PERSOANA / Angajare verificata", "000040", {k::kEnter});
  st.con.type("", "RESPINSA", {k::kCtrlW});
  st.con.when("Salvati ? ", {'D'});
  st.play([&] { salAdd(st.s, 1, "06"); });
  bool deleted = false;
  auto added = inst.record("SAL/P_.DBF", "SP_03", "000040", &deleted);
  EXPECT_TRUE(added.empty() || deleted) << "the appended record stays";

  st.goTo("SP_03", "000020");
  st.con.when("Stergeti ? ", {'D'});
  st.play([&] { salDelete(st.s, "04"); });
  deleted = true;
  inst.record("SAL/P_.DBF", "SP_03", "000020", &deleted);
  EXPECT_FALSE(deleted);

  // Each transaction ended: no journal is left to roll back at the next start.
  EXPECT_FALSE(std::filesystem::exists(inst.path("JRN/JUR_S.JUR")));
  // A form without an action saves the same change.
  st.goTo("SP_03", "000003");
  st.con.when("MODIFICARE PERSOANA / Date persoana", {kCtrlY});
  st.con.type("", "ACCEPTAT", {k::kCtrlW});
  st.con.when("Salvati ? ", {'D'});
  st.play([&] { salEdit(st.s, 1, "02"); });
  EXPECT_EQ(text(inst.record("SAL/P_.DBF", "SP_03", "000003"), "SP_031"), "ACCEPTAT");
}

TEST_F(RecordEditorTest, TheActionsMessageIsShownAtTheEnd) {
  Station& st = start();
  st.goTo("SP_03", "000004");
  st.con.when("MODIFICARE PERSOANA / Nume cu aviz", {kCtrlY});
  st.con.type("", "AVIZAT", {k::kCtrlW});
  st.con.when("Salvati ? ", {'D'});
  st.con.when("Verificati actele", {k::kEsc});
  st.play([&] { salEdit(st.s, 1, "07"); });
  EXPECT_EQ(text(inst.record("SAL/P_.DBF", "SP_03", "000004"), "SP_031"), "AVIZAT");
}

// The calculation's messages for the record, as the calculation would leave them: an error and
// a warning the first time, none afterwards.
int messageCalls = 0;
Value calculationMessages(xbase::Session&, std::span<Value>) {
  return Value::character(++messageCalls == 1 ? "** Eroare grava;Atentie mica" : "");
}

TEST_F(RecordEditorTest, TheCalculationsErrorsSendTheUserBackToTheForm) {
  Station& st = start();
  st.s.registerFunction("MESAJEROARE", calculationMessages);
  // Going on past the error reads the form again; the second time it is saved.
  messageCalls = 0;
  st.goTo("SP_03", "000004");
  st.con.when("MODIFICARE PERSOANA / Date persoana", {kCtrlY});
  st.con.type("", "CORECTAT", {k::kCtrlW});
  st.con.when("Salvati ? ", {'D'});
  st.con.when("** Eroare grava", {k::kEnter});
  st.con.when("Atentie mica", {k::kEnter});
  st.con.when("MODIFICARE PERSOANA / Date persoana", {k::kCtrlW});
  st.con.when("Salvati ? ", {'D'});
  st.play([&] { salEdit(st.s, 1, "02"); });
  EXPECT_EQ(messageCalls, 2);
  EXPECT_EQ(text(inst.record("SAL/P_.DBF", "SP_03", "000004"), "SP_031"), "CORECTAT");
  // Esc on the error abandons the form: nothing is saved.
  messageCalls = 0;
  st.goTo("SP_03", "000004");
  st.con.when("MODIFICARE PERSOANA / Date persoana", {kCtrlY});
  st.con.type("", "ABANDONAT", {k::kCtrlW});
  st.con.when("Salvati ? ", {'D'});
  st.con.when("** Eroare grava", {k::kEsc});
  st.play([&] { salEdit(st.s, 1, "02"); });
  EXPECT_EQ(text(inst.record("SAL/P_.DBF", "SP_03", "000004"), "SP_031"), "CORECTAT");
}

TEST_F(RecordEditorTest, ASupervisorFormIsRefusedOutsideTheDescriptionMode) {
  Station& st = start();
  std::vector<std::vector<std::string>> refusals;
  core::setRefusalNotice(st.s, [&](xbase::Session&, const std::vector<std::string>& lines) {
    refusals.push_back(lines);
  });
  st.goTo("SP_03", "000001");
  st.play([&] { salEdit(st.s, 1, "08"); });
  EXPECT_EQ(refusals.size(), 1u);
  EXPECT_EQ(text(inst.record("SAL/P_.DBF", "SP_03", "000001"), "SP_031"), "POPESCU");
}

TEST_F(RecordEditorTest, TheFormsScriptRunsBeforeTheForm) {
  Station& st = start();
  std::vector<std::string> scripts;
  bool formShown = false;
  setFormScriptRunner(st.s, [&](xbase::Session&, const std::string& code) {
    scripts.push_back(code);
    formShown = st.con.text().find("MODIFICARE PERSOANA") != std::string::npos;
  });
  st.goTo("SP_03", "000001");
  st.con.when("MODIFICARE PERSOANA / Date persoana", {k::kEsc});
  st.play([&] { salEdit(st.s, 1, "02"); });
  EXPECT_EQ(scripts, (std::vector<std::string>{"P_A02 "}));
  EXPECT_FALSE(formShown);
}

TEST_F(RecordEditorTest, ASaveIsLoggedWithTheFormsName) {
  Station& st = start();
  st.goTo("SP_03", "000004");
  st.con.when("MODIFICARE PERSOANA", {kCtrlY});
  st.con.type("", "DUMITRU", {k::kCtrlW});
  st.con.when("Salvati ? ", {'D'});
  st.play([&] { salEdit(st.s, 1, "02"); });
  xbase::Session k;
  xbase::registerStandardLibrary(k);
  dbf::WorkAreas areas(k);
  ASSERT_TRUE(areas.use(inst.path("SYS/HLOG.DBF"), "look", dbf::ShareMode::Shared));
  dbf::Table& t = *areas.current();
  int ended = 0;
  for (t.goTop(); !t.eof(); t.skip(1)) {
    auto field = [&](const char* f) { return xbase::rtrim(t.getField(t.fieldPos(f)).text()); };
    if (field("SD03") == "Date persoana" && field("SD01") == "E" && field("SD02") == ">") {
      ++ended;
      EXPECT_EQ(field("SC03"), "02");  // the form's number
      EXPECT_EQ(field("SC01"), "p_");
    }
  }
  EXPECT_EQ(ended, 1);
}

TEST_F(RecordEditorTest, AnUnfinishedTransactionStopsTheSave) {
  // A journal another station left behind (its header and an empty entry list).
  std::filesystem::create_directories(inst.path("JRN"));
  {
    std::ofstream j(inst.path("JRN/JUR_S.JUR"), std::ios::binary);
    j << "B2             S01/01/2612:00" << std::string(18, '#');
  }
  Station& st = start();
  st.goTo("SP_03", "000003");
  st.con.when("MODIFICARE PERSOANA / Nume verificat", {kCtrlY});
  st.con.type("", "OPRIT", {k::kCtrlW});
  st.con.when("Salvati ? ", {'D'});
  st.con.when("Tranzactia JUR_S neterminata ! MODIFICARE ABANDONATA", {k::kEsc});
  st.play([&] { salEdit(st.s, 1, "04"); });
  EXPECT_EQ(text(inst.record("SAL/P_.DBF", "SP_03", "000003"), "SP_031"), "GEORGESCU");
}

TEST_F(RecordEditorTest, ACycleEditsTheRecordsOfTheFormsFilterInTurn) {
  Station& st = start();
  dbf::Table& t = *editedFile(st.s)->table;
  t.setOrder(1);
  st.goTo("SP_03", "000002");
  st.con.when("Fara persoane in intretinere", {kCtrlY});
  st.con.type("", "PRIMA", {k::kCtrlW});
  st.con.when("Salvati ? ", {'D'});
  // The next record without dependants; the one with two in between is passed over.
  st.con.then("Fara persoane in intretinere",
              [&] { EXPECT_NE(st.con.text().find("000004"), std::string::npos) << st.con.text(); });
  st.con.when("", {kCtrlY});
  st.con.type("", "A DOUA", {k::kCtrlW});
  st.con.when("Salvati ? ", {'D'});
  st.play([&] { salEdit(st.s, 2, "05"); });
  EXPECT_EQ(text(inst.record("SAL/P_.DBF", "SP_03", "000002"), "SP_031"), "PRIMA");
  EXPECT_EQ(text(inst.record("SAL/P_.DBF", "SP_03", "000003"), "SP_031"), "GEORGESCU");
  EXPECT_EQ(text(inst.record("SAL/P_.DBF", "SP_03", "000004"), "SP_031"), "A DOUA");
}

// ------------------------------------------------------------------ adding and deleting

TEST_F(RecordEditorTest, APersonAnotherStationAddedMeanwhileIsNotAddedTwice) {
  Station& st = start();
  RecordConsole& con = st.con;
  int childStatus = -1;
  con.type("ADAUGARE PERSOANA / Angajari", "000030", {k::kEnter});
  con.type("", "DUBLURA", {k::kCtrlW});
  con.then("Salvati ? ", [&] {
    pid_t pid = ::fork();
    if (pid == 0) {
      int code = 1;
      try {
        ::setenv("STATION", "B3", 1);
        Station other(inst);
        other.con.type("ADAUGARE PERSOANA / Angajari", "000030", {k::kEnter});
        other.con.type("", "PRIMUL", {k::kCtrlW});
        other.con.when("Salvati ? ", {'D'});
        other.play([&] { salAdd(other.s, 1, "03"); });
        code = other.con.steps.empty() ? 0 : 2;
      } catch (...) {
        code = 3;
      }
      ::_exit(code);
    }
    ::waitpid(pid, &childStatus, 0);
    con.queueKeys({'D'});
  });
  con.when(kAddConflict, {k::kEsc});
  st.play([&] { salAdd(st.s, 1, "03"); });
  ASSERT_TRUE(WIFEXITED(childStatus));
  EXPECT_EQ(WEXITSTATUS(childStatus), 0);
  int count = 0;
  xbase::Session k;
  xbase::registerStandardLibrary(k);
  dbf::WorkAreas areas(k);
  ASSERT_TRUE(areas.use(inst.path("SAL/P_.DBF"), "look", dbf::ShareMode::Shared));
  dbf::Table& t = *areas.current();
  for (t.goTop(); !t.eof(); t.skip(1))
    if (xbase::rtrim(t.getField(t.fieldPos("SP_03")).text()) == "000030") {
      ++count;
      EXPECT_EQ(xbase::rtrim(t.getField(t.fieldPos("SP_031")).text()), "PRIMUL");
    }
  EXPECT_EQ(count, 1);
}

TEST_F(RecordEditorTest, AnAddInACycleCopiesOnlyTheCopiedFields) {
  Station& st = start();
  RecordConsole& con = st.con;
  con.type("ADAUGARE PERSOANA / Angajari", "000010", {k::kEnter});
  con.type("", "NOUA", {k::kEnter});
  con.type("", "ANDREEA", {k::kCtrlW});
  con.when("Salvati ? ", {'D'});
  // The second record starts with the name copied and the first name blank.
  con.then("ADAUGARE PERSOANA / Angajari", [&] {
    std::string screen = con.text();
    EXPECT_NE(screen.find("NOUA"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("ANDREEA"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("000010"), std::string::npos) << screen;
  });
  con.type("", "000011", {k::kEnter, k::kEnter});
  con.type("", "DAN", {k::kCtrlW});
  con.when("Salvati ? ", {'D'});
  con.when("ADAUGARE PERSOANA / Angajari", {k::kEsc});
  st.play([&] { salAdd(st.s, 2, "03"); });
  auto first = inst.record("SAL/P_.DBF", "SP_03", "000010");
  auto second = inst.record("SAL/P_.DBF", "SP_03", "000011");
  EXPECT_EQ(text(first, "SP_031"), "NOUA");
  EXPECT_EQ(text(first, "SP_032"), "ANDREEA");
  EXPECT_EQ(number(first, "NB_UPD"), 1);
  EXPECT_EQ(text(second, "SP_031"), "NOUA");
  EXPECT_EQ(text(second, "SP_032"), "DAN");
}

TEST_F(RecordEditorTest, APersonOnThePayrollStatementIsNotDeleted) {
  Station& st = start();
  st.goTo("SP_03", "000001");
  st.con.when("Stergeti ? ", {'D'});
  st.con.when("Persoana existenta in Stat de salarii", {k::kEsc});
  st.play([&] { salDelete(st.s, "01"); });
  bool deleted = true;
  auto r = inst.record("SAL/P_.DBF", "SP_03", "000001", &deleted);
  EXPECT_EQ(text(r, "SP_031"), "POPESCU");
  EXPECT_FALSE(deleted);
}

TEST_F(RecordEditorTest, APersonNoPayrollFileNamesIsDeleted) {
  Station& st = start();
  // A person added for the test, on no statement.
  st.con.type("ADAUGARE PERSOANA", "000020", {k::kEnter});
  st.con.type("", "TEMPORAR", {k::kCtrlW});
  st.con.when("Salvati ? ", {'D'});
  st.play([&] { salAdd(st.s, 1, "03"); });
  st.goTo("SP_03", "000020");
  st.con.when("Stergeti ? ", {'D'});
  st.play([&] { salDelete(st.s, "01"); });
  bool deleted = false;
  inst.record("SAL/P_.DBF", "SP_03", "000020", &deleted);
  EXPECT_TRUE(deleted);
}

// ------------------------------------------------------------------ the checks of the fields

TEST_F(RecordEditorTest, EachFieldIsCheckedAsItIsLeft) {
  struct Case {
    const char* what;
    const char* file;
    bool add;
    const char* form;
    std::vector<int> before;  // keys that reach the field
    const char* typed;        // typed there; "a|b" types a, leaves the field and types b
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a person already on the month's statement",
       "S_",
       true,
       "02",
       {},
       "2026.01|000003",
       "EXISTENT in Stat de salarii !"},
      {"a person the personnel file has",
       "P_",
       true,
       "03",
       {},
       "000002",
       "Persoana EXISTENTA in Personal !"},
      {"a period the periods file lacks",
       "S_",
       true,
       "02",
       {},
       "2026.13",
       "INEXISTENTA in Perioade !"},
      {"the validation formula of the component",
       "P_",
       false,
       "02",
       {k::kDown, k::kDown, k::kDown, k::kDown, k::kDown, k::kDown},
       "7",
       "Valoare eronata !"},
  };
  Station& st = start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    st.open(c.file);
    st.goTo(std::string("S") + c.file + "03", "000001");
    if (std::string(c.file) == "S_") st.s.assign("PERIOADA", Value::character("2026.01"));
    bool shown = false;
    st.con.when(c.add ? "ADAUGARE" : "MODIFICARE", c.before);
    std::string typed = c.typed;
    if (auto bar = typed.find('|'); bar != std::string::npos) {
      st.con.when("", {kCtrlY});
      st.con.type("", typed.substr(0, bar), {k::kEnter});
      typed = typed.substr(bar + 1);
    }
    st.con.when("", {kCtrlY});
    st.con.type("", typed, {k::kEnter});
    st.con.then(c.message, [&] { shown = true; });
    st.con.when("", {k::kEsc});
    st.con.when("", {k::kEsc});
    st.play([&] {
      if (c.add)
        salAdd(st.s, 1, c.form);
      else
        salEdit(st.s, 1, c.form);
    });
    EXPECT_TRUE(shown) << st.con.text();
    st.con.steps.clear();
    st.con.unmet.clear();
  }
  // Nothing was written.
  EXPECT_TRUE(inst.record("SAL/P_.DBF", "SP_03", "000002").count("SP_03"));
  EXPECT_EQ(number(inst.record("SAL/P_.DBF", "SP_03", "000001"), "SP_09"), 1);
}

// A date cleared in the form is saved empty (a leave date while the person is still employed);
// a date that does not exist is refused.
TEST_F(RecordEditorTest, ADateMayBeLeftEmptyButNotWrong) {
  Station& st = start();
  st.goTo("SP_03", "000002");
  ASSERT_NE(inst.record("SAL/P_.DBF", "SP_03", "000002").at("SP_06").day(), 0);
  st.con.when("MODIFICARE PERSOANA", {k::kDown, k::kDown, k::kDown, kCtrlY, k::kEnter});
  st.con.when("", {k::kCtrlW});
  st.con.when("Salvati ? ", {'D'});
  st.play([&] { salEdit(st.s, 1, "02"); });
  Value stored = inst.record("SAL/P_.DBF", "SP_03", "000002").at("SP_06");
  EXPECT_TRUE(stored.isDate() && stored.day() == 0) << st.con.text();

  st.goTo("SP_03", "000001");
  bool refused = false;
  st.con.when("MODIFICARE PERSOANA", {k::kDown, k::kDown, k::kDown, kCtrlY});
  st.con.type("", "310226", {k::kEnter});
  st.con.then("Data eronata", [&] { refused = true; });
  st.con.when("", {k::kEsc});
  st.con.when("", {k::kEsc});
  st.play([&] { salEdit(st.s, 1, "02"); });
  EXPECT_TRUE(refused) << st.con.text();
  EXPECT_NE(inst.record("SAL/P_.DBF", "SP_03", "000001").at("SP_06").day(), 0);
}

TEST_F(RecordEditorTest, NomenclatureChecksNameWhatIsMissing) {
  Station& st = start();
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"sect", "Sectie inexistenta !"},      {"loc ", "Localitate inexistenta !"},
      {"jud", "Judet inexistent !"},         {"cor ", "Cod ocupatie inexistenta !"},
      {"icm ", "Cota T.V.A. inexistenta !"}, {"per ", "Persoana inexistenta !"},
      {"p_  ", "Persoana inexistent !"},     {"l_  ", "Perioada inexistent !"},
      {"s_  ", "Salar inexistent !"},        {"zzzz", ""},
  };
  for (const auto& [code, message] : cases)
    EXPECT_EQ(nomenclatureMessage(st.s, code), message) << code;
}

TEST_F(RecordEditorTest, ExistenceChecksFromStoredTextKeepTheEditedRecord) {
  Station& st = start();
  st.goTo("SP_03", "000003");
  dbf::Table& t = *editedFile(st.s)->table;
  std::uint32_t here = t.recno();
  auto check = [&](const std::string& text) {
    Value v = xbase::evaluate(st.s, text);
    return v.isLogical() && v.boolean();
  };
  EXPECT_TRUE(check("VF_SAL_P_('000001')"));
  EXPECT_EQ(t.recno(), here);
  EXPECT_FALSE(check("VF_SAL_P_('000099')"));
  EXPECT_TRUE(check("VF_SAL_XX('L_', '2026.02')"));
  EXPECT_FALSE(check("VF_SAL_L_('2027.01')"));
  EXPECT_EQ(t.recno(), here);
}

// ------------------------------------------------------------------ the form

TEST_F(RecordEditorTest, AViewFromTheFilesWindowPagesThroughTheFormsRecords) {
  Station& st = start();
  auto f = editedFile(st.s);
  ASSERT_TRUE(f);
  dbf::Table& t = *f->table;
  t.setOrder(1);
  ui::FColumnSpec marca{"Marca ", [&t] { return t.getField(t.fieldPos("SP_03")); }};
  auto browse = ui::newFileWindow(st.s, "", 2, std::nullopt, 20, std::nullopt, "Personal", {},
                                  {ui::newFColumn(st.s, marca)}, {f->area, 1, 1, 1});
  ui::createWindow(st.s, browse);
  ui::actWindow(st.s, browse);
  st.goTo("SP_03", "000001");
  ui::qfRefrPos(st.s, browse, t.recno(), false);
  auto shows = [&](const char* marca) {
    return [&st, marca] {
      EXPECT_NE(st.con.text().find(std::string("Marca               : ") + marca),
                std::string::npos)
          << st.con.text();
    };
  };
  // Every record, in the window's order.
  st.con.when("PgDn,PgUp - pagina urmatoare/precedenta", {k::kPgDn});
  st.con.then("VIZUALIZARE PERSOANA / Fisa persoanei", shows("000002"));
  st.con.when("", {k::kPgDn});
  st.con.then("VIZUALIZARE PERSOANA / Fisa persoanei", shows("000003"));
  st.con.when("", {k::kPgUp});
  st.con.then("VIZUALIZARE PERSOANA / Fisa persoanei", shows("000002"));
  st.con.when("", {k::kEsc});
  st.play([&] { salView(st.s, "01"); });
  EXPECT_EQ(ui::browseRecno(*browse), 2u);
  // Only the records of the form's filter: the person with dependants is passed over.
  st.con.when("VIZUALIZARE PERSOANA / Fara persoane", {k::kPgDn});
  st.con.then("VIZUALIZARE PERSOANA / Fara persoane", shows("000004"));
  st.con.when("", {k::kPgDn});  // the last one: a beep, and it stays
  st.con.then("VIZUALIZARE PERSOANA / Fara persoane", shows("000004"));
  st.con.when("", {k::kEsc});
  st.play([&] { salView(st.s, "05"); });
  EXPECT_EQ(ui::browseRecno(*browse), 4u);
}

TEST_F(RecordEditorTest, AFormTwoColumnsCannotHoldShowsWhatFits) {
  struct Case {
    const char* what;
    int rows;
    const char* columnMode;
    std::vector<std::string> placed;
  };
  const std::vector<Case> cases = {
      // Eight screen rows give a form window of six: frame, title, rule and the blank row
      // above the fields leave one row that shows a field, so two columns hold two.
      {"two columns", 8, " ", {"P_03", "P_031"}},
      {"two columns, three rows", 10, " ", {"P_03", "P_031", "P_032", "P_04", "P_06", "P_07"}},
      // Mixed: the names take whole rows, and the second column starts below them.
      {"mixed, no room left", 10, "m", {"P_03", "P_031", "P_032"}},
      {"mixed", 12, "m", {"P_03", "P_031", "P_032", "P_04", "P_06", "P_07", "P_08"}},
      {"room for all", 25, " ", {"P_03", "P_031", "P_032", "P_04", "P_06", "P_07", "P_08", "P_09"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Station& st = start(c.rows, 80);
    {
      st.goTo("SP_03", "000001");
      auto f = editedFile(st.s);
      ASSERT_TRUE(f);
      xbase::PrivateScope scope(st.s);
      declareFormVariables(st.s, scope, *f);
      FormLayout l = requireFormLayout(st.s, "P_", "01");
      l.tipl = c.columnMode;
      BuiltForm form = salGets(st.s, *f, l, Operation::kView, "x");
      std::vector<std::string> placed;
      for (const auto& code : form.placed) placed.push_back(xbase::rtrim(code));
      EXPECT_EQ(placed, c.placed);
    }
    station.reset();
  }
}

// A change cannot re-key a record: the person of a statement kept per month is part of its
// key (period + person) and is only shown, while adding types it.
TEST_F(RecordEditorTest, AChangeShowsEveryFieldOfTheKeyWithoutEditingIt) {
  Station& st = start();
  {
    // The form variables' scope ends before the station's session does.
    st.open("S_");
    auto f = editedFile(st.s);
    ASSERT_TRUE(f);
    xbase::PrivateScope scope(st.s);
    declareFormVariables(st.s, scope, *f);
    FormLayout l = requireFormLayout(st.s, "S_", "02");
    for (Operation op : {Operation::kEdit, Operation::kAdd}) {
      BuiltForm form = salGets(st.s, *f, l, op, "x");
      std::map<std::string, bool> editableField;
      for (const auto& item : ui::formItems(*form.window))
        if (ui::FieldRef gf = ui::fieldOf(item))
          editableField[xbase::upper(gf->name)] =
              !(gf->slot(ui::kCargoStatus).isNumber() &&
                static_cast<int>(gf->slot(ui::kCargoStatus).num()) == ui::kStatusDisplay);
      ASSERT_TRUE(editableField.count("S_03"));
      EXPECT_EQ(editableField["S_03"], op == Operation::kAdd);
      EXPECT_TRUE(editableField["S_11"]);  // not a key field: editable in both
    }
  }
  station.reset();
}

// Appends a component with `fields` to the dictionary, as another program would.
void appendComponent(RecordInstallation& inst,
                     const std::vector<std::pair<const char*, Value>>& fields) {
  xbase::Session k;
  xbase::registerStandardLibrary(k);
  dbf::WorkAreas areas(k);
  ASSERT_TRUE(areas.use(inst.path("DEF/CMPS.DBF"), "cmps", dbf::ShareMode::Exclusive));
  dbf::Table& t = *areas.current();
  ASSERT_TRUE(t.attachIndex(inst.path("DEF/CMPS.NTX")));
  ASSERT_TRUE(t.appendBlank());
  for (const auto& [name, value] : fields) t.putField(t.fieldPos(name), value);
  t.commit();
}

// The personnel file with a memo of remarks ("Observatii " and the person's code) whose form
// flags are `flags`.
void addRemarks(RecordInstallation& inst, const std::string& flags) {
  inst.rewrite("SAL/P_.tbl", [](std::string& text) {
    std::string out, line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
      if (line.rfind("@ ", 0) == 0)
        line += " | SP_10 M";
      else if (!line.empty() && line[0] != '#' && line[0] != '%')
        line += " | Observatii " + line.substr(0, 6);
      out += line + "\n";
    }
    text = out;
  });
  appendComponent(inst, {{"COMP", Value::character("P_10")},
                         {"DENUM", Value::character("Observatii")},
                         {"TIP", Value::character("M")},
                         {"LGE", Value::number(10, 3, 0)},
                         {"LGZ", Value::number(5, 2, 0)},
                         {"FG", Value::character(flags)},
                         {"TG", Value::character("Observatii")},
                         {"DESCH", Value::logical(true)}});
}

TEST_F(RecordEditorTest, AMemoIsShownBelowTheFormAndKeptByAChange) {
  // The memo shown in the view form.
  addRemarks(inst, "X");
  Station& st = start();
  st.goTo("SP_03", "000001");
  st.con.then("VIZUALIZARE PERSOANA", [&] {
    std::string screen = st.con.text();
    auto form = screen.find("Pers.intretinere");
    auto memo = screen.find("Observatii 000001");
    EXPECT_NE(memo, std::string::npos) << screen;
    EXPECT_LT(form, memo) << screen;
  });
  st.con.when("", {k::f(6)});
  st.con.when("Observatii 000001", {k::kEsc});
  st.con.when("VIZUALIZARE PERSOANA", {k::kEsc});
  st.play([&] { salView(st.s, "01"); });
  // A change of another field keeps the memo.
  st.goTo("SP_03", "000001");
  st.con.when("MODIFICARE PERSOANA", {kCtrlY});
  st.con.type("", "POPESCU-NOU", {k::kCtrlW});
  st.con.when("Salvati ? ", {'D'});
  st.play([&] { salEdit(st.s, 1, "02"); });
  auto r = inst.record("SAL/P_.DBF", "SP_03", "000001");
  EXPECT_EQ(text(r, "SP_031"), "POPESCU-NOU");
  EXPECT_EQ(text(r, "SP_10"), "Observatii 000001");
}

TEST_F(RecordEditorTest, AMemoEditedInTheChangeFormIsSavedWithTheRecord) {
  addRemarks(inst, "XM");
  Station& st = start();
  st.goTo("SP_03", "000001");
  // F6: the memo on the whole screen, editable; Ctrl W keeps it and the form shows it.
  st.con.when("MODIFICARE PERSOANA", {k::f(6)});
  st.con.then("Pag:1", [&] {
    EXPECT_NE(st.con.text().find("Observatii 000001"), std::string::npos) << st.con.text();
    EXPECT_EQ(st.con.text().find("MODIFICARE PERSOANA"), std::string::npos) << st.con.text();
  });
  st.con.when("", {k::kEnd});
  st.con.type("", " noua", {k::kEnter});
  st.con.type("", "a doua linie", {k::kCtrlW});
  st.con.then("!Pag:1", [&] {
    std::string screen = st.con.text();
    auto form = screen.find("Pers.intretinere");
    auto memo = screen.find("Observatii 000001 noua");
    EXPECT_NE(memo, std::string::npos) << screen;
    EXPECT_LT(form, memo) << screen;
    EXPECT_NE(screen.find("a doua linie"), std::string::npos) << screen;
  });
  st.con.when("", {k::kCtrlW});
  st.con.when("Salvati ? ", {'D'});
  st.play([&] { salEdit(st.s, 1, "02"); });
  auto r = inst.record("SAL/P_.DBF", "SP_03", "000001");
  EXPECT_EQ(text(r, "SP_10"), "Observatii 000001 noua\r\na doua linie");
  EXPECT_EQ(text(r, "SP_031"), "POPESCU");
  EXPECT_EQ(number(r, "NB_UPD"), 1);
  // The other records keep their own memos.
  EXPECT_EQ(text(inst.record("SAL/P_.DBF", "SP_03", "000002"), "SP_10"), "Observatii 000002");
}

TEST_F(RecordEditorTest, AMemoWrittenInTheAddFormIsSavedWithTheNewRecord) {
  addRemarks(inst, "XMC");
  Station& st = start();
  st.con.type("ADAUGARE PERSOANA / Angajari", "000010", {k::kEnter});
  st.con.type("", "NOUA", {k::kEnter});
  st.con.type("", "ANDREEA", {k::f(6)});
  st.con.type("Pag:1", "angajata prin transfer", {k::kCtrlW});
  st.con.when("!Pag:1", {k::kCtrlW});
  st.con.when("Salvati ? ", {'D'});
  st.con.when("ADAUGARE PERSOANA / Angajari", {k::kEsc});
  st.play([&] { salAdd(st.s, 2, "03"); });
  auto r = inst.record("SAL/P_.DBF", "SP_03", "000010");
  EXPECT_EQ(text(r, "SP_032"), "ANDREEA");
  EXPECT_EQ(text(r, "SP_10"), "angajata prin transfer");
  EXPECT_EQ(number(r, "NB_UPD"), 1);
}

TEST_F(RecordEditorTest, AMemoChangeIsDroppedByEscInTheEditorOrInTheForm) {
  addRemarks(inst, "XM");
  Station& st = start();
  st.goTo("SP_03", "000001");
  // Esc in the editor: the form still shows the old text.
  st.con.when("MODIFICARE PERSOANA", {k::f(6)});
  st.con.type("Pag:1", "sters", {k::kEsc});
  st.con.then("!Pag:1",
              [&] { EXPECT_EQ(st.con.text().find("sters"), std::string::npos) << st.con.text(); });
  // Kept in the editor but the form abandoned: nothing is written.
  st.con.when("", {k::f(6)});
  st.con.type("Pag:1", "pastrat", {k::kCtrlW});
  st.con.when("!Pag:1", {k::kEsc});
  st.play([&] { salEdit(st.s, 1, "02"); });
  auto r = inst.record("SAL/P_.DBF", "SP_03", "000001");
  EXPECT_EQ(text(r, "SP_10"), "Observatii 000001");
  EXPECT_EQ(number(r, "NB_UPD"), 0);
}

TEST_F(RecordEditorTest, AMemoOnlyShownInTheChangeFormIsNotEdited) {
  // Flag "X" in the change form: F6 shows the memo whole, as in the view.
  addRemarks(inst, "XX");
  Station& st = start();
  st.goTo("SP_03", "000001");
  st.con.when("MODIFICARE PERSOANA", {k::f(6)});
  st.con.then("Observatii 000001",
              [&] { EXPECT_EQ(st.con.text().find("Pag:1"), std::string::npos) << st.con.text(); });
  st.con.when("", {k::kEsc});
  st.con.when("MODIFICARE PERSOANA", {k::kEsc});
  st.play([&] { salEdit(st.s, 1, "02"); });
}

TEST_F(RecordEditorTest, F10OffersTheReadOnlyOperationsOfTheRecord) {
  Station& st = start();
  st.goTo("SP_03", "000001");
  st.con.when("MODIFICARE PERSOANA", {k::f(10)});
  st.con.then("Operatii / Persoana", [&] {
    std::string screen = st.con.text();
    EXPECT_NE(screen.find("01 Verificare persoana"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Recalculare"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Inchisa"), std::string::npos) << screen;
  });
  st.con.when("", {k::kEsc});
  st.con.when("MODIFICARE PERSOANA", {k::kEsc});
  st.play([&] { salEdit(st.s, 1, "02"); });
}

TEST_F(RecordEditorTest, AComponentWithoutAFieldIsNamed) {
  // A component the data file was never rebuilt for.
  ASSERT_NO_FATAL_FAILURE(appendComponent(inst, {{"COMP", Value::character("P_99")},
                                                 {"DENUM", Value::character("Lipsa")},
                                                 {"TIP", Value::character("C")},
                                                 {"LGE", Value::number(5, 3, 0)},
                                                 {"DESCH", Value::logical(true)}}));
  Station& st = start();
  st.goTo("SP_03", "000001");
  auto f = editedFile(st.s);
  ASSERT_TRUE(f);
  xbase::PrivateScope scope(st.s);
  declareFormVariables(st.s, scope, *f);
  bool shown = false;
  st.con.then("Cimpul P_99 lipseste din fisier !", [&] { shown = true; });
  st.con.when("", {k::kEsc});
  bool complete = true;
  st.play([&] { complete = salRead(st.s, *f); });
  EXPECT_TRUE(shown);
  EXPECT_FALSE(complete);
  // The other fields are read all the same.
  const Value* name = st.s.variable("P_031");
  ASSERT_TRUE(name && name->isText());
  EXPECT_EQ(xbase::rtrim(name->text()), "POPESCU");
}

TEST_F(RecordEditorTest, AMissingLayoutEndsTheSession) {
  Station& st = start();
  st.goTo("SP_03", "000001");
  auto [message, level] = testing::endOf([&] { salView(st.s, "09"); });
  EXPECT_EQ(message, "fereastra de articol nedefinita: 09");
  EXPECT_EQ(level, 1);
}

}  // namespace
}  // namespace payora::workspace
