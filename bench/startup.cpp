// Start-up of the program on a fresh sample installation, up to the main loop.
//   interface: the whole start on a headless 25x80 console (start screen, registry, system
//              records, palettes, background, event-log entry, working period, title line,
//              access test, payroll catalogue, access modes, global keys, the main menu drawn),
//              timed until the menu first waits for a key; the menu is then left with Esc and
//              Enter and the end sequence runs untimed.
//   no interface: the same start steps without a console (what payora-admin eval --data uses).
// Each run gets its own installation written by payora-admin init's code (timed apart).
// Usage: startup [RUNS] [SCRATCH_FOLDER]. Prints milliseconds: median, mean, min and max.
#include "core/startup.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "bench_installation.h"
#include "data/installation_text.h"
#include "platform/term/headless_console.h"
#include "platform/term/keys.h"
#include "platform/xbase/lib/stdlib.h"
#include "platform/xbase/session.h"

namespace fs = std::filesystem;
namespace core = payora::core;
namespace term = payora::term;
using Clock = std::chrono::steady_clock;

namespace {

// A console that notes when the program first waits for a key with nothing queued (the main
// menu's wait) and then leaves the menu: Esc, and Enter on the exit question's " Da ".
class MenuWaitConsole : public term::HeadlessConsole {
 public:
  using HeadlessConsole::HeadlessConsole;
  std::optional<Clock::time_point> reached;

 protected:
  std::optional<term::InputEvent> waitEvent(int timeoutMs) override {
    if (queuedEvents() == 0) {
      if (!reached) {
        reached = Clock::now();
        queueKeys({term::key::kEsc, term::key::kEnter});
      } else {
        queueKeys({term::key::kEsc, term::key::kEnter});  // whatever asks next, leave
      }
    }
    return HeadlessConsole::waitEvent(timeoutMs);
  }
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void report(const char* what, std::vector<double> v) {
  if (v.empty()) return;
  std::sort(v.begin(), v.end());
  double sum = 0;
  for (double x : v) sum += x;
  std::printf("%-34s median %7.2f  mean %7.2f  min %7.2f  max %7.2f ms (%zu runs)\n", what,
              v[v.size() / 2], sum / double(v.size()), v.front(), v.back(), v.size());
}

}  // namespace

int main(int argc, char** argv) {
  // Options meant for other benchmark programs (./run bench passes its arguments to all) are
  // left alone.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != '-') args.emplace_back(argv[i]);
  int runs = args.size() > 0 ? std::atoi(args[0].c_str()) : 30;
  if (runs < 1) runs = 30;
  bool ownScratch = args.size() < 2;
  fs::path scratch =
      ownScratch ? fs::temp_directory_path() / ("payora-startup-" + std::to_string(::getpid()))
                 : fs::path(args[1]);
  fs::create_directories(scratch);
  // The sample's text: PAYORA_SAMPLE, else sample/installation above the program's folder.
  std::string sample = payora::bench::findAbove("PAYORA_SAMPLE", "sample/installation");

  auto install = [&](const std::string& name, std::vector<double>& times) {
    std::string dir = (scratch / name).string();
    payora::xbase::Session s;
    payora::xbase::registerStandardLibrary(s);
    auto t0 = Clock::now();
    payora::data::materialiseInstallation(s, sample, dir);
    times.push_back(ms(Clock::now() - t0));
    return dir;
  };

  std::vector<double> init, withUi, withoutUi;
  std::FILE* console = std::tmpfile();
  for (int i = 0; i < runs; ++i) {
    // The whole program on a headless console.
    std::string dir = install("ui-" + std::to_string(i), init);
    MenuWaitConsole* con = nullptr;
    core::InterfaceOptions ui;
    ui.programName = "payora";
    ui.openConsole = [&](std::string*) -> std::unique_ptr<term::Console> {
      auto c = std::make_unique<MenuWaitConsole>(25, 80);
      con = c.get();
      return c;
    };
    {
      payora::xbase::Session s;
      payora::app::wire(s);
      auto t0 = Clock::now();
      int code = core::runProgram(s, dir, "", console, ui);
      if (code != 0 || !con || !con->reached) {
        std::fprintf(stderr, "startup: the program did not reach its main menu (exit %d)\n", code);
        return 1;
      }
      withUi.push_back(ms(*con->reached - t0));
    }

    // The start steps without a console.
    dir = install("plain-" + std::to_string(i), init);
    {
      payora::xbase::Session s;
      payora::app::wire(s);
      auto t0 = Clock::now();
      core::openSession(s, dir);
      withoutUi.push_back(ms(Clock::now() - t0));
    }
  }
  std::fclose(console);
  report("start to the main menu (interface)", withUi);
  report("start steps without interface", withoutUi);
  report("sample installation written", init);
  std::error_code ec;
  if (ownScratch) fs::remove_all(scratch, ec);
  return 0;
}
