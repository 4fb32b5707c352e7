// The spine's functions under their stored names, so that formulas and scripts can call them,
// with those of the layers it stands on. The subsystems above core register theirs through the
// program's wiring (core/wiring.h).
#include "data/functions.h"

#include <memory>

#include "core/access_test.h"
#include "core/description_mode.h"
#include "core/developer_tools.h"
#include "core/ext_use.h"
#include "core/parameters.h"
#include "core/parameters_calendar.h"
#include "core/payroll_catalogue.h"
#include "core/period_init.h"
#include "core/session_vars.h"
#include "core/startup.h"
#include "core/system_records.h"
#include "data/environment.h"
#include "data/event_log.h"
#include "data/journal.h"
#include "data/session_end.h"
#include "data/submemo.h"
#include "platform/dbf/table_functions.h"
#include "platform/xbase/lib/args.h"
#include "ui/browse_functions.h"
#include "ui/desk_functions.h"
#include "ui/form_functions.h"
#include "ui/menu_functions.h"
#include "util/util_functions.h"

namespace payora::core {

namespace {

using xbase::Session;
using xbase::Value;
using xbase::lib::argAt;
using Args = std::span<Value>;

std::string str(Args a, size_t i, std::string fallback = "") {
  const Value& v = argAt(a, i);
  return v.isText() ? v.text() : fallback;
}

const int kAbandonKey = 0;

Value fQEnd(Session& s, Args a) {
  int level = argAt(a, 0).isNumber() ? static_cast<int>(argAt(a, 0).num()) : 0;
  data::endSession(s, level, str(a, 1), argAt(a, 2).isArray() ? argAt(a, 2) : Value());
}
Value fXEnd(Session& s, Args) { data::endSession(s, 0, ""); }
Value fStatId(Session&, Args) { return Value::character(data::stationId()); }
Value fOs(Session&, Args a) { return Value::character(data::osName(str(a, 0))); }
Value fStOs(Session&, Args a) { return Value::character(data::stationOsName(str(a, 0))); }
Value fIdle(Session&, Args a) { return Value::logical(data::idle(str(a, 0))); }
Value fSocData(Session& s, Args a) { return socData(s, str(a, 0, "SH_NAME")); }
Value fSocProg(Session& s, Args) { return Value::character(socProg(s)); }
Value fVerDb(Session& s, Args) { return Value::character(verDb(s)); }
Value fSocAdresa(Session& s, Args a) {
  int width = argAt(a, 0).isNumber() ? static_cast<int>(argAt(a, 0).num()) : 999;
  return Value::character(socAdresa(s, width));
}
Value fVfApl(Session& s, Args a) {
  std::string exe;
  int updates = 0;
  bool found = vfApl(s, str(a, 0), &exe, &updates);
  if (a.size() > 1) a[1] = Value::character(exe);
  if (a.size() > 2) a[2] = Value::integer(updates);
  return Value::logical(found);
}
Value fSetFis(Session& s, Args a) {
  int row = argAt(a, 0).isNumber() ? static_cast<int>(argAt(a, 0).num()) : 0;
  return Value::integer(setFis(s, row));
}
Value fFindex(Session& s, Args a) { return Value::integer(salFindex(s, str(a, 0))); }
Value fGetNameXFis(Session& s, Args a) {
  RowFilter filter;
  if (argAt(a, 0).isBlock()) {
    auto block = argAt(a, 0).blockRef();
    filter = [&s, block](const Value& row) {
      Value arg = row;
      Value r = block->call(s, std::span<Value>(&arg, 1));
      return r.isLogical() && r.boolean();
    };
  }
  return Value::logical(salGetNameXFis(s, filter));
}
Value fAbandonInit(Session& s, Args a) {
  auto& ext = s.extension(&kAbandonKey);
  if (!ext) ext = std::make_shared<bool>(false);
  bool& flag = *static_cast<bool*>(ext.get());
  if (argAt(a, 0).isLogical()) flag = argAt(a, 0).boolean();
  return Value::logical(flag);
}

}  // namespace

void registerCoreFunctions(Session& s) {
  const std::pair<const char*, xbase::NativeFunction> table[] = {
      {"Q_END", fQEnd},
      {"X_END", fXEnd},
      {"Q_STATID", fStatId},
      {"Q_OS", fOs},
      {"Q_STOS", fStOs},
      {"Q_IDLE", fIdle},
      {"X_SOCDATA", fSocData},
      {"X_SOCPROG", fSocProg},
      {"X_VERDB", fVerDb},
      {"X_SOCADRESA", fSocAdresa},
      {"VF_APL", fVfApl},
      {"X_SETFIS", fSetFis},
      {"SAL_FINDEX", fFindex},
      {"SAL_GETNAMEXFIS", fGetNameXFis},
      {"ABANDONINIT", fAbandonInit},
  };
  for (const auto& [name, fn] : table) s.registerFunction(name, fn);
  data::registerDataFunctions(s);
  registerAccessFunctions(s);
  registerDescriptionModeFunctions(s);
  registerDeveloperToolsFunctions(s);
  registerExtUseFunctions(s);
  registerPeriodInitFunctions(s);
  data::registerSubMemoFunctions(s);
  data::registerEventLogFunctions(s);
  data::registerJournalFunctions(s);
  registerParameterFunctions(s);
  // Formulas and scripts reach the tables, the calendar, rounding, amounts in words and the
  // identifier checks by name; the working-day functions read the installation's holidays.
  dbf::registerTableFunctions(s);
  util::registerUtilFunctions(s);
  ui::registerBrowseFunctions(s);
  // Menu bars, pull-downs, option and message boxes built by stored text.
  ui::registerMenuFunctions(s);
  // Forms, their validators, filter tests and pick lists are reached by name from stored text.
  ui::registerFormFunctions(s);
  // The calculator and the calendar that open over any screen.
  ui::registerDeskFunctions(s);
  installParameterCalendar(s);
}

}  // namespace payora::core
