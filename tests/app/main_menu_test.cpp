// The program's interface as the composition root wires it, on a headless console over the
// sample installation: the main menu built from the catalogue, every entry reached by keys and
// opening what it is wired to (or saying that it is not built yet), and the way out.
#include "ui/main_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/interface.h"
#include "core/spine_fixture.h"
#include "core/startup.h"
#include "platform/term/headless_console.h"
#include "platform/term/keys.h"
#include "support/driven_console.h"
#include "ui/menus.h"

namespace payora::core {
namespace {

namespace k = term::key;
using testing::DrivenConsole;
using testing::SampleInstallation;

// Keys to send, then what to look at once the program waits again; a check may put further
// steps in front of the remaining ones.
struct Step {
  std::vector<int> keys;
  std::function<void(const std::string& screen, std::deque<Step>& next)> check;
};

class InterfaceTest : public ::testing::Test {
 protected:
  // Runs the program on the sample; `plan` gets the session once the main menu waits and
  // returns the steps to play.
  int run(std::function<std::deque<Step>(xbase::Session&)> plan) {
    InterfaceOptions ui;
    ui.programName = "payora";
    DrivenConsole* driven = nullptr;
    bool planned = false;
    std::function<void(const std::string&, std::deque<Step>&)> pending;
    std::deque<Step> steps;
    ui.openConsole = [&](std::string*) -> std::unique_ptr<term::Console> {
      auto c = std::make_unique<DrivenConsole>(25, 80);
      driven = c.get();
      c->onIdle = [&](DrivenConsole& con) {
        if (!planned) {
          // The first wait for a key is the main menu's.
          planned = true;
          steps = plan(session);
        }
        // Steps without keys only look; go on until some key is queued or the plan ends.
        while (con.queuedEvents() == 0) {
          if (pending) {
            auto check = std::move(pending);
            pending = nullptr;
            check(con.text(), steps);
          }
          if (steps.empty()) return;
          Step next = std::move(steps.front());
          steps.pop_front();
          con.queueKeys(next.keys);
          pending = std::move(next.check);
        }
      };
      return c;
    };
    std::FILE* out = std::tmpfile();
    app::wire(session);
    int code = runProgram(session, inst.path(), "", out, ui);
    std::fclose(out);
    EXPECT_NE(driven, nullptr);
    EXPECT_TRUE(steps.empty()) << steps.size() << " steps left unplayed";
    return code;
  }

  static Step leave() {
    return {{k::kEsc}, [](const std::string& screen, std::deque<Step>& next) {
              EXPECT_NE(screen.find(" Sfirsit program ? "), std::string::npos) << screen;
              next.push_back({{k::kEnter}, {}});
            }};
  }

