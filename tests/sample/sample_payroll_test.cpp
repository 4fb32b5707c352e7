// The sample installation's payroll of 2026, checked from outside: payora-admin writes it and
// runs its operations, python3-dbfread reads the tables back, and every amount is compared
// with the figure worked out by hand from the law (minimum wage 4050 lei until June and 4325
// from July, the minimum-wage facility 300/200 lei up to a gross of 4300/4600 lei, CAS 25%,
// CASS 10%, tax 10%, CAM 2.25%, the personal deduction by persons in care, less 0.5 points for
// each started 50 lei above the minimum wage, 15% of the minimum wage under 26, 100 lei a
// child at school; whole lei, half up).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/temp_dir.h"
#include "e2e/installed_sample.h"
#include "e2e/tmux_pane.h"

namespace payora {
namespace {

namespace fs = std::filesystem;
using e2e::admin;
using e2e::haveDbfread;
using e2e::readTable;
using e2e::Row;

const std::string kSample = std::string(PAYORA_SOURCE_DIR) + "/sample/installation";

void adminOk(const std::string& args) {
  int status = -1;
  std::string out = admin(args, &status);
  ASSERT_EQ(status, 0) << args << "\n" << out;
}

// The statement records by period + person code.
std::map<std::string, Row> statements(const std::string& folder) {
  std::map<std::string, Row> out;
  for (Row& r : readTable(folder + "/SAL/S_.DBF")) out[r["SS_00"] + " " + r["SS_03"]] = r;
  return out;
}

std::string num(double v) {
  std::ostringstream s;
  s << static_cast<long long>(v);
  return s.str();
}

// Expected amounts of one employee in one month, worked out by hand (see the comment of each).
struct Pay {
  const char* period;
  const char* person;
  const char* why;
  int worked, gross, facility, cas, cass, deduction, tax, net, pay, cam;
};

// clang-format off
const Pay kPays[] = {
  // January 2026: 18 working days, minimum wage 4050, facility 300 up to a gross of 4300.
  {"2026.01", "000001", "minimum wage, full time: facility 300; CAS 3750*25%=937.5->938; "
   "deduction 20%*4050=810; tax (4050-300-938-375-810)*10%=162.7->163; CAM 3750*2.25%=84.4",
   18, 4050, 300, 938, 375, 810, 163, 2574, 2574, 84},
  {"2026.01", "000002", "minimum wage, 1 in care and 1 child: 25%*4050=1012.5->1013 + 100",
   18, 4050, 300, 938, 375, 1113, 132, 2605, 2605, 84},
  {"2026.01", "000003", "part time 4 h at 2025: no facility; deduction 20%*4050",
   18, 2025, 0, 506, 203, 810, 51, 1265, 1265, 46},
  {"2026.01", "000004", "4400 + bonus 300 typed before the run: 650 above the minimum, 13 "
   "steps, 30-6.5=23.5%*4050=951.75->952, + 2 children 200",
   18, 4700, 0, 1175, 470, 1152, 190, 2865, 2865, 106},
  {"2026.01", "000005", "12000, 4 in care: above minimum+2000, only the 2 children (200)",
   18, 12000, 0, 3000, 1200, 200, 760, 7040, 7040, 270},
  {"2026.01", "000006", "under 26: 4500, 9 steps, 15.5%*4050=627.75->628 + 15%*4050=607.5->608",
   18, 4500, 0, 1125, 450, 1236, 169, 2756, 2756, 101},
  {"2026.01", "000007", "hired 15 January: 12 of 18 days, 5000*12/18=3333.3->3333; 1 in care "
   "25%*4050=1012.5->1013",
   12, 3333, 0, 833, 333, 1013, 115, 2052, 2052, 75},
  {"2026.01", "000010", "not the main job: no deduction, no facility",
   18, 4200, 0, 1050, 420, 0, 273, 2457, 2457, 95},
  {"2026.01", "000012", "3 in care, 5200: 1150 above, 23 steps, 35-11.5=23.5%->952; union "
   "dues 52 from T4",
   18, 5200, 0, 1300, 520, 952, 243, 3137, 3085, 117},
  {"2026.01", "000013", "4 in care, 3 children, 4800: 15 steps, 45-7.5=37.5%*4050=1518.75->1519 "
   "+ 300",
   18, 4800, 0, 1200, 480, 1819, 130, 2990, 2990, 108},
  // July 2026 after "Aducere la salariul minim": 23 working days, minimum wage 4325, facility
  // 200 up to a gross of 4600.
  {"2026.07", "000001", "raised to 4325: facility 200; CAS 4125*25%=1031.25->1031; CASS 412.5->413",
   23, 4325, 200, 1031, 413, 865, 182, 2699, 2699, 93},
  {"2026.07", "000002", "1 in care: 25%*4325=1081.25->1081 + 100",
   23, 4325, 200, 1031, 413, 1181, 150, 2731, 2731, 93},
  {"2026.07", "000003", "part time raised to 4325*4/8=2162.5->2163",
   23, 2163, 0, 541, 216, 865, 54, 1352, 1352, 49},
  {"2026.07", "000005", "bonus 1000, 20 meal tickets of 30 (600: CASS and tax, no CAS, CAM), "
   "advance 2000, loan 500 from T4",
   23, 13600, 0, 3250, 1360, 200, 879, 8111, 5011, 293},
  {"2026.07", "000008", "left 17 July: 13 of 23 days, 5500*13/23=3108.7->3109; 2 in care "
   "30%*4325=1297.5->1298 + 100",
   13, 3109, 0, 777, 311, 1398, 62, 1959, 1959, 70},
  {"2026.07", "000009", "3 days of unpaid leave: 6000*20/23=5217.4->5217; 892 above, 18 steps, "
   "11%*4325=475.75->476; garnishment 300 from T4",
   20, 5217, 0, 1304, 522, 476, 292, 3099, 2799, 117},
  {"2026.07", "000011", "minimum wage under 26: 865 + 15%*4325=648.75->649",
   23, 4325, 200, 1031, 413, 1514, 117, 2764, 2764, 93},
  {"2026.07", "000012", "3 in care, 875 above: 18 steps, 26%*4325=1124.5->1125 (half up)",
   23, 5200, 0, 1300, 520, 1125, 226, 3154, 3154, 117},
  {"2026.07", "000014", "hired 13 July at the minimum: 15 of 23 days, 4325*15/23=2820.65->2821, "
   "facility 200*15/23=130.4->130",
   15, 2821, 130, 673, 269, 865, 88, 1791, 1791, 61},
};
// clang-format on

class SamplePayroll : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  }
  std::string folder(const std::string& name) { return dir.path() + "/" + name; }
  testing::TempDir dir;
};

