// A runtime session with the standard library, the table functions and work areas installed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/dbf/table_functions.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/lib/stdlib.h"
#include "platform/xbase/session.h"

namespace payora::dbf::testing {

// One station: a session and its work areas. Two stations in one process hold separate open
// file descriptions, so their locks conflict exactly as two processes' do.
struct Station {
  xbase::Session session;
  std::unique_ptr<WorkAreas> areas;
  Station() {
    xbase::registerStandardLibrary(session);
    registerTableFunctions(session);
    areas = std::make_unique<WorkAreas>(session);
  }
  Table& t() { return *areas->current(); }
  xbase::Value eval(const std::string& text) { return xbase::evaluate(session, text); }
  // Sets a field by name through the runtime's conversion-free path.
  void put(const std::string& name, const xbase::Value& v) { t().putField(t().fieldPos(name), v); }
  xbase::Value get(const std::string& name) { return t().getField(t().fieldPos(name)); }
  std::string text(const std::string& name) {
    std::string s = get(name).text();
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
};

// The record numbers in the table's order, top to bottom.
inline std::vector<std::uint32_t> walk(Table& t) {
  std::vector<std::uint32_t> out;
  for (t.goTop(); !t.eof(); t.skip()) out.push_back(t.recno());
  return out;
}

}  // namespace payora::dbf::testing
