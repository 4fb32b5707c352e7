// The file window's names in stored text: OP_SAL, SAL_ALL, SAL_BLDCOLO, EXISTSPULLDWN,
// SAL_BLDPULLDWN, SALS_F10, TFL_ISGRUPEUTIL, SAL_PICTURE, VF_SAL, HLP_SAL, SAL_HLPFM,
// SAL_X_F10.
#include <span>

#include "data/registry.h"
#include "engine/engine_util.h"
#include "platform/xbase/lib/args.h"
#include "platform/xbase/lib/text.h"
#include "util/args.h"
#include "workspace/file_layouts.h"
#include "workspace/file_window.h"
#include "workspace/file_window_columns.h"
#include "workspace/hlp_sal.h"
#include "workspace/op_sal.h"
#include "workspace/payroll_lookup.h"
#include "workspace/sal_picture.h"
#include "workspace/workspace_functions.h"

namespace payora::workspace {

namespace {

using xbase::Session;
using xbase::Value;
using xbase::lib::argAt;
using Args = std::span<Value>;

std::string str(Args a, std::size_t i, std::string fallback = "") {
  const Value& v = argAt(a, i);
  return v.isText() ? v.text() : fallback;
}

bool flag(Args a, std::size_t i) { return argAt(a, i).isLogical() && argAt(a, i).boolean(); }

Value fOpSal(Session& s, Args a) {
  OpSalCall c;
  c.mode = str(a, 0, " ");
  const Value& n = argAt(a, 1);
  c.number = n.isText()     ? n.text()
             : n.isNumber() ? xbase::padLeft(std::to_string(static_cast<int>(n.num())), 2, '0')
                            : "";
  c.message = flag(a, 2);
  c.code = str(a, 3);
  return Value::logical(opSal(s, c));
}

Value fSalAll(Session& s, Args) { return Value::logical(salAll(s)); }

Value fBldColo(Session& s, Args a) {
  std::string window = str(a, 0, "01");
  int area = data::Registry(s).indexOf(engine::currentFileCode(s));
  WindowColumns cols = salBldColo(s, window, flag(a, 2), area);
  Value list = Value::array(xbase::ArrayData(cols.columns.begin(), cols.columns.end()));
  util::setRef(a, 1, list);
  util::setRef(a, 3, Value::character(cols.filterField));
  util::setRef(a, 4, cols.filterValue);
  return list;
}

Value fExistsPullDwn(Session& s, Args a) {
  std::string first;
  std::string letters = existsPullDwn(s, str(a, 0), &first);
  util::setRef(a, 1, Value::character(first));
  return Value::character(letters);
}

Value fBldPullDwn(Session& s, Args a) {
  std::string kind = str(a, 0);
  xbase::ArrayData texts;
  if (!kind.empty())
    for (const auto& item : salBldPullDwn(s, kind[0])) texts.push_back(Value::character(item.text));
  return Value::array(std::move(texts));
}

Value fSalsF10(Session& s, Args) { return Value::logical(salsF10(s)); }

Value fIsGrupeUtil(Session& s, Args a) {
  return Value::logical(tflIsGrupeUtil(s, str(a, 0), str(a, 1)));
}

Value fSalPicture(Session& s, Args a) {
  std::string context = str(a, 1, "2");
  std::optional<int> width;
  if (argAt(a, 2).isNumber()) width = static_cast<int>(argAt(a, 2).num());
  return Value::character(salPicture(s, str(a, 0), context.empty() ? '2' : context[0], width));
}

Value fVfSal(Session& s, Args a) {
  KeyLookup r = vfSal(s, str(a, 0), argAt(a, 1));
  util::setRef(a, 2, Value::character(r.name));
  util::setRef(a, 3, Value::integer(r.counter));
  if (a.size() > 4 && a[4].isArray()) {
    auto& items = a[4].items();
    if (items.empty()) items.push_back(Value());
    items[0] = Value::character(r.message);
  }
  return Value::logical(r.found);
}

Value fHlpSal(Session& s, Args a) {
  HlpSalCall c;
  c.code = str(a, 0);
  auto num = [&](std::size_t i) -> std::optional<int> {
    if (argAt(a, i).isNumber()) return static_cast<int>(argAt(a, i).num());
    return std::nullopt;
  };
  c.top = num(1);
  c.left = num(2);
  c.bottom = num(3);
  if (argAt(a, 4).isLogical()) c.confirm = argAt(a, 4).boolean();
  const Value& w = argAt(a, 5);
  c.window = w.isText()     ? xbase::rtrim(w.text())
             : w.isNumber() ? xbase::padLeft(std::to_string(static_cast<int>(w.num())), 2, '0')
                            : "";
  c.noContext = flag(a, 6);
  return Value::logical(hlpSal(s, c));
}

Value fSalXF10(Session& s, Args) { return Value::logical(salXF10(s)); }

Value fSalHlpFm(Session& s, Args a) {
  std::optional<bool> confirm;
  if (argAt(a, 1).isLogical()) confirm = argAt(a, 1).boolean();
  return Value::logical(salHlpFm(s, str(a, 0), confirm));
}

}  // namespace

void registerFileWindowFunctions(xbase::Session& s) {
  const std::pair<const char*, xbase::NativeFunction> table[] = {
      {"OP_SAL", fOpSal},
      {"SAL_ALL", fSalAll},
      {"SAL_BLDCOLO", fBldColo},
      {"EXISTSPULLDWN", fExistsPullDwn},
      {"SAL_BLDPULLDWN", fBldPullDwn},
      {"SALS_F10", fSalsF10},
      {"TFL_ISGRUPEUTIL", fIsGrupeUtil},
      {"SAL_PICTURE", fSalPicture},
      {"VF_SAL", fVfSal},
      {"HLP_SAL", fHlpSal},
      {"SAL_X_F10", fSalXF10},
      {"SAL_HLPFM", fSalHlpFm},
  };
  for (const auto& [name, fn] : table) s.registerFunction(name, fn);
}

}  // namespace payora::workspace
