// Opening the payroll statement of a 10,000-employee installation from its menu entry: OP_SAL
// opens the statement with its companions and registers, builds the file window from the
// layout register and the dictionary, and the browse paints its first page on a headless
// console; then the window is left and everything closed again. Goal: under 100 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/wiring.h"
#include "bench_installation.h"
#include "core/payroll_catalogue.h"
#include "core/startup.h"
#include "data/access.h"
#include "data/installation_text.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"
#include "platform/term/headless_console.h"
#include "platform/term/keys.h"
#include "platform/xbase/lib/stdlib.h"
#include "platform/xbase/session.h"
#include "ui/ui_state.h"
#include "workspace/op_sal.h"

namespace {

using namespace payora;
using xbase::Value;
namespace fs = std::filesystem;

constexpr int kEmployees = 10000;

// The sample installation with a statement of kEmployees records.
std::string install() {
  fs::path dir = fs::temp_directory_path() / ("payora-salwin-" + std::to_string(::getpid()));
  xbase::Session k;
  bench::installInto(k, bench::fixtureInstallation(), dir);
  dbf::WorkAreas areas(k);
  areas.use((dir / "SAL/S_.DBF").string(), "s_", dbf::ShareMode::Exclusive);
  dbf::Table& t = *areas.current();
  t.zap();
  t.attachIndex((dir / "SAL/S_.NTX").string());
  t.reindex();
  auto put = [&](const char* f, Value v) { t.putField(t.fieldPos(f), v); };
  for (int i = 1; i <= kEmployees; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "%06d", i);
    t.appendBlank();
    put("SS_00", Value::character("2026.03"));
    put("SS_03", Value::character(code));
    put("SS_031", Value::character("ANGAJAT " + std::string(code)));
    put("SS_10", Value::number(4000 + i % 3000, 10, 0));
    put("SS_11", Value::number(21, 2, 0));
    put("SS_40", Value::number(2500 + i % 2000, 10, 0));
    put("NB_UPD", Value::number(0, 3, 0));
  }
  t.commit();
  areas.close();
  return dir.string();
}

void BM_OpenStatementWindow(benchmark::State& state) {
  std::string dir = install();
  {
    xbase::Session s;
    app::wire(s);
    core::openSession(s, dir);
    term::HeadlessConsole con(25, 80);
    ui::attachConsole(s, &con);
    int row = core::salFindex(s, "S_");
    for (auto _ : state) {
      core::setFis(s, row);
      // Down goes to the browse, which paints its page before it reads Esc.
      con.queueKeys({term::key::kDown, term::key::kEsc});
      if (!workspace::opSal(s, {})) state.SkipWithError("the statement did not open");
    }
    if (con.text().find("000001") == std::string::npos)
      state.SkipWithError("the first page was not painted");
    if (data::useAlias(s, "s_", nullptr, "R")) {
      state.counters["records"] = static_cast<double>(data::workAreas(s).current()->recCount());
      data::closeAlias(s, {"s_"});
    }
    ui::attachConsole(s, nullptr);
    data::workAreas(s).closeAll();
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_OpenStatementWindow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
