#include "core/startup.h"

#include <cctype>
#include <ctime>
#include <exception>

#include "core/access_test.h"
#include "core/catalogue.h"
#include "core/description_mode.h"
#include "core/interface.h"
#include "core/parameters.h"
#include "core/payroll_catalogue.h"
#include "core/period_init.h"
#include "core/session_vars.h"
#include "core/system_records.h"
#include "core/wiring.h"
#include "data/access.h"
#include "data/event_log.h"
#include "data/frontend.h"
#include "data/paths.h"
#include "data/registry.h"
#include "data/session_end.h"
#include "data/state.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/lib/stdlib.h"
#include "platform/xbase/lib/text.h"
#include "ui/menus.h"
#include "ui/session_ui.h"

namespace payora::core {

using xbase::Value;

namespace {

std::string now() {
  std::time_t t = std::time(nullptr);
  std::tm tm = *std::localtime(&t);
  char buf[16];
  std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
  return buf;
}

std::string fieldText(const FieldValues& rec, const char* name) {
  for (const auto& [n, v] : rec)
    if (n == name) return v.isText() ? xbase::rtrim(v.text()) : "";
  return "";
}

const Value* fieldValue(const FieldValues& rec, const char* name) {
  for (const auto& [n, v] : rec)
    if (n == name) return &v;
  return nullptr;
}

// A start step that cannot go on: the end sequence runs and the program ends with the message.
// (Ending with level 1 rather than 0: a start that failed is not a normal end.)
[[noreturn]] void abortStart(xbase::Session& s, const std::string& message) {
  data::endSession(s, 1, message);
}

// Opens a registered alias read-only and shared for a start step; aborts when it cannot.
void openForStart(xbase::Session& s, const char* alias) {
  data::Registry reg(s);
  if (!data::useAlias(s, alias, nullptr, "RS"))
    abortStart(s, "Acces nereusit la " + reg.user(reg.indexOf(alias)));
}

void readSystemRecords(xbase::Session& s) {
  data::CallFrame frame(s, "MAIN", __LINE__);
  data::Registry reg(s);
  auto& areas = data::workAreas(s);
  auto& recs = systemRecords(s);
  int stat = reg.indexOf("stat");
  if (!reg.valid(stat)) data::endSession(s, 1, "Fisierul Stare absent !");
  // The state file's access mode is the session's: a read-only state file gives a
  // consultation session.
  data::getAccesMode(s, {stat});
  if (reg.mode(stat) == "A") data::endSession(s, 1, "Fisierul Stare absent !");
  recs.readOnlySession = reg.mode(stat) == "R";
  data::setAccesMode(s, recs.readOnlySession ? "R" : "W");

  openForStart(s, "comp");
  dbf::Table* comp = areas.current();
  comp->goTop();
  recs.owner = currentRecord(s);
  comp->skip(1);
  recs.dataCompany = comp->eof() ? recs.owner : currentRecord(s);

  openForStart(s, "stat");
  areas.current()->goTop();
  FieldValues state = currentRecord(s);
  const Value* date = fieldValue(state, "DATA");
  setVar(s, "DATAAPPL", date && date->isDate() ? *date : Value::date(0));
  setVar(s, "X_CONFIGHS", Value::character(fieldText(state, "CONFIG")));

  openForStart(s, "apl");
  dbf::Table* apl = areas.current();
  std::string code = textVar(s, "Q_APPLCODE");
  recs.application.clear();
  apl->setOrder(0);
  for (apl->goTop(); !apl->eof(); apl->skip(1)) {
    FieldValues rec = currentRecord(s);
    if (fieldText(rec, "CODE") == code) {
      recs.application = std::move(rec);
      break;
    }
  }
  std::string version = fieldText(recs.application, "V");
  if (version.compare(0, 5, std::string(kVersion).substr(0, 5)) != 0 || version.size() < 5)
    abortStart(s, std::string("Programul: ") + kVersion + ", iar baza de date: " + version);
  s.settings.exclusive = false;  // tables open shared from now on
  data::closeAlias(s, {"comp", "apl", "stat"});
  // The event-log switches: logging on, views and prints per JRN_VIEWPRINT.
  data::logState(s, true, parameterYes(s, "JURNAL_OPERATII", "JRN_VIEWPRINT", "NU"));
}

void selectWorkingPeriod(xbase::Session& s) {
  data::CallFrame frame(s, "MAIN", __LINE__);
  const Value* d = s.variable("DATAAPPL");
  if (!d || !d->isDate() || d->day() == 0) return;  // a new database before its first period
  data::Registry reg(s);
  if (reg.indexOf("l_") == 0) return;
  auto& areas = data::workAreas(s);
  if (!data::useAlias(s, "l_", nullptr, "RS")) return;
  dbf::Table* t = areas.current();
  t->setOrder(0);
  bool found = false;
  for (t->goTop(); !t->eof(); t->skip(1)) {
    FieldValues rec = currentRecord(s);
    const Value* date = fieldValue(rec, "SL_08");
    if (!date || !date->isDate() || date->day() != d->day()) continue;
    found = true;
    setVar(s, "PERIOADA", Value::character(fieldText(rec, "SL_00")));
    setVar(s, "NUMEPERIOADA", Value::character(fieldText(rec, "SL_01")));
    t->skip(1);
    if (!t->eof()) {
      FieldValues next = currentRecord(s);
      const Value* nd = fieldValue(next, "SL_08");
      setVar(s, "U_DATAAPPL", nd && nd->isDate() ? *nd : Value::date(0));
      setVar(s, "U_PERIOADA", Value::character(fieldText(next, "SL_00")));
      setVar(s, "U_NUMEPERIOADA", Value::character(fieldText(next, "SL_01")));
    } else {
      setVar(s, "U_DATAAPPL", *d);
      setVar(s, "U_PERIOADA", *s.variable("PERIOADA"));
      setVar(s, "U_NUMEPERIOADA", *s.variable("NUMEPERIOADA"));
    }
    break;
  }
  data::closeAlias(s, {"l_"});
  if (!found) abortStart(s, "Perioada curenta lipseste din Perioade !");
}

void probeAccessModes(xbase::Session& s) {
  data::Registry reg(s);
  auto& recs = systemRecords(s);
  std::vector<int> indices;
  auto add = [&](const std::string& alias) {
    if (int i = reg.indexOf(alias); i > 0) indices.push_back(i);
  };
  if (const Value* rows = s.variable("X_FISIERE"); rows && rows->isArray())
    for (const auto& row : rows->items())
      if (std::string code = rowText(row, kRowCode); !code.empty()) add(code);
  for (const char* a : {"tfl", "cmps", "cmpf", "cf", "funi", "dict", "apl", "loc", "tari", "jud",
                        "sect", "tdoc", "tjur", "firm", "cont", "cor", "csch"})
    add(a);
  data::getAccesMode(s, indices);
  auto isR = [&](const char* a) { return reg.indexOf(a) > 0 && reg.mode(reg.indexOf(a)) == "R"; };
  auto makeR = [&](const char* a) {
    if (int i = reg.indexOf(a)) reg.setMode(i, "R");
  };
  if (isR("cmps") || isR("cmpf") || isR("tfl")) {
    recs.definitionsReadOnly = true;
    for (const char* a : {"cmps", "cmpf", "tfl"}) makeR(a);
  }
  if (isR("funi") || isR("cf")) {
    recs.libraryReadOnly = true;
    for (const char* a : {"funi", "cf"}) makeR(a);
  }
}

// The state record's description memo, read at each use (the installation parameters).
std::optional<std::string> readStateMemo(xbase::Session& s) {
  data::Registry reg(s);
  if (reg.indexOf("stat") == 0) return std::nullopt;
  auto& areas = data::workAreas(s);
  int previous = areas.currentArea();
  data::SaveList saved;
  std::optional<std::string> memo;
  try {
    if (data::useAlias(s, "stat", &saved, "R", 0.0)) {
      dbf::Table* t = areas.current();
      t->goTop();
      if (int pos = t->fieldPos("DESCR"); pos && !t->eof()) {
        Value v = t->getField(pos);
        memo = v.isText() ? v.text() : "";
      }
    }
  } catch (const xbase::XbaseError&) {
    memo.reset();
  }
  data::closeAlias(s, {"stat"}, &saved);
  areas.selectArea(previous);
  return memo;
}

// What a restore of an unfinished period initialisation put back: a message box once the
// interface runs, console lines before.
void tellRestored(xbase::Session& s, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  if (ui::interfaceStarted(s)) {
    std::vector<std::string> body = {""};
    body.insert(body.end(), lines.begin(), lines.end());
    int chosen = 0;
    ui::askOptions(s, "E", "Restaurare", body, {" Continuare "}, 1, &chosen);
    return;
  }
  for (const auto& l : lines) data::frontend(s).alert(l);
}

void startSession(xbase::Session& s, const std::string& folder, const std::string& option,
                  const InterfaceOptions* ui = nullptr) {
  data::CallFrame frame(s, "MAIN", __LINE__);
  // 1. Session variables; insert off, confirm on and shared tables are the console's and the
  // engine's defaults.
  declareMainVariables(s);
  declareBeginVariables(s);
  setVar(s, "X_OPER", Value::character("<"));
  if (!s.findFunction("STR")) xbase::registerStandardLibrary(s);
  registerCoreFunctions(s);
  registerWiredFamilies(s);
  s.settings.exclusive = false;
  setParameterSource(s,
                     std::make_shared<CallbackParameterSource>([&s] { return readStateMemo(s); }));
  data::state(s).companyField = [&s](std::string_view f) {
    Value v = socData(s, std::string(f));
    return v.isText() ? v.text() : std::string();
  };

  // 3. Q_BEGIN. The console title, code pages, Close command, saved screen, start screen and
  // break key belong to the console once it exists; the error handler is installed here once
  // it exists.
  {
    data::CallFrame begin(s, "Q_BEGIN", __LINE__);
    s.settings.deleted = true;
    s.settings.exact = false;
    s.settings.softSeek = false;
    s.settings.epoch = 1950;
    s.settings.dateFormat = "dd/mm/yyyy";
    // The console with the terminal's title and the start screen.
    if (ui && ui->wanted()) openConsole(s, *ui, folder);
    std::string dataFolder = folder.empty() ? "" : data::osPath(s, folder);
    RegistryBuild built = buildRegistry(s, dataFolder);
    systemRecords(s).colourFile = built.colourFile;
    // The colour palettes from the application file's folder; the interface is started.
    startInterface(s);
    // A period initialisation that died part way is undone before any table of the
    // installation is opened.
    tellRestored(s, restorePendingInitialisation(s, data::osPath(s, built.dataFolder)));
  }

  // 4. FIL_E1X shares the export accounts file; document templates need both their files.
  data::Registry reg(s);
  if (int cexp = reg.indexOf("cexp"); cexp > 0) setVar(s, "FIL_E1X", Value::integer(cexp));
  setVar(s, "TDOC_MODE", Value::logical(reg.indexOf("tjur") > 0 && reg.indexOf("tdoc") > 0));
  // 5. The background screen window, kept for the session.
  showBackground(s);

  // 6. Company, application and state records; the database version.
  readSystemRecords(s);
  // 7. The payroll file catalogue.
  buildPayrollCatalogue(s);
  // 8. The event log must be registered and writable.
  int hlog = reg.indexOf("hlog");
  if (!reg.valid(hlog)) data::endSession(s, 1, "Jurnal operatii nedefinit !");
  if (!systemRecords(s).readOnlySession) {
    bool exclusive = s.settings.exclusive;
    s.settings.exclusive = false;
    data::getAccesMode(s, {hlog});
    s.settings.exclusive = exclusive;
    if (reg.mode(hlog) == "R")
      abortStart(s, "Fisierul Lista evenimente NU este accesibil in regim de scriere !");
  }
  // 9. The session start, under the event-log lock.
  if (!data::logSessionStart(s)) abortStart(s, "Acces nereusit la " + reg.user(hlog));
  // 10. The mouse.
  startMouse(s);
  // 11. A configuration string beginning with four digits sets the date epoch.
  std::string config = textVar(s, "X_CONFIGHS");
  if (config.size() >= 4 && std::isdigit(static_cast<unsigned char>(config[0])) &&
      std::isdigit(static_cast<unsigned char>(config[1])) &&
      std::isdigit(static_cast<unsigned char>(config[2])) &&
      std::isdigit(static_cast<unsigned char>(config[3])))
    s.settings.epoch = std::stoi(config.substr(0, 4));
  // 12. The working period.
  selectWorkingPeriod(s);
  // 13. The title line.
  drawTitleLine(s);
  // 14. The access test with no operation (the passwords); a refusal is logged and ends here.
  checkStartupAccess(s);
  // 15. The start-up scripts ("1_...") run here once stored scripts exist.
  // 16. Prune the payroll catalogue and read its titles.
  if (!preparePayrollCatalogue(s)) abortStart(s, "Acces nereusit la FILES.DBF");
  // 17. Access modes of the files in use.
  if (!systemRecords(s).readOnlySession) probeAccessModes(s);
  // 18. The exchange-rate file's log key: currency and rate date.
  if (int csch = reg.indexOf("csch"); csch > 0)
    reg.setLogKey(csch, Value::block(xbase::compileBlock(s, "MONEDA + DTOS(DATAC)")));
  // 19. "$" asks for the description-editing mode; anything else names a script.
  // The state file stays open for the whole session (shared; exclusive in the
  // description-editing mode), which tells other sessions that this one runs.
  auto& recs = systemRecords(s);
  recs.startedWithDollar = option == "$";
  if (option != "$") recs.scriptName = option;
  setDescriptionMode(s, option == "$" && !recs.readOnlySession && !recs.definitionsReadOnly);
  // The session goes on with the state file selected.
  data::workAreas(s).selectArea(reg.indexOf("stat"));
}

}  // namespace

std::string startLine() { return std::string(kProduct) + " " + kVersion + " inceput : " + now(); }
std::string endLine() { return std::string(kProduct) + " " + kVersion + " sfirsit : " + now(); }

void openSession(xbase::Session& session, const std::string& folder, const std::string& option) {
  startSession(session, folder, option);
}

int finishSession(xbase::Session& s, const xbase::SessionEnd& end, std::FILE* console) {
  int level = end.level();
  const auto* request = dynamic_cast<const data::EndRequest*>(&end);
  // The end sequence: close the state file and every table, then log the session end
  // (X_OPER ">") and close the event log.
  setVar(s, "X_OPER", Value::character(">"));
  if (auto* areas = dbf::WorkAreas::of(s)) areas->closeAll();
  data::logSessionEnd(s);

  // Q_END: "!" for the event log; output back to the screen and the printer off belong to the
  // print engine once it exists.
  setVar(s, "X_OPER", Value::character("!"));
  const std::string& message = end.message();
  bool batch = boolVar(s, "APELBAT");
  std::vector<std::string> lines;
  if (request && request->lines().isArray())
    for (const auto& v : request->lines().items()) lines.push_back(v.isText() ? v.text() : "");
  bool shown = !batch && showEndMessage(s, level, message, lines);
  if (!shown && !batch && !message.empty()) {
    // Before the text interface exists the message is a console alert, on the terminal as the
    // program found it (the lines, meant for a window, are only printed below).
    closeConsole(s);
    data::frontend(s).alert(level == 0 ? message + "..." : "EROARE: " + message + "...");
  }
  // With a level above 0 the message is logged; then the terminal is given back as it was.
  if (level > 0) data::logEndMessage(s, message);
  closeConsole(s);
  if (!lines.empty()) {
    std::fprintf(console, "\n");
    for (const auto& l : lines) std::fprintf(console, "%s\n", l.c_str());
    std::fprintf(console, "\n");
  } else if (!message.empty()) {
    std::fprintf(console, "\n%s\n", (level > 0 ? "EROARE: " + message : message).c_str());
  }
  if (request && level >= 2)
    for (const auto& caller : request->chain())
      std::fprintf(console, "Apelat din %s  \n", caller.c_str());
  if (level > 0) std::fprintf(console, "\n");
  std::fprintf(console, "%s\n", endLine().c_str());
  std::fflush(console);
  return level;
}

int runProgram(xbase::Session& s, const std::string& folder, const std::string& option,
               std::FILE* console, const InterfaceOptions& ui) {
  // 2. The start line.
  std::fprintf(console, "%s\n", startLine().c_str());
  std::fflush(console);
  try {
    try {
      startSession(s, folder, option, &ui);
      // 20. Global keys, 22-24. the main menu and its loop, 25. the background window closed.
      // 21. batch mode (a stored script named by the second argument) and 26. the end scripts
      // ("9_...") take their place here as stored scripts are built.
      runMainMenu(s, ui);
      data::endSession(s, 0, "");
    } catch (const xbase::XbaseError& e) {
      // An engine or runtime error that no handler answered ends the session as an error.
      data::endSession(s, 1, e.info().text());
    } catch (const xbase::SessionEnd&) {
      throw;
    } catch (const std::exception& e) {
      data::endSession(s, 1, std::string("Eroare interna: ") + e.what());
    }
  } catch (const xbase::SessionEnd& end) {
    return finishSession(s, end, console);
  }
  return 0;
}

}  // namespace payora::core
