// A small installation for the event-log and journal tests: the event log (hlog), the journal
// folder (jrn) and three tables t1, t2, t3 registered the way the file catalogue registers
// them. Several processes (stations) can open the same folder.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/access.h"
#include "data/event_log.h"
#include "data/fake_frontend.h"
#include "data/file_bytes.h"
#include "data/frontend.h"
#include "data/journal.h"
#include "data/registry.h"
#include "data/temp_dir.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/date.h"
#include "platform/xbase/lib/stdlib.h"
#include "platform/xbase/session.h"

namespace payora::testing {

// A station that waits patiently: every refusal is retried after a millisecond.
class PatientFrontend : public data::Frontend {
 public:
  void showMessage(const std::string&) override {}
  void restoreMessage() override {}
  void pause(double) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
  bool askRetry(const std::string&) override { return true; }
  void alert(const std::string&) override {}
};

inline bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

inline const std::vector<dbf::FieldSpec>& logFields() {
  static const std::vector<dbf::FieldSpec> f{
      {"SA00", 'C', 8, 0},  {"SA01", 'C', 1, 0},  {"SA021", 'C', 10, 0}, {"SA022", 'D', 8, 0},
      {"SA03", 'D', 8, 0},  {"SA04", 'C', 8, 0},  {"SB01", 'C', 2, 0},   {"SB02", 'C', 20, 0},
      {"SB03", 'C', 20, 0}, {"SC01", 'C', 10, 0}, {"SC011", 'C', 40, 0}, {"SC02", 'C', 40, 0},
      {"SC03", 'C', 4, 0},  {"SC04", 'N', 3, 0},  {"SD01", 'C', 1, 0},   {"SD02", 'C', 1, 0},
      {"SD03", 'C', 80, 0}};
  return f;
}

// Creates the installation's files in `folder` (once).
inline void createInstallation(const std::string& folder, int records = 5) {
  ::mkdir((folder + "/SYS").c_str(), 0777);
  ::mkdir((folder + "/JRN").c_str(), 0777);
  dbf::WorkAreas::create(folder + "/SYS/HLOG.DBF", logFields());
  dbf::WorkAreas::create(folder + "/T1.DBF", {{"CODE", 'C', 6, 0},
                                              {"NAME", 'C', 20, 0},
                                              {"SUMA", 'N', 10, 2},
                                              {"DATA", 'D', 8, 0},
                                              {"ACTIV", 'L', 1, 0},
                                              {"NB_UPD", 'N', 3, 0}});
  dbf::WorkAreas::create(folder + "/T2.DBF",
                         {{"CODE", 'C', 4, 0}, {"NOTE", 'M', 10, 0}, {"QTY", 'N', 6, 0}});
  dbf::WorkAreas::create(folder + "/T3.DBF", {{"K", 'N', 5, 0}, {"TXT", 'C', 30, 0}});
  xbase::Session s;
  dbf::WorkAreas areas(s);
  auto fill = [&](const char* file, auto&& row) {
    areas.use(folder + "/" + file, "", dbf::ShareMode::Exclusive);
    dbf::Table* t = areas.current();
    for (int i = 1; i <= records; ++i) {
      t->appendBlank();
      row(t, i);
      t->commit();
    }
    t->flush();
    areas.close();
  };
  using xbase::Value;
  fill("T1.DBF", [](dbf::Table* t, int i) {
    t->putField(1, Value::character("C" + std::to_string(i)));
    t->putField(2, Value::character("Nume " + std::to_string(i)));
    t->putField(3, Value::number(i * 100.25, 10, 2));
    t->putField(4, Value::date(xbase::dayFromYmd(2026, 1, i)));
    t->putField(5, Value::logical(i % 2 == 0));
    t->putField(6, Value::number(i, 3, 0));
  });
  fill("T2.DBF", [](dbf::Table* t, int i) {
    t->putField(1, Value::character("K" + std::to_string(i)));
    t->putField(2, Value::memo("nota " + std::to_string(i)));
    t->putField(3, Value::number(i * 7, 6, 0));
  });
  fill("T3.DBF", [](dbf::Table* t, int i) {
    t->putField(1, Value::number(i, 5, 0));
    t->putField(2, Value::character("rind " + std::to_string(i)));
  });
}

// One station's session on an installation folder.
struct Station {
  xbase::Session s;
  std::shared_ptr<FakeFrontend> ui = std::make_shared<FakeFrontend>();

  explicit Station(const std::string& folder, bool patient = false) {
    xbase::registerStandardLibrary(s);
    if (patient)
      data::setFrontend(s, std::make_shared<PatientFrontend>());
    else
      data::setFrontend(s, ui);
    data::Registry reg(s);
    reg.reset();
    auto add = [&](const char* alias, const std::string& dir, const char* name, const char* user,
                   const char* key) {
      s.declarePublic(data::filVariable(alias), xbase::Value());
      data::RegistryEntry e;
      e.folder = folder + "/" + dir;
      e.name = name[0] ? e.folder + name : "";
      e.user = user;
      e.indexFiles.assign(data::kIndexSlots, "");
      e.key = key;
      reg.setIndex(alias, reg.append(e));
    };
    add("hlog", "SYS/", "HLOG", "Lista evenimente", "");
    add("jrn", "JRN/", "", "Jurnal tranzactii", "");
    add("t1", "", "T1", "Tabela unu", "CODE");
    add("t2", "", "T2", "Tabela doi", "CODE");
    add("t3", "", "T3", "", "STR(K,5)");
    s.declarePublic("X_OPER", xbase::Value::character("<"));
    s.declarePublic("Q_APPLCODE", xbase::Value::character("S"));
    s.declarePublic("Q_APPLIDNT", xbase::Value::array({xbase::Value::character("Corvane Soft SRL"),
                                                       xbase::Value::character("Payora"),
                                                       xbase::Value::character("V 7.C0.1"),
                                                       xbase::Value::character("1995-2022")}));
    data::logState(s, true);
  }
  void set(const char* name, xbase::Value v) {
    s.declarePublic(name, xbase::Value());
    *s.variable(name) = std::move(v);
  }
  void op(const char* code) { set("X_OPER", xbase::Value::character(code)); }
  dbf::WorkAreas& areas() { return data::workAreas(s); }
};

// The log's records as field name → trimmed text, read by a fresh session.
struct LogRow {
  std::map<std::string, std::string> f;
  const std::string& operator[](const char* name) const { return f.at(name); }
};

inline std::vector<LogRow> readLog(const std::string& folder) {
  xbase::Session s;
  dbf::WorkAreas areas(s);
  areas.use(folder + "/SYS/HLOG.DBF", "", dbf::ShareMode::Shared, true);
  dbf::Table* t = areas.current();
  std::vector<LogRow> rows;
  for (std::uint32_t r = 1; r <= t->recCount(); ++r) {
    t->goTo(r);
    LogRow row;
    for (int p = 1; p <= t->fieldCount(); ++p) {
      xbase::Value v = t->getField(p);
      std::string text;
      if (v.isText()) text = v.text();
      if (v.isDate()) text = xbase::dayToDtos(v.day());
      if (v.isNumber()) text = std::to_string(static_cast<long>(v.num()));
      while (!text.empty() && text.back() == ' ') text.pop_back();
      row.f[t->fields()[static_cast<std::size_t>(p - 1)].name] = text;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace payora::testing
