// The dictionary's exports and listings over a small dictionary of its own: S_ with a condition
// component, a number with a calculation formula, and a bonus with two calculation formulas and
// export formulas for E1, whose own components read CIMP(1) and CIMP(2). The export mode of the
// form and its formula window are typed on a headless console; the three listings are compared
// line by line; the list file goes to the screen viewer and to a stand-in for the spooler. The
// rule that keeps a condition from changing under formulas keyed by its values is here too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/access_test.h"
#include "data/environment.h"
#include "data/registry.h"
#include "engine/dictionary_fixture.h"
#include "engine/dictionary_listings.h"
#include "engine/dictionary_window.h"
#include "engine/dictionary_window_form.h"
#include "engine/export_formula.h"
#include "engine/export_layouts.h"
#include "platform/term/keys.h"
#include "platform/xbase/lib/text.h"
#include "support/played_console.h"
#include "ui/listing_output.h"
#include "ui/ui_fixture.h"
#include "ui/ui_state.h"

namespace payora::engine {
namespace {

namespace k = term::key;
using testing::Def;
using xbase::Value;

// The fixture builds a dictionary of its own over a DictionaryInstallation whose session s it
// shares. The access hook records each operation letter asked for in asked and refuses those found
// in refused.
class DictionaryExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::attachConsole(s, &con);
    ui::setPalettes(s, ui::testing::samplePalettes());
    core::setAccessTest(s, [this](xbase::Session&, std::string_view op, std::string_view) {
      asked += std::string(op);
      // This is a substring search, so refused "P" refuses any operation whose text contains P.
      return refused.find(std::string(op)) == std::string::npos;
    });
    // The list files go to the installation's temporary folder.
    s.declarePublic("FIL_TMP", Value());
    registerSysTable("tmp", "TMP");

    // S_01 is character and 3 wide, the only character component here, so it is the one usable as
    // a condition.
    inst.add({.code = "S_01", .name = "Tip contract", .type = 'C', .width = 3});
    inst.add({.code = "S_10",
              .name = "Salar de baza",
              .width = 10,
              .ff = "X",
              .fg = "M",
              .ll = "X T",
              .fini = "0",
              .tf = "Salar",
              .tg = "Salar baza"});
    // S_20 is conditioned by S_01, so its formulas are keyed by S_01's values (CI, CN, LG in the
    // tests) or by the catch-all.
    inst.add({.code = "S_20",
              .name = "Spor",
              .width = 12,
              .decimals = 2,
              .cond = "S_01",
              .fg = " C",
              .fini = "S_10 * 0.1",
              .fval = ".AND. S_20 >= 0"});
    // E1COND makes S_01 the condition of S_20's E1 export formulas as well.
    setField("S_20", "E1COND", "S_01");
    setField("S_10", "TL1", "Salar");
    setField("S_10", "TL2", "de baza");
    // The key of 30 tildes is the catch-all, and "  " marks calculation formulas as opposed to
    // "E1" exports.
    inst.formula("S_10", "  ", std::string(30, '~'), "S_10");
    inst.formula("S_20", "  ", "CI ", "S_10 * 0.15");
    inst.formula("S_20", "  ", std::string(30, '~'), "S_10 * 0.1");
    // Braces hold the columns and ';' starts the second list. Under CI, column 01 is S_20 in list
    // 1 and -S_20 in list 2, and column 02 is 'CI' in list 1 only, as the export listing shows.
    inst.formula("S_20", "E1", "CI ", "{S_20}{'CI'};{-S_20}");
    inst.formula("S_20", "E1", std::string(30, '~'), "{S_20}");
    // The export file's own components read the columns.
    inst.add({.code = "E110", .name = "Valoare", .width = 12, .decimals = 2});
    inst.add({.code = "E120", .name = "Marca", .type = 'C', .width = 6});
    inst.formula("E110", "  ", std::string(30, '~'), "CIMP(1)");
    inst.formula("E120", "  ", std::string(30, '~'), "Cimp( 2 )");
    // Only layout 01 is offered: 02 has TIPL "A" and 03 has no name.
    inst.layout("S_", "7", "01", "EXPORT  ", {{"DENUM", "Export contabil"}, {"TIPL", "C"}});
    inst.layout("S_", "7", "02", "EXPORT  ", {{"DENUM", "Export pe articole"}, {"TIPL", "A"}});
    inst.layout("S_", "7", "03", "EXPORT  ", {{"TIPL", "C"}});
    inst.closeAll();
    inst.select("S_");
  }
  void TearDown() override {
    for (const auto& u : con.unmet) ADD_FAILURE() << "never shown: " << u;
    EXPECT_TRUE(con.steps.empty()) << con.steps.size() << " steps left unplayed";
  }
  // Writes value into field on every cmps record whose COMP equals code, locking each record
  // around the write. A failed ASSERT returns only from this helper.
  void setField(const std::string& code, const char* field, const std::string& value) {
    ASSERT_TRUE(data::useAlias(s, "cmps"));
    dbf::Table* t = inst.areas().current();
    for (t->goTop(); !t->eof(); t->skip(1))
      if (xbase::rtrim(t->getField(t->fieldPos("COMP")).text()) == code) {
        ASSERT_TRUE(t->lockRecord());
        t->putField(t->fieldPos(field), Value::character(value));
        t->commit();
        t->unlock();
      }
  }
  template <class F>
  void play(F f) {
    try {
      f();
    } catch (const term::HeadlessInputExhausted&) {
    }
  }
  std::vector<FormulaValues> exportFormulas(const std::string& code) {
    return componentFormulas(s, code, "E1");
  }
  // The listing's body as lines, the blocks one after the other.
  static std::vector<std::string> body(const ui::Listing& l) {
    std::vector<std::string> out;
    for (const auto& b : l.blocks)
      for (const auto& line : b) out.push_back(xbase::rtrim(line));
    return out;
  }

