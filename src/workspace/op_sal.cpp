#include "workspace/op_sal.h"

#include <filesystem>
#include <optional>
#include <set>

#include "core/access_test.h"
#include "core/payroll_catalogue.h"
#include "data/access.h"
#include "data/event_log.h"
#include "data/registry.h"
#include "data/session_end.h"
#include "engine/component.h"
#include "engine/engine_util.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/error.h"
#include "platform/xbase/lib/text.h"
#include "ui/browse_state.h"
#include "ui/menus.h"
#include "ui/messages.h"
#include "ui/ui_state.h"
#include "ui/window.h"
#include "workspace/file_layouts.h"
#include "workspace/file_window.h"
#include "workspace/registered_calls.h"

namespace payora::workspace {

using xbase::Value;

namespace {

constexpr const char* kVanished = "Modificari de alt utilizator. Operatie abandonata !";

std::vector<std::string> codeArray(const Value& row, int member) {
  std::vector<std::string> out;
  if (!row.isArray() || member > static_cast<int>(row.items().size())) return out;
  const Value& v = row.items()[static_cast<std::size_t>(member) - 1];
  if (!v.isArray()) return out;
  for (const Value& c : v.items())
    if (c.isText() && !xbase::rtrim(c.text()).empty())
      out.push_back(xbase::upper(xbase::rtrim(c.text())));
  return out;
}

bool listed(const std::vector<std::string>& list, const std::string& code) {
  for (const auto& c : list)
    if (c == code) return true;
  return false;
}

// Whether a registered table is there to be opened: an installation may register files it has
// not created yet, and such a companion or register is simply left out.
bool tableThere(xbase::Session& s, const std::string& alias) {
  data::Registry reg(s);
  int index = reg.indexOf(alias);
  if (!reg.valid(index)) return false;
  if (data::workAreas(s).table(index)) return true;
  std::string name = reg.name(index);
  if (name.empty()) return false;
  std::error_code ec;
  return std::filesystem::exists(dbf::resolveCase(dbf::withDefaultExt(name, ".DBF")), ec);
}

Value evalIn(xbase::Session& s, int area, const std::string& text) {
  data::workAreas(s).selectArea(area);
  Value v = xbase::evaluate(s, text);
  data::workAreas(s).selectArea(area);
  return v;
}

bool isFalse(const Value& v) { return v.isLogical() && !v.boolean(); }

struct OpSalRun {
  OpSalRun(xbase::Session& session, OpSalCall c) : s(session), call(std::move(c)) {}

  xbase::Session& s;
  OpSalCall call;
  int row = 0;
  std::string file, alias, title;
  int area = 0;
  data::SaveList saved;
  bool fileLocked = false;
  bool logLocked = false;

