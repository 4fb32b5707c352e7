// The browse window's speed on a 50,000-record table and a 132x43 screen, the picture going to
// a real terminal (the ncurses backend on a pseudo-terminal whose other end a thread drains):
// a page down, a search by prefix in the indexed column, and a typed filter that keeps 1% of
// the records, each stabilized and sent to the terminal.
#include "ui/browse_window.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench_pty.h"
#include "data/access.h"
#include "platform/dbf/work_areas.h"
#include "platform/term/terminal_console.h"
#include "platform/xbase/lib/stdlib.h"
#include "platform/xbase/lib/text.h"
#include "platform/xbase/session.h"
#include "ui/browse_column.h"
#include "ui/browse_state.h"
#include "ui/colours.h"
#include "ui/ui_state.h"
#include "ui/window.h"

namespace {

using namespace payora;
using xbase::Value;

constexpr int kRows = 43, kCols = 132, kRecords = 50000;

// Containment, as the name filter of the forms reads a text.
Value contains(xbase::Session&, std::span<Value> a) {
  std::string v = a.size() > 0 && a[0].isText() ? a[0].text() : "";
  std::string t = a.size() > 1 && a[1].isText() ? a[1].text() : "";
  return Value::logical(v.find(t) != std::string::npos);
}

// A table of people: random eight-letter names (indexed), towns of which one in a hundred is
// "RARISOR", and amounts. Written once per run of the program.
std::string makeTable(xbase::Session& s, const std::string& dir, bool shared) {
  std::string path = dir + "/PERS.DBF";
  dbf::WorkAreas::create(path, {{"NUME", 'C', 10, 0}, {"ORAS", 'C', 12, 0}, {"SUMA", 'N', 10, 2}});
  auto& areas = data::workAreas(s);
  areas.selectArea(1);
  if (!areas.use(path, "pers", dbf::ShareMode::Exclusive)) throw std::runtime_error("open");
  auto& t = *areas.current();
  std::mt19937 rng(7);
  const char* towns[] = {"CLUJ", "IASI", "ARAD", "BRASOV", "SIBIU", "TIMISOARA", "ORADEA"};
  for (int i = 0; i < kRecords; ++i) {
    std::string name;
    for (int j = 0; j < 8; ++j) name += static_cast<char>('A' + rng() % 26);
    t.appendBlank();
    t.putField(1, Value::character(name));
    t.putField(2, Value::character(i % 100 == 7 ? "RARISOR" : towns[rng() % 7]));
    t.putField(3, Value::number((rng() % 100000) / 100.0, 10, 2));
  }
  t.commit();
  t.createIndex(dir + "/PERS.NTX", "NUME", false);
  areas.close();
  // Browsed the way stations use it: shared (each record read afresh from the file, so that
  // other stations' changes show); exclusive for comparison (records read ahead).
  if (!areas.use(path, "pers", shared ? dbf::ShareMode::Shared : dbf::ShareMode::Exclusive))
    throw std::runtime_error("reopen");
  areas.current()->attachIndex(dir + "/PERS.NTX");
  areas.current()->setOrder(1);
  areas.current()->goTop();
  return path;
}

struct Browse {
  bench::Pty pty{kRows, kCols};
  std::string dir;
  xbase::Session session;
  std::unique_ptr<term::TerminalConsole> con;
  ui::WindowRef w;

  explicit Browse(bool shared = true) {
    char tmpl[] = "/tmp/payora-bench-XXXXXX";
    dir = ::mkdtemp(tmpl);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("BEEP", "OFF", 1);
    term::TerminalOptions options;
    options.mouse = false;
    std::string error;
    con = term::TerminalConsole::open(term::Codec(), options, &error);
    if (!con) throw std::runtime_error("terminal: " + error);
    session.declarePublic("APELBAT", Value::logical(false));
    xbase::registerStandardLibrary(session);
    session.registerFunction("B_CONTAINS", contains);
    ui::attachConsole(session, con.get());
    auto row = [](std::string name, std::string normal) {
      return ui::Palette{name,  normal, "W+/B", "N/W",  "GR+/B", "W/N", "N/W",
                         "N/W", "N/W",  "W+/W", "N/BG", "GR+/R", "W+/R"};
    };
    ui::setPalettes(session, {row("BACKGROUND", "W/B"), row("FILE", "W/B")});
    makeTable(session, dir, shared);
    auto& areas = data::workAreas(session);
    auto field = [&areas](int pos) { return areas.table(1)->getField(pos); };
    ui::FColumnSpec nume{"Nume      ", [field] { return field(1); }};
    nume.filterTest = [](const Value& v, const std::string& t) {
      return v.isText() && v.text().compare(0, t.size(), t) == 0;
    };
    nume.order = 1;
    ui::FColumnSpec oras{"Oras        ", [field] { return field(2); }};
    oras.filterTest = ui::filterTestByName(session, "B_CONTAINS");
    oras.order = 0;
    ui::FColumnSpec suma{"Suma      ", [field] { return field(3); }, "9999999.99"};
    std::vector<Value> cols = {ui::newFColumn(session, nume), ui::newFColumn(session, oras),
                               ui::newFColumn(session, suma)};
    w = ui::newFileWindow(session, "", 1, 0, std::nullopt, kCols - 1, std::string("Persoane"),
                          Value::character("FILE"), cols, {1, 1, 1, 1});
    ui::createWindow(session, w);
    ui::actWindow(session, w);
    con->flush();
  }
  ~Browse() {
    ui::deactWindow(session, true, true);
    ui::destroyWindow(session, w);
    data::workAreas(session).closeAll();
    ui::attachConsole(session, nullptr);
    con.reset();
    std::filesystem::remove_all(dir);
  }
  const Value& column(int i) { return ui::browseColumn(*w, i); }
  // Sets a column's filter text as typing it does, then the display settles and is sent.
  void filter(int column, const std::string& text) {
    ui::colFilterText(this->column(column)) = text;
    if (column != ui::selColumn(*w)) {
      ui::selColumn(*w) = column;
      ui::decideKeyColumn(session, *w, data::workAreas(session).table(1), column);
    }
    ui::requestJump(*w, -1);
    ui::paintFilterRow(session, *w);
    settle();
  }
  void settle() {
    ui::qfStabilize(session, w, false);
    con->flush();
  }
};

void BM_PageDown(benchmark::State& state) {
  Browse b;
  auto& st = ui::browseState(*b.w);
  int dir = 1, moved = 0;
  for (auto _ : state) {
    st.pages = dir;
    b.settle();
    // Turn back well before the ends, where the key beep would be measured too.
    if (++moved % 400 == 0) dir = -dir;
  }
  state.counters["rows"] = st.rows;
}
BENCHMARK(BM_PageDown)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_IndexPrefixSearch(benchmark::State& state) {
  Browse b;
  int i = 0;
  for (auto _ : state) {
    std::string prefix = {static_cast<char>('A' + i % 26), static_cast<char>('A' + (i / 26) % 26)};
    ++i;
    b.filter(1, prefix);
  }
  state.counters["shown"] = ui::browseState(*b.w).painted;
}
BENCHMARK(BM_IndexPrefixSearch)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TypedFilterOnePercent(benchmark::State& state) {
  Browse b(state.range(0) != 0);
  for (auto _ : state) b.filter(2, "RAR");
  state.counters["shown"] = ui::browseState(*b.w).painted;
}
// Argument 1: the table open shared; 0: exclusive.
BENCHMARK(BM_TypedFilterOnePercent)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
