// A session with a headless console and a small table of people (NUME, ORAS, SUMA) indexed on
// NUME, for the browse window tests; columns over it and helpers to read the list rows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/access.h"
#include "data/temp_dir.h"
#include "platform/dbf/work_areas.h"
#include "platform/term/keys.h"
#include "platform/xbase/lib/stdlib.h"
#include "platform/xbase/lib/text.h"
#include "ui/browse_column.h"
#include "ui/browse_window.h"
#include "ui/keys.h"
#include "ui_fixture.h"

namespace payora::ui::testing {

// A headless console that keeps a picture of the screen each time the program waits for a key
// without a time limit: what the user sees while a window waits for an answer.
class SnapshotConsole : public term::HeadlessConsole {
 public:
  using HeadlessConsole::HeadlessConsole;
  std::vector<std::string> waits;  // the whole screen, rows joined by '\n'

  // The last picture holding `text`, or "".
  std::string lastWith(const std::string& text) const {
    for (auto it = waits.rbegin(); it != waits.rend(); ++it)
      if (it->find(text) != std::string::npos) return *it;
    return "";
  }

 protected:
  std::optional<term::InputEvent> waitEvent(int timeoutMs) override {
    if (timeoutMs < 0) {
      std::string all;
      for (int r = 0; r < screen().rows(); ++r) all += screen().rowBytes(r) + "\n";
      waits.push_back(all);
    }
    return HeadlessConsole::waitEvent(timeoutMs);
  }
};

struct Person {
  std::string name, town;
  double sum = 0;
};

class BrowseTest : public UiTest {
 protected:
  // The list rows of a file window from row 2 to 20, as browse() opens it: 20 - 2 - 3 (frame,
  // headers and their line) - 2 (the filter row and its line).
  static constexpr int kRows = 13;

  void SetUp() override {
    UiTest::SetUp();
    xbase::registerStandardLibrary(session);
    // Containment, the way the form part's name filter reads a text.
    session.registerFunction("T_CONTAINS", [](xbase::Session&, std::span<xbase::Value> a) {
      std::string v = a.size() > 0 && a[0].isText() ? a[0].text() : "";
      std::string t = a.size() > 1 && a[1].isText() ? a[1].text() : "";
      return xbase::Value::logical(xbase::upper(v).find(t) != std::string::npos);
    });
  }

  dbf::WorkAreas& areas() { return data::workAreas(session); }
  dbf::Table& table() { return *areas().tableOfAlias("pers"); }

  // PERS.DBF with the people in record order and PERS.NTX on NUME, open in area 1.
  void makeTable(const std::vector<Person>& people, bool index = true) {
    path = dir / "PERS.DBF";
    dbf::WorkAreas::create(path, {{"NUME", 'C', 10, 0}, {"ORAS", 'C', 10, 0}, {"SUMA", 'N', 8, 2}});
    areas().selectArea(1);
    ASSERT_TRUE(areas().use(path, "pers"));
    auto& t = table();
    for (const auto& p : people) append(t, p);
    if (index) t.createIndex(dir / "PERS.NTX", "NUME", false);
    t.unlock();
    t.goTop();
  }
  static void append(dbf::Table& t, const Person& p) {
    ASSERT_TRUE(t.appendBlank());
    t.putField(1, xbase::Value::character(p.name));
    t.putField(2, xbase::Value::character(p.town));
    t.putField(3, xbase::Value::number(p.sum, 8, 2));
    t.commit();
  }

  xbase::Value field(const char* name) {
    auto& t = table();
    return t.getField(t.fieldPos(name));
  }
  // NUME (key column on order 1), ORAS (containment filter), SUMA (numeric, no filter).
  std::vector<xbase::Value> columns(bool filters = true) {
    std::vector<xbase::Value> cols;
    FColumnSpec nume{"Nume      ", [this] { return field("NUME"); }};
    FColumnSpec oras{"Oras      ", [this] { return field("ORAS"); }};
    FColumnSpec suma{"Suma    ", [this] { return field("SUMA"); }, "99999.99"};
    if (filters) {
      nume.filterTest = [](const xbase::Value& v, const std::string& t) {
        return v.isText() && v.text().compare(0, t.size(), t) == 0;
      };
      nume.order = 1;
      oras.filterTest = filterTestByName(session, "T_CONTAINS");
      oras.order = 0;
    }
    cols.push_back(newFColumn(session, nume));
    cols.push_back(newFColumn(session, oras));
    cols.push_back(newFColumn(session, suma));
    return cols;
  }
  WindowRef browse(bool filters = true, std::optional<std::string> title = std::nullopt) {
    auto w = newFileWindow(session, "", 2, std::nullopt, 20, std::nullopt, title, {},
                           columns(filters), {1, 1, 1, 1});
    return w;
  }

  // The trimmed names shown on the list rows, top to bottom, up to the first blank row.
  std::vector<std::string> names(const WindowRef& w, int rows) {
    std::vector<std::string> out;
    int top = w->top + 3 + (w->title ? 2 : 0);
    for (int r = top; r < top + rows; ++r) {
      std::string text = row(r).substr(static_cast<std::size_t>(w->left) + 1, 10);
      text = xbase::rtrim(text);
      if (text.empty()) break;
      out.push_back(text);
    }
    return out;
  }
  // The name on the highlighted row (the selected colour).
  std::string current(const WindowRef& w, int rows) {
    int top = w->top + 3 + (w->title ? 2 : 0);
    for (int r = top; r < top + rows; ++r)
      if (con.attrAt(r, w->left + 2) == roleAttr(session, 3))
        return xbase::rtrim(row(r).substr(static_cast<std::size_t>(w->left) + 1, 10));
    return "";
  }
  // Types the keys and Esc into the active browse window, then lets the display settle (keys
  // typed ahead interrupt the display work, Esc included).
  xbase::Value type(const WindowRef& w, std::vector<int> keys) {
    keys.push_back(term::key::kEsc);
    con.queueKeys(keys);
    xbase::Value r = runWindow(session);
    qfStabilize(session, w, false);
    return r;
  }
  std::size_t beeps() const { return con.beeps().size(); }

  ::payora::testing::TempDir dir;
  std::string path;
};

}  // namespace payora::ui::testing
