// The file verbs of an operation's expressions, run through whole-file operations of a small
// installation of the tests' own: FIS_ADAUGARE in its three modes (also from a personnel file
// that has no period into a statement kept per period), FIS_STERGERE with and without the
// operation's filter, FIS_REORG, FIS_ZSTERGERE, FIS_VALSUC, FIS_CORECTIE, CIMP_TOTAL, CIMP_CIT.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "app/wiring.h"
#include "calc_file_fixture.h"
#include "engine/formula_lookup.h"
#include "platform/term/headless_console.h"

namespace payora::workspace {
namespace {

using testing::operationRow;
using Rec = std::map<std::string, std::string>;

std::vector<Rec> live(const std::vector<Rec>& all) {
  std::vector<Rec> out;
  for (const auto& r : all)
    if (r.at("*").empty()) out.push_back(r);
  return out;
}

const Rec* find(const std::vector<Rec>& rs, const std::string& field1, const std::string& v1,
                const std::string& field2 = "", const std::string& v2 = "") {
  const Rec* hit = nullptr;
  for (const auto& r : rs)
    if (r.at(field1) == v1 && (field2.empty() || r.at(field2) == v2)) {
      EXPECT_EQ(hit, nullptr) << "two records of " << v1 << " " << v2;
      hit = &r;
    }
  return hit;
}

class CalcFileVerbsTest : public testing::CalcFileTest {};

// The statement of the month gets a record for every active person that has none yet; the
// person's record of the month stays as it was, the record of another month too.
TEST_F(CalcFileVerbsTest, AppendFromPersonnelKeepsExistingRecordsOfThePeriod) {
  open({operationRow("S_", "01", "FIS_ADAUGARE('P_', 'EMPTY(P_10)', 'T')")});
  ASSERT_TRUE(run("S_", "01"));
  auto st = live(inst.records("SAL/S_.DBF"));
  ASSERT_EQ(st.size(), 4u);
  const Rec* kept = find(st, "SS_00", "2026.01", "SS_03", "000001");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->at("SS_031"), "VECHI") << "mode T never changes a record";
  EXPECT_EQ(kept->at("SS_07"), "100");
  EXPECT_EQ(kept->at("NB_UPD"), "7");
  const Rec* other = find(st, "SS_00", "2025.12", "SS_03", "000002");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->at("NB_UPD"), "3");
  for (const char* person : {"000002", "000003"}) {
    const Rec* r = find(st, "SS_00", "2026.01", "SS_03", person);
    ASSERT_NE(r, nullptr) << person;
    EXPECT_EQ(r->at("NB_UPD"), "1");
    EXPECT_EQ(r->at("SS_11"), "0") << "not in the personnel file: its initial value";
  }
  EXPECT_EQ(find(st, "SS_00", "2026.01", "SS_031", "IONESCU")->at("SS_07"), "5200");
  EXPECT_EQ(find(st, "SS_03", "000004"), nullptr) << "a person who left is not selected";
  // A second run finds every record there and adds nothing.
  ASSERT_TRUE(run("S_", "01"));
  EXPECT_EQ(live(inst.records("SAL/S_.DBF")).size(), 4u);
}

TEST_F(CalcFileVerbsTest, AppendWithEmptyModeUpdatesTheRecordsFound) {
  open({operationRow("S_", "01", "FIS_ADAUGARE('P_', 'EMPTY(P_10)', '')")});
  ASSERT_TRUE(run("S_", "01"));
  auto st = live(inst.records("SAL/S_.DBF"));
  ASSERT_EQ(st.size(), 4u);
  const Rec* updated = find(st, "SS_00", "2026.01", "SS_03", "000001");
  ASSERT_NE(updated, nullptr);
  EXPECT_EQ(updated->at("SS_031"), "POPESCU");
  EXPECT_EQ(updated->at("SS_07"), "6500");
  EXPECT_EQ(updated->at("SS_11"), "5") << "a field the source has not stays";
  EXPECT_EQ(updated->at("NB_UPD"), "8");
}

