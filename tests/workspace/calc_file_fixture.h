// A small payroll installation of the file verbs' tests: the sample's system tables with a
// dictionary, layouts and data files of the test's own. The personnel file P_ (not kept per
// period, no period component), the statement S_ and the attendance T1 keyed on period and
// person, and the time records T_ with their groups. The session runs as a batch run: messages
// are collected instead of waiting for a key.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "core/payroll_catalogue.h"
#include "core/spine_fixture.h"
#include "core/startup.h"
#include "data/access.h"
#include "data/fake_frontend.h"
#include "data/frontend.h"
#include "file_window_fixture.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/lib/stdlib.h"
#include "platform/xbase/lib/text.h"
#include "ui/messages.h"
#include "ui/ui_state.h"
#include "workspace/op_sal.h"

namespace payora::testing {

// The header of a table text of the sample (comments, structure and index lines).
inline std::string tableHeader(const std::string& rel, const std::string& lastLine) {
  std::string text = readText(sampleDir() + "/" + rel);
  std::size_t at = text.find(lastLine);
  EXPECT_NE(at, std::string::npos) << rel;
  return text.substr(0, at + lastLine.size());
}

struct CalcFileInstallation : SampleInstallation {
  CalcFileInstallation() {
    // The catalogue: the test's four payroll files with their indexes.
    rewrite("FILES.tbl", [](std::string& text) {
      for (const char* alias : {"p_ ", "s_ ", "t1 ", "t_ "})
        for (std::size_t at = text.find(std::string("\n") + alias); at != std::string::npos;
             at = text.find(std::string("\n") + alias))
          text.erase(at + 1, text.find('\n', at + 1) - at);
      text += "p_ | P_ | SAL\\ | Personal | Persoana | S | P_.NTX |  |  |  |  |  |  |  | SP_03\n";
      text +=
          "s_ | S_ | SAL\\ | Stat de salarii | Salar | S | S_.NTX |  |  |  |  |  |  |  | "
          "SS_00+SS_03\n";
      text +=
          "t1 | T1 | SAL\\ | Foaie colectiva de prezenta | Prezenta | S | T1.NTX |  |  |  |  |  |"
          "  |  | ST100+ST103\n";
      text +=
          "t_ | T_ | SAL\\ | Evidenta timp lucrat | Inregistrare | S | T_.NTX | T_2.NTX |  |  |  "
          "|  |  |  | ST_03 | ST_G60\n";
    });
    std::string cmps = tableHeader("DEF/CMPS.tbl", "% CMPS.NTX | COMP\n");
    auto comp = [&](const std::string& code, const std::string& type, const std::string& width,
                    const std::string& init = "", const std::string& label = "") {
      cmps += dictionaryRow(cmps, {{"COMP", code},
                                   {"DENUM", label.empty() ? code : label},
                                   {"TIP", type},
                                   {"LGE", width},
                                   {"LGZ", "0"},
                                   {"TG", label.empty() ? code : label},
                                   {"FINI", init}}) +
              "\n";
    };
    comp("P_03", "C", "6", "", "Marca");
    comp("P_031", "C", "20", "", "Nume");
    comp("P_07", "N", "10", "0", "Salar");
    comp("P_10", "D", "8", "", "Data plecarii");
    comp("S_00", "C", "7", "PERIOADA", "Perioada");
    comp("S_03", "C", "6", "", "Marca");
    comp("S_031", "C", "20", "", "Nume");
    comp("S_07", "N", "10", "0", "Salar");
    comp("S_11", "N", "2", "0", "Zile");
    comp("S_Z1", "C", "30", "", "Mesaje");
    comp("T100", "C", "7", "PERIOADA", "Perioada");
    comp("T103", "C", "6", "", "Marca");
    comp("T1031", "C", "20", "", "Nume");
    comp("T111", "N", "2", "0", "Zile");
    comp("T_", "C", "1", "", "Tip articol");
    comp("T_03", "C", "6", "", "Marca");
    comp("T_G33", "N", "10", "0", "Total");
    comp("T_G34", "N", "2", "0", "Numar");
    comp("T_G35", "N", "10", "0", "Suma");
    comp("T_G36", "N", "10", "0", "Diferenta");
    comp("T_G60", "C", "6", "", "Grupa");
    write("DEF/CMPS.tbl", cmps);
    write("DEF/CMPF.tbl", tableHeader("DEF/CMPF.tbl", "% CMPF.NTX | COMP+FEXP+TIPF\n"));
    write("SAL/P_.tbl",
          "@ SP_03 C6 | SP_031 C20 | SP_07 N10 | SP_10 D | NB_UPD N3\n"
          "% P_.NTX | SP_03\n"
          "000001 | POPESCU | 6500 |  | 0\n"
          "000002 | IONESCU | 5200 |  | 0\n"
          "000003 | GEORGESCU | 4100 |  | 0\n"
          "000004 | DUMITRESCU | 3700 | 20251130 | 0\n");
    write("SAL/S_.tbl",
          "@ SS_00 C7 | SS_03 C6 | SS_031 C20 | SS_07 N10 | SS_11 N2 | SS_Z1 C30 | NB_UPD N3\n"
          "% S_.NTX | SS_00+SS_03\n"
          "2026.01 | 000001 | VECHI | 100 | 5 |  | 7\n"
          "2025.12 | 000002 | IONESCU | 5200 | 20 |  | 3\n");
    write("SAL/T1.tbl",
          "@ ST100 C7 | ST103 C6 | ST1031 C20 | ST111 N2 | NB_UPD N3\n"
          "% T1.NTX | ST100+ST103\n");
    write("SAL/T_.tbl",
          "@ ST_ C1 | ST_03 C6 | ST_G33 N10 | ST_G34 N2 | ST_G35 N10 | ST_G36 N10 | ST_G60 C6 | "
          "NB_UPD N3\n"
          "% T_.NTX | ST_03\n"
          "% T_2.NTX | ST_G60\n");
  }