  // Registers the table `name` of the installation's SYS folder as `alias`, with the index
  // `name`.NTX on `key` when there is one.
  void registerSysTable(const char* alias, const std::string& name, const std::string& key = "") {
    data::Registry reg(s);
    data::RegistryEntry e;
    e.folder = inst.path("SYS") + "/";
    e.name = e.folder + name;
    e.indexFiles.assign(data::kIndexSlots, "");
    if (!key.empty()) {
      e.indexFiles[0] = e.name + ".NTX";
      e.key = key;
    }
    reg.setIndex(alias, reg.append(e));
  }

  testing::DictionaryInstallation inst;
  xbase::Session& s = inst.s;
  testing::PlayedConsole con{25, 80};
  std::string asked, refused;
};

TEST_F(DictionaryExportTest, OnlyNamedFieldExportsToACatalogueFileAreOffered) {
  auto exports = dictionaryExports(s, "S_");
  ASSERT_EQ(exports.size(), 1u);
  EXPECT_EQ(exports[0].code, "E1");
  EXPECT_EQ(exports[0].number, "01");
  EXPECT_EQ(exports[0].title, "Export contabil");
  EXPECT_TRUE(dictionaryExports(s, "P_").empty());
}

TEST_F(DictionaryExportTest, ColumnTitlesComeFromTheExportFileComponentsThatReadThem) {
  auto titles = cmpeGetTitle(s, "E1", false);
  // The titles always come as 15 slots, empty for columns no E1 component reads; an export with no
  // components gives 15 empty ones.
  ASSERT_EQ(titles.size(), 15u);
  EXPECT_EQ(titles[0], "Valoare");
  EXPECT_EQ(titles[1], "Marca");
  for (std::size_t i = 2; i < titles.size(); ++i) EXPECT_EQ(titles[i], "") << i;
  auto typed = cmpeGetTitle(s, "E1", true);
  EXPECT_EQ(typed[0], "Valoare [N 12.2]");
  EXPECT_EQ(typed[1], "Marca [C 6]");
  EXPECT_EQ(cmpeGetTitle(s, "E2", false), std::vector<std::string>(15));

  struct Case {
    const char* formula;
    std::vector<int> columns;
  } cases[] = {
      {"CIMP(1)", {1}}, {"cimp ( 12 ) + CIMP(3)", {12, 3}},     {"XCIMP(3)", {}}, {"CIMP(A)", {}},
      {"CIMP(0)", {0}}, {"IIF(CIMP(2)>0, CIMP(2), 0)", {2, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(cimpColumns(c.formula), c.columns) << c.formula;
}

TEST_F(DictionaryExportTest, TheExportFormShowsTheExportAndSavesItsCondition) {
  con.when("MODIFICARE CIMP / Stat de salarii", {});
  con.then("Export        : E1 - Export contabil", [this] {
    std::string screen = con.text();
    // The calculation fields are not on the export form.
    EXPECT_EQ(screen.find("Formula validare"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Fereastra fisier"), std::string::npos) << screen;
  });
  // Ctrl-Y clears the name; after Enter the next Ctrl-Y clears the condition.
  con.when("", {k::kCtrlY});
  con.type("", "Salar export", {k::kEnter, k::kCtrlY});
  con.type("", "S_20", {k::kEnter});
  // S_20 is numeric, so it cannot be a condition.
  con.when("Cimp conditie trebuie sa fie de tip C !", {k::kCtrlY});
  con.type("", "S_77", {k::kEnter});
  con.when("Cimp conditie inexistent !", {k::kCtrlY});
  con.type("", "S_01", {k::kCtrlW});
  play([&] { EXPECT_TRUE(cmpsEdit(s, "S_10", false, "E1")); });
  auto d = readDefinition(s, "S_10");
  ASSERT_TRUE(d);
  EXPECT_EQ(xbase::rtrim(d->name), "Salar export");
  EXPECT_EQ(xbase::rtrim(d->exportCond[0]), "S_01");
  // The rest of the definition is as it was.
  EXPECT_EQ(xbase::rtrim(d->cond), "");
  EXPECT_EQ(d->width, 10);
  EXPECT_EQ(xbase::rtrim(d->fini), "0");
  // Editing in export mode asks for the "E" right, and asks only once.
  EXPECT_EQ(asked, "E");

  // With export formulas keyed by the condition's values the condition is not reached: Enter
  // on the name ends the form.
  con.when("MODIFICARE CIMP / Stat de salarii", {k::kCtrlY});
  con.type("", "Spor export", {k::kEnter});
  play([&] { EXPECT_TRUE(cmpsEdit(s, "S_20", false, "E1")); });
  d = readDefinition(s, "S_20");
  EXPECT_EQ(xbase::rtrim(d->name), "Spor export");
  EXPECT_EQ(xbase::rtrim(d->exportCond[0]), "S_01");
}

// The formulas are keyed by the condition's values: the condition changes only over none or a
// single catch-all formula, which is keyed again to the new condition's width.
TEST_F(DictionaryExportTest, TheConditionChangesOnlyOverACatchAllFormula) {
  // S_01 has no formula and S_10 only a catch-all, so both may change condition. S_20 has formulas
  // keyed CI, so it may not.
  EXPECT_TRUE(conditionEditable(s, "S_01"));   // no formula
  EXPECT_TRUE(conditionEditable(s, "S_10"));   // one catch-all
  EXPECT_FALSE(conditionEditable(s, "S_20"));  // keyed by S_01's values
  EXPECT_FALSE(conditionEditable(s, "S_20", "E1"));
  EXPECT_TRUE(conditionEditable(s, "S_10", "E1"));

  // S_10: name, width, decimals, then the condition.
  con.when("MODIFICARE CIMP / Stat de salarii", {k::kEnter, k::kEnter, k::kEnter});
  con.type("", "S_01", {k::kCtrlW});
  play([&] { EXPECT_TRUE(cmpsEdit(s, "S_10")); });
  EXPECT_EQ(xbase::rtrim(readDefinition(s, "S_10")->cond), "S_01");
  auto formulas = componentFormulas(s, "S_10", "  ");
  ASSERT_EQ(formulas.size(), 1u);
  // The catch-all key is re-cut to S_01's width of 3: three tildes padded with 27 spaces to 30.
  EXPECT_EQ(formulas[0].tipf, xbase::padRight("~~~", 30));
  EXPECT_EQ(formulas[0].text, "S_10");
}

TEST_F(DictionaryExportTest, ExportFormulasAreViewedAndAddedColumnByColumn) {
  // View: Tab opens the export formulas, Enter the first one with its column titles.
  con.when("VIZUALIZARE CIMP / Stat de salarii", {k::kTab});
  // Enter opens the first formula, CI, whose columns show their titles from E110 and E120.
  con.when("Formule de export E1 S_20", {k::kEnter});
  con.then("VIZUALIZARE FORMULA EXPORT", [this] {
    std::string screen = con.text();
    EXPECT_NE(screen.find("01. Valoare"), std::string::npos) << screen;
    EXPECT_NE(screen.find("02. Marca"), std::string::npos) << screen;
    EXPECT_NE(screen.find("'CI'"), std::string::npos) << screen;
    EXPECT_NE(screen.find("-S_20"), std::string::npos) << screen;
  });
  con.when("", {k::kEsc});
  con.when("!VIZUALIZARE FORMULA EXPORT", {k::kEsc});
  con.when("!Formule de export E1", {k::kEsc});
  play([&] { cmpsView(s, "S_20", "E1"); });

  // Add: the condition value, a formula refused for its syntax, then two columns of list 1.
  con.when("MODIFICARE CIMP / Stat de salarii", {k::kTab});
  con.when("Formule de export E1 S_20", {k::alt('A')});
  // "S_20 *" is incomplete, so it is refused; Ctrl-Y clears it before the corrected formula. Two
  // Enters then reach column 02 of list 1.
  con.type("ADAUGARE FORMULA EXPORT", "CN", {k::kEnter});
  con.type("", "S_20 *", {k::kEnter});
  con.when("Eroare de sintaxa !", {k::kCtrlY});
  con.type("", "S_20 * 2", {k::kEnter, k::kEnter});
  con.type("", "'CN'", {k::kCtrlW});
  con.when("!ADAUGARE FORMULA EXPORT", {k::kEsc});
  con.when("!Formule de export E1", {k::kEsc});
  play([&] { cmpsEdit(s, "S_20", false, "E1"); });
  auto formulas = exportFormulas("S_20");
  ASSERT_EQ(formulas.size(), 3u);
  // The formulas come back in key order, CI, CN and the catch-all, so CN is the middle one, stored
  // as braces per column.
  EXPECT_EQ(xbase::rtrim(formulas[1].tipf), "CN");
  EXPECT_EQ(formulas[1].text, "{S_20 * 2}{'CN'}");
  // The calculation formulas are untouched.
  EXPECT_EQ(componentFormulas(s, "S_20", "  ").size(), 2u);
}

TEST_F(DictionaryExportTest, TheDescriptionListing) {
  // The dictionary window's browse keeps its place in the table the listing walks.
  ASSERT_TRUE(data::useAlias(s, "cmps"));
  dbf::Table& cmps = *inst.areas().current();
  cmps.setOrder(0);
  cmps.goTo(2);
  ui::Listing l = dictionaryListing(s, DictionaryListing::Description);
  EXPECT_EQ(cmps.recno(), 2u);
  EXPECT_EQ(cmps.order(), 0);
  EXPECT_EQ(l.title, "Lista de cimpuri / Stat de salarii / descriere completa");
  EXPECT_EQ(l.code, "CMPSS_");
  const std::vector<std::string> expected = {
      "S_01   Tip contract                   Cod                    3   0"
      "                       Deschis",
      "                               12345678901234567890",
      "       Ferestre fisier       :",
      "       Ferestre articol      :",
      "       Liste                 :",
      "",
      "S_10   Salar de baza                  Numeric               10   0"
      "                       Deschis",
      "                               12345678901234567890",
      "       Ferestre fisier       : X",
      "       Ferestre articol      : M",
      "       Liste                 : X T",
      "       Titlu fereastra fisier: Salar",
      "       Eticheta articol      : Salar baza",
      "       Titlu lista 1         : Salar",
      "       Titlu lista 2         : de baza",
      "       Formula initializare  : 0",
      "       CAL: ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~ =",
      "            S_10",
      "",
      "S_20   Spor                           Numeric               12   2 S_01"
      "                  Deschis",
      "                               12345678901234567890",
      "       Ferestre fisier       :",
      "       Ferestre articol      :  C",
      "       Liste                 :",
      "       Formula initializare  : S_10 * 0.1",
      "       Formula validare      : .AND. S_20 >= 0",
      "       CAL: CI =",
      "            S_10 * 0.15",
      "       CAL: ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~ =",
      "            S_10 * 0.1",
      "",
  };
  EXPECT_EQ(body(l), expected);
}

TEST_F(DictionaryExportTest, TheFormulaListing) {
  ui::Listing l = dictionaryListing(s, DictionaryListing::Formulas);
  EXPECT_EQ(l.title, "Lista de cimpuri / Stat de salarii / formule de calcul");
  // A key of 30 tildes is printed as is, padded to the 30-wide key column.
  const std::string any(30, '~');
  const std::vector<std::string> expected = {
      "S_01   Tip contract",
      "",
      "S_10   Salar de baza",
      "       MODIFICABIL MANUAL",
      "       " + any + " = S_10",
      "",
      "S_20   Spor",
      "       INITIALIZARE SPECIALA          = S_10 * 0.1",
      "       MODIFICABIL MANUAL",
      "       CI                             = S_10 * 0.15",
      "       " + any + " = S_10 * 0.1",
      "",
  };
  EXPECT_EQ(body(l), expected);
}

TEST_F(DictionaryExportTest, TheExportListing) {
  // A formula longer than a piece goes on under itself.
  inst.formula("S_20", "E1", "LG ", "{ROUND(S_20 * 1.05 + S_10 * 0.02 - 3, 2) + 100}");
  ui::Listing l = dictionaryListing(s, DictionaryListing::Export, "E1");
  EXPECT_EQ(l.title, "Lista de cimpuri / Stat de salarii / formule de export: Export contabil");
  const std::string pad7(7, ' ');
  // Each column line is the column number, the title padded to 30, list 1's piece padded to 36,
  // then list 2's.
  auto col = [&](const char* nn, const std::string& title, const std::string& f1,
                 const std::string& f2) {
    return xbase::rtrim(pad7 + nn + ". " + xbase::padRight(title, 30) + " " +
                        xbase::padRight(f1, 36) + " " + f2);
  };
  const std::vector<std::string> expected = {
      "S_20   Spor                           Cimp conditie: S_01",
      "       Conditia: CI",
      col("01", "Valoare", "S_20", "-S_20"),
      col("02", "Marca", "'CI'", ""),
      "",
      "       Conditia: LG",
      col("01", "Valoare", "ROUND(S_20 * 1.05 + S_10 * 0.02 - 3,", ""),
      xbase::rtrim(pad7 + std::string(34, ' ') + " " + xbase::padRight(" 2) + 100", 36)),
      col("02", "Marca", "", ""),
      "",
      "       Conditia: " + std::string(30, '~'),
      col("01", "Valoare", "S_20", ""),
      col("02", "Marca", "", ""),
      "",
  };
  EXPECT_EQ(body(l), expected);
}

TEST_F(DictionaryExportTest, TheWindowOffersTheExportsAfterASeparator) {
  // Enter opens the action menu, which lists the named catalogue export after the usual actions.
  con.when("Cimpuri / Stat de salarii", {k::kEnter});
  con.then("Vizualizare", [this] {
    std::string screen = con.text();
    EXPECT_NE(screen.find("E1 Export contabil"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Export pe articole"), std::string::npos) << screen;
  });
  con.when("", {k::kEsc, k::kEsc});
  play([&] { opCmps(s); });
}

// The listing is refused without the right to print, shown on the screen from its list file,
// and handed to the spooler when the printer is chosen.
TEST_F(DictionaryExportTest, AListingGoesToTheScreenOrThePrinter) {
  // Without the print right the listing is refused before any menu, and "P" is the only right
  // asked for.
  refused = "P";
  play([&] { EXPECT_FALSE(cmpsList(s, DictionaryListing::Formulas)); });
  EXPECT_EQ(asked, "P");
  refused.clear();

  // The register of printed lists, where the screen's list is recorded.
  {
    // The list register is created with an index on LISTCODE so that the screen's listing can be
    // recorded and found again.
    dbf::WorkAreas::create(inst.path("SYS/LISTE.DBF"), {{"APPL_CODE", 'C', 1, 0},
                                                        {"LISTCODE", 'C', 8, 0},
                                                        {"LISTNAME", 'C', 25, 0},
                                                        {"LDATE", 'D', 8, 0},
                                                        {"LTIME", 'C', 5, 0},
                                                        {"PG_WIDTH", 'N', 3, 0},
                                                        {"PG_LEN", 'N', 3, 0},
                                                        {"PG_NB", 'N', 5, 0},
                                                        {"LPRT", 'C', 10, 0},
                                                        {"LPAP", 'C', 10, 0},
                                                        {"LSEQ", 'N', 5, 0},
                                                        {"NB_UPD", 'N', 3, 0}});
    xbase::Session k;
    xbase::registerStandardLibrary(k);
    dbf::WorkAreas areas(k);
    // Opened exclusively to build the index, then closed before the session under test registers
    // it as lst.
    areas.use(inst.path("SYS/LISTE.DBF"), "", dbf::ShareMode::Exclusive);
    areas.current()->createIndex(inst.path("SYS/LISTE.NTX"), "LISTCODE", false);
    areas.close();
    s.declarePublic("FIL_LST", Value());
    registerSysTable("lst", "LISTE", "LISTCODE");
  }
  // Reads each register row as "code|name|pages" with its NB_UPD counter, from a separate session.
  auto registered = [this] {
    std::vector<std::pair<std::string, int>> out;
    xbase::Session k;
    dbf::WorkAreas areas(k);
    EXPECT_TRUE(areas.use(inst.path("SYS/LISTE.DBF"), "look", dbf::ShareMode::Shared));
    dbf::Table& t = *areas.current();
    for (t.goTop(); !t.eof(); t.skip(1))
      out.push_back({xbase::rtrim(t.getField(t.fieldPos("LISTCODE")).text()) + "|" +
                         t.getField(t.fieldPos("LISTNAME")).text() + "|" +
                         std::to_string(static_cast<int>(t.getField(t.fieldPos("PG_NB")).num())),
                     static_cast<int>(t.getField(t.fieldPos("NB_UPD")).num())});
    return out;
  };

  con.when("Listare lista de cimpuri", {k::kEnter});
  con.then("Lista de cimpuri / Stat de salarii / formule de calcul", [this] {
    std::string screen = con.text();
    EXPECT_NE(screen.find("INITIALIZARE SPECIALA          = S_10 * 0.1"), std::string::npos)
        << screen;
    EXPECT_NE(screen.find("Pag:1"), std::string::npos) << screen;
  });
  con.when("", {k::kEsc});
  play([&] { EXPECT_TRUE(cmpsList(s, DictionaryListing::Formulas)); });
  std::string screenFile = ui::listFilePath(s, ui::ListingDestination::Screen);
  std::ifstream in(screenFile, std::ios::binary);
  ASSERT_TRUE(in) << screenFile;
  std::stringstream all;
  all << in.rdbuf();
  // The screen's list file has no form feeds, and its last byte is 0x1A.
  EXPECT_EQ(all.str().find('\f'), std::string::npos);
  EXPECT_EQ(all.str().back(), '\x1A');
  const std::string screenCode = "ECRAN" + data::stationId();
  using Rows = std::vector<std::pair<std::string, int>>;
  // The screen's record is keyed ECRAN plus the station id. LISTNAME keeps the title's first 25
  // characters, "Lista de cimpuri / Stat d".
  EXPECT_EQ(registered(), (Rows{{screenCode + "|Lista de cimpuri / Stat d|1", 0}}));
  // Listed again: the same record, its counter raised.
  con.when("Listare lista de cimpuri", {k::kEnter});
  con.when("Pag:1", {k::kEsc});
  play([&] { EXPECT_TRUE(cmpsList(s, DictionaryListing::Formulas)); });
  // Listing again finds the same record by its code and raises its counter from 0 to 1 rather than
  // appending a row.
  EXPECT_EQ(registered(), (Rows{{screenCode + "|Lista de cimpuri / Stat d|1", 1}}));

  // The printer: a stand-in for lp records what it was given.
  std::string bin = inst.path("SYS/bin");
  std::filesystem::create_directory(bin);
  std::string record = inst.path("SYS/lp.args");
  {
    std::ofstream lp(bin + "/lp");
    // The stub writes each argument on its own line into record, then appends the file named by
    // its fourth argument.
    lp << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << record << "\n/bin/cat \"$4\" >> " << record
       << "\n";
  }
  std::filesystem::permissions(bin + "/lp", std::filesystem::perms::owner_all);
  const char* old = std::getenv("PATH");
  std::string keep = old ? old : "";
  // PATH holds only bin, so lp resolves to the stub; the stub calls cat by its full path for that
  // reason.
  setenv("PATH", bin.c_str(), 1);
  // Right moves the destination from the screen to the printer.
  con.when("Listare lista de cimpuri", {k::kRight, k::kEnter});
  play([&] { EXPECT_TRUE(cmpsList(s, DictionaryListing::Description)); });
  // Without lp the user is told so.
  std::filesystem::remove(bin + "/lp");
  con.when("Listare lista de cimpuri", {k::kRight, k::kEnter});
  con.when(ui::kNoPrinter, {k::kEsc});
  play([&] { EXPECT_FALSE(cmpsList(s, DictionaryListing::Description)); });
  // PATH is put back only after both printer runs.
  setenv("PATH", keep.c_str(), 1);

  std::ifstream args(record);
  std::stringstream got;
  got << args.rdbuf();
  std::string printed = got.str();
  // rfind at position 0 checks a prefix: -s, -t and the title come first, and the list file's path
  // follows as the fourth argument.
  EXPECT_EQ(printed.rfind("-s\n-t\nLista de cimpuri / Stat de salarii / descriere completa\n", 0),
            0u)
      << printed;
  EXPECT_NE(printed.find("/PRN"), std::string::npos) << printed;
  EXPECT_NE(printed.find("S_20   Spor"), std::string::npos) << printed;
  // Unlike the screen's file, the printer's copy carries a form feed.
  EXPECT_NE(printed.find('\f'), std::string::npos) << printed;
}

}  // namespace
}  // namespace payora::engine