// Mode "B": the records that satisfy the condition are reused in physical order, the ones the
// source does not need deleted, and more appended when they run out.
TEST_F(CalcFileVerbsTest, AppendReusingTheRecordsOfACondition) {
  struct Case {
    std::string condition;
    std::vector<std::string> persons;  // the live records' persons, physical order
    std::size_t total;                 // records including the deleted ones
  };
  for (const Case& c : {Case{"P_07 > 5000", {"000001", "000008", "000002"}, 4},
                        Case{"P_07 > 0", {"000001", "000008", "000002", "000003", "000004"}, 5}}) {
    SCOPED_TRACE(c.condition);
    inst.write("SAL/T1.tbl",
               "@ ST100 C7 | ST103 C6 | ST1031 C20 | ST111 N2 | NB_UPD N3\n"
               "% T1.NTX | ST100+ST103\n"
               "2026.01 | 000009 | A | 9 | 0\n"
               "2026.01 | 000008 | B | 1 | 0\n"
               "2026.01 | 000007 | C | 9 | 0\n"
               "2026.01 | 000006 | D | 9 | 0\n");
    xbase::Session fresh;
    data::setFrontend(fresh, frontend);
    inst.layouts(
        {operationRow("T1", "01", "FIS_ADAUGARE('P_', '" + c.condition + "', 'ST111 == 9')")});
    app::wire(fresh);
    core::openSession(fresh, inst.path());
    fresh.assign("PERIOADA", xbase::Value::character("2026.01"));
    ui::setBat(fresh, true, false, {});
    core::setFis(fresh, core::salFindex(fresh, "T1"));
    OpSalCall call;
    call.mode = "O";
    call.number = "01";
    call.message = true;
    ASSERT_TRUE(opSal(fresh, call));
    data::workAreas(fresh).closeAll();
    auto all = inst.records("SAL/T1.DBF");
    EXPECT_EQ(all.size(), c.total);
    std::vector<std::string> persons;
    for (const auto& r : live(all)) persons.push_back(r.at("ST103"));
    EXPECT_EQ(persons, c.persons);
    EXPECT_EQ(live(all)[0].at("ST1031"), "POPESCU") << "reused records take the source's fields";
    EXPECT_EQ(live(all)[0].at("ST111"), "9") << "and keep their own";
  }
}

TEST_F(CalcFileVerbsTest, AppendRefusesItsOwnFileAndAnUnknownOne) {
  open({operationRow("S_", "01", "X_1 := FIS_ADAUGARE('S_', '', 'T')"),
        operationRow("S_", "02", "X_2 := FIS_ADAUGARE('Q9', '', 'T')")});
  ASSERT_TRUE(run("S_", "01"));
  EXPECT_FALSE(s.variable("X_1")->boolean());
  ASSERT_TRUE(run("S_", "02"));
  EXPECT_FALSE(s.variable("X_2")->boolean());
  EXPECT_TRUE(said("Referinta incorecta: \"Q9\""));
  EXPECT_EQ(live(inst.records("SAL/S_.DBF")).size(), 2u);
}

// Without the operation's filter every record goes; with it only the filtered ones. A pack then
// removes them for good, an empty leaves nothing; the index agrees with the table each time.
TEST_F(CalcFileVerbsTest, DeletePackAndEmpty) {
  open({operationRow("S_", "01", "FIS_ADAUGARE('P_', '', 'T')"),
        operationRow("S_", "02", "FIS_STERGERE()", "S_03", "'000002'"),
        operationRow("S_", "03", "FIS_REORG()"), operationRow("S_", "04", "FIS_ZSTERGERE()"),
        operationRow("S_", "05", "FIS_STERGERE()")});
  ASSERT_TRUE(run("S_", "01"));
  ASSERT_EQ(inst.records("SAL/S_.DBF").size(), 5u);
  ASSERT_TRUE(run("S_", "02"));
  auto all = inst.records("SAL/S_.DBF");
  ASSERT_EQ(all.size(), 5u);
  for (const auto& r : all) EXPECT_EQ(r.at("*") == "*", r.at("SS_03") == "000002") << r.at("SS_03");
  ASSERT_TRUE(run("S_", "03"));
  all = inst.records("SAL/S_.DBF");
  ASSERT_EQ(all.size(), 3u);
  for (const auto& r : all) EXPECT_NE(r.at("SS_03"), "000002");
  EXPECT_EQ(::access(inst.path("SAL/RBS_.DBF").c_str(), F_OK), -1) << "no temporary file stays";
  // The index was rebuilt with the table: a key lookup finds each record.
  core::setFis(s, core::salFindex(s, "S_"));
  data::useAlias(s, "s_");
  dbf::Table* t = data::workAreas(s).current();
  ASSERT_TRUE(t->seek(xbase::Value::character("2026.01000003"), false));
  EXPECT_EQ(xbase::rtrim(t->getField(t->fieldPos("SS_03")).text()), "000003");
  data::workAreas(s).closeAll();
  ASSERT_TRUE(run("S_", "05"));
  EXPECT_TRUE(live(inst.records("SAL/S_.DBF")).empty()) << "shared: every record deleted";
  ASSERT_TRUE(run("S_", "04"));
  EXPECT_TRUE(inst.records("SAL/S_.DBF").empty());
  ASSERT_TRUE(run("S_", "01"));
  EXPECT_EQ(inst.records("SAL/S_.DBF").size(), 4u) << "the emptied file takes new records";
}

