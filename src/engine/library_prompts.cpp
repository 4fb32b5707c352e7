/*
 * Two data-entry dialogs called from formulas. salGMarca edits a person code through salGParam,
 * taking the field's width and label from the current file's component whose code ends in "03".
 * optGetParam builds a form for payment-order parameters whose fields edit a shared Values object.
 * After the form is accepted it turns each edited value back into the caller's original type. The
 * copies row and the two flag rows appear only when the caller passes a non-NIL value for them,
 * and only those values are written back.
 */
#include "engine/library_prompts.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/component.h"
#include "engine/engine_util.h"
#include "engine/formula_services.h"
#include "platform/xbase/lib/numbers.h"
#include "platform/xbase/lib/text.h"
#include "ui/form_field.h"
#include "ui/form_picklists.h"
#include "ui/form_validators.h"
#include "ui/form_window.h"
#include "ui/keys.h"
#include "ui/ui_state.h"
#include "util/args.h"

namespace payora::engine {

using xbase::Session;
using xbase::Value;

// Fails when there is no component list, when the component is missing or when it is not of type
// 'C'; on failure or cancel, code is left unchanged.
bool salGMarca(Session& s, Value& code) {
  ComponentListRef list = componentList(s);
  if (!list) return false;
  const Component* c = findComponent(*list, currentFileCode(s) + "03");
  if (!c || c->type != 'C') return false;
  std::string label = xbase::alltrim(c->tg);
  if (label.empty()) label = xbase::alltrim(c->name);
  Value edited = Value::character(
      xbase::padRight(code.isText() ? xbase::alltrim(code.text()) : "", std::max(c->width, 1)));
  if (!salGParam(s, edited, Value(), Value::character(label), Value::character("HLP_SAL('P_')"),
                 Value::character("Q_VALID(VF_SAL('P_', sParam), 'Inexistent !')")))
    return false;
  code = edited;
  return true;
}

namespace {

// The digit is text so it can be compared directly with the one-character account field.
struct Account {
  std::string digit, name;
};

// A plain text item takes its 1-based position modulo 10 as its digit: the 3rd gives "3", the 10th
// "0" and the 11th "1" again. Pairs take their own digit, where a number gives the last digit of
// its absolute value, so 12 gives "2". Other items are skipped but still advance the position.
std::vector<Account> accountsOf(const Value& list) {
  std::vector<Account> out;
  if (!list.isArray()) return out;
  int position = 0;
  for (const Value& v : list.items()) {
    ++position;
    if (v.isText()) {
      out.push_back({std::to_string(position % 10), xbase::alltrim(v.text())});
    } else if (v.isArray() && v.items().size() >= 2) {
      const Value& d = v.items()[0];
      const Value& n = v.items()[1];
      std::string digit = d.isText() ? xbase::alltrim(d.text())
                          : d.isNumber()
                              ? std::to_string(static_cast<int>(std::fmod(std::fabs(d.num()), 10)))
                              : "";
      out.push_back({digit, n.isText() ? xbase::alltrim(n.text()) : ""});
    }
  }
  return out;
}

std::string flagText(const Value& v) {
  if (v.isLogical()) return v.boolean() ? "D" : "N";
  if (v.isText() && !xbase::alltrim(v.text()).empty())
    return xbase::upper(xbase::alltrim(v.text())).substr(0, 1);
  return "N";
}

// Answers in the original's type: logical when the caller passed a logical, "D" or "N" text
// otherwise.
Value flagBack(const Value& original, const Value& edited) {
  const bool yes = edited.isText() && xbase::alltrim(edited.text()) == "D";
  if (original.isLogical()) return Value::logical(yes);
  return Value::character(yes ? "D" : "N");
}

}  // namespace

bool optGetParam(Session& s, PaymentOrderParams& p) {
  struct Values {
    Value number, date, account, copies, state, social;
  };
  auto v = std::make_shared<Values>();
  // The number is padded or cut to 6 characters, so "1234567" is edited as "123456".
  v->number = Value::character(xbase::padRight(p.number.isText() ? xbase::alltrim(p.number.text())
                                               : p.number.isNumber()
                                                   ? xbase::alltrim(xbase::strOf(p.number))
                                                   : "",
                                               6)
                                   .substr(0, 6));
  v->date = p.date.isDate() ? p.date : Value::date(0);
  // A numeric account becomes its last digit, text its first character, and any other type a
  // blank.
  v->account = Value::character(
      p.account.isNumber()
          ? std::to_string(static_cast<int>(std::fmod(std::fabs(p.account.num()), 10)))
      : p.account.isText() ? xbase::padRight(xbase::alltrim(p.account.text()), 1).substr(0, 1)
                           : " ");
  // Copies are clamped to 1..9 in a one-digit field, and 1 is used when none is given.
  v->copies = Value::number(p.copies.isNumber() ? std::clamp(p.copies.num(), 1.0, 9.0) : 1, 1, 0);
  v->state = Value::character(flagText(p.stateFlag));
  v->social = Value::character(flagText(p.socialFlag));
  const std::vector<Account> accounts = accountsOf(p.accounts);

  constexpr int kFieldCol = 30;
  xbase::ArrayData items;
  int row = 0;
  // Each call takes the next row, with the label at column 2 and the field at column 30, and
  // returns the field so a pick list can be attached to it.
  auto add = [&](const std::string& label, Value& storage, const std::string& name,
                 std::string picture, Value valid = {}) {
    ++row;
    items.push_back(ui::textItem(row, 2, label));
    auto f = ui::newFieldOver(storage, row, kFieldCol, name, std::move(picture), std::move(valid));
    items.push_back(ui::item(f));
    return f;
  };
  add("Numarul primului document:", v->number, "OPT_NR", "");
  auto dateField = add("Data emiterii:", v->date, "OPT_DATA", "");
  // The date's pick list opens Q_CALENDAR when that function is registered, and beeps otherwise.
  dateField->slot(ui::kCargoPickList) = ui::actionBlock([](Session& s) {
    if (auto calendar = s.findFunction("Q_CALENDAR")) return calendar(s, {});
    ui::beepKey(s);
    return Value::logical(false);
  });
  auto accountField =
      add("Nr.cont banca in Societate:", v->account, "OPT_CONT", "9",
          ui::validBlock([accounts](Session& s, const Value& value, bool) {
            const std::string d = value.isText() ? xbase::alltrim(value.text()) : "";
            const bool known = std::any_of(accounts.begin(), accounts.end(),
                                           [&](const Account& a) { return a.digit == d; });
            return ui::qValid(s, !d.empty() && known, "Eroare !");
          }));
  accountField->slot(ui::kCargoPickList) = ui::actionBlock([accounts](Session& s) {
    std::vector<ui::PickEntry> entries;
    for (const Account& a : accounts)
      entries.push_back({a.digit + " - " + a.name, Value::character(a.digit), Value(), 0});
    int chosen = 0;
    if (entries.empty() ||
        !ui::hList(s, std::nullopt, std::nullopt, Value(), std::nullopt, entries, &chosen) ||
        chosen < 1) {
      // It beeps only for an empty list, not when the user leaves the list without choosing.
      if (entries.empty()) ui::beepKey(s);
      return Value::logical(false);
    }
    ui::typeIntoField(s, accounts[static_cast<std::size_t>(chosen) - 1].digit);
    return Value::logical(true);
  });
  if (!p.copies.isNil())
    add("Numar exemplare :", v->copies, "OPT_EX", "9",
        ui::validBlock([](Session& s, const Value&, bool) {
          return ui::qValRange(s, Value::integer(1), Value::integer(9));
        }));
  auto yesNo = ui::validBlock([](Session& s, const Value& value, bool) {
    const std::string a = value.isText() ? xbase::alltrim(value.text()) : "";
    return ui::qValid(s, a == "D" || a == "N", "Introduceti D pentru DA sau N pentru NU !");
  });
  // A heading row is added once if either flag row follows.
  if (!p.stateFlag.isNil() || !p.socialFlag.isNil()) {
    ++row;
    items.push_back(ui::textItem(row, 2, "Plata in cont unic"));
  }
  if (!p.stateFlag.isNil()) add("- obl. buget de stat:", v->state, "OPT_BS", "!", yesNo);
  if (!p.socialFlag.isNil()) add("- obl. bugete asig.sociale:", v->social, "OPT_BAS", "!", yesNo);

  auto& scr = ui::console(s).screen();
  const int width = 44;
  // Five rows beyond the items make room for the window's frame; the window is centred, and top
  // and left are clamped to 0 on screens that are too small.
  const int height = row + 5;
  const int top = std::max(0, (scr.maxRow() + 1 - height) / 2);
  const int left = std::max(0, (scr.maxCol() + 1 - width) / 2);
  auto w = ui::newGetWindow(s, "", top, left, top + height - 1, left + width - 1,
                            std::string("LISTARE OPT/FVT"), Value::character("GET"),
                            Value::array(std::move(items)));
  // On cancel p has not been touched yet, so the caller keeps its values.
  if (!ui::isTrue(ui::readForm(s, w))) return false;
  p.number = Value::character(xbase::alltrim(v->number.text()));
  p.date = v->date;
  const std::string digit = xbase::alltrim(v->account.text());
  p.account =
      p.account.isNumber() ? Value::integer(xbase::val(digit).num()) : Value::character(digit);
  if (!p.copies.isNil()) p.copies = Value::integer(v->copies.num());
  if (!p.stateFlag.isNil()) p.stateFlag = flagBack(p.stateFlag, v->state);
  if (!p.socialFlag.isNil()) p.socialFlag = flagBack(p.socialFlag, v->social);
  return true;
}

namespace {

using Args = std::span<Value>;

Value fSalGMarca(Session& s, Args a) {
  Value code = util::argAt(a, 0);
  const bool ok = salGMarca(s, code);
  // The reference argument is written only when the edit is accepted.
  if (ok) util::setRef(a, 0, code);
  return Value::logical(ok);
}

Value fOptGetParam(Session& s, Args a) {
  // Arguments 0 to 2 and 4 to 6 can be written back; argument 3 is only read.
  PaymentOrderParams p{util::argAt(a, 0), util::argAt(a, 1), util::argAt(a, 2), util::argAt(a, 3),
                       util::argAt(a, 4), util::argAt(a, 5), util::argAt(a, 6)};
  if (!optGetParam(s, p)) return Value::logical(false);
  util::setRef(a, 0, p.number);
  util::setRef(a, 1, p.date);
  util::setRef(a, 2, p.account);
  if (!p.copies.isNil()) util::setRef(a, 4, p.copies);
  if (!p.stateFlag.isNil()) util::setRef(a, 5, p.stateFlag);
  if (!p.socialFlag.isNil()) util::setRef(a, 6, p.socialFlag);
  return Value::logical(true);
}

}  // namespace

void registerPromptFunctions(Session& s) {
  s.registerFunction("SAL_GMARCA", fSalGMarca);
  s.registerFunction("OPT_GETPARAM", fOptGetParam);
}

}  // namespace payora::engine