  // The layout register: the sample's structure with the test's rows.
  void layouts(const std::vector<std::string>& rows) {
    std::string text = tableHeader("DEF/TFL.tbl", "% TFL.NTX | FIS+ORD+NR\n");
    for (const auto& r : rows) text += r + "\n";
    write("DEF/TFL.tbl", text);
  }

  // Every record of a data file (deleted ones too), read by an engine of its own: field ->
  // value as text (trimmed), with "*" for the deleted flag.
  std::vector<std::map<std::string, std::string>> records(const std::string& file) {
    std::vector<std::map<std::string, std::string>> out;
    eachRecord(file, [&](dbf::Table& t) {
      auto& r = out.emplace_back();
      for (int p = 1; p <= t.fieldCount(); ++p) {
        xbase::Value v = t.getField(p);
        r[t.fields()[p - 1].name] = v.isText()     ? xbase::alltrim(v.text())
                                    : v.isNumber() ? std::to_string(static_cast<long long>(v.num()))
                                    : v.isDate()   ? std::to_string(v.day())
                                                   : "?";
      }
      r["*"] = t.deleted() ? "*" : "";
      return true;
    });
    return out;
  }
};

// A layout row of an operation of `file` whose OPER1 is `oper1` (no confirmation).
inline std::string operationRow(const std::string& file, const std::string& nr,
                                const std::string& oper1, const std::string& filc = "",
                                const std::string& filv = "", const std::string& oper2 = "") {
  return layoutRow({{"FIS", file},
                    {"ORD", "1"},
                    {"NR", nr},
                    {"DENUM", "Operatia " + nr},
                    {"TIPF", "-"},
                    {"FILC", filc},
                    {"FILV", filv},
                    {"OPER1", oper1},
                    {"OPER2", oper2},
                    {"TIP", "OPERATIE"}});
}

class CalcFileTest : public ::testing::Test {
 protected:
  void open(const std::vector<std::string>& layoutRows) {
    inst.layouts(layoutRows);
    data::setFrontend(s, frontend);
    app::wire(s);
    core::openSession(s, inst.path());
    s.assign("PERIOADA", xbase::Value::character("2026.01"));
    ui::setBat(s, true, false, {});
  }
  // Runs operation `nr` of `file` on the whole file, as the main menu does.
  bool run(const std::string& file, const std::string& nr) {
    core::setFis(s, core::salFindex(s, file));
    workspace::OpSalCall c;
    c.mode = "O";
    c.number = nr;
    c.message = true;
    return workspace::opSal(s, c);
  }
  // The messages the run left (batch mode collects them).
  std::vector<std::string> messages() { return ui::uiState(s).batchMessages; }
  bool said(const std::string& text) {
    for (const auto& m : messages())
      if (m.find(text) != std::string::npos) return true;
    return false;
  }

  CalcFileInstallation inst;
  xbase::Session s;
  std::shared_ptr<FakeFrontend> frontend = std::make_shared<FakeFrontend>();
};

}  // namespace payora::testing