void expectPay(const std::map<std::string, Row>& s, const Pay& p) {
  auto it = s.find(std::string(p.period) + " " + p.person);
  ASSERT_NE(it, s.end()) << p.period << " " << p.person;
  const Row& r = it->second;
  struct Field {
    const char* name;
    int want;
  } fields[] = {{"SS_150", p.worked}, {"SS_300", p.gross}, {"SS_310", p.facility},
                {"SS_400", p.cas},    {"SS_410", p.cass},  {"SS_500", p.deduction},
                {"SS_520", p.tax},    {"SS_600", p.net},   {"SS_650", p.pay},
                {"SS_700", p.cam}};
  for (const Field& f : fields)
    EXPECT_EQ(r.at(f.name), num(f.want))
        << p.period << " " << p.person << " " << f.name << ": " << p.why;
  EXPECT_EQ(r.at("SS_Z1"), "") << p.period << " " << p.person;
}

// The operations run on the bare sample through payora-admin operation: January, then the
// salaries raised to July's minimum wage, then July. January keeps its figures: the run of July
// touches only July's records.
TEST_F(SamplePayroll, JanuaryAndJulyMatchTheAmountsWorkedByHand) {
  const std::string f = folder("bare");
  adminOk("init '" + f + "' --sample '" + kSample + "' --no-history");
  adminOk("operation '" + f + "' S_ 01 --period 2026.01");
  adminOk("operation '" + f + "' P_ 01 --period 2026.07");
  adminOk("operation '" + f + "' S_ 01 --period 2026.07");
  auto s = statements(f);
  for (const Pay& p : kPays) expectPay(s, p);

  std::map<std::string, int> perMonth;
  for (const auto& [key, r] : s) ++perMonth[r.at("SS_00")];
  // 13 employees in January (000014 comes in July), 14 in July (000008 leaves on the 17th).
  EXPECT_EQ(perMonth, (std::map<std::string, int>{{"2026.01", 13}, {"2026.07", 14}}));

  // The attendance sheets the statement's operation added: present every working day, the
  // typed unpaid leave of 000009 on 20-22 July.
  std::map<std::string, Row> sheets;
  for (Row& r : readTable(f + "/SAL/T1.DBF")) sheets[r["ST100"] + " " + r["ST103"]] = r;
  EXPECT_EQ(sheets.size(), 27u);
  EXPECT_EQ(sheets["2026.07 000009"]["ST130"], "20");
  EXPECT_EQ(sheets["2026.07 000009"]["ST150"], "3");
  EXPECT_EQ(sheets["2026.01 000007"]["ST130"], "12");
  EXPECT_EQ(sheets["2026.07 000003"]["ST140"], "92");  // 23 days of 4 hours
}

