// The record editor's tests run over the sample installation with record-window layouts of
// their own in its layout register and form flags of their own in its dictionary (both set in
// the test's copy), on a headless console that plays the test's keystrokes.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/payroll_catalogue.h"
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
#include "platform/xbase/lib/stdlib.h"
#include "platform/xbase/lib/text.h"
#include "support/played_console.h"
#include "ui/colours.h"
#include "ui/ui_state.h"

namespace payora::testing {

using RecordConsole = PlayedConsole;

constexpr int kCtrlY = 537;  // clears the active field

// One record-window layout of the test's register.
struct FormDef {
  std::string fis, nr, name, tipf, oper1 = {}, filc = {}, filv = {}, filt = {};
  std::string ord = "3";  // another kind of layout when given
};

// The sample installation with the test's layouts and form flags.
struct RecordInstallation : SampleInstallation {
  // Form flags of the personnel file's components: form 1 view (all shown), form 2 edit (all
  // editable), form 3 add in a cycle (code, name copied, first name), form 4 edit of the name,
  // form 5 the name in a filtered cycle, form 6 code and name, form 7 the name again.
  std::map<std::string, std::string> flags = {
      {"P_03", "XMMXXMX"},
      {"P_031", "XMCMMMM"},
      {"P_032", "XMM "},
      {"P_04", "XM  "},
      {"P_06", "XM  "},
      {"P_07", "XM  "},
      {"P_08", "XM  "},
      {"P_09", "XM  "},
      // The statement's add form 02: the period and the person first.
      {"S_00", "XM"},
      {"S_03", "XM"}};

  void prepare(const std::vector<FormDef>& forms) {
    // The personnel file is the payroll file P_ here, not the register of another application.
    rewrite("FILES.tbl", [](std::string& text) {
      std::size_t at = text.find("\nper |");
      if (at != std::string::npos) text.erase(at + 1, text.find('\n', at + 1) - at);
    });
    xbase::Session k;
    xbase::registerStandardLibrary(k);
    dbf::WorkAreas areas(k);
    ASSERT_TRUE(areas.use(path("DEF/CMPS.DBF"), "cmps", dbf::ShareMode::Exclusive));
    dbf::Table& c = *areas.current();
    for (c.goTop(); !c.eof(); c.skip(1)) {
      std::string code = xbase::rtrim(c.getField(c.fieldPos("COMP")).text());
      if (auto it = flags.find(code); it != flags.end())
        c.putField(c.fieldPos("FG"), xbase::Value::character(it->second));
    }
    c.commit();
    areas.close();
    ASSERT_TRUE(areas.use(path("DEF/TFL.DBF"), "tfl", dbf::ShareMode::Exclusive));
    dbf::Table& t = *areas.current();
    ASSERT_TRUE(t.attachIndex(path("DEF/TFL.NTX")));
    // The sample's own record windows make way for the test's.
    for (t.goTop(); !t.eof(); t.skip(1))
      if (t.getField(t.fieldPos("ORD")).text() == "3") t.deleteRecord();
    for (const auto& f : forms) {
      ASSERT_TRUE(t.appendBlank());
      auto put = [&](const char* name, const std::string& v) {
        t.putField(t.fieldPos(name), xbase::Value::character(v));
      };
      put("FIS", f.fis);
      put("ORD", f.ord);
      put("NR", f.nr);
      put("DENUM", f.name);
      put("TIPF", f.tipf);
      put("OPER1", f.oper1);
      put("FILC", f.filc);
      put("FILV", f.filv);
      put("FILT", f.filt);
      put("TIP", f.ord == "3" ? "ARTICOL " : "OPERATIE");
      t.putField(t.fieldPos("NB_UPD"), xbase::Value::number(0, 3, 0));
    }
    t.commit();
    areas.close();
  }

  // The fields of the record of `file` whose `keyField` is `key` ({} when none), read with an
  // engine of its own as another program would.
  std::map<std::string, xbase::Value> record(const std::string& file, const std::string& keyField,
                                             const std::string& key, bool* deleted = nullptr) {
    std::map<std::string, xbase::Value> out;
    eachRecord(file, [&](dbf::Table& t) {
      if (xbase::rtrim(t.getField(t.fieldPos(keyField)).text()) != key) return true;
      for (int p = 1; p <= t.fieldCount(); ++p) out[t.fields()[p - 1].name] = t.getField(p);
      if (deleted) *deleted = t.deleted();
      return false;
    });
    return out;
  }
};

}  // namespace payora::testing
