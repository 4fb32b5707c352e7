// payora-admin password: sets or clears one of the application's two passwords. The program keeps
// only a salted hash of each, so the administrator cannot type one into the table; this command
// stores the hash (and blanks a password still kept the old way).
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "admin/commands.h"
#include "core/access_test.h"
#include "core/developer_tools.h"
#include "core/passwords.h"
#include "core/startup.h"
#include "data/event_log.h"
#include "platform/xbase/error.h"
#include "platform/xbase/session.h"

namespace payora::admin {

namespace {

// One line from standard input; on a terminal it is not echoed.
bool readSecret(const char* prompt, std::string& out) {
  bool tty = ::isatty(STDIN_FILENO);
  termios saved{};
  if (tty) {
    std::fprintf(stderr, "%s", prompt);
    std::fflush(stderr);
    ::tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  bool ok = static_cast<bool>(std::getline(std::cin, out));
  if (tty) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fprintf(stderr, "\n");
  }
  if (!out.empty() && out.back() == '\r') out.pop_back();
  return ok;
}

int passwordUsage() {
  std::fprintf(stderr,
               "usage: payora-admin password DIR normal|special [--clear]\n"
               "       payora-admin password developer XXXX\n");
  return 2;
}

}  // namespace

int passwordCommand(const Args& args, const core::SessionFn& wire) {
  if (args.size() == 2 && args[0] == "developer") {
    std::string p = core::developerPassword(args[1], core::firstOfCurrentMonth());
    if (p.empty()) {
      std::fprintf(stderr,
                   "payora-admin password: four characters, the fourth \"*\" or not an upper-case "
                   "letter\n");
      return 2;
    }
    std::printf("%s\n", p.c_str());
    return 0;
  }
  if (args.size() < 2 || args.size() > 3) return passwordUsage();
  bool clear = args.size() == 3;
  if (clear && args[2] != "--clear") return passwordUsage();
  core::PasswordKind kind;
  if (args[1] == "normal")
    kind = core::PasswordKind::kNormal;
  else if (args[1] == "special")
    kind = core::PasswordKind::kSpecial;
  else
    return passwordUsage();

  std::string password;
  if (!clear) {
    if (!readSecret("Parola noua: ", password)) return passwordUsage();
    std::string again = password;
    if (::isatty(STDIN_FILENO) && (!readSecret("Repetati parola: ", again) || again != password)) {
      std::fprintf(stderr, "payora-admin password: the two entries differ\n");
      return 1;
    }
    if (core::normalisePassword(password).empty()) {
      std::fprintf(stderr, "payora-admin password: empty password (use --clear to remove it)\n");
      return 2;
    }
    if (password.size() > static_cast<std::size_t>(core::kPasswordWidth)) {
      std::fprintf(stderr, "payora-admin password: at most %d characters\n", core::kPasswordWidth);
      return 2;
    }
    for (unsigned char c : password)
      if (c < 32 || c > 126) {
        std::fprintf(stderr, "payora-admin password: letters, digits and signs only\n");
        return 2;
      }
  }

  xbase::Session session;
  // The administrator works on the files themselves: the program's passwords do not guard this
  // tool (a forgotten password is reset here).
  core::setAccessTest(session,
                      [](xbase::Session&, std::string_view, std::string_view) { return true; });
  try {
    if (wire) wire(session);
    core::openSession(session, args[0]);
    std::string error;
    bool ok = core::storePassword(session, kind, password, &error);
    session.assign("X_OPER", xbase::Value::character(">"));
    data::logSessionEnd(session);
    if (!ok) {
      std::fprintf(stderr, "payora-admin password: %s\n", error.c_str());
      return 1;
    }
  } catch (const xbase::SessionEnd& e) {
    std::fprintf(stderr, "payora-admin password: %s\n", e.message().c_str());
    return e.level() > 0 ? e.level() : 1;
  } catch (const xbase::XbaseError& e) {
    std::fprintf(stderr, "payora-admin password: %s\n", e.info().text().c_str());
    return 1;
  }
  std::printf(clear ? "Parola stearsa.\n"
                    : "Parola salvata (literele mari si mici nu se deosebesc: se pastreaza "
                      "cu litere mari).\n");
  return 0;
}

}  // namespace payora::admin
