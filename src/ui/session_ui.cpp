#include "ui/session_ui.h"

#include "data/frontend.h"
#include "platform/term/keys.h"
#include "ui/browse_window.h"
#include "ui/colours.h"
#include "ui/desk_functions.h"
#include "ui/keys.h"
#include "ui/menubar.h"
#include "ui/menus.h"
#include "ui/messages.h"
#include "ui/ui_util.h"

namespace payora::ui {

using xbase::Value;

namespace {

struct Started {
  WindowRef background;
  bool on = false;
};
Started& started(xbase::Session& s) {
  static const int key = 0;
  auto& ext = s.extension(&key);
  if (!ext) ext = std::make_shared<Started>();
  return *static_cast<Started*>(ext.get());
}

// The data layer's questions and messages through windows.
class WindowFrontend : public data::Frontend {
 public:
  explicit WindowFrontend(xbase::Session& s) : s_(s) {}
  // A retry loop shows its waiting text before every wait: the line is saved at the first one
  // only, so that the end of the series gives back what was there before it.
  void showMessage(const std::string& text) override {
    auto& scr = console(s_).screen();
    if (saved_.empty()) saved_ = scr.save({scr.maxRow(), 0, scr.maxRow(), scr.maxCol()});
    mesHlp(s_, text);
    console(s_).flush();
  }
  void restoreMessage() override {
    auto& scr = console(s_).screen();
    if (!saved_.empty()) scr.restore(scr.maxRow(), 0, saved_);
    saved_ = {};
    console(s_).flush();
  }
  void pause(double seconds) override {
    int k = xInkey(s_, seconds, "*");
    (void)k;
  }
  bool askRetry(const std::string& text) override {
    int chosen = 1;
    return askOptions(s_, "E", std::nullopt, {"", text}, {" Reluare ", " Abandon "}, 1, &chosen) &&
           chosen == 1;
  }
  void alert(const std::string& text) override {
    auto w = newMessage(s_, "E", std::nullopt, std::nullopt, std::nullopt, {}, {"", text, ""});
    popupWindow(s_, w);
  }
  bool interfaceStarted() const override { return true; }
  void lendTerminal(bool clearScreen) override {
    auto& con = console(s_);
    auto& scr = con.screen();
    cursorRow_ = scr.cursorRow();
    cursorCol_ = scr.cursorCol();
    cursorShape_ = scr.cursorShape();
    con.suspend();
    Frontend::lendTerminal(clearScreen);
  }
  void takeTerminalBack(bool waitKey, bool restore) override {
    std::fflush(stdout);
    auto& con = console(s_);
    con.resume();
    if (waitKey) con.readKey(-1, term::key::kEventKeyboard);
    if (restore) con.repaintAll();
    auto& scr = con.screen();
    scr.setCursor(cursorRow_, cursorCol_);
    scr.setCursorShape(cursorShape_);
    con.flush();
  }

