#include "core/parameters_editor.h"

#include <span>
#include <string>

#include "core/access_test.h"
#include "core/core_util.h"
#include "core/parameters.h"
#include "data/access.h"
#include "data/event_log.h"
#include "data/session_end.h"
#include "data/submemo.h"
#include "platform/dbf/work_areas.h"
#include "ui/menus.h"
#include "ui/text_pages.h"
#include "ui/ui_state.h"

namespace payora::core {

using xbase::Value;

namespace {

// The sub-memo's text read from the state record with the state file current, after the access
// test. nullopt when the file cannot be opened or the test refuses. The caller's tables are
// restored whatever happens (a damaged container ends the session from here).
std::optional<std::string> readForView(xbase::Session& s, std::string_view subMemo) {
  auto& areas = data::workAreas(s);
  int previous = areas.currentArea();
  data::SaveList saved;
  std::optional<std::string> text;
  auto restore = [&] {
    data::closeAlias(s, {"stat"}, &saved);
    areas.selectArea(previous);
  };
  try {
    if (data::useAlias(s, "stat", &saved, "R") && accessTest(s, "V", subMemo)) {
      dbf::Table* t = areas.current();
      t->goTop();
      std::string container;
      if (int pos = t->fieldPos("DESCR"); pos > 0 && !t->eof()) {
        Value v = t->getField(pos);
        if (v.isText()) container = v.text();
      }
      text = data::getSubMemo(container, subMemo);
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return text;
}

}  // namespace

bool opXParam(xbase::Session& s, std::string_view operation, std::string_view subMemo,
              std::string_view title) {
  data::CallFrame frame(s, "OP_XPARAM", __LINE__);
  if (!ui::uiState(s).console) return false;  // nothing to show it on
  std::string op(operation);
  if (op == "E" || op == "e") {
    // Editing needs the memo editor; say so rather than offer a window that cannot save.
    ui::notAvailable(s, "Editare " + std::string(title));
    return false;
  }
  if (op != "V" && op != "v") return false;
  xbase::PrivateScope scope(s);
  scope.declare("X_OPER", Value::character("V"));
  std::optional<std::string> text = readForView(s, subMemo);
  if (!text) return false;
  ui::showTextPages(s, std::string(title), *text, Value::character("FILE"));
  return true;
}

Value menuParameters(xbase::Session& s) {
  opXParam(s, "E", kParametersSubMemo, "Parametri");
  data::logState(s, false, parameterYes(s, "JURNAL_OPERATII", "JRN_VIEWPRINT", "NU"));
  return Value::logical(true);
}

namespace {

Value fOpXParam(xbase::Session& s, std::span<Value> a) {
  std::string subMemo = textArg(a, 1);
  if (subMemo.empty()) subMemo = kParametersSubMemo;
  return Value::logical(opXParam(s, textArg(a, 0), subMemo, textArg(a, 2)));
}

}  // namespace

void registerParameterEditorFunctions(xbase::Session& s) {
  s.registerFunction("OP_XPARAM", fOpXParam);
}

}  // namespace payora::core