// Breaks between successive records of a person: a salary lower than the month before marks
// the record; the first record of each person is never marked.
TEST_F(CalcFileVerbsTest, SuccessiveValuesMarkTheBreaks) {
  inst.write("SAL/S_.tbl",
             "@ SS_00 C7 | SS_03 C6 | SS_031 C20 | SS_07 N10 | SS_11 N2 | SS_Z1 C30 | NB_UPD N3\n"
             "% S_.NTX | SS_00+SS_03\n"
             "2025.11 | 000001 | A | 5000 | 0 | vechi | 0\n"
             "2025.11 | 000002 | B | 3000 | 0 | vechi | 0\n"
             "2025.12 | 000001 | A | 5200 | 0 | vechi | 0\n"
             "2026.01 | 000001 | A | 5100 | 0 | vechi | 0\n"
             "2026.01 | 000002 | B | 2000 | 0 | vechi | 0\n");
  open({operationRow("S_", "01",
                     "FIS_VALSUC('S_03', {{'<=', 'S_07', 'S_07'}}, 'S_Z1', '*scadere')")});
  ASSERT_TRUE(run("S_", "01"));
  std::vector<std::string> marks;
  for (const auto& r : inst.records("SAL/S_.DBF")) marks.push_back(r.at("SS_Z1"));
  EXPECT_EQ(marks, (std::vector<std::string>{"", "", "", "*scadere", "*scadere"}));
  EXPECT_EQ(::access(inst.path("TMP/MAN.NTX").c_str(), F_OK), -1);
}

// The groups of equal ST_G60: the record whose ST_G34 equals the running counter closes the
// group with the difference to its total; a group never closed is reported.
TEST_F(CalcFileVerbsTest, TimeRecordGroupsAreBalanced) {
  inst.write("SAL/T_.tbl",
             "@ ST_ C1 | ST_03 C6 | ST_G33 N10 | ST_G34 N2 | ST_G35 N10 | ST_G36 N10 | ST_G60 C6 | "
             "NB_UPD N3\n"
             "% T_.NTX | ST_03\n"
             "% T_2.NTX | ST_G60\n"
             " | 000001 | 0 | 3 | 100 | 7 | A\n"
             " | 000002 | 0 | 3 | 200 | 7 | A\n"
             "T | 000009 | 0 | 0 | 0 | 0 | A\n"
             " | 000003 | 1000 | 3 | 300 | 7 | A\n"
             " | 000004 | 500 | 1 | 120 | 7 | B\n"
             " | 000005 | 400 | 1 | 100 | 7 | B\n"
             " | 000006 | 0 | 5 | 10 | 7 | C\n");
  open({operationRow("T_", "01", "FIS_CORECTIE()"),
        operationRow("S_", "01", "X_1 := FIS_CORECTIE()")});
  ASSERT_TRUE(run("T_", "01"));
  std::map<std::string, std::string> diff;
  for (const auto& r : live(inst.records("SAL/T_.DBF"))) diff[r.at("ST_03")] = r.at("ST_G36");
  EXPECT_EQ(diff, (std::map<std::string, std::string>{{"000001", "0"},
                                                      {"000002", "0"},
                                                      {"000003", "400"},
                                                      {"000004", "380"},
                                                      {"000005", "300"},
                                                      {"000006", "0"}}));
  EXPECT_TRUE(said("*** Eroare formatie: C"));
  EXPECT_FALSE(said("Eroare formatie: B"));
  ASSERT_TRUE(run("S_", "01"));
  EXPECT_TRUE(said("Tip fisier eronat"));
  EXPECT_FALSE(s.variable("X_1")->boolean());
}

TEST_F(CalcFileVerbsTest, TotalsAndValuesOfAnotherOpenFile) {
  open({});
  core::setFis(s, core::salFindex(s, "S_"));
  ASSERT_TRUE(data::useAlias(s, "p_"));
  dbf::Table* p = data::workAreas(s).current();
  p->goTo(2);
  ASSERT_TRUE(data::useAlias(s, "s_"));
  const int area = data::workAreas(s).currentArea();
  struct Case {
    std::string expr, value, message;
  };
  for (const Case& c : {
           Case{"CIMP_TOTAL('p_', 'SP_07 > 4000', 'SP_07', @msg)", "15800", ""},
           Case{"CIMP_TOTAL('p_', '', 'SP_07', @msg)", "19500", ""},
           Case{"CIMP_TOTAL('zz', '', 'SP_07', @msg)", "0", "zz- fisier absent"},
           Case{"CIMP_TOTAL('l_', '', 'SL_00', @msg)", "0", "l_- fisier nedeschis"},
           Case{"CIMP_CIT('p_', \"SP_03 == '000003'\", 'SP_031', @msg)", "GEORGESCU", ""},
           Case{"CIMP_CIT('p_', \"SP_03 == '000099'\", 'SP_031', @msg)", "",
                "Eroare, valoare negasita"},
           Case{"CIMP_CIT('zz', '', 'SP_031', @msg)", "NIL", "zz- fisier absent"},
       }) {
    SCOPED_TRACE(c.expr);
    s.assign("MSG", xbase::Value::character("?"));
    xbase::Value v = xbase::evaluate(s, c.expr);
    std::string got = v.isText()     ? xbase::alltrim(v.text())
                      : v.isNumber() ? std::to_string(static_cast<long long>(v.num()))
                      : v.isNil()    ? "NIL"
                                     : "?";
    EXPECT_EQ(got, c.value);
    EXPECT_EQ(s.variable("MSG")->text(), c.message);
    EXPECT_EQ(data::workAreas(s).currentArea(), area);
    EXPECT_EQ(p->recno(), 2u) << "the file's record is put back";
  }
}

