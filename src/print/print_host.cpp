// The print engine's host on the console: Esc read from the keyboard, "Asteptati !" on the
// message line while a job runs, warnings and errors on the message line, the printer's
// " Reluare " / " Abandon " box, the list folder and printer file of the catalogue. Guarantees:
// the message line is put back exactly as it was when the job began; without a console (batch
// tools) the host reads no key and draws nothing.
#include <optional>

#include "data/environment.h"
#include "data/registry.h"
#include "platform/term/screen.h"
#include "platform/xbase/date.h"
#include "print/print_engine.h"
#include "print/print_text.h"
#include "ui/keys.h"
#include "ui/menus.h"
#include "ui/messages.h"
#include "ui/ui_state.h"
#include "util/clock.h"

namespace payora::print {

namespace {

class ConsoleHost final : public PrintHost {
 public:
  explicit ConsoleHost(xbase::Session& s) : s_(s) {}

  bool escPressed() override {
    if (!screen()) return false;
    return ui::xInkey(s_, std::nullopt, "*") == 27;
  }
  void beginStatus() override {
    if (!screen()) return;
    auto& scr = ui::console(s_).screen();
    saved_ = scr.save({scr.maxRow(), 0, scr.maxRow(), scr.maxCol()});
    ui::mesHlp(s_, "Asteptati !");
  }
  void endStatus() override {
    if (!screen() || !saved_) return;
    auto& scr = ui::console(s_).screen();
    scr.restore(scr.maxRow(), 0, *saved_);
    saved_.reset();
  }
  void warning(const std::string& text) override { ui::mesWar(s_, text, 0.0); }
  void error(const std::string& text) override { ui::mesErr(s_, text, 0.0); }
  bool askRetry(const std::string& text, bool retry) override {
    if (!screen()) return false;
    std::vector<std::string> buttons = retry ? std::vector<std::string>{" Reluare ", " Abandon "}
                                             : std::vector<std::string>{" Abandon "};
    int chosen = 0;
    bool answered = ui::askOptions(s_, "", std::nullopt, {text}, buttons, 1, &chosen);
    return retry && answered && chosen == 1;
  }
  void clearKeyboard() override {
    if (screen()) ui::clearKeyboard(s_);
  }
  std::pair<std::int32_t, std::string> now() override {
    util::ClockReading r = util::readClock();
    return {r.day, r.time};
  }
  std::string listFolder() override {
    data::Registry reg(s_);
    int i = reg.indexOf("lst");
    return reg.valid(i) ? reg.folder(i) : std::string();
  }
  std::string printerTarget(const PrintJob& job) override {
    data::Registry reg(s_);
    int i = reg.indexOf("prn");
    if (!reg.valid(i)) return "PRN";
    std::string folder = reg.folder(i);
    std::string name = reg.name(i);
    if (name.compare(0, folder.size(), folder) == 0) name = name.substr(folder.size());
    if (name.empty()) return "PRN";
    TargetParts parts;
    parts.code = job.code;
    util::ClockReading clock = util::readClock();
    xbase::Ymd ymd = xbase::ymdFromDay(clock.day);
    parts.year = ymd.year;
    parts.month = ymd.month;
    parts.day = ymd.day;
    parts.hour = std::stoi(clock.time.substr(0, 2));
    parts.minute = std::stoi(clock.time.substr(3, 2));
    parts.second = std::stoi(clock.time.substr(6, 2));
    parts.station = data::stationId();
    const xbase::Value* app = s_.variable("Q_APPLCODE");
    parts.application = app && app->isText() ? app->text() : std::string();
    return folder + targetName(name, parts);
  }

 private:
  bool screen() { return ui::uiState(s_).console != nullptr; }
  xbase::Session& s_;
  std::optional<term::ScreenImage> saved_;
};

}  // namespace

std::shared_ptr<PrintHost> consoleHost(xbase::Session& s) {
  return std::make_shared<ConsoleHost>(s);
}

}  // namespace payora::print
