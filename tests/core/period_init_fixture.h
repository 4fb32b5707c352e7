// The period initialisation's test stations over the sample installation with period hooks in
// its layout register: a stand-in of the payroll workspace's OP_SAL that writes to the file of
// each hook "02" and "03" (appends a record, changes an index key) and can fail, raise the
// abandon flag or kill the process at a chosen hook, and a scripted user.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <filesystem>
#include <map>
#include <span>

#include "core/access_test.h"
#include "core/payroll_catalogue.h"
#include "core/period_init.h"
#include "core/session_vars.h"
#include "core/spine_fixture.h"
#include "core/startup.h"
#include "core/wiring.h"
#include "data/access.h"
#include "data/fake_frontend.h"
#include "data/registry.h"
#include "platform/dbf/work_areas.h"
#include "platform/term/headless_console.h"
#include "platform/xbase/date.h"
#include "platform/xbase/lib/text.h"
#include "ui/ui_state.h"

namespace payora::core::period_init_testing {

using testing::SampleInstallation;
using testing::ScopedEnv;
using xbase::Value;
namespace fs = std::filesystem;

// ---- the stand-in payroll workspace ----

struct HookScript {
  std::vector<std::string> calls;  // file code + hook number, in call order
  int failAt = 0, killAt = 0, abandonAt = 0;
};
inline HookScript* gHooks = nullptr;

inline void writeAsAHookWould(xbase::Session& s, const std::string& code, const std::string& nr) {
  std::string alias = xbase::lower(code);
  ASSERT_TRUE(data::useAlias(s, alias, nullptr, "E"));
  dbf::Table* t = data::workAreas(s).current();
  t->goTop();
  if (!t->eof() && t->fieldCount() >= 2 && t->getField(2).isText())
    t->putField(2, Value::character("HOOK" + nr));
  ASSERT_TRUE(data::addRec(s));
  if (t->getField(1).isText()) t->putField(1, Value::character("H"));
  data::closeAlias(s, {alias});
}

inline Value fakeOpSal(xbase::Session& s, std::span<Value> a) {
  EXPECT_EQ(a[0].text(), "I");
  std::string nr = a[1].text();
  const Value* rows = s.variable("X_FISIERE");
  int row = static_cast<int>(s.variable("X_INDEX")->num());
  std::string code = rowText(rows->items()[static_cast<std::size_t>(row) - 1], kRowCode);
  gHooks->calls.push_back(code + nr);
  int n = static_cast<int>(gHooks->calls.size());
  if (nr != "01") writeAsAHookWould(s, code, nr);
  if (n == gHooks->killAt) ::raise(SIGKILL);
  if (n == gHooks->abandonAt) {
    Value on = Value::logical(true);
    s.findFunction("ABANDONINIT")(s, std::span<Value>(&on, 1));
  }
  return Value::logical(n != gHooks->failAt);
}

// ---- the scripted user ----

struct Dialogue : PeriodInitDialogue {
  std::vector<std::string> events;
  std::deque<std::string> answers;
  std::vector<std::string> lastQuestion, reportLines;
  std::uint32_t chosenPeriod = 0;
  std::string ask(const std::string& title, const std::vector<std::string>& lines,
                  const std::vector<std::string>& buttons, int preselected) override {
    events.push_back("ask " + title);
    lastQuestion = lines;
    EXPECT_EQ(buttons, (std::vector<std::string>{" Da ", " Nu "}));
    EXPECT_EQ(preselected, 2);  // " Nu "
    if (answers.empty()) return "";
    std::string a = answers.front();
    answers.pop_front();
    return a;
  }
  void warning(const std::string& text) override { events.push_back("warning " + text); }
  void error(const std::string& text) override { events.push_back("error " + text); }
  void report(const std::vector<std::string>& lines) override {
    events.push_back("report");
    reportLines = lines;
  }
  std::uint32_t choosePeriod(const std::string& title, const std::string& codeHeader,
                             const std::string& nameHeader) override {
    events.push_back("choose " + title + "|" + codeHeader + "|" + nameHeader);
    return chosenPeriod;
  }
};

constexpr const char* kHooks =
    "S_ | 0 | 01 | Verificare stat | | | | | | | | | .T.\n"
    "L_ | 0 | 02 | Perioada noua | | | | | | | | | .T.\n"
    "S_ | 0 | 02 | Stat nou | | | | | | | | | | .T.\n"
    "J_ | 0 | 02 | Notite noi | | | | | | | | | | | | | .T.\n"
    "S_ | 0 | 03 | Stat completat | | | | | | | | | .T.\n"
    // Neither runs: no name, no operation line.
    "J_ | 0 | 03 | | | | | | | | | | .T.\n"
    "L_ | 0 | 03 | Fara operatii\n";

struct Installation : SampleInstallation {
  explicit Installation(const std::string& workingDate = "20260331",
                        const std::string& hooks = kHooks) {
    rewrite("DEF/TFL.tbl", [&](std::string& t) { t += hooks; });
    if (workingDate != "20260331")
      rewrite("SYS/STARE.tbl",
              [&](std::string& t) { testing::replaceOnce(t, "20260331 |", workingDate + " |"); });
  }
  // The bytes of every file the initialisation may change.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> out;
    for (const char* sub : {"SAL", "SYS"})
      for (const auto& e : fs::directory_iterator(path(sub))) {
        std::string name = e.path().filename().string();
        if (std::string(sub) == "SYS" && name.rfind("STARE.", 0) != 0) continue;
        out[std::string(sub) + "/" + name] = testing::readText(e.path().string());
      }
    return out;
  }
  std::vector<std::string> archives() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path("ARHIVA")))
      out.push_back(e.path().filename().string());
    return out;
  }
  bool pending() const { return fs::exists(path("INITPER.PND")); }
};