// A pack while another station has the file open: the run waits, asks, and when the user gives
// up the session ends; the file stays whole and open as it was until then.
TEST_F(CalcFileVerbsTest, APackThatCannotTakeTheFileEndsTheSession) {
  open({operationRow("S_", "01", "FIS_REORG()")});
  xbase::Session k;
  xbase::registerStandardLibrary(k);
  dbf::WorkAreas other(k);
  ASSERT_TRUE(other.use(inst.path("SAL/S_.DBF"), "s", dbf::ShareMode::Shared));
  auto [message, level] = testing::endOf([&] { run("S_", "01"); });
  EXPECT_EQ(message, "Fisierul Stat de salarii nu poate fi deschis !");
  EXPECT_EQ(level, 1);
  ASSERT_EQ(frontend->questions.size(), 1u);
  EXPECT_EQ(frontend->questions[0], "Incerc sa deschid EXCLUSIV fisierul Stat de salarii");
  EXPECT_GE(frontend->waited(), 10.0);
  other.closeAll();
  EXPECT_EQ(inst.records("SAL/S_.DBF").size(), 2u);
}

// Outside a calculation run a lookup searches every time: a form sees what another station
// saved meanwhile. Within a run the record found is kept for the same key.
TEST_F(CalcFileVerbsTest, LookupsOutsideARunSeeOtherStationsChanges) {
  open({});
  core::setFis(s, core::salFindex(s, "S_"));
  ASSERT_TRUE(data::useAlias(s, "p_", nullptr, "SR"));
  auto lookup = [&] { return xbase::evaluate(s, "ImpI('P_', \"'000001'\", 'SP_07')").num(); };
  auto otherStationSets = [&](double salary) {
    xbase::Session k;
    xbase::registerStandardLibrary(k);
    dbf::WorkAreas other(k);
    ASSERT_TRUE(other.use(inst.path("SAL/P_.DBF"), "p", dbf::ShareMode::Shared));
    dbf::Table& t = *other.current();
    ASSERT_TRUE(t.lockRecord(1));
    t.putField(t.fieldPos("SP_07"), xbase::Value::number(salary, 10, 0));
    t.commit();
    t.unlock();
  };
  EXPECT_EQ(lookup(), 6500);
  otherStationSets(7000);
  EXPECT_EQ(lookup(), 7000);
  {
    engine::LookupMemo run(s);
    EXPECT_EQ(lookup(), 7000);
    otherStationSets(7100);
    EXPECT_EQ(lookup(), 7000) << "the run keeps the record it found";
  }
  EXPECT_EQ(lookup(), 7100);
}

// The run shows the key components of the record it is on under their labels, from row 4,
// before the record's expressions run.
term::HeadlessConsole* gScreen = nullptr;
std::vector<std::string> gShown;

TEST_F(CalcFileVerbsTest, TheRunShowsTheRecordItIsOn) {
  open({operationRow("S_", "01", "", "", "", "SHOWN()")});
  s.registerFunction("SHOWN", [](xbase::Session&, std::span<xbase::Value>) {
    gScreen->flush();
    gShown.push_back(xbase::rtrim(gScreen->rowText(3)) + "|" + xbase::rtrim(gScreen->rowText(4)));
    return xbase::Value::logical(true);
  });
  term::HeadlessConsole screen(25, 80);
  gScreen = &screen;
  gShown.clear();
  ui::attachConsole(s, &screen);
  screen.write(3, 1, "left over", {});
  ASSERT_TRUE(run("S_", "01"));
  ui::attachConsole(s, nullptr);
  // Row 3 cleared; index order: the period, then the person.
  EXPECT_EQ(gShown, (std::vector<std::string>{"| Marca               : 000002",
                                              "| Marca               : 000001"}));
}

}  // namespace
}  // namespace payora::workspace
