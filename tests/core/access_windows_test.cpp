// The access test's windows on a headless console: the password prompt (placed, typed in upper
// case, "Parola eronata !"), the "ACCES INTERZIS" message, and the developer tools switching the
// description-editing mode from Ctrl F5.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "access_fixture.h"
#include "core/description_mode.h"
#include "core/developer_tools.h"
#include "core/interface.h"
#include "core/passwords.h"
#include "platform/term/headless_console.h"
#include "platform/term/keys.h"
#include "ui/session_ui.h"
#include "ui/ui_fixture.h"

namespace payora::core {
namespace {

namespace k = term::key;
using testing::AccessSession;
using testing::SampleInstallation;
using testing::ScopedEnv;

// At each wait for a key with none queued, the next step looks at the screen and types.
struct LookThenKeys {
  std::function<void(const std::string& screen)> look;
  std::vector<int> keys;
};

class ScriptedConsole : public term::HeadlessConsole {
 public:
  using HeadlessConsole::HeadlessConsole;
  // The program closes its console before it returns: what the test reads afterwards is the
  // number of steps left, written here as the console goes.
  ~ScriptedConsole() override {
    if (stepsLeft) *stepsLeft = steps.size();
  }
  std::deque<LookThenKeys> steps;
  std::size_t* stepsLeft = nullptr;

 protected:
  std::optional<term::InputEvent> waitEvent(int timeoutMs) override {
    if (queuedEvents() == 0 && !steps.empty()) {
      LookThenKeys step = std::move(steps.front());
      steps.pop_front();
      flush();
      if (step.look) step.look(text());
      queueKeys(step.keys);
    }
    return HeadlessConsole::waitEvent(timeoutMs);
  }
};

std::vector<int> typed(const std::string& text) {
  std::vector<int> keys;
  for (unsigned char c : text) keys.push_back(c);
  keys.push_back(k::kEnter);
  return keys;
}

bool shows(const std::string& screen, const std::string& what) {
  return screen.find(what) != std::string::npos;
}

class AccessWindows : public ::testing::Test {
 protected:
  void SetUp() override { testing::addAccessTables(inst); }
  SampleInstallation inst;
  ScopedEnv fil0{"Q_FIL0", nullptr};
};

TEST_F(AccessWindows, RefusalIsAnErrorMessageWindow) {
  xbase::Session s;
  data::setFrontend(s, std::make_shared<testing::FakeFrontend>());
  openSession(s, inst.path());
  ScriptedConsole con(25, 80);
  ui::attachConsole(s, &con);
  ui::setPalettes(s, ui::testing::samplePalettes());
  ui::startInterface(s, con);
  systemRecords(s).readOnlySession = true;
  ASSERT_TRUE(data::useAlias(s, "g_"));
  std::string seen;
  con.steps.push_back({[&](const std::string& screen) { seen = screen; }, {k::kEnter}});
  EXPECT_FALSE(accessTest(s, "D"));
  EXPECT_TRUE(shows(seen, "ACCES INTERZIS")) << seen;
  data::Registry reg(s);
  EXPECT_TRUE(shows(seen, " Fisierul: " + reg.name(reg.indexOf("g_")) + " ")) << seen;
  EXPECT_TRUE(shows(seen, " Operatia: Stergere ")) << seen;
  EXPECT_TRUE(con.steps.empty());
  ui::endInterface(s);
  ui::attachConsole(s, nullptr);
}

// The whole program: the password at start (a wrong entry first), then Ctrl F5 asks the
// developer password and its menu switches the description-editing mode on.
TEST_F(AccessWindows, PasswordAtStartThenDeveloperToolsSwitchTheMode) {
  {
    AccessSession a(inst);
    ASSERT_TRUE(storePassword(a.s, PasswordKind::kNormal, "ORDINAR"));
  }
  xbase::Session s;
  ScriptedConsole* con = nullptr;
  std::size_t stepsLeft = 99;
  bool descriptionModeSeen = false;
  InterfaceOptions ui;
  ui.programName = "payora";
  ui.openConsole = [&](std::string*) -> std::unique_ptr<term::Console> {
    auto c = std::make_unique<ScriptedConsole>(25, 80);
    con = c.get();
    c->stepsLeft = &stepsLeft;
    auto& steps = c->steps;
    steps.push_back({[&](const std::string& screen) {
                       // Centred: top 10, left 23; the label on the first inner row.
                       EXPECT_EQ(con->rowText(11).find("\xB3Introduceti parola:"), 23u) << screen;
                     },
                     typed("gresit")});
    steps.push_back({[](const std::string& screen) {
                       EXPECT_TRUE(shows(screen, "Parola eronata !")) << screen;
                     },
                     typed("ordinar")});
    std::string dev = developerPassword("ab1*", firstOfCurrentMonth());
    steps.push_back({[](const std::string& screen) {
                       EXPECT_TRUE(shows(screen, "Salarii")) << "the main menu\n" << screen;
                     },
                     {k::ctrlF(5)}});
    steps.push_back({[](const std::string& screen) {
                       EXPECT_TRUE(shows(screen, " Parola dezvoltator: ")) << screen;
                     },
                     typed(dev)});
    steps.push_back({[](const std::string& screen) {
                       EXPECT_TRUE(shows(screen, "Instrumente de dezvoltare")) << screen;
                       EXPECT_TRUE(shows(screen, "Seteaza $")) << screen;
                       EXPECT_TRUE(shows(screen, "Actualizare Comenzi/utilitare")) << screen;
                     },
                     {k::kEnter}});
    steps.push_back({[&](const std::string&) { descriptionModeSeen = optLoc(s, "$"); }, {k::kEsc}});
    steps.push_back({[](const std::string& screen) {
                       EXPECT_TRUE(shows(screen, " Sfirsit program ? ")) << screen;
                     },
                     {k::kEnter}});
    return c;
  };
  std::FILE* out = std::tmpfile();
  int code = runProgram(s, inst.path(), "", out, ui);
  std::fclose(out);
  EXPECT_EQ(code, 0);
  ASSERT_NE(con, nullptr);
  EXPECT_EQ(stepsLeft, 0u) << "steps left";
  EXPECT_TRUE(descriptionModeSeen);
}

// Three wrong entries abandon the prompt and the start is refused.
TEST_F(AccessWindows, ThreeWrongPasswordsEndTheStart) {
  {
    AccessSession a(inst);
    ASSERT_TRUE(storePassword(a.s, PasswordKind::kNormal, "ORDINAR"));
  }
  xbase::Session s;
  ScriptedConsole* con = nullptr;
  std::size_t stepsLeft = 99;
  InterfaceOptions ui;
  ui.openConsole = [&](std::string*) -> std::unique_ptr<term::Console> {
    auto c = std::make_unique<ScriptedConsole>(25, 80);
    con = c.get();
    c->stepsLeft = &stepsLeft;
    for (const char* wrong : {"unu", "doi", "trei"}) c->steps.push_back({{}, typed(wrong)});
    // Whatever comes next (the end message) is answered with Enter.
    for (int i = 0; i < 3; ++i) c->steps.push_back({{}, {k::kEnter}});
    return c;
  };
  std::FILE* out = std::tmpfile();
  int code = runProgram(s, inst.path(), "", out, ui);
  std::fclose(out);
  EXPECT_EQ(code, 1);
  ASSERT_NE(con, nullptr);
  EXPECT_EQ(stepsLeft, 3u) << "no prompt after the third wrong entry, no menu";
}

}  // namespace
}  // namespace payora::core