// The state file's working date as stored.
inline std::string storedDate(const Installation& inst) {
  xbase::Session s;
  dbf::WorkAreas areas(s);
  areas.use(inst.path("SYS/STARE.DBF"), "", dbf::ShareMode::Shared, true);
  Value v = areas.current()->getField(areas.current()->fieldPos("DATA"));
  return v.day() == 0 ? "" : xbase::dayToDtos(v.day());
}

struct Station {
  term::HeadlessConsole screen;
  xbase::Session s;
  std::shared_ptr<testing::FakeFrontend> frontend = std::make_shared<testing::FakeFrontend>();
  std::shared_ptr<Dialogue> dialogue = std::make_shared<Dialogue>();
  HookScript hooks;
  std::vector<std::string> accessAsked;
  bool grantAccess = true;
  // `wire` gives the session the subsystems above core; without it the session is core alone.
  explicit Station(const Installation& inst, bool standIn = true, const SessionFn& wire = {}) {
    gHooks = &hooks;
    data::setFrontend(s, frontend);
    if (wire) wire(s);
    openSession(s, inst.path());
    // The workspace draws its wait boxes on a screen.
    ui::attachConsole(s, &screen);
    setAccessTest(s, [this](xbase::Session& session, std::string_view op, std::string_view) {
      dbf::Table* t = data::workAreas(session).current();
      std::string file = t ? fs::path(t->path()).filename().string() : "";
      accessAsked.push_back(std::string(op) + " " + file);
      return grantAccess;
    });
    if (standIn) s.registerFunction("OP_SAL", fakeOpSal);
    setPeriodInitDialogue(s, dialogue);
  }
  ~Station() {
    ui::attachConsole(s, nullptr);
    gHooks = nullptr;
  }
  bool init() { return opStat(s); }
  std::string var(const char* name) { return textVar(s, name); }
};

class PeriodInit : public ::testing::Test {
 protected:
  ScopedEnv fil0{"Q_FIL0", nullptr};
  ScopedEnv station{"STATION", "07"};
};

}  // namespace payora::core::period_init_testing
