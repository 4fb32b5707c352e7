#include "ui/form_functions.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/xbase/lib/args.h"
#include "ui/browse_object.h"
#include "ui/form_filters.h"
#include "ui/form_param.h"
#include "ui/form_picklists.h"
#include "ui/form_validators.h"
#include "ui/form_window.h"
#include "ui/ui_util.h"

namespace payora::ui {

using xbase::Value;
using xbase::lib::argAt;

namespace {

using Args = std::span<Value>;

Value logical(bool b) { return Value::logical(b); }

Value fNewGetWindow(xbase::Session& s, Args a) {
  std::vector<int> selection;
  const Value& sel = argAt(a, 8);
  if (sel.isArray()) {
    for (const Value& v : sel.items())
      if (v.isNumber()) selection.push_back(static_cast<int>(v.num()));
  } else if (sel.isNumber()) {
    selection.push_back(static_cast<int>(sel.num()));
  }
  Value items = argAt(a, 7).isArray() ? argAt(a, 7) : Value::array();
  WindowRef w = newGetWindow(s, textArg(a, 0), optInt(a, 1).value_or(0), optInt(a, 2).value_or(0),
                             optInt(a, 3).value_or(0), optInt(a, 4).value_or(0), optText(a, 5),
                             argAt(a, 6), items, selection);
  return windowValue(w);
}

Value fRead(xbase::Session& s, Args a) {
  WindowRef w = windowOf(argAt(a, 0));
  if (!w || !w->has('g')) misuse(s, "q_Read(): fereastra nu este de tip GET !");
  return readForm(s, w);
}

Value fSetGetStatus(xbase::Session& s, Args a) {
  FieldRef f = fieldOf(argAt(a, 0));
  if (!f) f = getActive(s);
  if (!f) return Value::integer(0);
  std::optional<int> status = optInt(a, 1);
  if (!status) return Value::integer(f->status());
  return Value::integer(setGetStatus(s, f, *status, flag(a, 2), flag(a, 3)));
}

Value fSetNextGet(xbase::Session& s, Args a) {
  std::optional<int> index = optInt(a, 0);
  if (FieldRef f = fieldOf(argAt(a, 0))) {
    if (WindowRef w = f->owner.lock()) {
      const auto& items = w->items.isArray() ? w->items.items() : std::vector<Value>{};
      for (std::size_t i = 0; i < items.size(); ++i)
        if (fieldOf(items[i]) == f) index = static_cast<int>(i) + 1;
    }
  }
  return Value::integer(setNextGet(s, index));
}

Value fGetActive(xbase::Session& s, Args a) {
  FieldRef previous = getActive(s, fieldOf(argAt(a, 0)));
  return previous ? item(previous) : Value();
}

Value fUpdated(xbase::Session& s, Args) { return logical(updated(s)); }
Value fKillRead(xbase::Session& s, Args) {
  killRead(s);
  return Value();
}
Value fSetFormat(xbase::Session& s, Args a) { return setFormat(s, argAt(a, 0)); }
Value fReadExit(xbase::Session& s, Args a) {
  return logical(
      readExit(s, argAt(a, 0).isLogical() ? std::optional<bool>(flag(a, 0)) : std::nullopt));
}
Value fReadInsert(xbase::Session& s, Args a) {
  return logical(
      readInsert(s, argAt(a, 0).isLogical() ? std::optional<bool>(flag(a, 0)) : std::nullopt));
}
Value fIdentity(xbase::Session&, Args a) { return argAt(a, 0); }

std::optional<Value> optValue(Args a, std::size_t i) {
  if (i >= a.size()) return std::nullopt;
  return a[i];
}
Value fValDate(xbase::Session& s, Args a) { return logical(qValDate(s, optValue(a, 0))); }
Value fValRange(xbase::Session& s, Args a) {
  return logical(qValRange(s, argAt(a, 0), argAt(a, 1)));
}
Value fValName(xbase::Session& s, Args a) { return logical(qValName(s, optValue(a, 0))); }
Value fValid(xbase::Session& s, Args a) {
  bool condition = !(argAt(a, 0).isLogical() && !argAt(a, 0).boolean());
  return logical(qValid(s, condition, textArg(a, 1)));
}

Value fGetParam(xbase::Session& s, Args a) {
  Value v = argAt(a, 0);
  bool ok = getParam(s, v, argAt(a, 1), argAt(a, 2), argAt(a, 3), argAt(a, 4), argAt(a, 5),
                     optInt(a, 6), optInt(a, 7));
  if (!a.empty()) a[0] = v;
  return logical(ok);
}

Value fFDot(xbase::Session& s, Args a) { return logical(fDot(s, argAt(a, 0), textArg(a, 1))); }
Value fFCar(xbase::Session& s, Args a) {
  return logical(fCar(s, argAt(a, 0), textArg(a, 1), argAt(a, 2), optInt(a, 3)));
}
Value fFDate(xbase::Session& s, Args a) { return logical(fDate(s, argAt(a, 0), textArg(a, 1))); }
Value fFNum(xbase::Session& s, Args a) { return logical(fNum(s, argAt(a, 0), textArg(a, 1))); }
Value fFEqNe(xbase::Session& s, Args a) { return logical(fEqNe(s, argAt(a, 0), textArg(a, 1))); }
Value fFName(xbase::Session& s, Args a) { return logical(fName(s, argAt(a, 0), textArg(a, 1))); }

template <void (*Help)(xbase::Session&, std::optional<int>, std::optional<int>)>
Value fHelpOf(xbase::Session& s, Args a) {
  Help(s, optInt(a, 0), optInt(a, 1));
  return logical(true);
}
Value fHCar(xbase::Session& s, Args a) {
  hCar(s, optInt(a, 0), optInt(a, 1), flag(a, 2));
  return logical(true);
}
Value fHelp(xbase::Session& s, Args a) {
  std::vector<std::string> lines;
  const Value& l = argAt(a, 3);
  if (l.isArray()) {
    for (const Value& v : l.items()) lines.push_back(v.isText() ? v.text() : "");
  } else if (l.isText()) {
    lines.push_back(l.text());
  }
  qHelp(s, optInt(a, 0), optInt(a, 1), optText(a, 2), lines);
  return logical(true);
}

Value fHList(xbase::Session& s, Args a) {
  std::vector<PickEntry> entries;
  const Value& list = argAt(a, 4);
  if (list.isArray())
    for (const Value& e : list.items()) {
      if (!e.isArray()) continue;
      const auto& f = e.items();
      PickEntry p;
      p.text = !f.empty() && f[0].isText() ? f[0].text() : "";
      if (f.size() > 1) p.value = f[1];
      if (f.size() > 2) p.extra = f[2];
      if (f.size() > 3) {
        if (f[3].isNumber()) p.shortcut = static_cast<int>(f[3].num());
        if (f[3].isText() && !f[3].text().empty())
          p.shortcut = static_cast<unsigned char>(f[3].text()[0]);
      }
      entries.push_back(std::move(p));
    }
  int chosen = 0;
  bool ok = hList(s, optInt(a, 0), optInt(a, 1), argAt(a, 2), optText(a, 3), entries, &chosen);
  if (a.size() > 5) a[5] = Value::integer(chosen);
  return logical(ok);
}

Value fHLogic(xbase::Session& s, Args a) {
  return logical(hLogic(s, optInt(a, 0), optInt(a, 1), fieldOf(argAt(a, 2)), optText(a, 3)));
}

// GETNEW(row, col, access, name, picture): a form field for Q_NEWGETWINDOW's items.
Value fGetNew(xbase::Session&, Args a) {
  FieldRef f =
      newField(optInt(a, 0).value_or(0), optInt(a, 1).value_or(0), textArg(a, 3), textArg(a, 4));
  if (argAt(a, 2).isBlock()) f->access = argAt(a, 2);
  return item(f);
}

}  // namespace

void registerFormFunctions(xbase::Session& s) {
  const std::pair<const char*, xbase::NativeFunction> table[] = {
      {"Q_NEWGETWINDOW", fNewGetWindow},
      {"Q_READ", fRead},
      {"Q_SETGETSTATUS", fSetGetStatus},
      {"Q_SETNEXTGET", fSetNextGet},
      {"GETACTIVE", fGetActive},
      {"UPDATED", fUpdated},
      {"__KILLREAD", fKillRead},
      {"__SETFORMAT", fSetFormat},
      {"READEXIT", fReadExit},
      {"READINSERT", fReadInsert},
      {"Q__", fIdentity},
      {"Q_VALDATE", fValDate},
      {"Q_VALRANGE", fValRange},
      {"Q_VALNAME", fValName},
      {"Q_VALID", fValid},
      {"Q_GETPARAM", fGetParam},
      {"Q_FDOT", fFDot},
      {"Q_FCAR", fFCar},
      {"Q_FDATE", fFDate},
      {"Q_FNUM", fFNum},
      {"Q_FEQNE", fFEqNe},
      {"Q_FNAME", fFName},
      {"Q_HDOT", fHelpOf<hDot>},
      {"Q_HCAR", fHCar},
      {"Q_HDATE", fHelpOf<hDate>},
      {"Q_HNUM", fHelpOf<hNum>},
      {"Q_HEQNE", fHelpOf<hEqNe>},
      {"Q_HCODE", fHelpOf<hCode>},
      {"Q_HNAME", fHelpOf<hName>},
      {"Q_HELP", fHelp},
      {"Q_HLIST", fHList},
      {"Q_HLOGIC", fHLogic},
      {"GETNEW", fGetNew},
  };
  for (const auto& [name, fn] : table) s.registerFunction(name, fn);
}

}  // namespace payora::ui