  bool openFile();
  bool openRegisters();
  bool openCompanions(const Value& catalogue);
  bool openNomenclatures();
  bool runOperation();
  void closeDown(bool runHook);
};

bool OpSalRun::openFile() {
  if (!tableThere(s, alias)) {
    data::Registry reg(s);
    ui::mesErr(s,
               "Fisierul " +
                   xbase::upper(dbf::withDefaultExt(reg.name(reg.indexOf(alias)), ".DBF")) +
                   " NU exista !",
               0.0);
    return false;
  }
  bool exclusive = call.mode == "I" || file[0] == 'E';
  if (!data::useAlias(s, alias, &saved, exclusive ? "E" : "S")) return false;
  area = data::workAreas(s).currentArea();
  if (call.mode == "O") {
    if (!data::filLock(s)) return false;
    fileLocked = true;
  }
  const Value* r = engine::catalogueRow(s, row);
  int periodField = 0;
  if (r && r->isArray() && r->items().size() >= core::kRowPeriodField) {
    const Value& p = r->items()[core::kRowPeriodField - 1];
    if (p.isNumber()) periodField = static_cast<int>(p.num());
  }
  if (periodField > 0 && !(call.mode == "I" && call.number == "02")) {
    dbf::Table* t = data::workAreas(s).table(area);
    std::string text = periodFilterText(row);
    t->setFilter(xbase::compile(s, text), text);
    t->goTop();
  }
  return true;
}

bool OpSalRun::openRegisters() {
  auto& areas = data::workAreas(s);
  if (tableThere(s, "tfl") && !data::useAlias(s, "tfl", &saved, "R")) return false;
  if (call.mode == "O") {
    auto op = findLayout(s, file, kKindOperation, call.number);
    if (!op) {
      ui::mesErr(s, kVanished, 0.0);
      return false;
    }
    areas.selectArea(area);
    if (!core::accessTest(s, "O", op->hasFlag('R') ? "R" : "")) return false;
  } else {
    areas.selectArea(area);
    if (!core::accessTest(s, call.mode)) return false;
  }
  engine::componentList(s);
  for (const char* a : {"cf", "funi"})
    if (tableThere(s, a) && !data::useAlias(s, a, &saved, "R")) return false;
  if (tableThere(s, "dict") && !data::useAlias(s, "dict", &saved, "S")) return false;
  return true;
}

bool OpSalRun::openCompanions(const Value& catalogue) {
  std::vector<std::string> writers = codeArray(catalogue, core::kRowWriteCompanions);
  std::vector<std::string> chosen = codeArray(catalogue, core::kRowOpenCompanions);
  const Value* rows = s.variable("X_FISIERE");
  if (!rows || !rows->isArray()) return true;
  std::vector<std::string> companions;
  bool explicitList = !chosen.empty();
  for (const Value& r : rows->items()) {
    std::string code = xbase::upper(xbase::rtrim(core::rowText(r, core::kRowCode)));
    if (code.empty() || code == file) continue;
    if (explicitList) {
      if (listed(chosen, code)) companions.push_back(code);
      continue;
    }
    if (!codeArray(r, core::kRowOpenCompanions).empty() || code == "J_") continue;
    if (code[0] == 'E' && file[0] != 'E') continue;
    companions.push_back(code);
  }
  auto& areas = data::workAreas(s);
  for (const auto& code : companions) {
    std::string a = xbase::lower(code);
    if (!tableThere(s, a)) continue;
    bool found = areas.tableOfAlias(a) != nullptr;
    if (!data::useAlias(s, a, &saved, listed(writers, code) ? "SW" : "SR")) return false;
    int companionRow = core::salFindex(s, code);
    const Value* cr = engine::catalogueRow(s, companionRow);
    if (!found && cr && cr->items().size() >= core::kRowPeriodField) {
      const Value& p = cr->items()[core::kRowPeriodField - 1];
      if (p.isNumber() && p.num() > 0) {
        std::string text = periodFilterText(companionRow);
        areas.current()->setFilter(xbase::compile(s, text), text);
        areas.current()->goTop();
      }
    }
  }
  return true;
}

bool OpSalRun::openNomenclatures() {
  auto list = engine::componentList(s);
  if (!list) return true;
  std::set<std::string> done;
  for (const auto& c : *list) {
    if (!c.open || c.listKind != 'N') continue;
    std::string a = xbase::lower(xbase::rtrim(c.listCode));
    if (a.empty() || !done.insert(a).second) continue;
    // Payroll files among the nomenclatures are opened as companions.
    if (core::salFindex(s, xbase::upper(a)) > 0) continue;
    // An unregistered nomenclature cannot be opened; nothing refers to it through an alias.
    if (!tableThere(s, a)) continue;
    if (!data::useAlias(s, a, &saved, "S")) return false;
    if (a == "cont") {
      auto ok = callRegistered(s, "HCONTVER", {});
      if (ok && isFalse(*ok)) return false;
    }
  }
  return true;
}

bool OpSalRun::runOperation() {
  char kind = call.mode == "I" ? kKindPeriodHooks : kKindOperation;
  auto op = findLayout(s, file, kind, call.number);
  if (!op) {
    ui::mesErr(s, kVanished, 0.0);
    return false;
  }
  auto list = engine::componentList(s);
  // The person's key components (numbered 03 to 08) shown while the records are processed.
  xbase::ArrayData display{Value::character(title), Value::character(op->name)};
  if (list)
    for (char d = '3'; d <= '8'; ++d) {
      const engine::Component* c = engine::findComponent(*list, file + "0" + d);
      if (c && c->open && !c->tg.empty()) display.push_back(Value::integer(c->fieldPos));
    }
  std::vector<std::string> explanations;
  for (const auto& e : op->expl)
    if (!xbase::rtrim(e).empty()) explanations.push_back(e);
  bool perRecord = false;
  for (int i = 1; i <= 4; ++i) perRecord = perRecord || !op->oper[i].empty();

  bool plain = call.mode == "I" || call.message || op->hasFlag('-');
  ui::WindowRef waitBox;
  bool confirmed = true;
  if (plain && ui::uiState(s).console) {
    waitBox = ui::newMessage(s, "", std::nullopt, std::nullopt, title, Value(),
                             {xbase::padRight(op->name, 50)});
    ui::createWindow(s, waitBox);
  } else if (!plain) {
    std::vector<std::string> lines{op->name};
    for (const auto& e : explanations) lines.push_back(e);
    lines.push_back("Executati ?");
    int chosen = 0;
    bool yes = op->hasFlag('D');
    confirmed =
        ui::askOptions(s, "", title, lines, {" Da ", " Nu "}, yes ? 1 : 2, &chosen) && chosen == 1;
  }
  struct DropBox {
    xbase::Session& s;
    ui::WindowRef& box;
    ~DropBox() {
      if (box) ui::destroyWindow(s, box);
    }
  } drop{s, waitBox};
  if (!confirmed) return false;

  auto& areas = data::workAreas(s);
  if (!data::logLock(s)) return false;
  logLocked = true;
  areas.selectArea(area);
  data::logEvent(s, "<", std::nullopt, op->name);
  // "Asteptati !" while the operation runs; the message line is given back after it.
  std::optional<ui::WaitHint> wait;
  if (ui::uiState(s).console) wait.emplace(s);
  areas.selectArea(area);
  callRegistered(s, "XOP_BLD_OBJ", {Value::character("CR")});
  bool result = true;
  if (!op->oper[0].empty()) evalIn(s, area, op->oper[0]);
  const Value* artcalc = s.variable("X_ARTCALC");
  bool calc = perRecord && (!artcalc || !artcalc->isLogical() || artcalc->boolean());
  if (calc) {
    areas.selectArea(area);
    auto r = callRegistered(s, "SAL_CALCN", {Value::array(std::move(display))});
    if (!r) {
      ui::mesErr(s, "Calculul pe articole nu este disponibil: operatia " + op->nr + " oprita !",
                 0.0);
      result = false;
    } else {
      result = succeeded(*r);
    }
  }
  if (result && !op->oper[5].empty()) evalIn(s, area, op->oper[5]);
  areas.selectArea(area);
  callRegistered(s, "XOP_BLD_OBJ", {Value::character("DEL")});
  areas.selectArea(area);
  data::logEvent(s, ">");
  data::logUnlock(s);
  logLocked = false;
  return result;
}

void OpSalRun::closeDown(bool runHook) {
  auto& areas = data::workAreas(s);
  if (runHook && area && areas.table(area)) {
    if (auto hook = findLayout(s, file, kKindFileHooks, "02"); hook && !hook->oper[0].empty()) {
      try {
        evalIn(s, area, hook->oper[0]);
      } catch (const xbase::Abort&) {
        // The closing hook gave up: the files are closed all the same.
      }
    }
  }
  if (logLocked) data::logUnlock(s);
  if (fileLocked)
    if (dbf::Table* t = areas.table(area)) t->unlock();
  data::closeAlias(s, {}, &saved);
  for (const char* ext : {"FIL_EXT1", "FIL_EXT2", "FIL_EXT3", "FIL_EXT4"}) {
    const Value* v = s.variable(ext);
    if (v && v->isNumber() && v->num() > 0 && areas.table(static_cast<int>(v->num())))
      areas.close(static_cast<int>(v->num()));
  }
}

// Whether the dictionary defines fields for the current file. A catalogue may register files
// whose fields nobody has defined yet; a dictionary that cannot be read at all has already said
// so and counts as defining them, so that the usual open reports what goes wrong.
bool modelled(xbase::Session& s) {
  auto list = engine::componentList(s);
  return !list || !list->empty();
}

// A file without fields has nothing to show and no structure to create its table from: the
// user is told so, and nothing is created. (An operation on such a file still runs when its
// table is there: its once-only expressions need no fields.)
bool unmodelledFile(xbase::Session& s, const OpSalRun& run, const OpSalCall& call) {
  std::string text = unmodelledMessage(run.title);
  if (call.mode == " ") {
    if (ui::uiState(s).console)
      ui::popupWindow(
          s, ui::newMessage(s, "", std::nullopt, std::nullopt, run.title, Value(), {"", text, ""}));
    else
      ui::mesErr(s, text, 0.0);
    return true;
  }
  ui::mesErr(s, text + " !", 0.0);
  return false;
}

}  // namespace

std::string unmodelledMessage(const std::string& title) {
  return "Fisierul " + title + " nu are inca cimpuri definite";
}

std::string periodFilterText(int row) {
  return "FIELDGET(x_fisiere[" + std::to_string(row) + ",5])==Perioada .AND. ! DELETED()";
}

bool opSal(xbase::Session& s, const OpSalCall& callIn) {
  data::CallFrame frame(s, "OP_SAL", __LINE__);
  OpSalCall call = callIn;
  if (call.mode.empty()) call.mode = " ";
  if (call.mode != " " && call.mode != "I" && call.mode != "O") {
    ui::mesErr(s, "Apel op_sal ERONAT !", 0.0);
    return false;
  }
  auto& areas = data::workAreas(s);
  engine::KeepArea keepArea(areas);
  OpSalRun run{s, call};
  run.row = engine::currentRow(s);
  run.file = xbase::upper(engine::currentFileCode(s));
  const Value* catalogue = engine::catalogueRow(s, run.row);
  if (run.file.empty() || !catalogue) return false;
  run.alias = xbase::lower(run.file);
  run.title = xbase::alltrim(core::rowText(*catalogue, core::kRowTitle));
  if (run.title.empty()) run.title = run.file;
  Value row = *catalogue;
  // Without a table the dictionary is read on its own; with one, only once the table is open,
  // so that the fields are found in it (and a refused open asks only once). A list read
  // without the table knows no field places: it is not kept for when the table exists.
  if (!tableThere(s, run.alias)) {
    bool defined = modelled(s);
    engine::clearComponentList(s);
    if (!defined) return unmodelledFile(s, run, call);
  }

  xbase::PrivateScope scope(s);
  scope.declare("X_OPER", Value::character(call.mode));
  scope.declare("X_NROPER", Value::character(call.number));
  scope.declare("X_CODOPER", Value::character(call.code.empty() ? run.file : call.code));
  scope.declare("X_ARTCALC", Value::logical(true));
  if (run.file[0] == 'E') {
    scope.declare("CODEXPORT", Value::character(""));
    scope.declare("FISSURSA", Value::character("  "));
    scope.declare("CODCIMP", Value::character(""));
    scope.declare("DENUMIRECIMP", Value::character(""));
  }

  bool result = false;
  struct CloseDown {
    OpSalRun& run;
    bool done = false;
    // Leaving by an end of the session: the tables are closed, the hook is not run.
    ~CloseDown() {
      if (done) return;
      try {
        run.closeDown(false);
      } catch (...) {
      }
    }
  } closeDown{run};
  bool bare = false;  // a file window over a table without fields: said, not shown
  try {
    result = run.openFile();
    bare = result && call.mode == " " && !modelled(s);
    if (bare) result = unmodelledFile(s, run, call);
    result = result && !bare && run.openRegisters() && run.openCompanions(row) &&
             run.openNomenclatures();
    if (result) {
      auto hook = findLayout(s, run.file, kKindFileHooks, "01");
      if (hook && !hook->oper[0].empty() && isFalse(evalIn(s, run.area, hook->oper[0])))
        result = false;
    }
    if (result) {
      areas.selectArea(run.area);
      result = call.mode == " " ? salAll(s) : run.runOperation();
    }
  } catch (const xbase::Abort&) {
    result = false;
  }
  closeDown.done = true;
  run.closeDown(!bare);
  return bare || result;
}

}  // namespace payora::workspace