// payora-admin init runs the history: the state opens on December 2026, every month from
// January to November is computed with the same figures as the runs above.
TEST_F(SamplePayroll, InitComputesJanuaryToNovemberAndOpensOnDecember) {
  const std::string f = folder("demo");
  adminOk("init '" + f + "' --sample '" + kSample + "'");
  auto state = readTable(f + "/SYS/STARE.DBF", "DATA");
  ASSERT_EQ(state.size(), 1u);
  EXPECT_EQ(state[0]["DATA"], "2026-12-31");

  auto s = statements(f);
  std::map<std::string, int> perMonth;
  for (const auto& [key, r] : s) ++perMonth[r.at("SS_00")];
  EXPECT_EQ(perMonth.size(), 11u);
  EXPECT_EQ(perMonth.count("2026.12"), 0u);
  EXPECT_EQ(perMonth["2026.06"], 13);
  EXPECT_EQ(perMonth["2026.07"], 14);
  EXPECT_EQ(perMonth["2026.11"], 13);
  for (const Pay& p : kPays) expectPay(s, p);
  // Each record was written by its append and its own month's calculation only: the runs of
  // later months leave it alone.
  for (const auto& [key, r] : s) EXPECT_LE(std::stoi(r.at("NB_UPD")), 2) << key;
}

// The periods go on into 2027: January 2027 computes on the installation as init leaves it,
// with 18 working days (1, 6 and 7 January are holidays), the minimum wage still 4325 and no
// minimum-wage facility any more (it ended with 2026).
TEST_F(SamplePayroll, January2027HasNoFacilityAndTheSameMinimumWage) {
  const std::string f = folder("next");
  adminOk("init '" + f + "' --sample '" + kSample + "'");
  adminOk("operation '" + f + "' S_ 01 --period 2027.01");
  auto s = statements(f);
  // clang-format off
  const Pay pays[] = {
    {"2027.01", "000001", "4325 without facility: CAS 1081.25->1081, CASS 432.5->433, "
     "deduction 20%*4325=865, tax (4325-1081-433-865)*10%=194.6->195, CAM 97.3",
     18, 4325, 0, 1081, 433, 865, 195, 2616, 2616, 97},
    {"2027.01", "000003", "part time 2163: no facility as before",
     18, 2163, 0, 541, 216, 865, 54, 1352, 1352, 49},
  };
  // clang-format on
  for (const Pay& p : pays) expectPay(s, p);
  for (const auto& [key, r] : s)
    if (r.at("SS_00") == "2027.01") {
      EXPECT_EQ(r.at("SS_102"), "4325") << key;
      EXPECT_EQ(r.at("SS_310"), "0") << key;
    }
}

// A history line that is not "aaaa.ll CODE NR", or a run that fails, leaves no installation.
TEST_F(SamplePayroll, ABrokenHistoryLeavesNoInstallation) {
  const std::string copy = folder("text");
  fs::copy(fs::path(kSample).parent_path(), copy, fs::copy_options::recursive);
  struct Case {
    const char* line;
    const char* said;
  } cases[] = {{"2026.13 S_ 01\n", "operation 01 of S_ for 2026.13 failed"},
               {"2026.01 S_\n", "history.lst:2: expected"},
               {"2026.01 S_ 09\n", "operation 09 of S_ for 2026.01 failed"}};
  for (const Case& c : cases) {
    std::ofstream(copy + "/history.lst") << "# broken\n" << c.line;
    int status = -1;
    std::string out =
        admin("init '" + folder("broken") + "' --sample '" + copy + "/installation'", &status);
    EXPECT_NE(status, 0) << c.line << out;
    EXPECT_NE(out.find(c.said), std::string::npos) << c.line << out;
    EXPECT_FALSE(fs::exists(folder("broken"))) << c.line;
  }
}

