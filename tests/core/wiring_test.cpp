// core wired from above on a headless console over the sample installation: the families of
// stored names come after core's own and in their order, a main-menu command opens what the
// wiring gives its title, and a payroll file's pull-down reaches the wired file services with
// that file selected. Without wiring, core alone says what is not available.
#include "core/wiring.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/interface.h"
#include "core/payroll_catalogue.h"
#include "core/startup.h"
#include "core/system_records.h"
#include "data/fake_frontend.h"
#include "data/frontend.h"
#include "data/registry.h"
#include "platform/term/keys.h"
#include "platform/xbase/compiler.h"
#include "spine_fixture.h"
#include "support/played_console.h"
#include "ui/colours.h"
#include "ui/main_menu.h"
#include "ui/ui_state.h"

namespace payora::core {
namespace {

namespace k = term::key;
using testing::SampleInstallation;
using xbase::Value;

constexpr const char* kNotYet = "Functia nu este disponibila inca.";

// The code of the payroll file selected when a service is called.
std::string currentFile(xbase::Session& s) {
  const Value* row = s.variable("X_INDEX");
  const Value* rows = s.variable("X_FISIERE");
  if (!row || !row->isNumber() || !rows || !rows->isArray()) return "?";
  int r = static_cast<int>(row->num());
  if (r < 1 || r > static_cast<int>(rows->items().size())) return "?";
  return rowText(rows->items()[static_cast<std::size_t>(r) - 1], kRowCode);
}

class WiringTest : public ::testing::Test {
 protected:
  // A wiring whose services only say that they were called, and the file services on which
  // file. Every file offers one operation, named after the file.
  Wiring recording() {
    Wiring w;
    auto command = [this](std::string what) {
      return [this, what](xbase::Session&) { calls.push_back(what); };
    };
    auto onFile = [this](std::string what) {
      return [this, what](xbase::Session& s) { calls.push_back(what + " " + currentFile(s)); };
    };
    w.commands = {{"Constante si functii", command("constants")},
                  {"Parametri", command("parameters")}};
    w.files.operations = [](xbase::Session&, const std::string& code) {
      return std::optional<std::vector<FileOperation>>({{"07", "Calcul pentru " + code}});
    };
    w.files.hasWindow = [this](xbase::Session&) { return fileHasWindow; };
    w.files.openWindow = onFile("window");
    w.files.runOperation = [this](xbase::Session& s, const std::string& nr) {
      calls.push_back("operation " + nr + " " + currentFile(s));
    };
    w.files.describeFields = onFile("fields");
    return w;
  }
  void start(std::optional<Wiring> w) {
    data::setFrontend(s, std::make_shared<testing::FakeFrontend>());
    if (w) installWiring(s, std::move(*w));
    openSession(s, inst.path());
    ui::attachConsole(s, &con);
    data::Registry reg(s);
    int apl = reg.indexOf("apl");
    ui::loadColours(s, apl > 0 ? reg.folder(apl) : "", systemRecords(s).colourFile);
  }
  void TearDown() override {
    for (const auto& u : con.unmet) ADD_FAILURE() << "never shown: " << u;
    EXPECT_TRUE(con.steps.empty()) << con.steps.size() << " steps left unplayed";
    ui::attachConsole(s, nullptr);
  }
  // Opens the pull-down of `code` once `shown` is on the screen, chooses its entry `entry` (0
  // the file itself; separators do not count), and leaves the pull-down once the choice ran.
  void choose(const std::string& code, int entry, const std::string& shown) {
    std::vector<int> keys{k::kHome};
    keys.insert(keys.end(), static_cast<std::size_t>(entry), k::kDown);
    keys.push_back(k::kEnter);
    con.when(shown, keys);
    con.when("Descriere: cimpuri", {k::kEsc});
    EXPECT_TRUE(pullDwnOp(s, salFindex(s, code)));
  }

