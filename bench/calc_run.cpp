// The whole-file calculation run: a payroll statement of N employees x 150 components whose
// formulas mix arithmetic, IIF, ROUND, COFCT on a progressive scale and lookups of the person
// in the personnel file (the variable mode turns P_07 into an IMPI call), run by SAL_CALCN as
// an operation whose per-record expression is ART_CALCUL(). Every pass changes the first
// component (X_1 moves), so that every computed field of every record is written again.
//
// The parts of a record's cost are measured on their own: reading a record into the component
// variables, computing its 150 formulas, and writing the changed fields back. Goals: N = 10,000
// under 1 s and N = 50,000 under 5 s on one core; peak resident memory (peak_MB) under 200 MB.
#include "workspace/calc_run.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "bench_dictionary.h"
#include "bench_installation.h"
#include "core/payroll_catalogue.h"
#include "core/startup.h"
#include "data/access.h"
#include "data/installation_text.h"
#include "engine/calc_verbs.h"
#include "engine/component.h"
#include "engine/constants_functions.h"
#include "engine/dictionary_tables.h"
#include "engine/formula_lookup.h"
#include "platform/dbf/dbf_file.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/lib/stdlib.h"
#include "platform/xbase/session.h"
#include "workspace/record_editor.h"

namespace {

using namespace payora;
using xbase::Value;
namespace fs = std::filesystem;

constexpr int kNumeric = 148;  // S_001..S_148, with S_00 (period) and S_03 (person): 150

std::string code(int i) {
  char c[8];
  std::snprintf(c, sizeof c, "S_%03d", i);
  return c;
}

std::string formula(int i) {
  const std::string a = code(i - 1), b = code(i > 2 ? i - 2 : 1);
  if (i == 1) return "P_07 + X_1";
  switch (i % 10) {
    case 0:
      return "COFCT('SCALA', " + a + ", 2)";
    case 1:
      return "P_07 * 0.1 + " + a + " * 0.5";
    case 2:
      return "P_09 * 100 + " + a;
    case 3:
    case 4:
    case 5:
      return "IIF(" + a + " > 1000, ROUND(" + a + " * 0.95, 2), " + a + " + 7)";
    default:
      return "ROUND(" + a + " * 0.6 + " + b + " * 0.3 + 11, 2)";
  }
}

void put(dbf::Table& t, const char* f, const Value& v) { t.putField(t.fieldPos(f), v); }

// Writes `n` records straight to a new table (faster than appending through the engine), then
// builds its index.
void writeData(const std::string& path, const std::vector<dbf::FieldSpec>& fields, int n,
               const std::function<void(int, const dbf::Field&, char*)>& fill,
               const std::string& ntx, const std::string& key) {
  dbf::WorkAreas::create(path, fields);
  {
    auto dbf = dbf::DbfFile::open(path, false);
    dbf->setShared(false);
    const auto len = dbf->recordLength();
    std::vector<char> batch;
    batch.reserve(static_cast<std::size_t>(len) * 4096);
    std::uint64_t at = dbf->header().headerLength;
    for (int r = 1; r <= n; ++r) {
      std::size_t base = batch.size();
      batch.resize(base + len, ' ');
      for (const auto& f : dbf->fields()) fill(r, f, batch.data() + base + f.offset);
      dbf->reserveAppend();
      if (batch.size() >= static_cast<std::size_t>(len) * 4096 || r == n) {
        dbf->os().write(at, batch.data(), batch.size());
        at += batch.size();
        batch.clear();
      }
    }
    dbf->flush();
  }
  xbase::Session k;
  xbase::registerStandardLibrary(k);
  dbf::WorkAreas areas(k);
  // Shared: an exclusive open would hold the whole table in memory and make the peak below
  // the setup's rather than the run's.
  areas.use(path, "T", dbf::ShareMode::Shared);
  areas.current()->createIndex(ntx, key, false);
}

void text(char* at, int width, const std::string& v) {
  std::memcpy(at, v.data(), std::min<std::size_t>(v.size(), static_cast<std::size_t>(width)));
}

// An installation with the statement and personnel files of `n` people.
std::string install(int n) {
  fs::path dir = fs::temp_directory_path() /
                 ("payora-calc-run-" + std::to_string(::getpid()) + "-" + std::to_string(n));
  const std::string d = dir.string();
  xbase::Session k;
  // The tests' frozen installation gives the system tables.
  bench::installInto(k, bench::fixtureInstallation("PAYORA_FIXTURE"), dir);
  dbf::WorkAreas areas(k);

  // The dictionary.
  auto dictionary = bench::createDictionary(areas, d + "/DEF");
  dbf::Table& c = dictionary.cmps;
  dbf::Table& f = dictionary.cmpf;
  auto component = [&](const std::string& k, const char* type, int width, int dec,
                       const std::string& init, const std::string& calc) {
    c.appendBlank();
    put(c, "COMP", Value::character(k));
    put(c, "DENUM", Value::character("Componenta " + k));
    put(c, "TIP", Value::character(type));
    put(c, "LGE", Value::number(width, 3, 0));
    put(c, "LGZ", Value::number(dec, 2, 0));
    put(c, "TG", Value::character(k));
    put(c, "FINI", Value::character(init));
    put(c, "DESCH", Value::logical(true));
    put(c, "NB_UPD", Value::number(0, 3, 0));
    c.commit();
    if (calc.empty()) return;
    f.appendBlank();
    put(f, "COMP", Value::character(k));
    put(f, "FEXP", Value::character("  "));
    put(f, "TIPF", Value::character(std::string(30, '~')));
    put(f, "FCALC", Value::character(calc));
    put(f, "NB_UPD", Value::number(0, 3, 0));
    f.commit();
  };
  component("P_03", "C", 6, 0, "", "");
  component("P_031", "C", 30, 0, "", "");
  component("P_07", "N", 10, 0, "0", "");
  component("P_09", "N", 1, 0, "0", "");
  component("S_00", "C", 7, 0, "PERIOADA", "");
  component("S_03", "C", 6, 0, "", "");
  for (int i = 1; i <= kNumeric; ++i) component(code(i), "N", 12, 2, "0", formula(i));
  c.createIndex(d + "/DEF/CMPS.NTX", "COMP", false);
  f.createIndex(d + "/DEF/CMPF.NTX", "COMP+FEXP+TIPF", false);
  areas.closeAll();

  // The operation, and the progressive scale that COFCT reads.
  areas.selectArea(1);
  areas.use(d + "/DEF/TFL.DBF", "tfl", dbf::ShareMode::Exclusive);
  dbf::Table& l = *areas.current();
  l.attachIndex(d + "/DEF/TFL.NTX");
  l.appendBlank();
  put(l, "FIS", Value::character("S_"));
  put(l, "ORD", Value::character("1"));
  put(l, "NR", Value::character("50"));
  put(l, "DENUM", Value::character("Calcul salarii"));
  put(l, "TIPF", Value::character("-"));
  put(l, "OPER2", Value::character("ART_CALCUL()"));
  put(l, "TIP", Value::character("OPERATIE"));
  put(l, "NB_UPD", Value::number(0, 3, 0));
  l.commit();
  areas.closeAll();
  areas.use(d + "/DEF/CF.DBF", "cf", dbf::ShareMode::Exclusive);
  areas.current()->attachIndex(d + "/DEF/CF.NTX");
  areas.current()->appendBlank();
  put(*areas.current(), "COD", Value::character("SCALA"));
  put(*areas.current(), "DENUMIRE", Value::character("Scala progresiva"));
  put(*areas.current(), "TIP", Value::character("P"));
  areas.current()->commit();
  areas.closeAll();
  areas.use(d + "/DEF/FUNI.DBF", "funi", dbf::ShareMode::Exclusive);
  dbf::Table& u = *areas.current();
  u.attachIndex(d + "/DEF/FUNI.NTX");
  for (int i = 0; i < 12; ++i) {
    u.appendBlank();
    put(u, "COD", Value::character("SCALA"));
    put(u, "ARGI", Value::number(i * 1000, 15, 2));
    put(u, "ARGS", Value::number(i == 11 ? 999999999.0 : (i + 1) * 1000, 15, 2));
    put(u, "CFIX", Value::number(i * 100, 15, 2));
    put(u, "CPRO", Value::number(10, 7, 3));
    u.commit();
  }
  areas.closeAll();

  // The data files.
  auto person = [](int r) {
    char p[8];
    std::snprintf(p, sizeof p, "%06d", r);
    return std::string(p);
  };
  writeData(
      d + "/SAL/P_.DBF",
      {{"SP_03", 'C', 6, 0},
       {"SP_031", 'C', 30, 0},
       {"SP_07", 'N', 10, 0},
       {"SP_09", 'N', 1, 0},
       {"NB_UPD", 'N', 3, 0}},
      n,
      [&](int r, const dbf::Field& fl, char* at) {
        if (fl.name == "SP_03") text(at, 6, person(r));
        if (fl.name == "SP_031") text(at, 30, "PERSOANA " + person(r));
        if (fl.name == "SP_07") {
          char v[16];
          std::snprintf(v, sizeof v, "%10d", 3000 + (r * 37) % 9000);
          text(at, 10, v);
        }
        if (fl.name == "SP_09") at[0] = static_cast<char>('0' + r % 4);
        if (fl.name == "NB_UPD") text(at, 3, "  0");
      },
      d + "/SAL/P_.NTX", "SP_03");
  std::vector<dbf::FieldSpec> fields = {{"SS_00", 'C', 7, 0}, {"SS_03", 'C', 6, 0}};
  for (int i = 1; i <= kNumeric; ++i) fields.push_back({"S" + code(i), 'N', 12, 2});
  fields.push_back({"NB_UPD", 'N', 3, 0});
  writeData(
      d + "/SAL/S_.DBF", fields, n,
      [&](int r, const dbf::Field& fl, char* at) {
        if (fl.name == "SS_00")
          text(at, 7, "2026.01");
        else if (fl.name == "SS_03")
          text(at, 6, person(r));
        else if (fl.name == "NB_UPD")
          text(at, 3, "  0");
        else
          text(at, 12, "        0.00");
      },
      d + "/SAL/S_.NTX", "SS_00+SS_03");
  return d;
}

// One installation per size for the whole program.
const std::string& installation(int n) {
  static std::map<int, std::string> made;
  auto it = made.find(n);
  if (it == made.end()) it = made.emplace(n, install(n)).first;
  return it->second;
}

// A session on the installation with the statement open as a whole-file operation opens it
// (shared, file-locked) and its companions read-only.
struct Run {
  xbase::Session s;
  data::SaveList saved;
  std::optional<workspace::EditedFile> file;

