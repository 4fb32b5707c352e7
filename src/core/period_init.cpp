#include "core/period_init.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <span>

#include "core/access_test.h"
#include "core/interface.h"
#include "core/payroll_catalogue.h"
#include "core/session_vars.h"
#include "core/wiring.h"
#include "data/access.h"
#include "data/event_log.h"
#include "data/frontend.h"
#include "data/paths.h"
#include "data/period_archive.h"
#include "data/registry.h"
#include "data/session_end.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/error.h"
#include "platform/xbase/lib/text.h"
#include "ui/browse_column.h"
#include "ui/browse_window.h"
#include "ui/keys.h"
#include "ui/menus.h"
#include "ui/messages.h"
#include "ui/session_ui.h"
#include "ui/window.h"

namespace payora::core {

using xbase::Value;

namespace {

constexpr const char* kNotChecked = "Nu s-a efectuat Verificare inchidere perioada !";
constexpr const char* kNotInitialised = "Nu s-a efectuat Initializare perioada !";
constexpr const char* kStateLost = "Fisierul Stare nu poate fi deschis. Relansati aplicatia !";

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// ---- the program's own dialogue ----

class ScreenDialogue : public PeriodInitDialogue {
 public:
  explicit ScreenDialogue(xbase::Session& s) : s_(s) {}
  std::string ask(const std::string& title, const std::vector<std::string>& lines,
                  const std::vector<std::string>& buttons, int preselected) override {
    // Unattended there is nobody to confirm a critical operation: it is not confirmed.
    if (!ui::interfaceStarted(s_)) return "";
    int chosen = 0;
    if (!ui::askOptions(s_, "W", title, lines, buttons, preselected, &chosen)) return "";
    return chosen >= 1 && chosen <= static_cast<int>(buttons.size()) ? buttons[chosen - 1] : "";
  }
  void warning(const std::string& text) override {
    if (ui::interfaceStarted(s_))
      ui::mesWar(s_, text, 0.0);
    else
      data::frontend(s_).alert(text);
  }
  void error(const std::string& text) override {
    if (ui::interfaceStarted(s_))
      ui::mesErr(s_, text, 0.0);
    else
      data::frontend(s_).alert(text);
  }
  void report(const std::vector<std::string>& lines) override {
    if (!ui::interfaceStarted(s_)) {
      for (const auto& l : lines) data::frontend(s_).alert(l);
      return;
    }
    int chosen = 0;
    std::vector<std::string> body = {""};
    body.insert(body.end(), lines.begin(), lines.end());
    ui::askOptions(s_, "E", "Initializare perioada", body, {" Continuare "}, 1, &chosen);
  }
  std::uint32_t choosePeriod(const std::string& title, const std::string& codeHeader,
                             const std::string& nameHeader) override {
    if (!ui::interfaceStarted(s_)) return 0;
    auto& areas = data::workAreas(s_);
    int area = areas.currentArea();
    dbf::Table* t = areas.current();
    int code = t->fieldPos("SL_00"), name = t->fieldPos("SL_01");
    t->goTop();
    // A column is as wide as its header: the header is centred over the field's width.
    auto column = [&](const std::string& header, int pos) {
      ui::FColumnSpec c;
      std::size_t width = header.size();
      if (pos && !t->eof())
        if (Value v = t->getField(pos); v.isText()) width = std::max(width, v.text().size());
      std::size_t left = (width - header.size()) / 2;
      c.header = std::string(left, ' ') + header + std::string(width - header.size() - left, ' ');
      c.value = [t, pos] { return pos ? t->getField(pos) : Value::character(""); };
      return ui::newFColumn(s_, c);
    };
    std::vector<Value> columns = {column(codeHeader, code), column(nameHeader, name)};
    auto w =
        ui::newFileWindow(s_, "", 6, std::nullopt, 18, std::nullopt, title,
                          Value::character("FILE"), std::move(columns), {area, 1, 1, t->order()});
    namespace k = term::key;
    ui::setKeyIn(w->exitKeys, ui::newKey(k::kEnter, "Enter      - Revenire cu selectie",
                                         ui::yields(Value::logical(true))));
    ui::setKeyIn(w->exitKeys,
                 ui::newKey(k::kEsc, "Esc        - Revenire", ui::yields(Value::logical(false))));
    // The hint takes the message line over the window's own key bar: choosing the first
    // period is what this window is for.
    w->onActivate = [this](ui::Window&) {
      ui::mesHlp(s_, "Alegeti perioada initiala !");
      return Value();
    };
    Value r = ui::popupWindow(s_, w);
    std::uint32_t recno = ui::browseRecno(*w);
    areas.selectArea(area);
    return r.isLogical() && r.boolean() ? recno : 0;
  }

