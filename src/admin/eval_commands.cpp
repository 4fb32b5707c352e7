// payora-admin eval / repl: evaluate expressions in a session with the application's settings.
#include <cstdio>
#include <iostream>
#include <string>

#include "admin/commands.h"
#include "core/startup.h"
#include "data/event_log.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/date.h"
#include "platform/xbase/lib/stdlib.h"
#include "platform/xbase/numeric.h"
#include "platform/xbase/session.h"
#include "util/util_functions.h"

namespace payora::admin {

namespace {

using xbase::Value;

void configure(xbase::Session& s) {
  s.settings.dateFormat = "dd/mm/yyyy";
  s.settings.epoch = 1950;
  s.settings.exact = false;
  s.settings.decimals = 2;
  s.settings.deleted = true;
  xbase::registerStandardLibrary(s);
  util::registerUtilFunctions(s);
  // Like the application's handler: a division by zero yields 0, anything else is reported.
  s.setErrorHandler([](xbase::Session&, xbase::ErrorInfo& e) -> xbase::ErrorAnswer {
    if (e.genCode == xbase::kErrZeroDiv) return xbase::ErrorAnswer::substitute(Value::integer(0));
    throw xbase::XbaseError(e);
  });
}

std::string shown(const Value& v) {
  std::string out(1, v.typeLetter());
  out += '\t';
  switch (v.type()) {
    case xbase::Type::Character:
    case xbase::Type::Memo:
      out += v.text();
      break;
    case xbase::Type::Numeric:
      out += xbase::formatNumberTrimmed(v);
      break;
    case xbase::Type::Date:
      out += xbase::dayToDtos(v.day());
      break;
    case xbase::Type::Logical:
      out += v.boolean() ? "T" : "F";
      break;
    case xbase::Type::Nil:
      out += "NIL";
      break;
    case xbase::Type::Array:
      out += std::to_string(v.items().size());
      break;
    case xbase::Type::Object:
      out += std::string(v.objectRef()->className());
      break;
    case xbase::Type::Block:
      break;
  }
  return out;
}

// One line of output for one expression; errors never stop the next expression.
std::string evalLine(xbase::Session& s, const std::string& text) {
  try {
    return shown(xbase::evaluate(s, text));
  } catch (const xbase::XbaseError& e) {
    return "ERR\t" + e.info().description;
  } catch (const xbase::SessionEnd& e) {
    return "ERR\t" + e.message();
  } catch (const xbase::Abort&) {
    return "ERR\tabort";
  } catch (const std::exception& e) {
    return std::string("ERR\t") + e.what();
  }
}

void stripLineEnd(std::string& line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
}

bool blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

int evalCommand(const Args& given, const core::SessionFn& wire) {
  Args args = given;
  std::string dataDir;
  if (!args.empty() && args[0] == "--data") {
    if (args.size() < 2) {
      std::fprintf(stderr, "payora-admin eval: --data needs the installation's folder\n");
      return 2;
    }
    dataDir = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  xbase::Session session;
  configure(session);
  if (!dataDir.empty()) {
    // The installation's session as at start-up: registry, system records, working period and
    // session variables, without the interface.
    try {
      if (wire) wire(session);
      core::openSession(session, dataDir);
    } catch (const xbase::SessionEnd& e) {
      std::fprintf(stderr, "payora-admin eval: %s\n", e.message().c_str());
      return e.level() > 0 ? e.level() : 1;
    } catch (const xbase::XbaseError& e) {
      std::fprintf(stderr, "payora-admin eval: %s\n", e.info().text().c_str());
      return 1;
    }
  }
  if (!args.empty()) {
    for (const std::string& expr : args) std::printf("%s\n", evalLine(session, expr).c_str());
  } else {
    std::string line;
    while (std::getline(std::cin, line)) {
      stripLineEnd(line);
      if (blank(line)) continue;
      std::printf("%s\n", evalLine(session, line).c_str());
    }
  }
  // The installation's event log saw this session start; it sees it end too.
  if (!dataDir.empty()) {
    session.assign("X_OPER", Value::character(">"));
    data::logSessionEnd(session);
  }
  return 0;
}

int replCommand(const Args&) {
  xbase::Session session;
  configure(session);
  std::string line;
  for (;;) {
    std::printf("> ");
    std::fflush(stdout);
    if (!std::getline(std::cin, line)) break;
    stripLineEnd(line);
    if (blank(line)) continue;
    std::printf("%s\n", evalLine(session, line).c_str());
  }
  std::printf("\n");
  return 0;
}

}  // namespace payora::admin
