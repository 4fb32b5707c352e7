#include "core/interface.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "core/developer_tools.h"
#include "core/notes_key.h"
#include "core/parameters_editor.h"
#include "core/payroll_catalogue.h"
#include "core/period_init.h"
#include "core/plain_table_window.h"
#include "core/session_vars.h"
#include "core/system_records.h"
#include "core/wiring.h"
#include "data/access.h"
#include "data/registry.h"
#include "data/session_end.h"
#include "platform/dbf/work_areas.h"
#include "platform/term/keys.h"
#include "platform/xbase/lib/text.h"
#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/menus.h"
#include "ui/ui_state.h"
#include "ui/window.h"

namespace payora::core {

using xbase::Value;

namespace {

constexpr const char* kLongName = "Evidenta personal, calculul si contabilitatea salariilor";

// The console the session opened; destroying it gives the terminal back, so a session that
// ends by any path (even one that skips the end sequence) leaves the terminal as it found it.
struct ConsoleHolder {
  std::unique_ptr<term::Console> console;
  bool started = false;
};

ConsoleHolder& holder(xbase::Session& s) {
  static const int key = 0;
  auto& ext = s.extension(&key);
  if (!ext) ext = std::make_shared<ConsoleHolder>();
  return *static_cast<ConsoleHolder*>(ext.get());
}

// A number right-aligned in at least `width` columns (wider numbers are shown whole).
std::string wide(unsigned long long n, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*llu", width, n);
  return buf;
}

std::string dataFolder(xbase::Session& s) {
  data::Registry reg(s);
  std::string f = reg.valid(1) ? reg.folder(1) : "";
  return f.empty() ? "." : f;
}

// Free space of the folder's disk in millions of bytes.
std::string freeDisk(const std::string& folder) {
  struct statvfs v {};
  if (::statvfs(folder.empty() ? "." : folder.c_str(), &v) != 0) return wide(0, 7);
  return wide(static_cast<unsigned long long>(v.f_bavail) * v.f_frsize / 1000000ULL, 7);
}

std::string freeMemory() {
  long pages = ::sysconf(_SC_AVPHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
  if (pages < 0 || size < 0) return wide(0, 7);
  return wide(static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(size) / 1024,
              7);
}

std::string station() {
  const char* v = std::getenv("STATION");
  return v ? v : "";
}

// The start screen: the maker's credits and the station's resources on a black screen.
void startScreen(xbase::Session& s, const std::string& folder) {
  auto& con = ui::console(s);
  auto& scr = con.screen();
  const term::Attr white = term::makeAttr(7, 0);
  scr.clear(scr.whole(), white);
  const std::string credits[] = {std::string(kProduct) + " " + kVersion, kLongName, kMaker,
                                 std::string(kYears), "Toate drepturile rezervate"};
  const int rows[] = {7, 8, 10, 11, 13};
  for (int i = 0; i < 5; ++i) {
    int col = 1 + std::max(0, (78 - static_cast<int>(credits[i].size())) / 2);
    con.write(rows[i], col, credits[i], white);
  }
  scr.box({18, 15, 23, 64}, term::singleFrame(con.codec().console()), white);
  con.write(19, 25, "Numarul statiei   : " + station(), white);
  con.write(21, 25, "Spatiu disc liber : " + freeDisk(folder) + " Mo", white);
  con.write(22, 25, "Memorie libera    : " + freeMemory() + " Ko", white);
  scr.setCursorShape(term::CursorShape::kHidden);
  con.flush();
}

std::optional<std::string> rowTitleOf(xbase::Session& s, const std::string& code) {
  const Value* rows = s.variable("X_FISIERE");
  if (!rows || !rows->isArray()) return std::nullopt;
  for (const auto& row : rows->items())
    if (rowText(row, kRowCode) == code) return rowText(row, kRowTitle);
  return std::nullopt;
}

ui::Action notYet(xbase::Session& s, const std::string& what) {
  return [&s, what] {
    ui::notAvailable(s, what);
    return Value::logical(true);
  };
}

bool layoutRegisterPresent(const data::Registry& reg, int index) {
  std::string name = reg.name(index);
  if (name.empty()) return false;
  std::error_code ec;
  return std::filesystem::exists(dbf::resolveCase(dbf::withDefaultExt(name, ".DBF")), ec);
}

int currentRow(xbase::Session& s) {
  const Value* v = s.variable("X_INDEX");
  return v && v->isNumber() ? static_cast<int>(v->num()) : 0;
}

// Whether the layout register offers a file window for the file of catalogue row `row`.
bool hasFileWindow(xbase::Session& s, int row) {
  const auto& hasWindow = wiring(s).files.hasWindow;
  if (!hasWindow) return false;
  int previous = currentRow(s);
  setFis(s, row);
  bool has = hasWindow(s);
  setFis(s, previous);
  return has;
}

// A command on the payroll file of `row`, through the service that owns its windows; one
// that is not wired says so.
ui::Action onFile(xbase::Session& s, int row, const SessionFn& service, const std::string& what) {
  if (!service) return notYet(s, what);
  return [&s, row, service] {
    setFis(s, row);
    service(s);
    return Value::logical(true);
  };
}

}  // namespace

void openConsole(xbase::Session& s, const InterfaceOptions& options, const std::string& folder) {
  auto& h = holder(s);
  if (h.console || !options.openConsole) return;
  std::string error;
  h.console = options.openConsole(&error);
  if (!h.console) data::endSession(s, 1, "Consola nu poate fi pornita: " + error);
  ui::attachConsole(s, h.console.get());
  // The session's screen has the terminal's size at start; windows are laid out for it, so a
  // terminal resized later shows what fits of that screen rather than a half-redrawn one.
  h.console->setFollowTerminalSize(false);
  // The terminal's title: the product and the data folder.
  std::string shown = folder;
  while (shown.size() > 1 && (shown.back() == '/' || shown.back() == '\\')) shown.pop_back();
  if (shown.empty()) {
    std::error_code ec;
    shown = std::filesystem::current_path(ec).string();
  }
  h.console->setTitle(std::string(kProduct) + " - " + shown);
  startScreen(s, folder);
}

bool consoleOpen(xbase::Session& s) { return holder(s).console != nullptr; }

void startInterface(xbase::Session& s) {
  auto& h = holder(s);
  if (!h.console) return;
  data::Registry reg(s);
  int apl = reg.indexOf("apl");
  ui::loadColours(s, apl > 0 ? reg.folder(apl) : "", systemRecords(s).colourFile);
  ui::startInterface(s, *h.console);
  h.started = true;
  setVar(s, "Q_QMETSTARTED", Value::logical(true));
}

bool interfaceStarted(xbase::Session& s) { return holder(s).started; }

void showBackground(xbase::Session& s) {
  if (interfaceStarted(s)) ui::openBackground(s);
}

void startMouse(xbase::Session& s) {
  if (!interfaceStarted(s)) return;
  ui::mStart(s);
  auto& con = ui::console(s);
  // Keys and every mouse event but the right-button release.
  con.setEventMask(ui::mPresent(s) ? term::key::kEventAll & ~term::key::kEventRightUp
                                   : term::key::kEventKeyboard);
}

void drawTitleLine(xbase::Session& s) {
  if (!interfaceStarted(s)) return;
  ui::xInfGen(s, sessionInfo(s), textVar(s, "NUMEPERIOADA"));
  ui::console(s).flush();
}

ui::SessionInfo sessionInfo(xbase::Session& s) {
  ui::SessionInfo i;
  i.product = kProduct;
  i.version = kVersion;
  i.years = kYears;
  i.maker = kMaker;
  i.owner = socProg(s);
  Value company = socData(s);
  i.dataCompany = company.isText() ? company.text() : "";
  i.dbVersion = verDb(s);
  i.build = textVar(s, "Q_LINKER");
  const auto& recs = systemRecords(s);
  i.readOnly = recs.readOnlySession;
  i.descriptionMode = recs.descriptionMode;
  i.station = station();
  i.freeDisk = freeDisk(dataFolder(s));
  i.freeMemory = freeMemory();
  return i;
}

std::string menuTitle(xbase::Session& s, const std::string& programName) {
  std::string program = xbase::upper(std::filesystem::path(programName).filename().string());
  data::Registry reg(s);
  std::string found;
  if (reg.indexOf("apl") > 0 && !program.empty()) {
    auto& areas = data::workAreas(s);
    int previous = areas.currentArea();
    data::SaveList saved;
    if (data::useAlias(s, "apl", &saved, "R")) {
      dbf::Table* t = areas.current();
      int code = t->fieldPos("CODE"), name = t->fieldPos("NAME"), exe = t->fieldPos("EXE_FILE");
      auto text = [&](int pos) {
        Value v = pos ? t->getField(pos) : Value();
        return v.isText() ? xbase::alltrim(v.text()) : std::string();
      };
      t->setOrder(0);
      for (t->goTop(); !t->eof() && found.empty(); t->skip(1)) {
        if (text(code) != textVar(s, "Q_APPLCODE")) continue;
        std::string want = xbase::upper(text(exe));
        want = want.substr(0, want.find('.'));
        if (!want.empty() && program.compare(0, want.size(), want) == 0) found = text(name);
      }
      data::closeAlias(s, {"apl"}, &saved);
    }
    areas.selectArea(previous);
  }
  return found.empty() ? kLongName : found;
}

ui::MenuContext menuContext(xbase::Session& s) {
  ui::MenuContext c;
  c.rowTitle = [&s](const std::string& code) { return rowTitleOf(s, code); };
  c.registered = [&s](const std::string& alias) { return data::Registry(s).indexOf(alias) > 0; };
  c.descriptionMode = systemRecords(s).descriptionMode;
  c.tdocMode = boolVar(s, "TDOC_MODE");
  c.fileAction = [&s](const std::string& code) -> ui::Action {
    return [&s, code] { return Value::logical(pullDwnOp(s, salFindex(s, code))); };
  };
  c.commandAction = [&s](const std::string& title) -> ui::Action {
    const auto& commands = wiring(s).commands;
    auto it = commands.find(xbase::alltrim(title));
    if (it == commands.end() || !it->second) return notYet(s, xbase::alltrim(title));
    return [&s, open = it->second] {
      open(s);
      return Value::logical(true);
    };
  };
  c.endAction = [] { return Value::logical(false); };
  return c;
}

bool pullDwnOp(xbase::Session& s, int row) {
  data::CallFrame frame(s, "PULLDWNOP", __LINE__);
  auto& areas = data::workAreas(s);
  int previousArea = areas.currentArea();
  setFis(s, row);
  const Value* rows = s.variable("X_FISIERE");
  if (!rows || !rows->isArray() || row < 1 || row > static_cast<int>(rows->items().size()))
    return true;
  const Value& r = rows->items()[static_cast<std::size_t>(row) - 1];
  std::string code = rowText(r, kRowCode), title = xbase::alltrim(rowText(r, kRowTitle));
  // The help context names the file while its pull-down is open.
  std::string docUtil = textVar(s, "Q_DOCUTIL");
  setVar(s, "Q_DOCUTIL", Value::character(xbase::lower(code)));
  struct Restore {
    xbase::Session& s;
    std::string docUtil;
    int area;
    ~Restore() {
      setVar(s, "Q_DOCUTIL", Value::character(docUtil));
      data::workAreas(s).selectArea(area);
    }
  } restore{s, docUtil, previousArea};

  // Without a layout register the file's window cannot be built: say so rather than end the
  // program on an undefined alias.
  data::Registry reg(s);
  int tfl = reg.indexOf("tfl");
  if (tfl == 0) {
    if (hasPlainTableWindow(code))
      opPlainPayrollFile(s, code);
    else
      ui::notAvailable(s, title);
    return true;
  }
  const PayrollFileServices files = wiring(s).files;
  int chosen = 1;
  for (;;) {
    std::vector<FileOperation> ops;
    // A registered layout register whose table is not there yet (a new installation) has no
    // operations to offer; the file and its definitions are still listed.
    if (layoutRegisterPresent(reg, tfl) && files.operations) {
      auto offered = files.operations(s, code);
      if (!offered) return true;
      ops = std::move(*offered);
    }

    std::vector<ui::PullCmd> cmds;
    // A file with a file window in the layout register opens in it; the others open as plain
    // tables where they have one.
    // A file with neither opens through the wired file windows too, which say what it lacks (no
    // fields defined yet, no columns to show) instead of failing.
    ui::Action open = onFile(s, row, files.openWindow, title);
    if (!(layoutRegisterPresent(reg, tfl) && hasFileWindow(s, row)) && hasPlainTableWindow(code))
      open = [&s, code] {
        opPlainPayrollFile(s, code);
        return Value::logical(true);
      };
    cmds.push_back({title, open, 0});
    for (std::size_t i = 0; i < ops.size(); ++i) {
      if (i == 0) cmds.push_back({ui::separatorLine(44), {}, 0});
      std::string text =
          (i == 0 ? "Operatia : " : std::string(11, ' ')) + ops[i].number + " " + ops[i].name;
      SessionFn run;
      if (files.runOperation)
        run = [operation = files.runOperation, nr = ops[i].number](xbase::Session& session) {
          operation(session, nr);
        };
      cmds.push_back({text, onFile(s, row, run, title + " - " + xbase::alltrim(text)), 0});
    }
    cmds.push_back({ui::separatorLine(44), {}, 0});
    // The dictionary window works on the file's own selection.
    cmds.push_back({"Descriere: cimpuri",
                    onFile(s, row, files.describeFields, title + " - Descriere: cimpuri"), 0});
    cmds.push_back(
        {"           operatii/ferestre/liste", notYet(s, title + " - operatii/ferestre/liste"), 0});
    chosen = std::clamp(chosen, 1, static_cast<int>(cmds.size()));
    auto w = ui::newPulldown(s, "", std::nullopt, std::nullopt, std::nullopt, title, Value(), cmds,
                             chosen);
    ui::setExitKey(s, w,
                   ui::newKey(term::key::kEnter, "Enter      - Selectare operatie",
                              ui::yields(Value::logical(true))));
    Value result = ui::popupWindow(s, w);
    chosen = w->selection.empty() ? 1 : w->selection[0];
    if (!(result.isLogical() && result.boolean())) return true;
    const ui::PullCmd& cmd = cmds[static_cast<std::size_t>(chosen) - 1];
    if (cmd.action) cmd.action();
  }
}

void runMainMenu(xbase::Session& s, const InterfaceOptions& options) {
  if (!interfaceStarted(s)) return;
  data::CallFrame frame(s, "MAIN", __LINE__);
  // The global keys whose actions exist; the others come with their functions.
  ui::registerGlobalKeys(s, [&s] { return sessionInfo(s); });
  ui::setGlobalKey(s, ui::newKey(term::key::ctrlF(5), "Ctrl  F5   - Editare Comenzi/Utilitare",
                                 [&s](const std::string&, int, const std::string&) {
                                   dezvOpt(s);
                                   return Value::logical(true);
                                 }));
  registerNotesKey(s);
  std::string title = menuTitle(s, options.programName);
  setVar(s, "SNUMEPR", Value::character(title));
  ui::mainLoop(s, menuContext(s), title, [&s] {
    // Before each wait: no record stays locked, and the state file is on its first record.
    auto& areas = data::workAreas(s);
    areas.unlockAll();
    data::Registry reg(s);
    if (int stat = reg.indexOf("stat"); stat > 0) {
      if (dbf::Table* t = areas.table(stat)) t->goTop();
    }
  });
  ui::closeBackground(s);
}

bool showEndMessage(xbase::Session& s, int level, const std::string& message,
                    const std::vector<std::string>& lines) {
  auto& h = holder(s);
  if (!h.started || !h.console) return false;
  try {
    ui::endMessage(s, level, message, lines);
  } catch (const xbase::SessionEnd&) {
    // A second end while showing the first: the first one's lines are printed anyway.
  } catch (const std::exception&) {
    // The terminal went away; the message is printed on the console after it is restored.
  }
  return true;
}

void closeConsole(xbase::Session& s) {
  auto& h = holder(s);
  if (!h.console) return;
  if (h.started) {
    try {
      ui::endInterface(s);
    } catch (...) {
      // Windows left half open do not keep the terminal from being restored.
    }
    h.started = false;
    if (s.variable("Q_QMETSTARTED")) setVar(s, "Q_QMETSTARTED", Value::logical(false));
  }
  ui::attachConsole(s, nullptr);
  h.console.reset();
}

}  // namespace payora::core