  SampleInstallation inst;
  xbase::Session s;
  testing::PlayedConsole con{25, 80};
  std::vector<std::string> calls;
  bool fileHasWindow = true;
};

TEST_F(WiringTest, FamiliesComeAfterCoresOwnInTheirOrder) {
  Wiring w;
  bool sawCore = false;
  w.families = {
      [&sawCore](xbase::Session& session) {
        sawCore = session.findFunction("X_SETFIS") != nullptr;
        session.registerFunction(
            "W_PROBE", [](xbase::Session&, std::span<Value>) { return Value::character("first"); });
      },
      [](xbase::Session& session) {
        session.registerFunction("W_PROBE", [](xbase::Session&, std::span<Value>) {
          return Value::character("second");
        });
      },
  };
  start(std::move(w));
  EXPECT_TRUE(sawCore);
  EXPECT_EQ(xbase::evaluate(s, "W_PROBE()").text(), "second");
}

TEST_F(WiringTest, MainMenuCommandsOpenWhatTheirTitleIsWiredTo) {
  start(recording());
  ui::MenuContext c = menuContext(s);
  // The menu table writes some titles with a trailing blank; the wiring names them without.
  c.commandAction("Constante si functii ")();
  c.commandAction("Parametri")();
  EXPECT_EQ(calls, (std::vector<std::string>{"constants", "parameters"}));
  con.then(kNotYet, [this] {
    EXPECT_NE(con.text().find("Initializare perioada"), std::string::npos) << con.text();
  });
  con.when("", {k::kEsc});
  Value r = c.commandAction("Initializare perioada")();
  EXPECT_TRUE(r.isLogical() && r.boolean());
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(WiringTest, PayrollFilePullDownReachesTheWiredServicesOnThatFile) {
  start(recording());
  struct Case {
    std::string code;
    int entry;
    bool hasWindow;
    std::string call;
  };
  // Entries: the file, its operation, the description of its fields.
  const Case cases[] = {
      {"S_", 0, true, "window S_"},
      {"S_", 1, true, "operation 07 S_"},
      {"S_", 2, true, "fields S_"},
      {"P_", 1, false, "operation 07 P_"},
      {"P_", 2, false, "fields P_"},
      // A file the layout register gives a window opens in it even where it has a plain one.
      {"L_", 0, true, "window L_"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code + " entry " + std::to_string(c.entry));
    calls.clear();
    fileHasWindow = c.hasWindow;
    choose(c.code, c.entry, "Operatia : 07 Calcul pentru " + c.code);
    EXPECT_EQ(calls, std::vector<std::string>{c.call});
  }
}

TEST_F(WiringTest, AFileWithoutAWiredWindowOpensAsAPlainTable) {
  start(recording());
  fileHasWindow = false;
  con.when("Descriere: cimpuri", {k::kHome, k::kEnter});
  con.when("Esc-revenire", {k::kEsc});
  con.when("Descriere: cimpuri", {k::kEsc});
  EXPECT_TRUE(pullDwnOp(s, salFindex(s, "L_")));
  EXPECT_TRUE(calls.empty()) << calls.front();
}

TEST_F(WiringTest, CoreAloneSaysWhatIsNotAvailable) {
  start(std::nullopt);
  ui::MenuContext c = menuContext(s);
  con.then(kNotYet, [this] {
    EXPECT_NE(con.text().find("Constante si functii"), std::string::npos) << con.text();
  });
  con.when("", {k::kEsc});
  c.commandAction("Constante si functii ")();
  // The statement's pull-down lists no operation; neither its window nor the description of
  // its fields is there.
  for (int entry : {0, 1}) {
    SCOPED_TRACE(entry);
    std::vector<int> keys{k::kHome};
    keys.insert(keys.end(), static_cast<std::size_t>(entry), k::kDown);
    keys.push_back(k::kEnter);
    con.when("Descriere: cimpuri", keys);
    con.then(kNotYet, [this] { EXPECT_EQ(con.text().find("Operatia :"), std::string::npos); });
    con.when("", {k::kEsc});
    con.when("Descriere: cimpuri", {k::kEsc});
    EXPECT_TRUE(pullDwnOp(s, salFindex(s, "S_")));
  }
}

}  // namespace
}  // namespace payora::core