 private:
  xbase::Session& s_;
};

const int kDialogueKey = 0;

PeriodInitDialogue& dialogue(xbase::Session& s) {
  auto& ext = s.extension(&kDialogueKey);
  if (!ext) ext = std::make_shared<ScreenDialogue>(s);
  return *static_cast<PeriodInitDialogue*>(ext.get());
}

// ---- the periods file ----

struct Period {
  std::string code, name;
  Value date = Value::date(0);
  std::uint32_t recno = 0;
};

std::vector<Period> readPeriods(dbf::Table* t) {
  std::vector<Period> out;
  int code = t->fieldPos("SL_00"), name = t->fieldPos("SL_01"), date = t->fieldPos("SL_08");
  int order = t->order();
  t->setOrder(0);  // searched in its stored order
  for (t->goTop(); !t->eof(); t->skip(1)) {
    if (t->deleted()) continue;
    Period p;
    if (code) p.code = rtrim(t->getField(code).text());
    if (name) p.name = rtrim(t->getField(name).text());
    if (date) p.date = t->getField(date);
    p.recno = t->recno();
    out.push_back(std::move(p));
  }
  t->setOrder(order);
  return out;
}

// The working period's session variables, remembered to be put back.
struct WorkingPeriod {
  std::vector<std::pair<const char*, Value>> vars;
  static WorkingPeriod remember(xbase::Session& s) {
    WorkingPeriod w;
    for (const char* n :
         {"PERIOADA", "NUMEPERIOADA", "DATAAPPL", "U_PERIOADA", "U_NUMEPERIOADA", "U_DATAAPPL"})
      if (const Value* v = s.variable(n)) w.vars.emplace_back(n, *v);
    return w;
  }
  void restore(xbase::Session& s) const {
    for (const auto& [n, v] : vars) setVar(s, n, v);
  }
};

void makeWorking(xbase::Session& s, const std::vector<Period>& periods, std::size_t i) {
  const Period& p = periods[i];
  setVar(s, "PERIOADA", Value::character(p.code));
  setVar(s, "NUMEPERIOADA", Value::character(p.name));
  setVar(s, "DATAAPPL", p.date);
  const Period& next = i + 1 < periods.size() ? periods[i + 1] : p;
  setVar(s, "U_PERIOADA", Value::character(next.code));
  setVar(s, "U_NUMEPERIOADA", Value::character(next.name));
  setVar(s, "U_DATAAPPL", next.date);
}

// ---- the hooks ----

struct Hook {
  int row = 0;
  std::string code;
};

// The rows whose file is registered and whose layout register holds period hook `nr` with a
// name and at least one operation line, in catalogue order.
std::vector<Hook> hooksNumbered(xbase::Session& s, const std::set<std::string>& layouts,
                                const std::string& nr) {
  std::vector<Hook> out;
  const Value* rows = s.variable("X_FISIERE");
  if (!rows || !rows->isArray()) return out;
  data::Registry reg(s);
  int row = 0;
  for (const auto& r : rows->items()) {
    ++row;
    std::string code = rowText(r, kRowCode);
    if (code.empty() || reg.indexOf(xbase::lower(code)) == 0) continue;
    if (layouts.count(code + "0" + nr)) out.push_back({row, code});
  }
  return out;
}

// The keys FIS + "0" + NR of the usable period hooks of the layout register.
std::set<std::string> periodHookLayouts(dbf::Table* t) {
  std::set<std::string> out;
  int fis = t->fieldPos("FIS"), ord = t->fieldPos("ORD"), nr = t->fieldPos("NR"),
      denum = t->fieldPos("DENUM");
  if (!fis || !ord || !nr) return out;
  std::vector<int> opers;
  for (int i = 1; i <= 6; ++i)
    if (int p = t->fieldPos("OPER" + std::to_string(i))) opers.push_back(p);
  int order = t->order();
  t->setOrder(0);
  for (t->goTop(); !t->eof(); t->skip(1)) {
    if (t->deleted() || t->getField(ord).text() != "0") continue;
    if (!denum || xbase::alltrim(t->getField(denum).text()).empty()) continue;
    bool any = false;
    for (int p : opers) any = any || !xbase::alltrim(t->getField(p).text()).empty();
    if (any) out.insert(t->getField(fis).text() + "0" + t->getField(nr).text());
  }
  t->setOrder(order);
  return out;
}

bool abandoned(xbase::Session& s) {
  auto fn = s.findFunction("ABANDONINIT");
  if (!fn) return false;
  Value r = fn(s, {});
  return r.isLogical() && r.boolean();
}

void clearAbandon(xbase::Session& s) {
  if (auto fn = s.findFunction("ABANDONINIT")) {
    Value arg = Value::logical(false);
    fn(s, std::span<Value>(&arg, 1));
  }
}

// Runs one hook through the payroll workspace (OP_SAL "I"); false on a failure, an unanswered
// run-time error, a missing workspace or the abandon flag.
bool runHook(xbase::Session& s, const Hook& h, const std::string& nr) {
  auto opSal = s.findFunction("OP_SAL");
  if (!opSal) return false;
  auto& areas = data::workAreas(s);
  int area = areas.currentArea();
  Value saveIndex = s.variable("X_INDEX") ? *s.variable("X_INDEX") : Value::integer(0);
  bool ok = false;
  try {
    setFis(s, h.row);
    std::vector<Value> args = {Value::character("I"), Value::character(nr)};
    Value r = opSal(s, args);
    ok = r.isLogical() && r.boolean();
  } catch (const xbase::SessionEnd&) {
    // The session ends: the pending marker makes the next start put the copy back.
    throw;
  } catch (const std::exception&) {
    // An unanswered run-time error, an abort or a failure of the console: the hook failed.
    ok = false;
  }
  setFis(s, saveIndex.isNumber() ? static_cast<int>(saveIndex.num()) : 0);
  areas.selectArea(area);
  return ok && !abandoned(s);
}

bool runHooks(xbase::Session& s, const std::set<std::string>& layouts, const std::string& nr) {
  for (const auto& h : hooksNumbered(s, layouts, nr))
    if (!runHook(s, h, nr)) return false;
  return true;
}

// Closes every table of this session whose file is one of `files`: the copy is put back by
// renaming over them.
void closeTablesOf(xbase::Session& s, const std::vector<std::string>& files) {
  std::set<std::string> set(files.begin(), files.end());
  auto& areas = data::workAreas(s);
  int previous = areas.currentArea();
  int last = data::Registry(s).size() + 256;
  for (int a = 1; a <= last; ++a)
    if (dbf::Table* t = areas.table(a); t && set.count(dbf::resolveCase(t->path()))) areas.close(a);
  areas.selectArea(previous);
}

std::string stamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm = *std::localtime(&t);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d_%H%M%S", &tm);
  return buf;
}

std::string fileNameSafe(std::string text) {
  for (char& c : text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
  return text;
}

// Everything OP_STAT opened or switched, put back on every way out (step 12).
struct Closing {
  xbase::Session& s;
  data::SaveList saved = {};
  bool logWasOn = false;
  bool logStarted = false;
  int area = 0;
  // False when the state file could not be opened again in the session's default mode.
  bool finish() {
    data::setLogEnabled(s, logWasOn);
    if (logStarted && data::logLock(s, "R")) {
      data::logEvent(s, ">");
      data::logUnlock(s);
    }
    data::Registry reg(s);
    auto& areas = data::workAreas(s);
    if (reg.indexOf("l_") > 0) data::closeAlias(s, {"l_"}, &saved);
    if (reg.indexOf("tfl") > 0) data::closeAlias(s, {"tfl"}, &saved);
    data::closeAlias(s, {"stat"});
    bool reopened = false;
    try {
      reopened = data::useAlias(s, "stat");
    } catch (const xbase::XbaseError&) {
      reopened = false;
    }
    areas.selectArea(area);
    return reopened;
  }
};

bool initialise(xbase::Session& s, Closing& closing) {
  PeriodInitDialogue& d = dialogue(s);
  data::Registry reg(s);
  auto& areas = data::workAreas(s);

  // 1. The state file exclusively: no other session may run.
  data::closeAlias(s, {"stat"});
  if (!data::useAlias(s, "stat", nullptr, "E")) return false;
  int lArea = reg.indexOf("l_");
  if (lArea == 0 || !data::useAlias(s, "l_", &closing.saved, "R")) return false;
  std::vector<Period> periods = readPeriods(areas.current());
  std::set<std::string> layouts;
  if (reg.indexOf("tfl") > 0) {
    if (!data::useAlias(s, "tfl", &closing.saved, "R")) return false;
    layouts = periodHookLayouts(areas.current());
  }
  // The test asks about the state file: its "I" needs the special password.
  int statArea = reg.indexOf("stat");
  areas.selectArea(statArea);
  if (!accessTest(s, "I")) return false;

  // 2. The start entry; the hooks' own operations are not logged one by one.
  if (!data::logLock(s)) return false;
  if (!data::logEvent(s, "<", std::nullopt, "Initializare perioada")) {
    data::logUnlock(s);
    return false;
  }
  closing.logStarted = true;
  data::logUnlock(s);
  data::setLogEnabled(s, false);

  // 3.
  WorkingPeriod working = WorkingPeriod::remember(s);
  areas.selectArea(statArea);
  if (!accessTest(s, "I")) return false;
  clearAbandon(s);

  const Value* date = s.variable("DATAAPPL");
  bool first = !date || !date->isDate() || date->day() == 0;
  std::size_t next = 0;
  std::string workingName = textVar(s, "NUMEPERIOADA");
  std::string workingCode = textVar(s, "PERIOADA");
  if (first) {
    // 4. The first working period, chosen in the periods file.
    std::string title = "Perioade", codeHeader = "Perioada", nameHeader = "Nume perioada";
    if (int row = salFindex(s, "L_"); row > 0) {
      const Value* rows = s.variable("X_FISIERE");
      if (std::string t = xbase::alltrim(rowText(rows->items()[row - 1], kRowTitle)); !t.empty())
        title = t;
      // The columns under the titles the periods file's window gives them, where it does.
      if (const auto& title = wiring(s).componentTitle) {
        if (std::string h = rtrim(title(s, row, "L_00")); !h.empty()) codeHeader = h;
        if (std::string h = rtrim(title(s, row, "L_01")); !h.empty()) nameHeader = h;
      }
    }
    areas.selectArea(lArea);
    std::uint32_t chosen = d.choosePeriod(title, codeHeader, nameHeader);
    if (chosen == 0) return false;
    bool found = false;
    for (std::size_t i = 0; i < periods.size() && !found; ++i)
      if (periods[i].recno == chosen) next = i, found = true;
    if (!found) return false;
  } else {
    // 5. The next record of the periods file.
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < periods.size() && !at; ++i)
      if (periods[i].code == workingCode) at = i;
    if (!at) {
      d.error("Fisier Perioade eronat !");
      return false;
    }
    if (*at + 1 >= periods.size()) {
      d.error("Perioada urmatoare nu este definita !");
      return false;
    }
    next = *at + 1;
    // 6. The closing check question.
    std::string answer =
        d.ask("Verificare inchidere perioada",
              {"", "Dupa inchiderea perioadei curente si ",
               "inainte de trecerea la perioada urmatoare", "faceti copie de arhiva !", "",
               "Ati inchis perioada " + workingName + " si", "ati facut copia de arhiva ?"},
              {" Da ", " Nu "}, 2);
    if (answer != " Da ") {
      d.warning(kNotChecked);
      return false;
    }
    // 7. The closing check of every file (hooks "01"). The hooks open the payroll files
    // exclusively themselves; the periods file and the layout register are not needed open.
    data::closeAlias(s, {"l_"}, &closing.saved);
    if (reg.indexOf("tfl") > 0) data::closeAlias(s, {"tfl"}, &closing.saved);
    if (!runHooks(s, layouts, "01")) {
      d.warning(kNotChecked);
      return false;
    }
    // 8. The confirmation.
    answer = d.ask(
        "Initializare perioada",
        {"", "Perioada curenta   : " + workingName, "Perioada urmatoare : " + periods[next].name,
         "", "Din acest moment urmeaza o operatie critica",
         "In caz de incident, mai intii restaurati copia de arhiva si",
         "numai dupa aceea reluati programul.",
         "Neefectuarea restaurarii cauzeaza incoerente in baza de date !", "", "Initializati ?"},
        {" Da ", " Nu "}, 2);
    if (answer != " Da ") {
      d.warning(kNotInitialised);
      return false;
    }
  }
  if (reg.indexOf("l_") > 0) data::closeAlias(s, {"l_"}, &closing.saved);
  if (reg.indexOf("tfl") > 0) data::closeAlias(s, {"tfl"}, &closing.saved);

  // The safety copy of everything the hooks may write, and the marker that makes the next start
  // put it back should this process die before the end.
  std::vector<std::string> files = periodInitFiles(s);
  std::string folder = periodArchiveFolder(s);
  std::string dataFolder = reg.folder(1);
  std::string marker = data::pendingMarkerPath(data::osPath(s, dataFolder));
  std::string archive;
  data::MarkerLock markerLock;
  try {
    if (folder.empty()) throw data::ArchiveError("lipseste catalogul de arhiva");
    archive = folder + "INITPER_" +
              fileNameSafe(workingCode.empty() ? periods[next].code : workingCode) + "_" + stamp() +
              ".tar.gz";
    data::createArchive(archive, files);
    markerLock = data::writePendingMarker(marker, archive);
  } catch (const data::ArchiveError& e) {
    d.error("Copia de siguranta nu a putut fi creata (" + std::string(e.what()) + "). " +
            kNotInitialised);
    return false;
  }

  // 9. The new working period.
  makeWorking(s, periods, next);

  // 10. The hooks that move the data: every "02", then every "03".
  bool moved = runHooks(s, layouts, "02") && runHooks(s, layouts, "03");
  std::string notCommitted;
  if (moved) {
    // 11. The new date in the state file; everything written and on disk; then the marker goes,
    // which is the moment the initialisation counts as done.
    areas.selectArea(statArea);
    if (dbf::Table* st = areas.current()) {
      st->goTop();
      if (int pos = st->fieldPos("DATA"); pos && !st->eof()) st->putField(pos, periods[next].date);
    }
    areas.flushAll();
    try {
      data::syncFiles(files);
      data::removePendingMarker(marker);
      drawTitleLine(s);
      return true;
    } catch (const data::ArchiveError& e) {
      // Not durable, or the marker stays and the next start would undo it: undo it now, so
      // that this session and the next agree.
      notCommitted = e.what();
    }
  }

  // A hook failed (or the end could not be made durable): the copy goes back at once and the
  // working period stays.
  working.restore(s);
  closeTablesOf(s, files);
  try {
    data::RestoreResult r = data::restoreArchive(archive);
    data::removePendingMarker(marker);
    std::vector<std::string> lines = {
        notCommitted.empty() ? "Initializare perioada nereusita."
                             : "Initializare perioada nereusita (" + notCommitted + ").",
        "S-a restaurat copia de siguranta", data::shortPath(archive, 76) + " :",
        data::fileCount(r.restored.size()) + " puse la loc, " + data::fileCount(r.removed.size()) +
            " noi sterse.",
        "Perioada de lucru ramine " + workingName + "."};
    d.report(lines);
  } catch (const data::ArchiveError& e) {
    d.error("Initializare perioada nereusita, iar copia " + archive +
            " nu a putut fi restaurata (" + e.what() + "). Relansati aplicatia !");
  }
  drawTitleLine(s);
  return false;
}

Value fOpStat(xbase::Session& s, std::span<Value>) { return Value::logical(opStat(s)); }

}  // namespace

