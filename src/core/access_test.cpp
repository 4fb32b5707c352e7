#include "core/access_test.h"

#include <memory>
#include <optional>
#include <span>

#include "core/core_util.h"
#include "core/password_prompt.h"
#include "core/passwords.h"
#include "core/payroll_catalogue.h"
#include "core/session_vars.h"
#include "core/system_records.h"
#include "data/access.h"
#include "data/event_log.h"
#include "data/frontend.h"
#include "data/registry.h"
#include "data/session_end.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/lib/args.h"
#include "platform/xbase/lib/text.h"
#include "ui/menus.h"
#include "ui/session_ui.h"

namespace payora::core {

using xbase::Value;

namespace {

const int kAccessTestKey = 0;
const int kStateKey = 0;
const int kNoticeKey = 0;

constexpr int kMaxTries = 3;

// What the session remembers of one password: whether it was asked, whether the entry given
// then was the password, and the wrong tries.
struct Asked {
  bool asked = false;
  bool granted = false;
  int tries = 0;
};

struct AccessSession {
  bool loaded = false;
  std::optional<StoredPasswords> stored;
  Asked normal, special;
};

AccessSession& accessSession(xbase::Session& s) {
  auto& ext = s.extension(&kStateKey);
  if (!ext) ext = std::make_shared<AccessSession>();
  return *static_cast<AccessSession*>(ext.get());
}

AccessTestFn* installed(xbase::Session& s) {
  auto& ext = s.extension(&kAccessTestKey);
  return ext ? static_cast<AccessTestFn*>(ext.get()) : nullptr;
}

bool isModifying(const std::string& op) {
  return op == "E" || op == "A" || op == "I" || op == "O" || op == "D";
}
bool isEad(const std::string& op) { return op == "E" || op == "A" || op == "D"; }

// The table selected when the test is called, as the rules see it.
struct Current {
  int area = 0;
  bool open = false;
  std::string mode;  // its registered access mode
  bool is(const data::Registry& reg, const char* alias) const {
    int i = reg.indexOf(alias);
    return open && i > 0 && i == area;
  }
};

Current currentTable(xbase::Session& s) {
  Current c;
  auto& areas = data::workAreas(s);
  c.area = areas.currentArea();
  c.open = areas.current() != nullptr;
  data::Registry reg(s);
  if (c.open && reg.valid(c.area)) c.mode = reg.mode(c.area);
  return c;
}

bool currentPayrollFileReadOnly(xbase::Session& s) {
  const Value* fil = s.variable("X_FIL");
  int i = fil && fil->isNumber() ? static_cast<int>(fil->num()) : 0;
  data::Registry reg(s);
  return reg.valid(i) && reg.mode(i) == "R";
}

bool anyCatalogueFileReadOnly(xbase::Session& s) {
  const Value* rows = s.variable("X_FISIERE");
  if (!rows || !rows->isArray()) return false;
  data::Registry reg(s);
  for (const auto& row : rows->items()) {
    int i = reg.indexOf(rowText(row, kRowCode));
    if (reg.valid(i) && reg.mode(i) == "R") return true;
  }
  return false;
}

void refuse(xbase::Session& s, const std::string& op) {
  auto& areas = data::workAreas(s);
  std::string file = "Toate";
  if (areas.current()) file = data::currentFileName(s);
  std::vector<std::string> lines = {"", " Fisierul: " + file + " ",
                                    " Operatia: " + operationName(op) + " ", ""};
  auto& ext = s.extension(&kNoticeKey);
  if (ext) {
    (*static_cast<RefusalNotice*>(ext.get()))(s, lines);
    return;
  }
  if (ui::interfaceStarted(s)) {
    auto w = ui::newMessage(s, "E", std::nullopt, std::nullopt, std::string("ACCES INTERZIS"), {},
                            lines);
    ui::popupWindow(s, w);
    return;
  }
  data::frontend(s).alert("ACCES INTERZIS -" + xbase::rtrim(lines[1]) + " -" +
                          xbase::rtrim(lines[2]));
}

// A password's check: granted at once when it is not set; asked once per session; later tests
// answer as the entry given then did.
struct Verdict {
  bool granted;
  bool askedNow;
};

Verdict checkPassword(xbase::Session& s, PasswordKind kind, const PromptLayout& layout) {
  AccessSession& a = accessSession(s);
  StoredPassword& stored = a.stored->of(kind);
  Asked& asked = kind == PasswordKind::kNormal ? a.normal : a.special;
  if (!stored.set()) return {true, false};
  if (asked.asked) return {asked.granted, false};
  asked.asked = true;
  PasswordMatch how = PasswordMatch::kNo;
  asked.granted = askPassword(s, layout, asked.tries, kMaxTries, [&](const std::string& entry) {
    how = matchPassword(stored, entry);
    return how != PasswordMatch::kNo;
  });
  // A password still kept the old way is replaced by its hash at its first good entry. When the
  // records cannot be written (a consultation session, a locked record) it stays as it was and
  // the entry is still good.
  if (asked.granted && how == PasswordMatch::kLegacy) {
    std::string hash;
    if (storePassword(s, kind, stored.legacy, nullptr, &hash)) {
      stored.hash = hash;
      stored.legacy.clear();
    }
  }
  return {asked.granted, true};
}

bool specialPasswordOperation(xbase::Session& s, const Current& cur, const std::string& op,
                              const std::string& context) {
  if (!cur.open) return false;
  data::Registry reg(s);
  if ((cur.is(reg, "cmps") || cur.is(reg, "tfl") || cur.is(reg, "cf")) && isEad(op)) return true;
  if (cur.is(reg, "l_") && (op == "A" || op == "D")) return true;
  if (cur.is(reg, "g_") && isEad(op)) return true;
  if (context.rfind("SV", 0) == 0 && isEad(op)) return true;
  if (cur.is(reg, "stat") && (op == "I" || (op == "E" && context == "S_PARAM"))) return true;
  return false;
}

}  // namespace

std::string operationName(std::string_view operation) {
  std::string op = xbase::upper(xbase::alltrim(operation));
  if (op.empty()) return "Toate";
  static const std::pair<const char*, const char*> names[] = {
      {"V", "Vizualizare"}, {"E", "Modificare"},   {"A", "Adaugare"}, {"D", "Stergere"},
      {"P", "Listare"},     {"I", "Initializare"}, {"O", "Operatie"}};
  for (const auto& [code, name] : names)
    if (op == code) return name;
  return "";
}

void setAccessTest(xbase::Session& s, AccessTestFn test) {
  auto& ext = s.extension(&kAccessTestKey);
  if (test)
    ext = std::make_shared<AccessTestFn>(std::move(test));
  else
    ext.reset();
}

void setRefusalNotice(xbase::Session& s, RefusalNotice notice) {
  auto& ext = s.extension(&kNoticeKey);
  if (notice)
    ext = std::make_shared<RefusalNotice>(std::move(notice));
  else
    ext.reset();
}

bool accessTest(xbase::Session& s, std::string_view operation, std::string_view context) {
  AccessTestFn* test = installed(s);
  return test ? (*test)(s, operation, context) : xAccesTest(s, operation, context);
}

bool xAccesTest(xbase::Session& s, std::string_view operation, std::string_view context) {
  AccessSession& a = accessSession(s);
  if (!a.loaded) {
    a.loaded = true;
    a.stored = readPasswords(s);
  }
  // Without the application record the passwords are unknown: refuse, silently.
  if (!a.stored) return false;
  std::string op = xbase::upper(xbase::alltrim(operation));
  std::string ctx = xbase::rtrim(context);
  bool modifying = isModifying(op);
  const auto& recs = systemRecords(s);
  Current cur = currentTable(s);
  data::Registry reg(s);

  // 1. A consultation session changes nothing.
  bool refused = recs.readOnlySession && ctx != "R" && modifying;
  // 2. Nor does anyone change a read-only table.
  refused = refused || (cur.open && cur.mode == "R" && ctx != "R" && modifying);
  // 3. The definitions follow their payroll file.
  refused =
      refused || ((cur.is(reg, "cmps") || cur.is(reg, "cmpf") || cur.is(reg, "tfl")) &&
                  (cur.mode == "R" || currentPayrollFileReadOnly(s)) && ctx != "R" && modifying);
  // 4. A period initialisation writes every payroll file.
  refused = refused || (op == "I" && anyCatalogueFileReadOnly(s));
  // 5. Document types are changed only in the description-editing mode, except their format
  // and model.
  refused = refused || (cur.is(reg, "tdoc") && !recs.descriptionMode &&
                        !(op.empty() || op == "V" || op == "P" ||
                          (op == "E" && (ctx == "format" || ctx == "MODEL"))));
  // 6. So are the supervisor-only edits.
  refused = refused || (!recs.descriptionMode && ctx.rfind("SV", 0) == 0 && isEad(op));
  if (refused) {
    refuse(s, op);
    return false;
  }
  // 7. The special password.
  if (specialPasswordOperation(s, cur, op, ctx)) {
    Verdict v = checkPassword(s, PasswordKind::kSpecial, specialPasswordLayout());
    if (!v.granted && !v.askedNow) refuse(s, op);
    return v.granted;
  }
  // 8. The password of ordinary work.
  return checkPassword(s, PasswordKind::kNormal, normalPasswordLayout()).granted;
}

void checkStartupAccess(xbase::Session& s) {
  data::CallFrame frame(s, "MAIN", __LINE__);
  if (accessTest(s)) return;
  data::logAccessRefused(s);
  // A refused start is not a normal end: the exit code tells a caller (a batch run, a station
  // script) that the session did not open. The user has already seen the refusal.
  data::endSession(s, 1, "");
}

namespace {

Value fAccesTest(xbase::Session& s, std::span<Value> a) {
  return Value::logical(accessTest(s, textArg(a, 0), textArg(a, 1)));
}

}  // namespace

void registerAccessFunctions(xbase::Session& s) { s.registerFunction("X_ACCESTEST", fAccesTest); }

}  // namespace payora::core
