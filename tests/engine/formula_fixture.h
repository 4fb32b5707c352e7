// A small installation for formula tests: the payroll catalogue, a registry of a few payroll
// files built in a temporary folder (the personnel file P_ keyed by person code, the statement
// S_, an export file E1 and a text file E2), the statement's component list, and an error
// handler that records what reaches it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/payroll_catalogue.h"
#include "data/access.h"
#include "data/registry.h"
#include "data/session_end.h"
#include "data/temp_dir.h"
#include "engine/component.h"
#include "engine/formula_functions.h"
#include "engine/session_end.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/lib/stdlib.h"

namespace payora::engine {

class FormulaFixture : public ::testing::Test {
 protected:
  FormulaFixture() {
    xbase::registerStandardLibrary(s);
    registerFormulaFunctions(s);
    s.setErrorHandler([this](xbase::Session&, xbase::ErrorInfo& e) {
      errors.push_back(e);
      return xbase::ErrorAnswer::fail();
    });
    core::buildPayrollCatalogue(s);
    data::Registry(s).reset();
    s.declarePublic("X_OPER", xbase::Value::character("E"));
    personnel = registerTable("P_", {{"SP_003", 'C', 5, 0}, {"SP_031", 'N', 10, 2}}, "SP_003",
                              {{"00001", 100.5}, {"00002", 200}});
    statement = registerTable("S_", {{"SS_003", 'C', 5, 0}, {"SS_010", 'N', 10, 2}}, "SS_003",
                              {{"00001", 7}, {"00002", 8}, {"00003", 9}});
    exportFile = registerTable("E1", {{"SE1001", 'C', 5, 0}, {"SE1002", 'N', 10, 2}}, "SE1001", {});
    std::ofstream(dir / "E2.TXT") << "00007;Ion;12.5;x\r\n00008;\"Ana\";3;y\r\n\x1a";
    registerEntry("E2", "E2", "");
    core::setFis(s, core::salFindex(s, "S_"));
    setStatementComponents();
  }

  struct Row {
    std::string code;
    double amount;
  };

  // Creates and registers a table with an index on `key`, holding `rows`.
  int registerTable(const std::string& code, const std::vector<dbf::FieldSpec>& fields,
                    const std::string& key, const std::vector<Row>& rows) {
    std::string name = dir / code;
    dbf::WorkAreas::create(name + ".DBF", fields);
    auto& areas = data::workAreas(s);
    int keep = areas.currentArea();
    areas.selectArea(areas.firstFreeArea(150));
    EXPECT_TRUE(areas.use(name + ".DBF", "tmp", dbf::ShareMode::Exclusive));
    dbf::Table* t = areas.current();
    t->createIndex(name + ".NTX", key, false);
    for (const auto& r : rows) {
      t->appendBlank();
      t->putField(1, xbase::Value::character(r.code));
      t->putField(2, xbase::Value::number(r.amount, 10, 2));
      t->commit();
    }
    areas.close();
    areas.selectArea(keep);
    return registerEntry(code, code, key);
  }

  int registerEntry(const std::string& alias, const std::string& file, const std::string& key) {
    data::Registry reg(s);
    data::RegistryEntry e;
    e.folder = dir.path() + "/";
    e.name = dir / file;
    e.user = file;
    e.indexFiles.assign(data::kIndexSlots, "");
    if (!key.empty()) e.indexFiles[0] = dir / (file + ".NTX");
    e.key = key;
    s.declarePublic(data::filVariable(alias), xbase::Value());
    int index = reg.append(e);
    reg.setIndex(alias, index);
    return index;
  }

  // The statement's components: S_003 (person code), S_010 (amount), S_011 with an
  // initialisation formula.
  void setStatementComponents() {
    auto make = [](const char* code, char type, int width, int dec, int pos) {
      Component c;
      c.code = code;
      c.type = type;
      c.width = width;
      c.decimals = dec;
      c.fieldPos = pos;
      return c;
    };
    ComponentList list = {make("S_003 ", 'C', 5, 0, 1), make("S_010 ", 'N', 10, 2, 2),
                          make("S_011 ", 'N', 10, 2, 0)};
    list[2].init = xbase::Value::block(xbase::compileBlock(s, "{|| 1.234 }"));
    xbase::ArrayData items;
    for (const auto& c : list) items.push_back(toValue(c));
    rowOf("S_")[core::kRowComponents - 1] = xbase::Value::array(std::move(items));
  }

  xbase::ArrayData& rowOf(const std::string& code) {
    int row = core::salFindex(s, code);
    return s.variable("X_FISIERE")->items()[static_cast<std::size_t>(row - 1)].items();
  }

  xbase::Value eval(const std::string& text) { return xbase::evaluate(s, text); }

  // The message of the session end that `text` causes, "" when it does not end the session.
  std::string endMessage(const std::string& text) { return sessionEndMessage(s, text); }

  // The records of a table as "code=amount" texts, deleted ones marked with "*".
  std::vector<std::string> records(int index) {
    auto& areas = data::workAreas(s);
    int keep = areas.currentArea();
    data::SaveList saved;
    areas.selectArea(index);
    bool wasOpen = areas.current() != nullptr;
    std::string alias = data::Registry(s).user(index);
    if (!wasOpen) data::useAlias(s, alias, &saved);
    dbf::Table* t = areas.table(index);
    std::vector<std::string> out;
    std::uint32_t recno = t->recno();
    for (std::uint32_t r = 1; r <= t->recCount(); ++r) {
      t->goTo(r);
      xbase::Value code = t->getField(1), amount = t->getField(2);
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", amount.num());
      out.push_back((t->deleted() ? "*" : "") + code.text() + "=" + buf);
    }
    t->goTo(recno);
    if (!wasOpen) data::closeAlias(s, {alias}, &saved);
    areas.selectArea(keep);
    return out;
  }

  testing::TempDir dir;
  xbase::Session s;
  std::vector<xbase::ErrorInfo> errors;
  int personnel = 0, statement = 0, exportFile = 0;
};

}  // namespace payora::engine
