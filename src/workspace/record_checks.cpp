// The check of a record-form field as it is left and its pick list (F1): the rules that the
// component's number and kind give (period, person, section, personnel category, dates,
// dictionary terms, nomenclatures), combined with the component's own validation formula.
#include <cctype>

#include "data/access.h"
#include "data/registry.h"
#include "engine/engine_util.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/lib/text.h"
#include "ui/form_field.h"
#include "ui/form_validators.h"
#include "workspace/file_window_values.h"
#include "workspace/payroll_lookup.h"
#include "workspace/record_editor.h"

namespace payora::workspace {

using xbase::Value;

namespace {

// The component's number: what follows the file code ("S_03" -> "03").
std::string componentNumber(const engine::Component& c) {
  return c.code.size() > 2 ? xbase::rtrim(c.code.substr(2)) : "";
}

bool registered(xbase::Session& s, const std::string& alias) {
  return data::Registry(s).indexOf(alias) > 0;
}

// The noun and title of payroll file `code` from the catalogue rows.
std::pair<std::string, std::string> nounAndTitle(xbase::Session& s, const std::string& code) {
  const Value* rows = s.variable("X_FISIERE");
  if (rows && rows->isArray())
    for (const auto& row : rows->items())
      if (row.isArray() && row.items().size() >= 3 && row.items()[0].isText() &&
          xbase::upper(row.items()[0].text()) == xbase::upper(code))
        return {xbase::alltrim(row.items()[2].isText() ? row.items()[2].text() : ""),
                xbase::alltrim(row.items()[1].isText() ? row.items()[1].text() : "")};
  return {code, code};
}

// "Persoana EXISTENTA in Personal !" / "... INEXISTENTA ..."
std::string existenceMessage(xbase::Session& s, const std::string& code, bool exists) {
  auto [noun, title] = nounAndTitle(s, code);
  return workspace::existenceMessage(noun, title, exists);
}

// Whether `key` exists (not deleted) in payroll file `code` under its first index.
bool existsIn(xbase::Session& s, const std::string& code, const Value& key) {
  return vfSal(s, code, key).found;
}

// Whether another record of the edited file already holds `value` in the component's field;
// in a file kept per period only the records of the form's period count.
bool takenInSameFile(xbase::Session& s, const EditedFile& f, const engine::Component& c,
                     const Value& value, Operation op) {
  dbf::Table& t = *f.table;
  std::uint32_t self = op == Operation::kEdit && !t.eof() ? t.recno() : 0;
  std::uint32_t recno = t.eof() ? 0 : t.recno();
  const engine::Component* period = engine::findComponent(*f.components, f.code + "00");
  const Value* periodValue = period ? s.variable(period->varName()) : nullptr;
  bool taken = false;
  for (std::uint32_t r = 1; r <= t.recCount() && !taken; ++r) {
    t.goTo(r);
    if (t.eof() || t.deleted() || r == self) continue;
    if (!sameStoredValue(t.getField(c.fieldPos), value)) continue;
    if (period && period->fieldPos > 0 && periodValue &&
        !sameStoredValue(t.getField(period->fieldPos), *periodValue))
      continue;
    taken = true;
  }
  if (recno)
    t.goTo(recno);
  else
    t.goTo(t.recCount() + 1);
  return taken;
}

// The validation formula combined with the field's own rule.
bool combine(xbase::Session& s, const engine::Component& c, const std::function<bool()>& rule) {
  if (!c.validation.isBlock() || c.validationOp.empty()) return rule();
  auto formula = [&] {
    Value r = ui::callBlock(s, c.validation);
    bool ok = r.isLogical() && r.boolean();
    if (!ok) ui::qValid(s, false, "Valoare eronata !");
    return ok;
  };
  if (c.validationOp == ".AND.~") return rule() && formula();
  if (c.validationOp == ".OR.~") return rule() || formula();
  if (c.validationOp == "~.AND.") return formula() && rule();
  return formula() || rule();
}

bool mustNotExistHere(xbase::Session& s, const EditedFile& f, const engine::Component& c,
                      const Value& v, Operation op) {
  return ui::qValid(s, !takenInSameFile(s, f, c, v, op), existenceMessage(s, f.code, true));
}

bool mustExistIn(xbase::Session& s, const std::string& code, const Value& v,
                 const std::string& message = "") {
  return ui::qValid(s, existsIn(s, code, v),
                    message.empty() ? existenceMessage(s, code, false) : message);
}

// A pick list that calls a registered name with the given arguments.
Value pickCalling(const std::string& name, std::vector<Value> args = {}) {
  return ui::actionBlock([name, args](xbase::Session& s) {
    return callIfRegistered(s, name, args).value_or(Value::logical(false));
  });
}

}  // namespace

static bool applicationFile(xbase::Session& s, const EditedFile& f) {
  std::string applCode;
  if (const Value* a = s.variable("Q_APPLCODE"); a && a->isText())
    applCode = xbase::rtrim(a->text());
  return !applCode.empty() && f.code.rfind(applCode, 0) == 0;
}

const engine::Component* uniqueComponent(xbase::Session& s, const EditedFile& f) {
  for (const auto& c : *f.components) {
    std::string number = componentNumber(c);
    bool unique =
        (f.code == "L_" && number == "00") ||
        (number == "03" && c.listKind != 'N' && (f.code == "P_" || applicationFile(s, f))) ||
        (f.code == "N_" && number == "05") || (f.code == "G_" && number == "12");
    if (unique && c.fieldPos > 0) return &c;
  }
  return nullptr;
}

bool uniqueValueTaken(xbase::Session& s, const EditedFile& f, Operation op) {
  const engine::Component* c = uniqueComponent(s, f);
  if (!c) return false;
  const Value* v = s.variable(c->varName());
  return v && !blank(*v) && takenInSameFile(s, f, *c, *v, op);
}

std::string nomenclatureMessage(xbase::Session& s, const std::string& nomenclature) {
  std::string code = xbase::lower(xbase::padRight(xbase::rtrim(nomenclature), 4));
  static const std::pair<const char*, const char*> fixed[] = {
      {"sect", "Sectie inexistenta !"},       {"gest", "Gestiune inexistenta !"},
      {"loc ", "Localitate inexistenta !"},   {"jud ", "Judet inexistent !"},
      {"tari", "Tara inexistenta !"},         {"clas", "Cod clasificare inexistent !"},
      {"cor ", "Cod ocupatie inexistenta !"}, {"cont", "Cont inexistent !"},
      {"nomm", "Articol inexistent !"},       {"grm ", "Grupa de articol inexistenta !"},
      {"icm ", "Cota T.V.A. inexistenta !"},  {"per ", "Persoana inexistenta !"},
      {"firm", "Firma inexistenta !"},
  };
  for (const auto& [c, m] : fixed)
    if (code == c) return m;
  for (const char* payroll : {"l_  ", "p_  ", "n_  ", "n1  ", "n8  ", "g_  "})
    if (code == payroll)
      return nounAndTitle(s, xbase::upper(xbase::rtrim(code))).first + " inexistent !";
  // The codes of the pick-list definitions name payroll files too.
  std::string upperCode = xbase::upper(xbase::rtrim(code));
  for (const auto& known : engine::catalogueCodes(s))
    if (known == upperCode) return nounAndTitle(s, upperCode).first + " inexistent !";
  return "";
}

bool checkField(xbase::Session& s, const EditedFile& f, const engine::Component& c,
                const Value& value, Operation op) {
  if (op == Operation::kView || op == Operation::kDelete) return true;
  std::string number = componentNumber(c);
  bool applFile = applicationFile(s, f);
  bool hasPer = registered(s, "per"), hasP = registered(s, "p_");
  auto rule = [&]() -> bool {
    if (number == "00") {
      if (f.code == "L_") return mustNotExistHere(s, f, c, value, op);
      return mustExistIn(s, "L_", value);
    }
    if (number == "03" && c.listKind != 'N') {
      bool uniqueHere = f.code == "P_" || applFile;
      if (uniqueHere) return mustNotExistHere(s, f, c, value, op);
      if (hasPer) return mustExistIn(s, "PER", value, "Persoana INEXISTENTA !");
      if (hasP) return mustExistIn(s, "P_", value);
      return true;
    }
    if (number == "04" && c.listKind != 'N') {
      if (auto r = callIfRegistered(s, "VF_SECT", {value}))
        return ui::qValid(s, r->isLogical() && r->boolean(), "Sectie INEXISTENTA !");
      return true;
    }
    if (number == "05" && registered(s, "n_")) {
      if (f.code == "N_") return mustNotExistHere(s, f, c, value, op);
      return mustExistIn(s, "N_", value);
    }
    if (number == "12" && registered(s, "g_")) {
      if (f.code == "G_") return mustNotExistHere(s, f, c, value, op);
      return mustExistIn(s, "G_", value);
    }
    if (c.type == 'D') {
      // An empty date is a date not known yet (a leave date while the person is employed, an
      // unpaid leave not taken): only a typed date must be a real one. A component that needs
      // the date says so in its own validation formula.
      if (value.isDate() && value.day() == 0) return true;
      return ui::qValDate(s, value);
    }
    if (c.listKind == 'D') {
      if (blank(value)) return true;
      if (auto r = callIfRegistered(s, "VF_DICT", {Value::character(c.listCode), value}))
        return ui::qValid(s, r->isLogical() && r->boolean(), "Termen INEXISTENT !");
      return true;
    }
    if (c.listKind == 'N') {
      std::string message = nomenclatureMessage(s, c.listCode);
      if (message.empty()) return true;
      std::string code = xbase::upper(xbase::rtrim(c.listCode));
      for (const auto& known : engine::catalogueCodes(s))
        if (known == code) return ui::qValid(s, existsIn(s, code, value), message);
      if (auto r = callIfRegistered(s, "VF_" + code, {value}))
        return ui::qValid(s, r->isLogical() && r->boolean(), message);
      return true;
    }
    return true;
  };
  return combine(s, c, rule);
}

Value fieldPickList(xbase::Session& s, const EditedFile& f, const engine::Component& c) {
  std::string number = componentNumber(c);
  Value window = Value::character("");
  if (number == "00") return pickCalling("HLP_SAL_L_", {Value::character("L_"), window});
  if (number == "03" && c.listKind != 'N') {
    if (registered(s, "per")) return pickCalling("HLP_PER");
    if (registered(s, "p_")) return pickCalling("HLP_SAL_P_", {Value::character("P_"), window});
    return Value();
  }
  if (number == "04" && c.listKind != 'N') return pickCalling("HLP_SECT");
  if (number == "05" && registered(s, "n_"))
    return pickCalling("HLP_SAL_N_", {Value::character("N_"), window});
  if (number == "12" && registered(s, "g_"))
    return pickCalling("HLP_SAL_G_", {Value::character("G_"), window});
  if (c.type == 'D') return pickCalling("Q_HDATE");
  if (c.listKind == 'D') return pickCalling("HLP_DICT", {Value::character(c.listCode)});
  if (c.listKind == 'N') {
    std::string code = xbase::upper(xbase::rtrim(c.listCode));
    for (const auto& known : engine::catalogueCodes(s))
      if (known == code) return pickCalling("HLP_SAL_XX", {Value::character(code), window});
    return pickCalling("HLP_" + code);
  }
  if (c.type == 'T') return pickCalling("Q_HCAR");
  if (c.type == 'F') return pickCalling("HLP_FORMULE");
  return Value();
}

}  // namespace payora::workspace
