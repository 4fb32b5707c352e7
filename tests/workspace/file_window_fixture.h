// The payroll file window on a headless console over the sample installation: a console that
// plays the test's keys when the program waits, the session opened as the program opens it,
// and readers of the layout register and the event log.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/spine_fixture.h"
#include "core/startup.h"
#include "core/system_records.h"
#include "data/access.h"
#include "data/fake_frontend.h"
#include "data/frontend.h"
#include "data/registry.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"
#include "platform/term/headless_console.h"
#include "platform/term/keys.h"
#include "platform/xbase/lib/text.h"
#include "support/played_console.h"
#include "ui/colours.h"
#include "ui/ui_state.h"

namespace payora::testing {

// The sample installation with its layout register replaced by `layouts` (rows of the register's
// text form after its structure line) when given.
class FileWindowTest : public ::testing::Test {
 protected:
  void open(int rows = 25, int cols = 80) {
    con = std::make_unique<PlayedConsole>(rows, cols);
    data::setFrontend(s, frontend);
    app::wire(s);
    core::openSession(s, inst.path());
    ui::attachConsole(s, con.get());
    data::Registry reg(s);
    int apl = reg.indexOf("apl");
    ui::loadColours(s, apl > 0 ? reg.folder(apl) : "", core::systemRecords(s).colourFile);
  }
  void TearDown() override {
    if (!con) return;
    for (const auto& u : con->unmet) ADD_FAILURE() << "never shown: " << u;
    EXPECT_TRUE(con->steps.empty()) << con->steps.size() << " steps left unplayed";
    ui::attachConsole(s, nullptr);
  }

  // Replaces the layout rows of the register (its structure kept).
  void layouts(const std::vector<std::string>& rows) {
    inst.rewrite("DEF/TFL.tbl", [&](std::string& text) {
      std::size_t at = text.find("% TFL.NTX | FIS+ORD+NR\n");
      ASSERT_NE(at, std::string::npos);
      text.resize(at + std::string("% TFL.NTX | FIS+ORD+NR\n").size());
      for (const auto& r : rows) text += r + "\n";
    });
  }

  dbf::WorkAreas& areas() { return data::workAreas(s); }

  // The event log's entries for a table: phase and text.
  std::vector<std::string> events(const std::string& alias) {
    std::vector<std::string> out;
    int previous = areas().currentArea();
    areas().selectArea(areas().firstFreeArea(200));
    EXPECT_TRUE(areas().use(inst.path("SYS/HLOG.DBF"), "logcopy"));
    dbf::Table& t = *areas().current();
    auto text = [&](const char* f) { return xbase::rtrim(t.getField(t.fieldPos(f)).text()); };
    for (t.goTop(); !t.eof(); t.skip(1))
      if (text("SC01") == alias) out.push_back(text("SD01") + text("SD02") + " " + text("SD03"));
    areas().close();
    areas().selectArea(previous);
    return out;
  }

  std::string var(const char* name) {
    const xbase::Value* v = s.variable(name);
    if (!v) return "<undefined>";
    if (v->isText()) return v->text();
    if (v->isNumber()) return std::to_string(static_cast<long>(v->num()));
    if (v->isLogical()) return v->boolean() ? ".T." : ".F.";
    return v->isNil() ? "NIL" : "?";
  }

  SampleInstallation inst;
  xbase::Session s;
  std::shared_ptr<FakeFrontend> frontend = std::make_shared<FakeFrontend>();
  std::unique_ptr<PlayedConsole> con;
};

// A layout row of the register's text form: the named fields, the others blank.
inline std::string layoutRow(std::initializer_list<std::pair<const char*, std::string>> fields) {
  static const char* const names[] = {
      "FIS",   "ORD",   "NR",  "DENUM",   "TIPF",    "TIPL",   "FILC",  "FILV",
      "FILT",  "GR1",   "GR2", "GR3",     "OPER1",   "OPER2",  "OPER3", "OPER4",
      "OPER5", "OPER6", "TIP", "GRUT_DA", "GRUT_NU", "NB_UPD", "EXPL1", "EXPL2",
      "EXPL3", "EXPL4", "FF1", "FF2",     "FF3",     "NFLUT",  "NCOL",  "LAT"};
  std::string out;
  for (const char* n : names) {
    std::string v = std::string(n) == "NB_UPD" ? "0" : "";
    for (const auto& [name, value] : fields)
      if (std::string(name) == n) v = value;
    if (!out.empty()) out += " | ";
    out += v;
  }
  return out;
}

// A window of the personnel file (P_) in the layout register, with its record filter when given.
inline std::string personnelWindow(const std::string& nr, const std::string& name,
                                   const std::string& filc = "", const std::string& filv = "") {
  return layoutRow({{"FIS", "P_"},
                    {"ORD", "2"},
                    {"NR", nr},
                    {"DENUM", name},
                    {"FILC", filc},
                    {"FILV", filv},
                    {"TIP", "FISIER"}});
}

// A dictionary row of the sample's text form: the named fields, the others blank.
inline std::string dictionaryRow(
    const std::string& text, std::initializer_list<std::pair<std::string, std::string>> fields) {
  std::size_t at = text.find("\n@ ");
  std::string header = text.substr(at + 3, text.find('\n', at + 1) - at - 3);
  std::string row;
  std::size_t from = 0;
  for (;;) {
    std::size_t bar = header.find(" | ", from);
    std::string field = header.substr(from, bar == std::string::npos ? bar : bar - from);
    std::string name = field.substr(0, field.find(' '));
    std::string value = name == "NB_UPD" ? "0" : name == "DESCH" ? "T" : "";
    for (const auto& [n, v] : fields)
      if (n == name) value = v;
    row += (row.empty() ? "" : " | ") + value;
    if (bar == std::string::npos) break;
    from = bar + 3;
  }
  return row;
}

}  // namespace payora::testing
