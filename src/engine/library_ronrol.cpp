#include "engine/library_ronrol.h"

#include <algorithm>
#include <memory>

#include "engine/engine_util.h"
#include "platform/xbase/lib/numbers.h"
#include "platform/xbase/lib/text.h"
#include "ui/form_field.h"
#include "ui/form_validators.h"
#include "ui/form_window.h"
#include "ui/ui_state.h"
#include "util/args.h"

namespace payora::engine {

using xbase::Session;
using xbase::Value;

namespace {

double round2(double x) { return xbase::roundDecimal(x, 2); }

}  // namespace

RonRolBalance ronRolBalance(const RonRolAmounts& a) {
  RonRolBalance b;
  b.difference = round2(a.receivedRon - a.value - a.returnedRon);
  b.toReceive = round2(std::max(a.value - a.receivedRon, 0.0));
  b.toReturn = round2(std::max(a.receivedRon - a.value - a.returnedRon, 0.0));
  return b;
}

RonRolAmounts qCalcRonRol(Session& s, double value, const std::vector<std::string>& labels,
                          const std::vector<std::string>& pictures) {
  static const char* const kLabels[] = {
      "Valoare:", "Incasat:", "Restituit:", "De incasat:", "De restituit:", "Diferenta:"};
  auto label = [&](std::size_t i) {
    return i < labels.size() && !labels[i].empty() ? labels[i] : std::string(kLabels[i]);
  };
  const std::string ronPicture =
      !pictures.empty() && !pictures[0].empty() ? pictures[0] : "999999999.99";
  const std::string rolPicture =
      pictures.size() > 1 && !pictures[1].empty() ? pictures[1] : "9999999999999.99";

  struct Storage {
    Value recvRon, recvRol, retRon, retRol, answer;
  };
  auto st = std::make_shared<Storage>();
  auto amounts = std::make_shared<RonRolAmounts>();
  amounts->value = round2(value);
  auto load = [st, amounts] {
    st->recvRon = Value::number(amounts->receivedRon, 12, 2);
    st->recvRol = Value::number(amounts->receivedRol, 16, 2);
    st->retRon = Value::number(amounts->returnedRon, 12, 2);
    st->retRol = Value::number(amounts->returnedRol, 16, 2);
  };
  load();
  st->answer = Value::character("N");

  constexpr int kRon = 16, kRol = 30;
  xbase::ArrayData items;
  items.push_back(ui::textItem(1, kRon, "RON"));
  items.push_back(ui::textItem(1, kRol, "ROL"));
  // The computed rows, shown again after every entry.
  auto shown = [amounts](double (*pick)(const RonRolAmounts&), double factor) {
    return ui::actionBlock([amounts, pick, factor](Session&) {
      return Value::number(round2(pick(*amounts) * factor), 16, 2);
    });
  };
  using Pick = double (*)(const RonRolAmounts&);
  const Pick picks[] = {
      [](const RonRolAmounts& a) { return a.value; },
      [](const RonRolAmounts& a) { return ronRolBalance(a).toReceive; },
      [](const RonRolAmounts& a) { return ronRolBalance(a).toReturn; },
      [](const RonRolAmounts& a) { return ronRolBalance(a).difference; },
  };
  xbase::ArrayData computed;
  auto computedRow = [&](int row, const std::string& title, Pick pick) {
    items.push_back(ui::textItem(row, 1, title));
    for (auto [col, factor, picture] :
         {std::tuple{kRon, 1.0, ronPicture}, std::tuple{kRol, kRolPerRon, rolPicture}}) {
      Value text = ui::textItem(row, col, shown(pick, factor), Value::character(picture));
      items.push_back(text);
      computed.push_back(text);
    }
  };
  computedRow(2, label(0), picks[0]);

  // A pair of fields for one amount: either currency typed sets the other.
  auto pair = [&](int row, const std::string& title, Value& ron, Value& rol,
                  double RonRolAmounts::*r, double RonRolAmounts::*l) {
    items.push_back(ui::textItem(row, 1, title));
    auto ronField = ui::newFieldOver(ron, row, kRon, "RR_RON" + std::to_string(row), ronPicture);
    auto rolField = ui::newFieldOver(rol, row, kRol, "RR_ROL" + std::to_string(row), rolPicture);
    ronField->valid = ui::validBlock([amounts, r, l](Session&, const Value& v, bool) {
      (*amounts).*r = round2(v.isNumber() ? v.num() : 0);
      (*amounts).*l = round2((*amounts).*r * kRolPerRon);
      return true;
    });
    rolField->valid = ui::validBlock([amounts, r, l](Session&, const Value& v, bool) {
      (*amounts).*l = round2(v.isNumber() ? v.num() : 0);
      (*amounts).*r = round2((*amounts).*l / kRolPerRon);
      return true;
    });
    ronField->slot(ui::kCargoInitial) =
        ui::actionBlock([amounts, r](Session&) { return Value::number((*amounts).*r, 12, 2); });
    rolField->slot(ui::kCargoInitial) =
        ui::actionBlock([amounts, l](Session&) { return Value::number((*amounts).*l, 16, 2); });
    items.push_back(ui::item(ronField));
    items.push_back(ui::item(rolField));
    return std::pair{ronField, rolField};
  };
  auto received = pair(3, label(1), st->recvRon, st->recvRol, &RonRolAmounts::receivedRon,
                       &RonRolAmounts::receivedRol);
  auto returned = pair(4, label(2), st->retRon, st->retRol, &RonRolAmounts::returnedRon,
                       &RonRolAmounts::returnedRol);
  computedRow(5, label(3), picks[1]);
  computedRow(6, label(4), picks[2]);
  computedRow(7, label(5), picks[3]);
  items.push_back(ui::textItem(9, 1, "Terminare ?"));
  auto answer = ui::newFieldOver(
      st->answer, 9, kRon, "RR_TERM", "!", ui::validBlock([](Session& s, const Value& v, bool) {
        const std::string a = v.isText() ? xbase::alltrim(v.text()) : "";
        return ui::qValid(s, a == "D" || a == "N", "D - terminare, N - reluare, Esc - abandon");
      }));
  answer->slot(ui::kCargoHint) = Value::character("D - terminare, N - reluare, Esc - abandon");
  items.push_back(ui::item(answer));
  // Each amount typed shows its other currency and the computed rows again.
  for (auto [self, other] : {received, returned, std::pair{received.second, received.first},
                             std::pair{returned.second, returned.first}}) {
    xbase::ArrayData deps = computed;
    deps.push_back(ui::item(other));
    self->slot(ui::kCargoDependents) = Value::array(std::move(deps));
  }
  // Each field of a pair names the other as its dependent: the cycle is cut when the form is
  // gone, on every way out, or the fields would never be freed.
  struct CutCycle {
    std::vector<decltype(received.first)> fields;
    ~CutCycle() {
      for (auto& f : fields) f->slot(ui::kCargoDependents) = Value();
    }
  } cutCycle{{received.first, received.second, returned.first, returned.second}};

  auto& scr = ui::console(s).screen();
  const int width = 50, height = 14;
  const int top = std::max(0, (scr.maxRow() + 1 - height) / 2);
  const int left = std::max(0, (scr.maxCol() + 1 - width) / 2);
  const Value form = Value::array(std::move(items));
  for (;;) {
    auto w = ui::newGetWindow(s, "", top, left, top + height - 1, left + width - 1,
                              std::string("Calculator RON-ROL"), Value::character("GET"), form);
    if (!ui::isTrue(ui::readForm(s, w))) {
      amounts->receivedRon = amounts->receivedRol = amounts->returnedRon = amounts->returnedRol = 0;
      amounts->answer.clear();
      return *amounts;
    }
    amounts->answer = xbase::alltrim(st->answer.text());
    if (amounts->answer == "D" && ronRolBalance(*amounts).settled()) return *amounts;
  }
}

namespace {

using Args = std::span<Value>;

Value fCalcRonRol(Session& s, Args a) {
  RonRolAmounts r =
      qCalcRonRol(s, util::numOr(a, 0, 0), texts(util::argAt(a, 1)), texts(util::argAt(a, 2)));
  return Value::array({Value::number(r.value, 12, 2), Value::number(r.receivedRon, 12, 2),
                       Value::number(r.receivedRol, 16, 2), Value::number(r.returnedRon, 12, 2),
                       Value::number(r.returnedRol, 16, 2), Value::character(r.answer)});
}

}  // namespace

void registerRonRolFunctions(Session& s) { s.registerFunction("Q_CALCRONROL", fCalcRonRol); }

}  // namespace payora::engine