void setPeriodInitDialogue(xbase::Session& s, std::shared_ptr<PeriodInitDialogue> d) {
  s.extension(&kDialogueKey) = std::move(d);
}

bool opStat(xbase::Session& s) {
  data::CallFrame frame(s, "OP_STAT", __LINE__);
  xbase::PrivateScope scope(s);
  scope.declare("X_OPER", Value::character("I"));
  Closing closing{s};
  closing.logWasOn = data::logState(s);
  closing.area = data::workAreas(s).currentArea();
  bool ok = false;
  try {
    ok = initialise(s, closing);
  } catch (...) {
    closing.finish();
    throw;
  }
  if (!closing.finish()) data::endSession(s, 1, kStateLost);
  return ok;
}

std::vector<std::string> periodInitFiles(xbase::Session& s) {
  data::Registry reg(s);
  std::vector<std::string> out;
  std::set<int> seen;
  auto add = [&](int index) {
    if (!reg.valid(index) || !seen.insert(index).second) return;
    data::RegistryEntry e = reg.entry(index);
    if (e.name.empty()) return;
    std::string name = data::osPath(s, e.name);
    std::string table = dbf::resolveCase(dbf::withDefaultExt(name, ".DBF"));
    out.push_back(table);
    out.push_back(dbf::resolveCase(dbf::memoPathFor(table)));
    for (const auto& idx : e.indexFiles)
      if (!idx.empty())
        out.push_back(dbf::resolveCase(dbf::withDefaultExt(data::osPath(s, idx), ".NTX")));
    out.push_back(dbf::resolveCase(name + ".RBD"));
  };
  if (const Value* rows = s.variable("X_FISIERE"); rows && rows->isArray())
    for (const auto& r : rows->items())
      if (std::string code = rowText(r, kRowCode); !code.empty())
        add(reg.indexOf(xbase::lower(code)));
  add(reg.indexOf("stat"));
  return out;
}

