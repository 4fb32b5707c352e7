// Saving a changed payroll record through the record editor: the form of a person read, ended
// and confirmed on a headless console, then the save under the record lock, the counter check
// and the event log's entries. Goal: under 5 ms per save.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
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
#include "workspace/record_editor.h"

namespace {

using namespace payora;
using xbase::Value;
namespace fs = std::filesystem;

// The sample installation with the personnel file as payroll file P_ and an edit form 02.
std::string install() {
  fs::path dir = fs::temp_directory_path() / ("payora-record-save-" + std::to_string(::getpid()));
  xbase::Session k;
  bench::installInto(k, bench::fixtureInstallation(), dir);
  std::ifstream in(bench::fixtureInstallation() + "/FILES.tbl", std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  if (auto at = text.find("\nper |"); at != std::string::npos)
    text.erase(at + 1, text.find('\n', at + 1) - at);
  data::materialiseTable(k, text, (dir / "FILES.DBF").string(), bench::fixtureInstallation());
  dbf::WorkAreas areas(k);
  areas.use((dir / "DEF/TFL.DBF").string(), "tfl", dbf::ShareMode::Exclusive);
  dbf::Table& t = *areas.current();
  t.attachIndex((dir / "DEF/TFL.NTX").string());
  t.appendBlank();
  auto put = [&](const char* f, const char* v) { t.putField(t.fieldPos(f), Value::character(v)); };
  put("FIS", "P_");
  put("ORD", "3");
  put("NR", "02");
  put("DENUM", "Date persoana");
  put("TIPF", "M");
  t.putField(t.fieldPos("NB_UPD"), Value::number(0, 3, 0));
  t.commit();
  areas.close();
  return dir.string();
}

void BM_SaveEditedRecord(benchmark::State& state) {
  std::string dir = install();
  {
    xbase::Session s;
    app::wire(s);
    core::openSession(s, dir);
    term::HeadlessConsole con(25, 80);
    ui::attachConsole(s, &con);
    data::useAlias(s, "p_");
    core::setFis(s, core::salFindex(s, "P_"));
    auto f = workspace::editedFile(s);
    if (!f) {
      state.SkipWithError("the personnel file is not open");
      return;
    }
    for (auto _ : state) {
      f->table->goTop();
      // The form ended at once (Ctrl W) and the save confirmed.
      con.queueKeys({term::key::kCtrlW, 'D'});
      workspace::salEdit(s, 1, "02");
    }
    // Every pass saved: the counter went round with the saves.
    f->table->goTop();
    state.counters["counter"] = workspace::recordCounter(*f);
    data::workAreas(s).closeAll();
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_SaveEditedRecord)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
