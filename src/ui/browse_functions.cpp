// Stored text reaches the browse window, its columns, the pair with an operations bar, the
// code-name cache and the list window by the names below, with their argument orders.
#include "ui/browse_functions.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/xbase/lib/args.h"
#include "ui/browse_object.h"
#include "ui/browse_window.h"
#include "ui/list_window.h"
#include "ui/ui_util.h"

namespace payora::ui {

namespace {

using xbase::Session;
using xbase::Value;
using xbase::lib::argAt;
using Args = std::span<Value>;

std::string text(Args a, std::size_t i) { return optText(a, i).value_or(""); }
std::vector<Value> list(Args a, std::size_t i) {
  const Value& v = argAt(a, i);
  return v.isArray() ? v.items() : std::vector<Value>{};
}
std::vector<int> numbers(Args a, std::size_t i) {
  std::vector<int> out;
  for (const Value& v : list(a, i)) out.push_back(v.isNumber() ? static_cast<int>(v.num()) : 0);
  return out;
}

// The window argument; anything else is a programming error.
WindowRef need(Session& s, Args a, std::size_t i, const char* name, bool browse = true) {
  WindowRef w = windowOf(argAt(a, i));
  if (!w || (browse ? !isFileWindow(*w) : !isListWindow(*w)))
    misuse(s, std::string(name) + "() -fereastra eronata !");
  return w;
}

Value fNewFColumn(Session& s, Args a) { return newFColumn(s, std::span<const Value>(a)); }

Value fNewFileWindow(Session& s, Args a) {
  std::vector<Value> cols = list(a, 7);
  for (const Value& c : cols)
    if (!c.isArray() || c.items().size() < 10) misuse(s, "Q_NEWFILEWINDOW() -coloane eronate !");
  return windowValue(newFileWindow(s, text(a, 0), optInt(a, 1), optInt(a, 2), optInt(a, 3),
                                   optInt(a, 4), optText(a, 5), argAt(a, 6), cols, numbers(a, 8)));
}

Value fFileMenu(Session& s, Args a) {
  WindowRef fw = need(s, a, 0, "Q_FILEMENU");
  WindowRef bar = windowOf(argAt(a, 1));
  if (!bar || !bar->has('b')) misuse(s, "Q_FILEMENU() -fereastra eronata !");
  return fileMenu(s, fw, bar, windowOf(argAt(a, 2)));
}

Value fStabilize(Session& s, Args a) {
  return Value::logical(qfStabilize(s, need(s, a, 0, "QF_STABILIZE"), flag(a, 1)));
}
Value fRefrPos(Session& s, Args a) {
  auto w = need(s, a, 0, "QF_REFRPOS");
  qfRefrPos(s, w, static_cast<std::uint32_t>(std::max(optInt(a, 1).value_or(0), 0)), flag(a, 2));
  return Value();
}
Value fRefrCurrent(Session& s, Args a) {
  qfRefrCurrent(s, need(s, a, 0, "QF_REFRCURRENT"), flag(a, 1));
  return Value();
}
Value fSkip(Session& s, Args a) {
  auto w = need(s, a, 1, "QF_SKIP");
  return Value::integer(static_cast<double>(qfSkip(s, w, optInt(a, 0).value_or(1), flag(a, 2))));
}
Value fGoTop(Session& s, Args a) {
  return Value::logical(qfGoTop(s, need(s, a, 0, "QF_GOTOP"), flag(a, 1)));
}
Value fGoBottom(Session& s, Args a) {
  return Value::logical(qfGoBottom(s, need(s, a, 0, "QF_GOBOTTOM"), flag(a, 1)));
}
Value fBof(Session& s, Args a) { return Value::logical(qfBof(s, need(s, a, 0, "QF_BOF"))); }
Value fEof(Session& s, Args a) { return Value::logical(qfEof(s, need(s, a, 0, "QF_EOF"))); }
Value fFilter(Session& s, Args a) {
  return Value::logical(qfFilter(s, need(s, a, 0, "QF_FILTER"), flag(a, 1)));
}
Value fHome(Session& s, Args a) {
  qfHome(s, need(s, a, 0, "QF_HOME"));
  return Value();
}
Value fEnd(Session& s, Args a) {
  qfEnd(s, need(s, a, 0, "QF_END"));
  return Value();
}
Value fUp(Session& s, Args a) {
  qfUp(s, need(s, a, 0, "QF_UP"));
  return Value();
}
Value fDown(Session& s, Args a) {
  qfDown(s, need(s, a, 0, "QF_DOWN"));
  return Value();
}
Value fHilite(Session& s, Args a) {
  qfHilite(s, need(s, a, 0, "QF_HILITE"));
  return Value();
}
Value fDehilite(Session& s, Args a) {
  qfDehilite(s, need(s, a, 0, "QF_DEHILITE"));
  return Value();
}
Value fSumCol(Session& s, Args) {
  qSumCol(s);
  return Value();
}
Value fContCol(Session& s, Args) {
  qContCol(s);
  return Value();
}

Value fCodeName(Session& s, Args a) {
  Value keys = argAt(a, 0), values = argAt(a, 1);
  const Value& compute = argAt(a, 3);
  Value r = codeName(s, keys, values, argAt(a, 2), [&](const Value& key) {
    if (!compute.isBlock()) return Value();
    Value arg = key;
    return compute.blockObj().call(s, std::span<Value>(&arg, 1));
  });
  // Arrays are shared; a first call given an empty values variable by reference gets one.
  if (a.size() > 1) a[1] = values;
  return r;
}

Value fNewListWindow(Session& s, Args a) {
  std::vector<Value> cols = list(a, 7);
  for (const Value& c : cols)
    if (!c.isArray() || c.items().size() < 4) misuse(s, "Q_NEWLISTWINDOW() -coloane eronate !");
  return windowValue(newListWindow(s, text(a, 0), optInt(a, 1), optInt(a, 2), optInt(a, 3),
                                   optText(a, 5), argAt(a, 6), cols, numbers(a, 8)));
}
Value fNewLColumn(Session&, Args a) { return newLColumn(argAt(a, 0), argAt(a, 1), argAt(a, 2)); }

template <void (*F)(Session&, Window&)>
Value listCall(Session& s, Args a) {
  F(s, *need(s, a, 0, "QL_", false));
  return Value();
}

}  // namespace

void registerBrowseFunctions(Session& s) {
  const std::pair<const char*, xbase::NativeFunction> table[] = {
      {"Q_NEWFCOLUMN", fNewFColumn},
      {"Q_NEWFILEWINDOW", fNewFileWindow},
      {"Q_FILEMENU", fFileMenu},
      {"QF_STABILIZE", fStabilize},
      {"QF_REFRPOS", fRefrPos},
      {"QF_REFRCURRENT", fRefrCurrent},
      {"QF_SKIP", fSkip},
      {"QF_GOTOP", fGoTop},
      {"QF_GOBOTTOM", fGoBottom},
      {"QF_BOF", fBof},
      {"QF_EOF", fEof},
      {"QF_FILTER", fFilter},
      {"QF_HOME", fHome},
      {"QF_END", fEnd},
      {"QF_UP", fUp},
      {"QF_DOWN", fDown},
      {"QF_HILITE", fHilite},
      {"QF_DEHILITE", fDehilite},
      {"Q_SUMCOL", fSumCol},
      {"Q_CONTCOL", fContCol},
      {"Q_CODENAME", fCodeName},
      {"Q_NEWLISTWINDOW", fNewListWindow},
      {"Q_NEWLCOLUMN", fNewLColumn},
      {"QL_REFRALL", listCall<qlRefrAll>},
      {"QL_PUTLINE", listCall<qlPutLine>},
      {"QL_UP", listCall<qlUp>},
      {"QL_DOWN", listCall<qlDown>},
      {"QL_HOME", listCall<qlHome>},
      {"QL_END", listCall<qlEnd>},
      {"QL_PGUP", listCall<qlPgUp>},
      {"QL_PGDN", listCall<qlPgDn>},
      {"Q_LWINHELP", listCall<lWinHelp>},
  };
  for (const auto& [name, fn] : table) s.registerFunction(name, fn);
}

}  // namespace payora::ui