  explicit Run(int n) {
    app::wire(s);
    core::openSession(s, installation(n));
    s.assign("PERIOADA", Value::character("2026.01"));
    s.assign("X_CODOPER", Value::character("S_"));
    s.assign("X_NROPER", Value::character("50"));
    s.assign("X_1", Value::integer(0));
    core::setFis(s, core::salFindex(s, "S_"));
    data::useAlias(s, std::vector<std::string>{"p_", "cf", "funi"}, &saved, "R");
    data::useAlias(s, "s_", &saved, "SW");
    data::filLock(s);
    file = workspace::editedFile(s);
  }
  ~Run() { data::workAreas(s).closeAll(); }
};

// A run of 10,000 records with the component variables declared, on the first record.
struct RecordRun : Run {
  xbase::PrivateScope scope{s};
  dbf::Table& t;

  RecordRun() : Run(10000), t(*file->table) {
    workspace::declareFormVariables(s, scope, *file);
    t.goTop();
  }
};

double peakMB() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void BM_WholeFileRun(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Run run(n);
  if (!run.file) {
    state.SkipWithError("the statement is not open");
    return;
  }
  int pass = 0;
  Value display = Value::array({Value::character("Stat"), Value::character("Calcul")});
  for (auto _ : state) {
    run.s.assign("X_1", Value::integer(++pass));
    if (!workspace::salCalcN(run.s, display)) state.SkipWithError("the run failed");
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["records_per_s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_MB"] = peakMB();
  // The run computed from the personnel file: the first component is the person's salary +
  // the pass number.
  dbf::Table& t = *run.file->table;
  t.goTop();
  state.counters["check_S_001"] = t.getField(t.fieldPos("SS_001")).num();
}
BENCHMARK(BM_WholeFileRun)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reading: every record into the component variables.
void BM_ReadRecord(benchmark::State& state) {
  RecordRun run;
  dbf::Table& t = run.t;
  for (auto _ : state) {
    if (t.eof()) t.goTop();
    workspace::salRead(run.s, *run.file);
    t.skip(1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadRecord)->Unit(benchmark::kMicrosecond);

// Evaluating: the 148 formulas of one record (lookups and scale included), nothing read or
// written.
void BM_EvaluateRecord(benchmark::State& state) {
  RecordRun run;
  workspace::salRead(run.s, *run.file);
  // As in a run: the scale is read once.
  engine::ConstantsSnapshot constants(run.s);
  engine::LookupMemo lookups(run.s);
  int pass = 0;
  for (auto _ : state) {
    run.s.assign("X_1", Value::integer(++pass));
    engine::artCalcul(run.s, *run.file->components, 'C');
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateRecord)->Unit(benchmark::kMicrosecond);

// Writing: a record whose 148 computed fields all changed, stored and committed.
void BM_WriteRecord(benchmark::State& state) {
  RecordRun run;
  dbf::Table& t = run.t;
  int pass = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (t.eof()) t.goTop();
    workspace::salRead(run.s, *run.file);
    ++pass;
    for (int i = 1; i <= kNumeric; ++i) run.s.assign(code(i), Value::number(pass + i, 12, 2));
    state.ResumeTiming();
    workspace::salWrite(run.s, *run.file);
    t.commit();
    t.skip(1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteRecord)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  for (const char* n : {"10000", "50000"})
    fs::remove_all(
        fs::temp_directory_path() / ("payora-calc-run-" + std::to_string(::getpid()) + "-" + n),
        ec);
  return 0;
}