std::string periodArchiveFolder(xbase::Session& s) {
  data::Registry reg(s);
  namespace fs = std::filesystem;
  for (const char* alias : {"arch", "tmp"}) {
    int i = reg.indexOf(alias);
    if (!reg.valid(i)) continue;
    std::string folder = data::osPath(s, reg.folder(i));
    if (folder.empty()) continue;
    if (folder.back() != '/') folder += '/';
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (fs::is_directory(folder, ec)) return folder;
  }
  return "";
}

std::vector<std::string> restorePendingInitialisation(xbase::Session& s,
                                                      const std::string& dataFolder) {
  try {
    auto r = data::restorePending(dataFolder);
    if (!r) return {};
    return data::restoreReport(*r);
  } catch (const data::MarkerBusy&) {
    data::endSession(s, 1,
                     "Initializare perioada in curs pe alta statie. Relansati aplicatia dupa "
                     "terminarea ei !");
  } catch (const data::ArchiveError& e) {
    data::endSession(s, 1,
                     std::string("Initializare perioada neterminata, copia de siguranta nu a "
                                 "putut fi restaurata: ") +
                         e.what());
  }
}

void registerPeriodInitFunctions(xbase::Session& s) { s.registerFunction("OP_STAT", fOpStat); }

}  // namespace payora::core
