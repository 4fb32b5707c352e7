#include "core/startup.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "core/payroll_catalogue.h"
#include "core/session_vars.h"
#include "core/spine_fixture.h"
#include "core/system_records.h"
#include "data/access.h"
#include "data/fake_frontend.h"
#include "data/holder.h"
#include "data/registry.h"
#include "data/state.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/date.h"

namespace payora::core {
namespace {

namespace fs = std::filesystem;
using testing::endOf;
using testing::replaceOnce;
using testing::SampleInstallation;
using testing::ScopedEnv;

std::string var(xbase::Session& s, const char* name) { return textVar(s, name); }

TEST(Startup, SampleOpensWithItsRecordsAndPeriod) {
  SampleInstallation inst;
  xbase::Session s;
  ScopedEnv fil0("Q_FIL0", nullptr);
  openSession(s, inst.path());

  data::Registry reg(s);
  EXPECT_TRUE(reg.consistent());
  EXPECT_EQ(reg.indexOf("file"), 1);
  EXPECT_EQ(reg.name(1), inst.path() + "FILES");
  int comp = reg.indexOf("comp");
  EXPECT_EQ(reg.name(comp), inst.path() + "SYS/SOCIET");
  EXPECT_EQ(reg.folder(comp), inst.path() + "SYS/");
  EXPECT_EQ(reg.user(comp), "Societati");
  EXPECT_EQ(reg.entry(reg.indexOf("lst")).indexFiles[0], inst.path() + "SYS/LISTE.NTX");
  EXPECT_EQ(reg.entry(reg.indexOf("lst")).key, "LISTCODE");
  EXPECT_EQ(reg.name(reg.indexOf("prn")), "LPT1");  // a device stays as written
  EXPECT_EQ(reg.folder(reg.indexOf("tmp")), inst.path() + "TMP/");

  EXPECT_EQ(xbase::ymdFromDay(s.variable("DATAAPPL")->day()).month, 3);
  EXPECT_EQ(var(s, "PERIOADA"), "2026.03");
  EXPECT_EQ(var(s, "NUMEPERIOADA"), "Martie 2026");
  EXPECT_EQ(var(s, "U_PERIOADA"), "2026.04");
  EXPECT_EQ(var(s, "U_NUMEPERIOADA"), "Aprilie 2026");
  EXPECT_EQ(var(s, "Q_APPLNAME"), "Salarii");
  EXPECT_EQ(socData(s).text(), "Tipomures");
  EXPECT_EQ(socData(s, "cod_fiscal").text(), "RO44112057");
  EXPECT_EQ(socData(s, "NO_SUCH").text(), "");
  EXPECT_EQ(socProg(s), "Contexpert");
  EXPECT_EQ(verDb(s), "V 7.C0.1");
  EXPECT_FALSE(systemRecords(s).readOnlySession);

  // Stored formulas reach the same functions and variables.
  EXPECT_EQ(xbase::evaluate(s, "X_SOCDATA('SH_NAME') + '/' + X_VERDB()").text(),
            "Tipomures/V 7.C0.1");
  EXPECT_EQ(xbase::evaluate(s, "Q_FILENAMES[FIL_APL]").text(), inst.path() + "SYS/APLIC");
  std::string exe;
  int updates = -1;
  EXPECT_TRUE(vfApl(s, "S", &exe, &updates));
  EXPECT_EQ(exe, "PAYORA");
  EXPECT_EQ(updates, 0);
  EXPECT_FALSE(vfApl(s, "Q", &exe, &updates));
  EXPECT_EQ(exe, "");
}

TEST(Startup, PayrollCatalogueIsPrunedAndTitled) {
  SampleInstallation inst;
  inst.rewrite("FILES.tbl", [](std::string& t) {
    replaceOnce(t, "t6 | T6 |", "# t6 | T6 |");        // not registered: its row is pruned
    replaceOnce(t, "# per | PERS |", "per | PERS |");  // a personnel register registered
    // The installation tells apart what the program titles alike; a blank title says nothing.
    replaceOnce(t, "s1 | S1 | SAL\\ | Foaie colectiva de prezenta | Prezenta",
                "s1 | S1 | SAL\\ | Foaie de prezenta pe ore | Pontaj");
    replaceOnce(t, "t9 | T9 | SAL\\ | Fise de certificate medicale |", "t9 | T9 | SAL\\ |  |");
  });
  xbase::Session s;
  openSession(s, inst.path());
  int s_ = salFindex(s, "S_");
  ASSERT_GT(s_, 0);
  EXPECT_EQ(setFis(s, s_), data::Registry(s).indexOf("s_"));
  EXPECT_EQ(static_cast<int>(s.variable("X_FIL")->num()), data::Registry(s).indexOf("s_"));
  EXPECT_EQ(setFis(s, 0), 0);
  EXPECT_EQ(salFindex(s, "T6"), 0);
  EXPECT_EQ(salFindex(s, "PER"), 2);  // the personnel register takes the place of P_
  auto& rows = s.variable("X_FISIERE")->items();
  EXPECT_EQ(rowText(rows[salFindex(s, "T7") - 1], kRowTitle), "Obligatii pe angajat");
  EXPECT_EQ(rowText(rows[salFindex(s, "T7") - 1], kRowNoun), "Obligatie");
  EXPECT_EQ(rowText(rows[s_ - 1], kRowTitle), "Stat de salarii");
  EXPECT_EQ(rowText(rows[salFindex(s, "S1") - 1], kRowTitle), "Foaie de prezenta pe ore");
  EXPECT_EQ(rowText(rows[salFindex(s, "S1") - 1], kRowNoun), "Pontaj");
  EXPECT_EQ(rowText(rows[salFindex(s, "T1") - 1], kRowTitle), "Foaie colectiva de prezenta");
  EXPECT_EQ(rowText(rows[salFindex(s, "T9") - 1], kRowTitle), "Fise de certificate medicale");
  EXPECT_EQ(rowText(rows[0], kRowCode), "L_");
  // T8's companions.
  const auto& t8 = rows[salFindex(s, "T8") - 1].items();
  ASSERT_TRUE(t8[kRowWriteCompanions - 1].isArray());
  EXPECT_EQ(t8[kRowWriteCompanions - 1].items().size(), 2u);
  EXPECT_EQ(t8[kRowOpenCompanions - 1].items().size(), 7u);
}

// Every bad installation ends the start with its message and level.
TEST(Startup, BadInstallationsEndWithTheirMessages) {
  ScopedEnv unset("PAYORA_T_UNSET", nullptr);
  struct Case {
    const char* what;
    std::function<void(SampleInstallation&)> spoil;
    std::string message;
    int level;
  } cases[] = {
      {"no catalogue", [](auto& i) { fs::remove(i.path("FILES.DBF")); },
       "Acces nereusit la FILES.DBF", 1},
      {"company file missing", [](auto& i) { fs::remove(i.path("SYS/SOCIET.DBF")); },
       "Fisierul Societate absent !", 1},
      {"applications missing", [](auto& i) { fs::remove(i.path("SYS/APLIC.DBF")); },
       "Fisierul Aplicatii absent !", 1},
      {"list catalogue missing", [](auto& i) { fs::remove(i.path("SYS/LISTE.DBF")); },
       "Catalogul de liste absent !", 1},
      {"temporary folder missing", [](auto& i) { fs::remove_all(i.path("TMP")); },
       "Catalogul de fisiere temporare absent !", 1},
      {"state file not registered",
       [](auto& i) { i.rewrite("FILES.tbl", [](auto& t) { replaceOnce(t, "stat |", "#"); }); },
       "Fisierul Stare absent !", 1},
      {"event log not registered",
       [](auto& i) { i.rewrite("FILES.tbl", [](auto& t) { replaceOnce(t, "hlog |", "#"); }); },
       "Jurnal operatii nedefinit !", 1},
      {"no record for this application",
       [](auto& i) {
         i.rewrite("SYS/APLIC.tbl", [](auto& t) { replaceOnce(t, "S | Sal", "Q | Sal"); });
       },
       "Aplicatie nepermisa !", 1},
      {"older database",
       [](auto& i) {
         i.rewrite("SYS/APLIC.tbl", [](auto& t) { replaceOnce(t, "V 7.C0.1", "V 6.B2.0"); });
       },
       "Programul: V 7.C0.1, iar baza de date: V 6.B2.0", 1},
      {"working date not in the periods",
       [](auto& i) {
         i.rewrite("SYS/STARE.tbl", [](auto& t) { replaceOnce(t, "20260331", "20250331"); });
       },
       "Perioada curenta lipseste din Perioade !", 1},
      {"unset variable in a path",
       [](auto& i) {
         i.rewrite("FILES.tbl", [](auto& t) {
           replaceOnce(t, "SOCIET | SYS\\", "SOCIET | %PAYORA_T_UNSET%\\SYS\\");
         });
       },
       "variabila de mediu: PAYORA_T_UNSET nu este definita !", 1},
      {"malformed variable in a path",
       [](auto& i) {
         i.rewrite("FILES.tbl",
                   [](auto& t) { replaceOnce(t, "SOCIET | SYS\\", "SOCIET | %PAY-X%\\SYS\\"); });
       },
       "variabila de mediu incorecta la mapare: %PAY-X%", 1},
  };
  for (const auto& c : cases) {
    SampleInstallation inst;
    c.spoil(inst);
    xbase::Session s;
    auto [message, level] = endOf([&] { openSession(s, inst.path()); });
    EXPECT_EQ(message, c.message) << c.what;
    EXPECT_EQ(level, c.level) << c.what;
  }
}

TEST(Startup, PathClimbingAboveItsRootIsRefused) {
  SampleInstallation inst;
  std::string climb = "SOCIET | \\..\\x\\";
  inst.rewrite("FILES.tbl", [&](auto& t) { replaceOnce(t, "SOCIET | SYS\\", climb); });
  xbase::Session s;
  auto [message, level] = endOf([&] { openSession(s, inst.path()); });
  EXPECT_TRUE(message.starts_with("Catalog eronat ")) << message;
  EXPECT_EQ(level, 2);
}

TEST(Startup, AnAliasTheProgramDoesNotDeclareDoesNotStopTheStart) {
  SampleInstallation inst;
  ScopedEnv fil0("Q_FIL0", nullptr);
  inst.rewrite("FILES.tbl", [](auto& t) { t += "zzz | ZZZ | SYS\\ | Necunoscut\n"; });
  xbase::Session s;
  openSession(s, inst.path());
  data::Registry reg(s);
  EXPECT_TRUE(reg.consistent());
  EXPECT_EQ(reg.name(reg.size()), inst.path() + "SYS/ZZZ");  // registered, never reachable
  EXPECT_EQ(s.variable("FIL_ZZZ"), nullptr);
  EXPECT_FALSE(var(s, "PERIOADA").empty());
}

// A frontend that lets the other station go when the retry question comes, as a user would
// answer " Reluare " once the colleague has closed the file.
class ReleasingFrontend : public testing::FakeFrontend {
 public:
  std::unique_ptr<testing::Holder> other;
  bool askRetry(const std::string& text) override {
    questions.push_back(text);
    bool again = other != nullptr;
    other.reset();
    return again;
  }
};

TEST(Startup, ATableHeldExclusivelyElsewhereRetriesThenAsks) {
  ScopedEnv fil0("Q_FIL0", nullptr);
  {
    // Reluare once, then Abandon: two series of attempts, and the start ends.
    SampleInstallation inst;
    testing::Holder other(inst.path("SYS/SOCIET.DBF"), 'E');
    xbase::Session s;
    auto ui = std::make_shared<testing::FakeFrontend>();
    ui->answers = {true, false};
    data::setFrontend(s, ui);
    auto [message, level] = endOf([&] { openSession(s, inst.path()); });
    EXPECT_EQ(message, "Acces nereusit la Societati");
    EXPECT_EQ(level, 1);
    EXPECT_EQ(ui->questions,
              std::vector<std::string>(2, "Incerc sa deschid PARTAJAT fisierul Societati"));
    EXPECT_EQ(ui->pauses.size(), 20u) << "ten one-second waits in each series";
  }
  // The other station closes the file while the question is up: Reluare goes on with the start.
  SampleInstallation inst;
  xbase::Session s;
  auto ui = std::make_shared<ReleasingFrontend>();
  ui->other = std::make_unique<testing::Holder>(inst.path("SYS/SOCIET.DBF"), 'E');
  data::setFrontend(s, ui);
  openSession(s, inst.path());
  EXPECT_EQ(ui->questions.size(), 1u);
  EXPECT_EQ(socData(s).text(), "Tipomures");
}

TEST(Startup, AReadOnlyStateFileGivesAConsultationSession) {
  ScopedEnv fil0("Q_FIL0", nullptr);
  auto refuse = [](const std::string& file) { return file.ends_with("STARE.DBF") ? EACCES : 0; };
  SampleInstallation inst;
  {
    xbase::Session s;
    data::state(s).writeRefusal = refuse;
    openSession(s, inst.path());
    EXPECT_TRUE(systemRecords(s).readOnlySession);
    EXPECT_EQ(data::setAccesMode(s), "R");
    data::Registry reg(s);
    // The state file stays open for the session, read-only.
    dbf::Table* stat = data::workAreas(s).table(reg.indexOf("stat"));
    ASSERT_NE(stat, nullptr);
    EXPECT_TRUE(stat->readOnly());
    // Every table opens read-only, whatever the caller asks.
    ASSERT_TRUE(data::useAlias(s, "comp", nullptr, "W"));
    EXPECT_TRUE(data::workAreas(s).current()->readOnly());
    EXPECT_EQ(var(s, "PERIOADA"), "2026.03");
  }
  // The whole program starts and ends normally.
  xbase::Session s;
  data::state(s).writeRefusal = refuse;
  data::setFrontend(s, std::make_shared<testing::FakeFrontend>());
  std::FILE* console = std::tmpfile();
  EXPECT_EQ(runProgram(s, inst.path(), "", console), 0);
  std::fclose(console);
}

TEST(Startup, EmptyWorkingDateStartsWithoutPeriodAndLastPeriodIsItsOwnSuccessor) {
  {
    SampleInstallation inst;
    inst.rewrite("SYS/STARE.tbl", [](auto& t) { replaceOnce(t, "20260331", ""); });
    xbase::Session s;
    openSession(s, inst.path());
    EXPECT_EQ(var(s, "PERIOADA"), "");
  }
  SampleInstallation inst;
  inst.rewrite("SYS/STARE.tbl", [](auto& t) { replaceOnce(t, "20260331", "20261231"); });
  xbase::Session s;
  openSession(s, inst.path());
  EXPECT_EQ(var(s, "PERIOADA"), "2026.12");
  EXPECT_EQ(var(s, "U_PERIOADA"), "2026.12");
  EXPECT_EQ(var(s, "U_NUMEPERIOADA"), "Decembrie 2026");
}

TEST(Startup, ConfigurationSetsTheEpoch) {
  SampleInstallation inst;
  inst.rewrite("SYS/STARE.tbl",
               [](auto& t) { replaceOnce(t, "20260331 | |", "20260331 | 1980X |"); });
  xbase::Session s;
  openSession(s, inst.path());
  EXPECT_EQ(s.settings.epoch, 1980);
  EXPECT_EQ(var(s, "X_CONFIGHS"), "1980X");
}

TEST(Startup, EndPrintsLinesChainAndExitCode) {
  xbase::Session s;
  auto ui = std::make_shared<testing::FakeFrontend>();
  data::setFrontend(s, ui);
  declareMainVariables(s);
  struct Case {
    int level;
    const char* message;
    const char* expect;  // what follows the start of the output, before the end line
  } cases[] = {
      {0, "", ""},
      {0, "Gata", "\nGata\n"},
      {1, "Aplicatie nepermisa !", "\nEROARE: Aplicatie nepermisa !\n\n"},
      {2, "Catalog eronat x ! ",
       "\nEROARE: Catalog eronat x ! \nApelat din INNER (20)  \nApelat din OUTER (10)  \n\n"},
      {3, "x", "\nEROARE: x\nApelat din OUTER (10)  \n\n"},
  };
  for (const auto& c : cases) {
    char* buf = nullptr;
    size_t len = 0;
    std::FILE* out = open_memstream(&buf, &len);
    int code = -1;
    {
      data::CallFrame outer(s, "OUTER", 10);
      data::CallFrame inner(s, "INNER", 20);
      try {
        data::endSession(s, c.level, c.message);
      } catch (const xbase::SessionEnd& e) {
        code = finishSession(s, e, out);
      }
    }
    std::fclose(out);
    std::string text(buf, len);
    std::free(buf);
    EXPECT_EQ(code, c.level);
    EXPECT_TRUE(text.starts_with(c.expect)) << text;
    EXPECT_TRUE(text.substr(std::string(c.expect).size()).starts_with("Payora V 7.C0.1 sfirsit : "))
        << text;
    EXPECT_EQ(var(s, "X_OPER"), "!");
  }
  // Before the interface exists each message is also a console alert.
  ASSERT_EQ(ui->alerts.size(), 4u);
  EXPECT_EQ(ui->alerts[0], "Gata...");
  EXPECT_EQ(ui->alerts[1], "EROARE: Aplicatie nepermisa !...");
}

// The session's functions as stored formulas and scripts call them.
TEST(Startup, StoredTextReachesTheSessionFunctions) {
  SampleInstallation inst;
  ScopedEnv fil0("Q_FIL0", nullptr);
  ScopedEnv station("STATION", "ST03");
  xbase::Session s;
  auto ui = std::make_shared<testing::FakeFrontend>();
  data::setFrontend(s, ui);
  openSession(s, inst.path());
  auto show = [&](const std::string& text) {
    xbase::Value v = xbase::evaluate(s, text);
    if (v.isLogical()) return std::string(v.boolean() ? ".T." : ".F.");
    if (v.isNumber()) return std::to_string(static_cast<long>(v.num()));
    return v.isText() ? v.text() : std::string("?");
  };
  struct Case {
    const char* expression;
    const char* result;
  } cases[] = {
      {"X_SETFIS(SAL_FINDEX('S_')) == FIL_S_ .AND. X_FIL == FIL_S_", ".T."},
      {"X_INDEX == SAL_FINDEX('S_')", ".T."},
      {"X_SETFIS(0)", "0"},
      {"X_FIL", "0"},
      {"SAL_FINDEX('ZZ')", "0"},
      {"ABANDONINIT()", ".F."},
      {"ABANDONINIT(.T.)", ".T."},
      {"ABANDONINIT('da')", ".T."},  // only a logical changes it
      {"ABANDONINIT(.F.)", ".F."},
      {"VF_APL('S', @X_1, @X_2)", ".T."},
      {"X_1 + STR(X_2, 2)", "PAYORA 0"},
      {"VF_APL('Q', @X_1, @X_2)", ".F."},
      {"'[' + X_1 + ']'", "[]"},
      {"Q_STATID()", "03"},
      {"Q_IDLE('<')", ".F."},
      {"X_SOCPROG() + '/' + X_SOCDATA()", "Contexpert/Tipomures"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(c.expression), c.result) << c.expression;

  // Titles come back from the file catalogue into the rows the filter lets through.
  xbase::evaluate(s, "X_FISIERE[SAL_FINDEX('T7')][2] := 'x'");
  xbase::evaluate(s, "X_FISIERE[SAL_FINDEX('N8')][2] := 'y'");
  EXPECT_EQ(show("SAL_GETNAMEXFIS({|r| r[1] == 'T7'})"), ".T.");
  EXPECT_EQ(show("X_FISIERE[SAL_FINDEX('T7')][2]"), "Obligatii pe angajat");
  EXPECT_EQ(show("X_FISIERE[SAL_FINDEX('N8')][2]"), "y");
  EXPECT_EQ(show("SAL_GETNAMEXFIS()"), ".T.");
  EXPECT_EQ(show("X_FISIERE[SAL_FINDEX('N8')][2]"), "Asigurati D112");
  // A caller's open catalogue stays open where it was.
  EXPECT_EQ(show("Q_USEALIAS('file')"), ".T.");
  EXPECT_EQ(show("file->(RECNO())"), "1");
  xbase::evaluate(s, "file->(DBGOTO(3))");
  EXPECT_EQ(show("SAL_GETNAMEXFIS()"), ".T.");
  EXPECT_EQ(show("SELECT('file')"), "1");
  EXPECT_EQ(show("file->(RECNO())"), "3");
  xbase::evaluate(s, "Q_CLOSEALIAS('file')");
  // A catalogue held by another station cannot be read: false after the waits and the question.
  testing::Holder other(inst.path("FILES.DBF"), 'E');
  EXPECT_EQ(show("SAL_GETNAMEXFIS()"), ".F.");
  EXPECT_EQ(ui->questions.size(), 1u);
}

// Q_END called from stored text with lines: the lines between empty lines on the console; before
// the interface exists the message is still the console alert, and batch mode shows nothing.
TEST(Startup, EndWithLinesFromStoredTextAndInBatchMode) {
  struct Case {
    bool batch;
    std::vector<std::string> alerts;
  } cases[] = {{false, {"EROARE: Oprire..."}}, {true, {}}};
  for (const auto& c : cases) {
    xbase::Session s;
    auto ui = std::make_shared<testing::FakeFrontend>();
    data::setFrontend(s, ui);
    declareMainVariables(s);
    registerCoreFunctions(s);
    setVar(s, "APELBAT", xbase::Value::logical(c.batch));
    char* buf = nullptr;
    size_t len = 0;
    std::FILE* out = open_memstream(&buf, &len);
    int code = -1;
    try {
      xbase::evaluate(s, "Q_END(1, 'Oprire', {'Titlu', 'linia 1', 'linia 2'})");
    } catch (const xbase::SessionEnd& e) {
      code = finishSession(s, e, out);
    }
    std::fclose(out);
    std::string text(buf, len);
    std::free(buf);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(text.starts_with("\nTitlu\nlinia 1\nlinia 2\n\n\nPayora V 7.C0.1 sfirsit : "))
        << text;
    EXPECT_EQ(ui->alerts, c.alerts) << c.batch;
  }
}

}  // namespace
}  // namespace payora::core
