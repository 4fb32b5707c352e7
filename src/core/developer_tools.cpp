#include "core/developer_tools.h"

#include <sodium.h>

#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "core/description_mode.h"
#include "core/password_prompt.h"
#include "core/system_records.h"
#include "platform/term/keys.h"
#include "platform/xbase/date.h"
#include "ui/keys.h"
#include "ui/menus.h"
#include "ui/session_ui.h"
#include "util/clock.h"

namespace payora::core {

using xbase::Value;

namespace {

constexpr int kDeveloperPasswordTries = 3;

struct Tools {
  DeveloperToolsState state = DeveloperToolsState::kLocked;
  int wrong = 0;  // over the whole session
};

Tools& tools(xbase::Session& s) {
  static const int key = 0;
  auto& ext = s.extension(&key);
  if (!ext) ext = std::make_shared<Tools>();
  return *static_cast<Tools*>(ext.get());
}

void openMenu(xbase::Session& s) {
  if (!ui::interfaceStarted(s)) return;  // nothing to show it on
  Tools& t = tools(s);
  const auto& recs = systemRecords(s);
  std::vector<ui::PullCmd> cmds;
  // A consultation session and read-only definitions cannot take the mode.
  if (!recs.readOnlySession && !recs.definitionsReadOnly) {
    bool on = recs.descriptionMode;
    cmds.push_back({on ? "Anuleaza $" : "Seteaza $", [&s, on] {
                      setDescriptionMode(s, !on);
                      return Value::logical(true);
                    }});
  }
  // The stored-script window is not built yet: the entry says so.
  cmds.push_back({"Actualizare Comenzi/utilitare", [&s] {
                    ui::notAvailable(s, "Actualizare Comenzi/utilitare");
                    return Value::logical(true);
                  }});
  auto w = ui::newPulldown(s, "", std::nullopt, std::nullopt, std::nullopt,
                           std::string("Instrumente de dezvoltare"), Value(), cmds, 1);
  ui::setExitKey(s, w,
                 ui::newKey(term::key::kEnter, "Enter      - Executare operatie",
                            ui::yields(Value::logical(true))));
  t.state = DeveloperToolsState::kMenuOpen;
  struct Back {
    Tools& t;
    ~Back() { t.state = DeveloperToolsState::kUnlocked; }
  } back{t};
  Value result = ui::popupWindow(s, w);
  if (!(result.isLogical() && result.boolean()) || w->selection.empty()) return;
  std::size_t chosen = static_cast<std::size_t>(w->selection[0]);
  if (chosen >= 1 && chosen <= cmds.size() && cmds[chosen - 1].action) cmds[chosen - 1].action();
}

}  // namespace

std::string developerPassword(std::string_view four, std::string_view firstOfMonth) {
  if (four.size() != 4) return "";
  unsigned char fourth = static_cast<unsigned char>(four[3]);
  if (fourth != '*' && fourth >= 'A' && fourth <= 'Z') return "";
  if (sodium_init() < 0) return "";
  static const unsigned char key[] = "payora developer tools";
  std::string input = std::string(four) + std::string(firstOfMonth);
  unsigned char out[8];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(input.data()),
                     input.size(), key, sizeof key - 1);
  unsigned long long n = 0;
  for (unsigned char b : out) n = (n << 8) | b;
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04llu", n % 10000);
  return std::string(four) + digits;
}

std::string firstOfCurrentMonth() {
  std::string today = xbase::dayToDtos(util::readClock().day);
  return today.substr(0, 6) + "01";
}

bool developerPasswordMatches(std::string_view entry) {
  if (entry.size() != 8) return false;
  std::string expected = developerPassword(entry.substr(0, 4), firstOfCurrentMonth());
  return !expected.empty() && sodium_memcmp(expected.data(), entry.data(), 8) == 0;
}

DeveloperToolsState developerToolsState(xbase::Session& s) { return tools(s).state; }

void dezvOpt(xbase::Session& s) {
  Tools& t = tools(s);
  switch (t.state) {
    case DeveloperToolsState::kLocked:
      if (!systemRecords(s).startedWithDollar) {
        t.state = DeveloperToolsState::kAsking;
        bool ok = askPassword(s, developerPasswordLayout(), t.wrong, kDeveloperPasswordTries,
                              [](const std::string& e) { return developerPasswordMatches(e); });
        // Esc before the third wrong entry lets the next press ask again.
        t.state = ok                                   ? DeveloperToolsState::kUnlocked
                  : t.wrong >= kDeveloperPasswordTries ? DeveloperToolsState::kLockedForGood
                                                       : DeveloperToolsState::kLocked;
        if (!ok) return;
      }
      t.state = DeveloperToolsState::kUnlocked;
      openMenu(s);
      return;
    case DeveloperToolsState::kUnlocked:
      openMenu(s);
      return;
    default:
      // Asking, the menu already open, or locked for the session.
      if (ui::interfaceStarted(s)) ui::beepKey(s);
      return;
  }
}

namespace {

Value fDezvOpt(xbase::Session& s, std::span<Value>) {
  dezvOpt(s);
  return Value::logical(true);
}

}  // namespace

void registerDeveloperToolsFunctions(xbase::Session& s) {
  s.registerFunction("X_DEZVOPT", fDezvOpt);
}

}  // namespace payora::core