  SampleInstallation inst;
  xbase::Session session;
};

constexpr const char* kNotYet = "Functia nu este disponibila inca.";

TEST_F(InterfaceTest, MenuOpensOnSalariiAndEndsThroughTheQuestion) {
  int code = run([](xbase::Session&) {
    std::deque<Step> steps;
    steps.push_back({{}, [](const std::string& screen, std::deque<Step>&) {
                       EXPECT_EQ(screen.find(" Payora V 7.C0.1"), 0u) << screen;
                       EXPECT_NE(screen.find("Stat de salarii"), std::string::npos) << screen;
                       EXPECT_NE(screen.find("░░░░"), std::string::npos) << screen;
                     }});
    steps.push_back(leave());
    return steps;
  });
  EXPECT_EQ(code, 0);
}

// Every entry of every pull-down answers: a function that is not built says so in a message
// box, a payroll file opens its own pull-down whose entries say the same.
TEST_F(InterfaceTest, EveryEntryNotBuiltYetSaysSo) {
  std::vector<std::string> answered;
  int code = run([&](xbase::Session& s) {
    ui::MenuContext c = menuContext(s);
    std::vector<ui::BarCmd> bar = ui::bldMenu(s, c, ui::mainMenuTable(c));
    int n = static_cast<int>(bar.size());
    int cur = ui::initialPosition(bar);
    std::deque<Step> steps;
    for (int b = 1; b <= n; ++b) {
      const auto& cmds = bar[static_cast<std::size_t>(b) - 1].pulldown;
      int down = 0;
      for (const auto& cmd : cmds) {
        if (ui::isSeparator(cmd.text)) continue;
        std::vector<int> keys(static_cast<std::size_t>((b - cur + n) % n), k::kRight);
        cur = b;
        keys.push_back(k::kHome);
        keys.insert(keys.end(), static_cast<std::size_t>(down++), k::kDown);
        keys.push_back(k::kEnter);
        std::string what = bar[static_cast<std::size_t>(b) - 1].text + " / " + cmd.text;
        steps.push_back(
            {keys, [&answered, what](const std::string& screen, std::deque<Step>& next) {
               if (screen.find(kNotYet) != std::string::npos) {
                 answered.push_back(what);
                 next.push_front({{k::kEsc}, {}});
                 return;
               }
               // The period initialisation asks its closing check first; Esc declines it
               // and a second Esc leaves the warning that follows.
               if (what == "Perioade / Initializare perioada") {
                 EXPECT_NE(screen.find("Ati inchis perioada Martie 2026 si"), std::string::npos)
                     << screen;
                 answered.push_back(what);
                 next.push_front({{k::kEsc, k::kEsc}, {}});
                 return;
               }
               // The register of constants and functions opens its window; Esc leaves it.
               if (what == "Cataloage / Constante si functii ") {
                 EXPECT_NE(screen.find("Listare selectiva"), std::string::npos) << screen;
                 EXPECT_NE(screen.find("SALMIN"), std::string::npos) << screen;
                 answered.push_back(what);
                 next.push_front({{k::kEsc}, {}});
                 return;
               }
               // A payroll file: its pull-down lists the file and its definitions.
               ASSERT_NE(screen.find("Descriere: cimpuri"), std::string::npos) << what << "\n"
                                                                               << screen;
               std::deque<Step> inner;
               for (int j = 0; j < 3; ++j) {
                 std::vector<int> keys{k::kHome};
                 keys.insert(keys.end(), static_cast<std::size_t>(j), k::kDown);
                 keys.push_back(k::kEnter);
                 inner.push_back(
                     {keys, [&answered, what, j](const std::string& sc, std::deque<Step>& nx) {
                        // The periods and notes files open as plain tables until their own
                        // window exists.
                        bool plain = j == 0 &&
                                     (what == "Perioade / Perioade" || what == "Perioade / Notite");
                        // The sample's personnel file and statement have file windows in the
                        // layout register (the other files have no fields defined yet and say
                        // so); the statement's pull-down lists its operation
                        // (whose confirmation Esc declines) before its definitions.
                        bool window = j == 0 && (what == "Personal / Personal" ||
                                                 what == "Salarii / Stat de salarii");
                        bool statement = what == "Salarii / Stat de salarii";
                        // "Descriere: cimpuri" opens the file's dictionary window.
                        const char* shown = statement && j == 1        ? "Executati ?"
                                            : j == (statement ? 2 : 1) ? "Cimpuri / "
                                            : plain || window          ? "Esc-revenire"
                                            : j == 0 ? " nu are inca cimpuri definite"
                                                     : kNotYet;
                        EXPECT_NE(sc.find(shown), std::string::npos)
                            << what << " entry " << j << "\n"
                            << sc;
                        answered.push_back(what + " #" + std::to_string(j));
                        nx.push_front({{k::kEsc}, {}});
                      }});
               }
               inner.push_back({{k::kEsc}, {}});
               next.insert(next.begin(), inner.begin(), inner.end());
             }});
      }
    }
    steps.push_back(leave());
    return steps;
  });
  EXPECT_EQ(code, 0);
  // Commands answer once, payroll files once per entry of their own pull-down.
  EXPECT_GT(answered.size(), 40u);
  EXPECT_NE(std::find(answered.begin(), answered.end(), "Configurare / Parametri"), answered.end());
  EXPECT_NE(std::find(answered.begin(), answered.end(), "Salarii / Stat de salarii #2"),
            answered.end());
}

}  // namespace
}  // namespace payora::core
