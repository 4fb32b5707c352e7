#include "data/event_log.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <memory>

#include "data/access.h"
#include "data/data_util.h"
#include "data/environment.h"
#include "data/registry.h"
#include "data/session_end.h"
#include "data/state.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/date.h"
#include "platform/xbase/lib/args.h"
#include "platform/xbase/session.h"

namespace payora::data {

namespace {

using xbase::Value;

struct LogState {
  bool enabled = false;
  bool viewPrint = false;
  std::uint32_t lastRecno = 0;  // the log record of the event begun last
  long lastNumber = 0;
  bool lastOpen = false;
};

const int kLogStateKey = 0;

LogState& logData(xbase::Session& s) {
  auto& ext = s.extension(&kLogStateKey);
  if (!ext) ext = std::make_shared<LogState>();
  return *static_cast<LogState*>(ext.get());
}

std::string textVar(xbase::Session& s, std::string_view name) {
  const Value* v = s.variable(name);
  return v && v->isText() ? v->text() : "";
}

std::string operation(xbase::Session& s) { return textVar(s, "X_OPER"); }

bool oneOf(const std::string& op, const char* set) {
  return op.size() == 1 && std::string_view(set).find(op[0]) != std::string_view::npos;
}

int logIndex(xbase::Session& s) {
  Registry reg(s);
  int index = reg.indexOf("hlog");
  return reg.valid(index) ? index : 0;
}

dbf::Table* logTable(xbase::Session& s) {
  int index = logIndex(s);
  return index ? workAreas(s).table(index) : nullptr;
}

// Opens the log in its own area (shared; read-write when the file is writable).
dbf::Table* openLog(xbase::Session& s) {
  if (dbf::Table* t = logTable(s)) return t;
  Registry reg(s);
  std::string mode = std::string("S") + (reg.mode(logIndex(s)) == "W" ? "W" : "R");
  KeepArea keep(workAreas(s));
  // A read-only session still writes its start and end: the log follows its own file's mode.
  std::string sessionMode = state(s).accessMode;
  state(s).accessMode = "W";
  bool opened = false;
  try {
    opened = useAlias(s, "hlog", nullptr, mode);
  } catch (...) {
    state(s).accessMode = sessionMode;
    throw;
  }
  state(s).accessMode = sessionMode;
  if (!opened) return nullptr;
  return logTable(s);
}

void put(dbf::Table* t, const char* name, const Value& v) {
  if (int pos = t->fieldPos(name)) t->putField(pos, v);
}

int fieldWidth(dbf::Table* t, const char* name) {
  int pos = t->fieldPos(name);
  return pos ? t->fields()[static_cast<std::size_t>(pos - 1)].width : 0;
}

// The number stored in a sequence field when it is well formed: all digits, full width.
std::optional<long> wellFormed(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  return std::stol(text);
}

long nextNumber(dbf::Table* t) {
  int pos = t->fieldPos("SA00");
  if (!pos) return 1;
  for (std::uint32_t r = t->recCount(); r >= 1; --r) {
    t->goTo(r);
    Value v = t->getField(pos);
    if (!v.isText()) continue;
    if (auto n = wellFormed(v.text())) return *n + 1;
  }
  return 1;
}

std::string zeroPadded(long n, int width) {
  std::string digits = std::to_string(n);
  if (static_cast<int>(digits.size()) < width)
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  return digits;
}

struct Now {
  std::int32_t day = 0;
  std::string time;
};

// Time, date and time again, repeated while the clock passed midnight between the readings.
Now readNow() {
  for (;;) {
    std::time_t t1 = std::time(nullptr);
    std::tm a{};
    ::localtime_r(&t1, &a);
    std::time_t t2 = std::time(nullptr);
    std::tm b{};
    ::localtime_r(&t2, &b);
    long s1 = a.tm_hour * 3600L + a.tm_min * 60 + a.tm_sec;
    long s2 = b.tm_hour * 3600L + b.tm_min * 60 + b.tm_sec;
    if (s2 < s1) continue;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", b.tm_hour, b.tm_min, b.tm_sec);
    return {xbase::dayFromYmd(a.tm_year + 1900, a.tm_mon + 1, a.tm_mday), buf};
  }
}

// The key of the current record of the caller's area: its log-key block, else its primary key
// expression; kept only when the result is text. NB_UPD when the table has that numeric field.
struct RecordKey {
  std::string key;
  double updates = 0;
};

RecordKey recordKey(xbase::Session& s, int area) {
  RecordKey out;
  auto& areas = workAreas(s);
  dbf::Table* t = areas.table(area);
  if (!t) return out;
  KeepArea keep(areas);
  areas.selectArea(area);
  Registry reg(s);
  try {
    Value key;
    RegistryEntry e = reg.valid(area) ? reg.entry(area) : RegistryEntry{};
    if (e.logKey.isBlock()) {
      key = e.logKey.blockRef()->call(s, {});
    } else if (!e.key.empty()) {
      key = xbase::compile(s, e.key)->eval(s);
    }
    if (key.isText()) out.key = key.text();
  } catch (const xbase::XbaseError&) {
    // A key that cannot be computed is logged empty: the event itself matters more.
  }
  if (int pos = t->fieldPos("NB_UPD")) {
    if (t->fields()[static_cast<std::size_t>(pos - 1)].type == 'N') {
      Value v = t->getField(pos);
      if (v.isNumber()) out.updates = v.num();
    }
  }
  return out;
}

bool beginEvent(xbase::Session& s, std::optional<bool> keyFlag, std::string_view text,
                const std::optional<std::string>& tableText,
                const std::optional<std::string>& nameText) {
  auto& areas = workAreas(s);
  int callerArea = areas.currentArea();
  KeepArea keep(areas);
  dbf::Table* log = openLog(s);
  if (!log) endSession(s, 1, "adaugare articol nou la Lista evenimente !");
  std::string op = operation(s);

  // What the caller's area says, read before the log becomes current.
  dbf::Table* callerTable = areas.table(callerArea);
  std::string table, name;
  if (tableText || nameText) {
    table = tableText.value_or("");
    name = nameText.value_or("");
  } else if (callerTable && !oneOf(op, "I<>")) {
    Registry reg(s);
    table = lower(callerTable->alias());
    name = reg.valid(callerArea) ? reg.user(callerArea) : "";
    if (name.empty()) name = "?";
  }
  RecordKey key;
  if (keyFlag != std::optional<bool>(false) &&
      (keyFlag == std::optional<bool>(true) || (callerTable && oneOf(op, "VEAD!"))))
    key = recordKey(s, callerArea);
  std::string window;
  const char* windowVar = oneOf(op, "VEAD") ? "NRFER"
                          : op == "P"       ? "NRLIST"
                          : op == "O"       ? "X_NROPER"
                                            : nullptr;
  if (windowVar) window = textVar(s, windowVar);

  std::string version;
  if (const Value* idnt = s.variable("Q_APPLIDNT");
      idnt && idnt->isArray() && idnt->items().size() >= 3 && idnt->items()[2].isText())
    version = idnt->items()[2].text();
  const Value* workDate = s.variable("DATAAPPL");

  areas.selectArea(log->area());
  long number = nextNumber(log);
  Now now = readNow();
  // The entry goes in whole with its append: a station killed meanwhile leaves it or nothing.
  std::string image = recordImage(
      *log, {{"SA00", Value::character(zeroPadded(number, fieldWidth(log, "SA00")))},
             {"SA01", Value::character(textVar(s, "Q_APPLCODE"))},
             {"SA021", Value::character(version)},
             {"SA022", Value::date(workDate && workDate->isDate() ? workDate->day() : 0)},
             {"SA03", Value::date(now.day)},
             {"SA04", Value::character(now.time)},
             {"SB01", Value::character(stationId())},
             {"SB02", Value::character(env("USERNAME"))},
             {"SB03", Value::character(env("COMPUTERNAME"))},
             {"SC01", Value::character(table)},
             {"SC011", Value::character(name)},
             {"SC02", Value::character(key.key)},
             {"SC03", Value::character(window)},
             {"SC04", Value::integer(key.updates)},
             {"SD01", Value::character(op == "D" ? "S" : op)},
             {"SD02", Value::character(oneOf(op, "VPEADIO") ? "<" : "")},
             {"SD03", Value::character(std::string(text))}});
  if (!addRecWhole(s, image)) endSession(s, 1, "adaugare articol nou la Lista evenimente !");
  std::uint32_t recno = log->recno();
  areas.flushAll();
  LogState& st = logData(s);
  st.lastRecno = recno;
  st.lastNumber = number;
  st.lastOpen = true;
  return true;
}

bool updateEvent(xbase::Session& s, char phase, std::optional<bool> keyFlag,
                 std::string_view text) {
  auto& areas = workAreas(s);
  int callerArea = areas.currentArea();
  KeepArea keep(areas);
  LogState& st = logData(s);
  dbf::Table* log = logTable(s);
  if (!log || st.lastRecno == 0 || !st.lastOpen || log->eof() || log->recno() != st.lastRecno)
    endSession(s, 2, "secventa de apelare q_log()");
  if (phase == '-') {
    areas.selectArea(log->area());
    put(log, "SD03", Value::character(std::string(text)));
    log->commit();
    return true;
  }
  std::string op = operation(s);
  RecordKey key;
  if (keyFlag != std::optional<bool>(false)) key = recordKey(s, callerArea);
  areas.selectArea(log->area());
  put(log, "SD02", Value::character(oneOf(op, "VPEADIO") ? ">" : ""));
  put(log, "SC02", Value::character(key.key));
  put(log, "SC04", Value::integer(key.updates));
  areas.flushAll();
  st.lastOpen = false;
  return true;
}

}  // namespace

bool logActive(xbase::Session& s) {
  int index = logIndex(s);
  if (!index || !logData(s).enabled) return false;
  if (Registry(s).mode(index) == "R") return false;
  if (state(s).accessMode == "R" && !oneOf(operation(s), "<>")) return false;
  return true;
}

bool logLock(xbase::Session& s, std::string_view mode) {
  if (!logActive(s)) return true;
  auto& areas = workAreas(s);
  KeepArea keep(areas);
  dbf::Table* log = openLog(s);
  if (!log) return false;
  areas.selectArea(log->area());
  return (mode == "R" || mode == "r") ? recLock(s) : filLock(s);
}

bool logUnlock(xbase::Session& s) {
  if (dbf::Table* log = logTable(s)) {
    auto& areas = workAreas(s);
    KeepArea keep(areas);
    areas.selectArea(log->area());
    areas.guarded([&] { log->unlock(); });
  }
  return true;
}

void logClose(xbase::Session& s) {
  if (dbf::Table* log = logTable(s)) workAreas(s).close(log->area());
  logData(s).lastRecno = 0;
}

bool logEvent(xbase::Session& s, std::string_view phase, std::optional<bool> keyFlag,
              std::string_view text, std::optional<std::string> tableText,
              std::optional<std::string> nameText) {
  if (!logActive(s)) return true;
  CallFrame frame(s, "Q_LOG", __LINE__);
  char p = phase.empty() ? '<' : phase[0];
  switch (p) {
    case '<':
      return beginEvent(s, keyFlag, text, tableText, nameText);
    case '-':
    case '>':
      return updateEvent(s, p, keyFlag, text);
    case '?': {
      LogState& st = logData(s);
      return st.lastRecno != 0 && st.lastOpen;
    }
    default:
      endSession(s, 2, "secventa de apelare q_log()");
  }
}

bool setLogEnabled(xbase::Session& s, bool enabled) {
  LogState& st = logData(s);
  bool was = st.enabled;
  st.enabled = enabled;
  return was;
}

bool logState(xbase::Session& s, bool enable, std::optional<bool> viewPrint) {
  LogState& st = logData(s);
  bool was = st.enabled;
  if (enable) st.enabled = true;
  if (viewPrint) st.viewPrint = *viewPrint;
  return was;
}

bool logViewPrintState(xbase::Session& s) { return logData(s).viewPrint; }

long lastEventNumber(xbase::Session& s) { return logData(s).lastNumber; }

bool logSessionStart(xbase::Session& s) {
  if (!logLock(s)) return false;
  logEvent(s, "<");
  logUnlock(s);
  return true;
}

void logAccessRefused(xbase::Session& s) {
  if (!logLock(s)) return;
  logEvent(s, "<", std::nullopt, "Acces nepermis!");
  logEvent(s, ">");
  logUnlock(s);
}

namespace {
// The end sequence must finish even when the log cannot be written.
template <typename F>
void quietly(F&& fn) {
  try {
    fn();
  } catch (const xbase::SessionEnd&) {
  } catch (const xbase::XbaseError&) {
  }
}
}  // namespace

void logSessionEnd(xbase::Session& s) {
  quietly([&] {
    if (logLock(s)) logEvent(s, "<");
  });
  quietly([&] { logClose(s); });
}

void logEndMessage(xbase::Session& s, const std::string& message) {
  quietly([&] {
    if (logLock(s)) logEvent(s, "<", std::nullopt, message);
  });
  quietly([&] { logClose(s); });
}

// ---------------------------------------------------------------- stored names

namespace {

using Args = std::span<Value>;
using xbase::lib::argAt;

std::optional<bool> flagArg(Args a, std::size_t i) {
  const Value& v = argAt(a, i);
  return v.isLogical() ? std::optional<bool>(v.boolean()) : std::nullopt;
}
std::optional<std::string> textArg(Args a, std::size_t i) {
  const Value& v = argAt(a, i);
  return v.isText() ? std::optional<std::string>(v.text()) : std::nullopt;
}

Value fnLogLock(xbase::Session& s, Args a) {
  const Value& m = argAt(a, 0);
  return Value::logical(logLock(s, m.isText() ? std::string_view(m.text()) : std::string_view()));
}
Value fnLogUnlock(xbase::Session& s, Args) { return Value::logical(logUnlock(s)); }
Value fnLog(xbase::Session& s, Args a) {
  std::string phase = textArg(a, 0).value_or("<");
  return Value::logical(
      logEvent(s, phase, flagArg(a, 1), textArg(a, 2).value_or(""), textArg(a, 3), textArg(a, 4)));
}
Value fnLogClose(xbase::Session& s, Args) {
  logClose(s);
  return Value::nil();
}
Value fnLogState(xbase::Session& s, Args a) {
  return Value::logical(logState(s, flagArg(a, 0).value_or(false), flagArg(a, 1)));
}
Value fnLogVpState(xbase::Session& s, Args) { return Value::logical(logViewPrintState(s)); }

}  // namespace

void registerEventLogFunctions(xbase::Session& s) {
  s.registerFunction("Q_LOGLOCK", fnLogLock);
  s.registerFunction("Q_LOGUNLOCK", fnLogUnlock);
  s.registerFunction("Q_LOG", fnLog);
  s.registerFunction("Q_LOGCLOSE", fnLogClose);
  s.registerFunction("Q_LOGSTATE", fnLogState);
  s.registerFunction("Q_LOGVPSTATE", fnLogVpState);
}

}  // namespace payora::data