// An employee added with nothing but the personnel fields is paid the base salary for the
// days present; a wrong CNP is a warning on the record and counted by the run.
TEST_F(SamplePayroll, AnEmployeeWithOnlyPersonnelFieldsIsPaidAndABadCnpIsFlagged) {
  const std::string copy = folder("text");
  fs::copy(fs::path(kSample).parent_path(), copy, fs::copy_options::recursive);
  std::ofstream(copy + "/installation/SAL/P_.tbl", std::ios::app)
      << "000020 | NOU | ANGAJAT | PRODUCTIE | 1900101261039 | 20260701 |  | 6000 | 8 | 0 | 0 | D "
         "| 0\n";
  const std::string f = folder("added");
  adminOk("init '" + f + "' --sample '" + copy + "/installation' --no-history");
  int status = -1;
  std::string out = admin("operation '" + f + "' S_ 01 --period 2026.07", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("Nr. articole cu erori/avertismente in Stat de salarii:   1"),
            std::string::npos)
      << out;
  auto s = statements(f);
  const Row& r = s["2026.07 000020"];
  // 6000, 0 in care, 1675 above 4325: 34 steps, 20-17=3%*4325=129.75->130.
  EXPECT_EQ(r.at("SS_300"), "6000");
  EXPECT_EQ(r.at("SS_400"), "1500");
  EXPECT_EQ(r.at("SS_410"), "600");
  EXPECT_EQ(r.at("SS_500"), "130");
  EXPECT_EQ(r.at("SS_520"), "377");
  EXPECT_EQ(r.at("SS_600"), "3523");
  EXPECT_EQ(r.at("SS_Z1"), "* CNP eronat");
}

// Every table of the demo installation reads with an independent DBF reader.
TEST_F(SamplePayroll, EveryTableReadsWithAnIndependentReader) {
  const std::string f = folder("demo");
  adminOk("init '" + f + "' --sample '" + kSample + "'");
  std::set<std::string> tables;
  for (const auto& e : fs::recursive_directory_iterator(f)) {
    std::string ext = e.path().extension().string();
    if (ext != ".DBF" && ext != ".dbf") continue;
    tables.insert(e.path().filename().string());
    SCOPED_TRACE(e.path().string());
    e2e::runPython(f + "/read.py",
                   "import dbfread\n"
                   "t = dbfread.DBF('" +
                       e.path().string() +
                       "', load=True, char_decode_errors='replace')\n"
                       "print(len(t.records))\n");
  }
  for (const char* t : {"FILES.DBF", "STARE.DBF", "L_.DBF", "P_.DBF", "T1.DBF", "T4.DBF", "S_.DBF",
                        "CMPS.DBF", "CMPF.DBF", "TFL.DBF", "CF.DBF", "FUNI.DBF", "HLOG.DBF"})
    EXPECT_EQ(tables.count(t), 1u) << t;
}

// No two files of the catalogue share a title: the menus and messages name files by it.
TEST_F(SamplePayroll, CatalogueTitlesAreUnique) {
  const std::string f = folder("bare");
  adminOk("init '" + f + "' --sample '" + kSample + "' --no-history");
  std::map<std::string, std::string> seen;
  for (Row& r : readTable(f + "/FILES.DBF", "ALIAS,USER")) {
    if (r["USER"].empty()) continue;
    auto [it, fresh] = seen.emplace(r["USER"], r["ALIAS"]);
    EXPECT_TRUE(fresh) << r["USER"] << ": " << it->second << " and " << r["ALIAS"];
  }
  EXPECT_GT(seen.size(), 100u);
}

// The clerk's way: the menu Salarii > Stat de salarii > Operatia 01 in a terminal gives the same
// tables as payora-admin operation on a copy of the same installation.
TEST_F(SamplePayroll, CalculSalariiFromTheMenuGivesTheSameFilesAsTheAdminCommand) {
  const std::string menu = folder("menu"), cmd = folder("cmd");
  adminOk("init '" + menu + "' --sample '" + kSample + "'");
  fs::copy(menu, cmd, fs::copy_options::recursive);
  adminOk("operation '" + cmd + "' S_ 01");
  {
    e2e::TmuxPane pane("payora-sample", menu, 80, 25);
    ASSERT_TRUE(pane.waitText("Stat de salarii")) << pane.text();
    for (int i = 0; i < 7; ++i) pane.keys("Down");
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitText("Operatia : 01 Calcul salarii")) << pane.text();
    pane.keys("Down");
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitText("Executati ?")) << pane.text();
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitGone("Executati ?")) << pane.text();
    ASSERT_TRUE(pane.waitText("Operatia : 01 Calcul salarii")) << pane.text();
    // The statement window of December shows the net pay.
    pane.keys("Up");
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitText("000001 POPESCU ION")) << pane.text();
    EXPECT_NE(pane.text().find("2699"), std::string::npos) << pane.text();
  }
  for (const char* table : {"/SAL/S_.DBF", "/SAL/T1.DBF"}) {
    auto a = readTable(menu + table), b = readTable(cmd + table);
    EXPECT_EQ(a.size(), b.size()) << table;
    EXPECT_TRUE(a == b) << table;
  }
  auto s = statements(menu);
  EXPECT_EQ(s["2026.12 000001"]["SS_650"], "2699");
  EXPECT_EQ(s["2026.12 000005"]["SS_650"], "7040");
}

}  // namespace
}  // namespace payora
