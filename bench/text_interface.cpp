// The text interface's speed: painting a full 132x43 screen (into the buffer, and out to a
// terminal), saving and restoring a full-screen rectangle, and a key press on the main menu's
// bar until the terminal has the new picture. The terminal cases run the real ncurses backend
// on a pseudo-terminal whose other end a thread drains, counting the bytes sent.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench_pty.h"
#include "platform/term/headless_console.h"
#include "platform/term/keys.h"
#include "platform/term/terminal_console.h"
#include "platform/xbase/session.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/menus.h"
#include "ui/ui_state.h"
#include "ui/window.h"

namespace {

using namespace payora;
using xbase::Value;

constexpr int kRows = 43, kCols = 132;

std::unique_ptr<term::TerminalConsole> openTerminal() {
  ::setenv("TERM", "xterm-256color", 1);
  term::TerminalOptions options;
  options.mouse = false;
  std::string error;
  auto con = term::TerminalConsole::open(term::Codec(), options, &error);
  if (!con) throw std::runtime_error("terminal: " + error);
  return con;
}

// A full screen as a window draws it: background, frame, 41 lines of text.
void paintScreen(term::Screen& s, const term::BoxChars& frame, int variant) {
  term::Attr body = term::makeAttr(variant ? 0 : 7, variant ? 7 : 1);
  s.fill(s.whole(), variant ? ' ' : 176, body);
  s.box(s.whole(), frame, term::makeAttr(15, variant ? 3 : 1));
  std::string line(kCols - 4, 'x');
  for (int r = 1; r < kRows - 1; ++r) {
    for (int c = 0; c < kCols - 4; ++c)
      line[static_cast<std::size_t>(c)] = "ab"[(r + c + variant) % 2];
    s.put(r, 2, line, body);
  }
}

void BM_PaintFullScreenBuffer(benchmark::State& state) {
  term::HeadlessConsole con(kRows, kCols);
  auto frame = term::singleFrame(con.codec().console());
  int variant = 0;
  for (auto _ : state) {
    paintScreen(con.screen(), frame, variant ^= 1);
    con.flush();
  }
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_PaintFullScreenBuffer);

// Every cell differs from the previous picture, so every cell goes to the terminal.
void BM_PaintFullScreenTerminal(benchmark::State& state) {
  bench::Pty pty(kRows, kCols);
  std::size_t sent = 0;
  {
    auto con = openTerminal();
    auto frame = term::singleFrame(con->codec().console());
    int variant = 0;
    paintScreen(con->screen(), frame, variant);
    con->flush();
    std::size_t before = pty.bytes();
    for (auto _ : state) {
      paintScreen(con->screen(), frame, variant ^= 1);
      con->flush();
    }
    ::tcdrain(STDOUT_FILENO);
    sent = pty.bytes() - before;
  }
  state.counters["bytes_per_screen"] =
      benchmark::Counter(static_cast<double>(sent) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PaintFullScreenTerminal)->UseRealTime();

void BM_SaveRestoreFullScreen(benchmark::State& state) {
  term::Screen s(kRows, kCols);
  paintScreen(s, term::singleFrame(term::Codec().console()), 0);
  for (auto _ : state) {
    term::ScreenImage image = s.save(s.whole());
    s.fill(s.whole(), ' ', term::kDefaultAttr);
    s.restore(0, 0, image);
    benchmark::DoNotOptimize(s.at(kRows / 2, kCols / 2));
  }
}
BENCHMARK(BM_SaveRestoreFullScreen);

// The main menu's look: eight menus with pull-downs of ten entries in drop-down mode, over
// the background; each Right moves to the next menu, closing one pull-down and opening the
// next, and the changed cells go to the terminal before the next key is read.
void BM_MenuBarKeyToTerminal(benchmark::State& state) {
  bench::Pty pty(kRows, kCols);
  const int keys = 64;
  std::size_t sent = 0, pressed = 0;
  {
    auto con = openTerminal();
    xbase::Session session;
    session.declarePublic("APELBAT", Value::logical(false));
    ui::attachConsole(session, con.get());
    auto row = [](std::string name, std::string normal) {
      return ui::Palette{name,  normal, "W+/B", "N/W",  "R/W",   "W/N", "N/W",
                         "N/W", "N/W",  "W+/W", "N/BG", "GR+/R", "W+/R"};
    };
    ui::setPalettes(session, {row("BACKGROUND", "W/B"), row("MENU", "N/W")});
    auto background = ui::newScreen(session, "", 1, kRows - 2, std::string(""),
                                    Value::character("BACKGROUND"), "\xB0");
    ui::begWindow(session, nullptr, background);
    std::vector<ui::BarCmd> cmds;
    for (const char* title : {"Perioade", "Personal", "Salarii", "Raportari", "Utilitare",
                              "Cataloage", "Configurare", "Drepturi"}) {
      std::vector<ui::PullCmd> entries;
      for (int i = 1; i <= 10; ++i)
        entries.push_back({std::string(title) + " - lista " + std::to_string(i),
                           [] { return Value::logical(true); }, 0});
      cmds.push_back({title, {}, std::move(entries), {}});
    }
    auto bar = ui::newMenuBar(session, "O-", 1, 0, kCols - 1, std::string("Salarii"),
                              Value::character("MENU"), cmds, {3, 1});
    ui::setKeyIn(bar->exitKeys,
                 ui::newKey(term::key::kEnter, "", ui::yields(Value::logical(true))));
    std::string rights;
    for (int i = 0; i < keys; ++i) rights += "\x1b[C";
    std::size_t before = pty.bytes();
    for (auto _ : state) {
      // Keys typed ahead, then Enter ends the bar; the bar's own opening is part of each run.
      pty.type(rights + "\r");
      ui::popupWindow(session, bar);
      pressed += keys;
    }
    ::tcdrain(STDOUT_FILENO);
    sent = pty.bytes() - before;
    ui::endWindow(session, nullptr, background);
    ui::attachConsole(session, nullptr);
  }
  state.counters["bytes_per_key"] =
      benchmark::Counter(static_cast<double>(sent) / static_cast<double>(pressed));
  state.SetItemsProcessed(static_cast<std::int64_t>(pressed));
}
BENCHMARK(BM_MenuBarKeyToTerminal)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
