// The period initialisation from the main menu on a headless console over the sample
// installation: the two questions answered " Da " move the title line to the next month; a new
// database chooses its first period in the periods browse.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/interface.h"
#include "core/spine_fixture.h"
#include "core/startup.h"
#include "data/period_archive.h"
#include "platform/term/headless_console.h"
#include "platform/term/keys.h"
#include "support/driven_console.h"
#include "ui/main_menu.h"
#include "ui/menus.h"

namespace payora::core {
namespace {

namespace k = term::key;
using testing::DrivenConsole;
using testing::SampleInstallation;

// Keys to send, then a look at the screen once the program waits again.
struct KeysThenLook {
  std::vector<int> keys;
  std::function<void(const std::string& screen)> check;
};

class PeriodInitScreen : public ::testing::Test {
 protected:
  // Plays the steps from the main menu's first wait; the last step must leave the program.
  int run(std::function<std::deque<KeysThenLook>(xbase::Session&)> plan) {
    InterfaceOptions ui;
    ui.programName = "payora";
    bool planned = false;
    std::function<void(const std::string&)> pending;
    std::deque<KeysThenLook> steps;
    ui.openConsole = [&](std::string*) -> std::unique_ptr<term::Console> {
      auto c = std::make_unique<DrivenConsole>(25, 80);
      c->onIdle = [&](DrivenConsole& con) {
        if (!planned) {
          planned = true;
          steps = plan(session);
        }
        while (con.queuedEvents() == 0) {
          if (pending) {
            auto check = std::move(pending);
            pending = nullptr;
            check(con.text());
          }
          if (steps.empty()) return;
          KeysThenLook next = std::move(steps.front());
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
    EXPECT_TRUE(steps.empty()) << steps.size() << " steps left unplayed";
    return code;
  }

  // The keys that open "Perioade / Initializare perioada" from the main menu's start.
  static std::vector<int> openInitialisation(xbase::Session& s) {
    ui::MenuContext c = menuContext(s);
    std::vector<ui::BarCmd> bar = ui::bldMenu(s, c, ui::mainMenuTable(c));
    int n = static_cast<int>(bar.size());
    int cur = ui::initialPosition(bar);
    std::vector<int> keys(static_cast<std::size_t>((1 - cur + n) % n), k::kRight);
    keys.insert(keys.end(), {k::kHome, k::kDown, k::kEnter});
    return keys;
  }

  static KeysThenLook leave() { return {{k::kEsc, k::kEnter}, {}}; }

  testing::ScopedEnv fil0{"Q_FIL0", nullptr};
  SampleInstallation inst;
  xbase::Session session;
};

TEST_F(PeriodInitScreen, BothQuestionsAnsweredYesMoveTheTitleToTheNextMonth) {
  int code = run([](xbase::Session& s) {
    std::deque<KeysThenLook> steps;
    steps.push_back(
        {openInitialisation(s), [](const std::string& screen) {
           EXPECT_NE(screen.find("Verificare inchidere perioada"), std::string::npos) << screen;
           EXPECT_NE(screen.find("Ati inchis perioada Martie 2026 si"), std::string::npos);
         }});
    // " Nu " is preselected: one step left reaches " Da ".
    steps.push_back(
        {{k::kLeft, k::kEnter}, [](const std::string& screen) {
           EXPECT_NE(screen.find("Perioada urmatoare : Aprilie 2026"), std::string::npos) << screen;
           EXPECT_NE(screen.find("Initializati ?"), std::string::npos);
         }});
    steps.push_back({{k::kLeft, k::kEnter}, [](const std::string& screen) {
                       EXPECT_NE(screen.find("Aprilie 2026"), std::string::npos) << screen;
                       EXPECT_EQ(screen.find("Martie 2026"), std::string::npos) << screen;
                     }});
    steps.push_back(leave());
    return steps;
  });
  EXPECT_EQ(code, 0);
}

TEST_F(PeriodInitScreen, DecliningTheCheckSaysSoAndKeepsThePeriod) {
  int code = run([](xbase::Session& s) {
    std::deque<KeysThenLook> steps;
    steps.push_back({openInitialisation(s), {}});
    steps.push_back({{k::kEnter}, [](const std::string& screen) {
                       EXPECT_NE(screen.find("Nu s-a efectuat Verificare inchidere perioada !"),
                                 std::string::npos)
                           << screen;
                     }});
    steps.push_back({{k::kEsc}, [](const std::string& screen) {
                       EXPECT_NE(screen.find("Martie 2026"), std::string::npos) << screen;
                     }});
    steps.push_back(leave());
    return steps;
  });
  EXPECT_EQ(code, 0);
}

TEST_F(PeriodInitScreen, ANewDatabaseChoosesItsFirstPeriod) {
  inst.rewrite("SYS/STARE.tbl",
               [](std::string& t) { testing::replaceOnce(t, "20260331 |", " |"); });
  int code = run([](xbase::Session& s) {
    std::deque<KeysThenLook> steps;
    steps.push_back({openInitialisation(s), [](const std::string& screen) {
                       EXPECT_NE(screen.find("Alegeti perioada initiala !"), std::string::npos)
                           << screen;
                       EXPECT_NE(screen.find("Ianuarie 2026"), std::string::npos);
                     }});
    steps.push_back({{k::kDown, k::kEnter}, [](const std::string& screen) {
                       EXPECT_NE(screen.find("Februarie 2026"), std::string::npos) << screen;
                       EXPECT_EQ(screen.find("Alegeti perioada initiala !"), std::string::npos);
                     }});
    steps.push_back(leave());
    return steps;
  });
  EXPECT_EQ(code, 0);
}

// A station that died in the middle of an initialisation: the next start says, before the
// main menu, which copy it put back and which files.
TEST_F(PeriodInitScreen, TheStartAfterADeadInitialisationSaysWhatItRestored) {
  std::string archive = inst.path("ARHIVA/INITPER_2026.03_test.tar.gz");
  data::createArchive(archive, {inst.path("SAL/S_.DBF"), inst.path("SAL/S_.NTX")});
  data::writePendingMarker(inst.path("INITPER.PND"), archive).release();
  int code = run([](xbase::Session&) {
    std::deque<KeysThenLook> steps;
    steps.push_back({{}, [](const std::string& screen) {
                       EXPECT_NE(screen.find("Initializare perioada neterminata: s-au restaurat 2"),
                                 std::string::npos)
                           << screen;
                       EXPECT_NE(screen.find("S_.DBF, S_.NTX"), std::string::npos);
                     }});
    steps.push_back({{k::kEnter}, [](const std::string& screen) {
                       EXPECT_NE(screen.find("Martie 2026"), std::string::npos) << screen;
                     }});
    steps.push_back(leave());
    return steps;
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(std::filesystem::exists(inst.path("INITPER.PND")));
}

}  // namespace
}  // namespace payora::core