 private:
  xbase::Session& s_;
  term::ScreenImage saved_;
  int cursorRow_ = 0, cursorCol_ = 0;
  term::CursorShape cursorShape_{};
};

}  // namespace

void startInterface(xbase::Session& s, term::Console& con) {
  attachConsole(s, &con);
  data::setFrontend(s, std::make_shared<WindowFrontend>(s));
  started(s).on = true;
}

void openBackground(xbase::Session& s) {
  auto& st = started(s);
  if (st.background) return;
  auto& con = console(s);
  auto bg = newScreen(s, "", 1, con.screen().maxRow() - 1, std::string(""),
                      Value::character("BACKGROUND"), "\xB0");
  begWindow(s, nullptr, bg);
  st.background = bg;
  con.flush();
}

void closeBackground(xbase::Session& s) {
  auto& st = started(s);
  if (!st.background) return;
  auto& ui = uiState(s);
  while (ui.active) deactWindow(s, true, true);
  if (!ui.begStack.empty() && ui.begStack.back().background == st.background)
    endWindow(s, nullptr, st.background);
  st.background.reset();
}

void endInterface(xbase::Session& s) {
  auto& st = started(s);
  if (!st.on) return;
  closeBackground(s);
  st.on = false;
  data::setFrontend(s, std::make_shared<data::ConsoleFrontend>());
}

bool interfaceStarted(xbase::Session& s) { return started(s).on; }

void xInfGen(xbase::Session& s, const SessionInfo& info, const std::string& period) {
  auto& ui = uiState(s);
  if (ui.titlePalette == 0) ui.titlePalette = ui.palette;
  auto& con = console(s);
  int cols = con.screen().cols();
  std::string left = info.product + " " + info.dbVersion;
  std::string right = info.dataCompany + " / " + period;
  int gap = std::max(1, cols - 2 - static_cast<int>(left.size() + right.size()));
  std::string line = " " + left + std::string(static_cast<std::size_t>(gap), ' ') + right;
  line.resize(static_cast<std::size_t>(cols), ' ');
  con.write(0, 0, line, paletteAttr(s, ui.titlePalette, kSelected));
}

void xGetInfo(xbase::Session& s, const SessionInfo& info) {
  auto& ui = uiState(s);
  if (ui.infoOpen) {
    beepKey(s);
    return;
  }
  ui.infoOpen = true;
  const std::string sq = "\xFE";  // the small square of the console code page
  std::string mode = info.readOnly ? "Consultare"
                                   : std::string("Consultare si actualizare") +
                                         (info.descriptionMode ? " exclusiva" : " partajata");
  std::vector<std::string> lines = {
      "",
      centred("Evidenta personal, calculul si contabilitatea salariilor", 55),
      centred(info.product + " " + info.version + " " + info.years + " " + info.maker, 55),
      "",
      "Proprietar program     : " + info.owner,
      "Proprietar baza de date: " + info.dataCompany,
      "",
      "Versiune program       : " + info.version + " " + info.build,
      "Versiune baza de date  : " + info.dbVersion,
      "",
      "Regim:  " + sq + " " + mode,
      "Mediu:  " + sq + " Numarul statiei   : " + info.station,
      "        " + sq + " Spatiu disc liber : " + info.freeDisk + " Mo",
      "        " + sq + " Memorie libera    : " + info.freeMemory + " Ko"};
  for (auto& l : lines) l.resize(std::max<std::size_t>(l.size(), 55), ' ');
  auto w = newMessage(s, "HOK", std::nullopt, wLeft(s, 59), std::string("INFORMATII"),
                      Value::character("HELP"), lines);
  try {
    popupWindow(s, w);
  } catch (...) {
    ui.infoOpen = false;
    throw;
  }
  ui.infoOpen = false;
}

bool xEsc(xbase::Session& s) {
  int chosen = 1;
  bool ok = askOptions(s, "W", std::nullopt, {" Sfirsit program ? "}, {" Da ", " Nu "}, 1, &chosen);
  return !(ok && chosen == 1);
}

void registerGlobalKeys(xbase::Session& s, std::function<SessionInfo()> info) {
  setGlobalKey(s, newKey(term::key::f(4), "F4         - Insumare coloana selectata",
                         [&s](const std::string&, int, const std::string&) {
                           qSumCol(s);
                           return Value();
                         }));
  setGlobalKey(s, newKey(term::key::shiftF(4), "Shift F4   - Afisare continut coloana",
                         [&s](const std::string&, int, const std::string&) {
                           qContCol(s);
                           return Value();
                         }));
  setGlobalKey(s, newKey(-6, "F7         - Informatii",
                         [&s, info](const std::string&, int, const std::string&) {
                           xGetInfo(s, info());
                           return Value();
                         }));
  // F9 and Shift F9: the calculator and the calendar over any screen.
  registerDeskKeys(s);
}

void mainLoop(xbase::Session& s, const MenuContext& c, const std::string& title,
              std::function<void()> beforeEachWait) {
  auto cmds = bldMenu(s, c, mainMenuTable(c));
  int start = initialPosition(cmds);
  auto bar = newMenuBar(s, "O-", 1, 0, console(s).screen().maxCol(), title,
                        Value::character("MENU"), std::move(cmds), {start, 1});
  setKeyIn(bar->exitKeys, newKey(term::key::kEnter, "", yields(Value::logical(true))));
  setKeyIn(bar->exitKeys, newKey(term::key::kEsc, "Esc        - Terminare program",
                                 [&s](const std::string&, int, const std::string&) {
                                   return Value::logical(xEsc(s));
                                 }));
  bool go = true;
  while (go) {
    if (beforeEachWait) beforeEachWait();
    Value r = popupWindow(s, bar);
    if (r.isLogical() && !r.boolean()) break;
    // Enter or a click chose a command: run it; its result is the continue flag.
    Action a = chosenAction(*bar);
    if (a && (bar->lastKey == term::key::kEnter || bar->lastKey == term::key::kLeftDown ||
              bar->lastKey == term::key::kLeftDouble)) {
      Value v = a();
      go = !(v.isLogical() && !v.boolean());
    }
  }
}

void endMessage(xbase::Session& s, int level, const std::string& message,
                const std::vector<std::string>& lines) {
  if (!lines.empty()) {
    std::vector<std::string> body(lines.begin() + 1, lines.end());
    int chosen = 1;
    askOptions(s, "E", lines[0], body, {" Continuare "}, 1, &chosen);
    return;
  }
  if (message.empty()) return;
  auto& con = console(s);
  auto& scr = con.screen();
  std::string text = level == 0 ? message + "..." : "EROARE: " + message + "...";
  int last = scr.maxRow();
  scr.clear({last, 0, last, scr.maxCol()}, roleAttr(s, level == 0 ? kHelp : kError));
  int width = std::min<int>(static_cast<int>(text.size()), scr.maxCol());
  con.write(last, (scr.maxCol() + 1 - width) / 2, text.substr(0, width),
            roleAttr(s, level == 0 ? kHelp : kError));
  if (level > 0) beepErr(s);
  clearKeyboard(s);
  xInkey(s, 0.0, "*");
}

}  // namespace payora::ui
