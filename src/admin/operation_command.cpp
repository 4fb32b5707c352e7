// payora-admin operation DIR CODE NUMBER [--period aaaa.ll]: a whole-file operation without the
// interface. The run is a batch run (ApelBat true): the confirmation is taken as given, the
// messages that would wait on the message line go to standard error, and the counts of records
// with messages that the calculation run collects for a batch caller are printed at the end.
// The period is the working one or one of the periods file; the state file is not changed.
#include "admin/operation_command.h"

#include <cctype>
#include <cstdio>
#include <span>
#include <vector>

#include "admin/commands.h"
#include "core/access_test.h"
#include "core/payroll_catalogue.h"
#include "core/session_vars.h"
#include "core/startup.h"
#include "data/access.h"
#include "data/event_log.h"
#include "data/registry.h"
#include "platform/dbf/work_areas.h"
#include "platform/term/headless_console.h"
#include "platform/xbase/error.h"
#include "platform/xbase/lib/text.h"
#include "ui/messages.h"
#include "ui/ui_state.h"

namespace payora::admin {

using xbase::Value;

namespace {

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Makes `code` the session's working period when the periods file has it (the state file is
// left alone). False when the file cannot be read or has no such period.
bool selectPeriod(xbase::Session& s, const std::string& code) {
  data::Registry reg(s);
  if (reg.indexOf("l_") == 0) return false;
  auto& areas = data::workAreas(s);
  int previous = areas.currentArea();
  data::SaveList saved;
  if (!data::useAlias(s, "l_", &saved, "RS")) return false;
  dbf::Table* t = areas.current();
  int fCode = t->fieldPos("SL_00"), fName = t->fieldPos("SL_01"), fDate = t->fieldPos("SL_08");
  struct P {
    std::string code, name;
    Value date;
  };
  std::vector<P> periods;
  int order = t->order();
  t->setOrder(0);
  for (t->goTop(); !t->eof(); t->skip(1))
    if (!t->deleted() && fCode)
      periods.push_back({rtrim(t->getField(fCode).text()),
                         fName ? rtrim(t->getField(fName).text()) : "",
                         fDate ? t->getField(fDate) : Value::date(0)});
  t->setOrder(order);
  data::closeAlias(s, {"l_"}, &saved);
  areas.selectArea(previous);
  for (std::size_t i = 0; i < periods.size(); ++i) {
    if (periods[i].code != code) continue;
    const P& p = periods[i];
    const P& next = i + 1 < periods.size() ? periods[i + 1] : p;
    core::setVar(s, "PERIOADA", Value::character(p.code));
    core::setVar(s, "NUMEPERIOADA", Value::character(p.name));
    core::setVar(s, "DATAAPPL", p.date);
    core::setVar(s, "U_PERIOADA", Value::character(next.code));
    core::setVar(s, "U_NUMEPERIOADA", Value::character(next.name));
    core::setVar(s, "U_DATAAPPL", next.date);
    return true;
  }
  return false;
}

void endQuietly(xbase::Session& s) {
  try {
    if (auto* areas = dbf::WorkAreas::of(s)) areas->closeAll();
    s.assign("X_OPER", Value::character(">"));
    data::logSessionEnd(s);
  } catch (...) {
  }
}

bool validPeriodText(const std::string& p) {
  if (p.size() != 7 || p[4] != '.') return false;
  for (std::size_t i = 0; i < p.size(); ++i)
    if (i != 4 && !std::isdigit(static_cast<unsigned char>(p[i]))) return false;
  return true;
}

}  // namespace

int runOperation(xbase::Session& s, const OperationRequest& req, std::FILE* out, std::FILE* err,
                 const std::function<void(xbase::Session&)>& prepare) {
  auto fail = [&](const std::string& why) {
    std::fprintf(err, "payora-admin operation: %s\n", why.c_str());
    std::fflush(err);
    return 1;
  };
  // The administrator's tool is not guarded by the program's passwords, which nobody could
  // type here; a read-only installation still opens its tables read-only.
  core::setAccessTest(s, [](xbase::Session&, std::string_view, std::string_view) { return true; });
  std::string code = xbase::upper(req.code);
  std::string number = req.number.size() == 1 ? "0" + req.number : req.number;
  // The run draws its wait boxes on a screen nobody sees; a key it would wait for never comes.
  term::HeadlessConsole screen;
  struct Detach {
    xbase::Session& s;
    ~Detach() { ui::attachConsole(s, nullptr); }
  } detach{s};
  try {
    core::openSession(s, req.folder);
    if (prepare) prepare(s);
    ui::attachConsole(s, &screen);

    int row = core::salFindex(s, code);
    if (row == 0 || core::setFis(s, row) == 0) {
      endQuietly(s);
      return fail("fisierul " + code + " nu este in catalogul fisierelor de salarii");
    }
    if (req.period) {
      if (!selectPeriod(s, *req.period)) {
        endQuietly(s);
        return fail("perioada " + *req.period + " nu exista in fisierul de perioade");
      }
    } else if (const Value* d = s.variable("DATAAPPL"); !d || !d->isDate() || d->day() == 0) {
      endQuietly(s);
      return fail("baza de date nu are inca o perioada de lucru (initializare perioada)");
    }
    auto opSal = s.findFunction("OP_SAL");
    if (!opSal) {
      endQuietly(s);
      return fail("operatiile fisierelor de salarii nu sunt disponibile");
    }

    // A batch run: messages to standard error as they come, counts collected for the caller.
    ui::setBat(s, true, false, [err](const std::string& line) {
      std::fprintf(err, "%s\n", line.c_str());
      std::fflush(err);
    });
    core::setVar(s, "APELBATERR", Value::array());
    std::vector<Value> args = {Value::character("O"), Value::character(number),
                               Value::logical(true)};
    Value r = opSal(s, args);
    bool ok = r.isLogical() && r.boolean();

    if (const Value* counts = s.variable("APELBATERR"); counts && counts->isArray())
      for (const auto& item : counts->items()) {
        if (!item.isArray() || item.items().size() < 3) continue;
        const auto& v = item.items();
        std::string title = v[1].isText() ? xbase::alltrim(v[1].text()) : code;
        int n = v[2].isNumber() ? static_cast<int>(v[2].num()) : 0;
        std::fprintf(out, "Nr. articole cu erori/avertismente in %s:%4d\n", title.c_str(), n);
      }
    std::fflush(out);
    std::vector<std::string> messages = ui::uiState(s).batchMessages;
    endQuietly(s);
    if (!ok) {
      // The last message of the run says why, when it left one.
      std::string why;
      for (auto it = messages.rbegin(); it != messages.rend() && why.empty(); ++it)
        if (rtrim(*it).size() > 4) why = rtrim(it->substr(4));
      return fail("operatia " + number + " a fisierului " + code + " nu s-a efectuat" +
                  (why.empty() ? "" : ": " + why));
    }
    return 0;
  } catch (const xbase::SessionEnd& e) {
    return fail(e.message().empty() ? "sesiune terminata" : e.message());
  } catch (const xbase::XbaseError& e) {
    endQuietly(s);
    return fail(e.info().text());
  } catch (const term::HeadlessInputExhausted&) {
    endQuietly(s);
    return fail("operatia " + number + " a fisierului " + code + " asteapta un raspuns al " +
                "utilizatorului; nu poate fi rulata fara interfata");
  }
}

int operationCommand(const Args& args, const core::SessionFn& wire) {
  auto usage = [] {
    std::fprintf(stderr, "usage: payora-admin operation DIR CODE NUMBER [--period aaaa.ll]\n");
    return 2;
  };
  OperationRequest req;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--period") {
      if (i + 1 >= args.size() || !validPeriodText(args[i + 1])) return usage();
      req.period = args[++i];
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 3 || positional[1].size() != 2 || positional[2].empty() ||
      positional[2].size() > 2)
    return usage();
  req.folder = positional[0];
  req.code = positional[1];
  req.number = positional[2];
  xbase::Session session;
  if (wire) wire(session);
  return runOperation(session, req, stdout, stderr);
}

}  // namespace payora::admin
