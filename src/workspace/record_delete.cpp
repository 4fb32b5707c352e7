// Deleting a payroll record (SAL_DELETE): the working period is never deleted from the periods
// file, a period, person, personnel-register entry or category still used by another payroll
// file is refused naming that file, and the delete itself runs under the locks and the journal
// of a change.
#include "core/access_test.h"
#include "data/access.h"
#include "data/registry.h"
#include "engine/engine_util.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"
#include "platform/term/keys.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/lib/text.h"
#include "ui/form_window.h"
#include "ui/keys.h"
#include "ui/messages.h"
#include "ui/ui_state.h"
#include "workspace/file_window_values.h"
#include "workspace/record_editor.h"
#include "workspace/record_session.h"

namespace payora::workspace {

using xbase::Value;

namespace {

// The component number whose values other payroll files refer to, "" when the file has none.
std::string referencedNumber(const std::string& code) {
  if (code == "L_") return "00";
  if (code == "P_" || code == "PER") return "03";
  if (code == "N_") return "05";
  if (code == "G_") return "12";
  return "";
}

// Whether the open table holds `value` in component `c`'s field (a record not deleted).
bool holds(xbase::Session& s, dbf::Table& t, const engine::Component& c, const Value& value) {
  int order = t.order();
  std::uint32_t recno = t.eof() ? 0 : t.recno();
  std::string filter = t.filterText();
  if (!filter.empty()) t.clearFilter();
  bool found = false;
  if (c.indexOrder > 0 && c.indexOrder <= t.orderCount()) {
    t.setOrder(c.indexOrder);
    Value key = value.isText() ? Value::character(xbase::rtrim(value.text())) : value;
    for (bool hit = t.seek(key, false); hit && !t.eof() && !found; t.skip(1)) {
      if (!sameStoredValue(t.getField(c.fieldPos), value)) break;
      found = !t.deleted();
    }
  } else {
    for (std::uint32_t r = 1; r <= t.recCount() && !found; ++r) {
      t.goTo(r);
      found = !t.eof() && !t.deleted() && sameStoredValue(t.getField(c.fieldPos), value);
    }
  }
  if (!filter.empty()) t.setFilter(xbase::compile(s, filter), filter);
  t.setOrder(order);
  if (recno)
    t.goTo(recno);
  else
    t.goTo(t.recCount() + 1);
  return found;
}

// Keeps the message line as it is now and puts it back when the scope ends.
class MessageLineKept {
 public:
  explicit MessageLineKept(xbase::Session& s) : console_(ui::uiState(s).console) {
    if (!console_) return;
    auto& scr = console_->screen();
    row_ = scr.maxRow();
    saved_ = scr.save({row_, 0, row_, scr.maxCol()});
  }
  ~MessageLineKept() {
    if (console_ && !saved_.empty()) console_->screen().restore(row_, 0, saved_);
  }
  MessageLineKept(const MessageLineKept&) = delete;
  MessageLineKept& operator=(const MessageLineKept&) = delete;

 private:
  term::Console* console_;
  int row_ = 0;
  term::ScreenImage saved_;
};

// VAL_DEL: true when no other registered payroll file holds the record's value of the
// referenced component; otherwise the refusal is shown and false answered.
bool valDel(xbase::Session& s, const EditedFile& f) {
  std::string number = referencedNumber(f.code);
  if (number.empty()) return true;
  const engine::Component* own = engine::findComponent(*f.components, f.code + number);
  if (!own || own->fieldPos <= 0) return true;
  const Value* v = s.variable(own->varName());
  if (!v) return true;
  Value value = *v;
  const Value* rows = s.variable("X_FISIERE");
  if (!rows || !rows->isArray()) return true;
  auto& areas = data::workAreas(s);
  data::Registry reg(s);
  // The "Se verifica ..." lines go on the message line; what it said before comes back after.
  MessageLineKept kept(s);
  int count = static_cast<int>(rows->items().size());
  for (int row = 1; row <= count; ++row) {
    std::string code = engine::rowCode(s, row);
    if (code.empty() || code == f.code || reg.indexOf(xbase::lower(code)) <= 0) continue;
    auto list = engine::componentList(s, row);
    if (!list) continue;
    const engine::Component* c = engine::findComponent(*list, code + number);
    if (!c || c->fieldPos <= 0) continue;
    const Value& r = (*s.variable("X_FISIERE")).items()[static_cast<std::size_t>(row) - 1];
    std::string title = r.isArray() && r.items().size() > 1 && r.items()[1].isText()
                            ? xbase::alltrim(r.items()[1].text())
                            : code;
    engine::KeepArea keep(areas);
    data::SaveList saved;
    if (!data::useAlias(s, xbase::lower(code), &saved, "R")) continue;
    ui::mesHlp(s, "Se verifica daca exista in " + title);
    bool found = holds(s, *areas.current(), *c, value);
    data::closeAlias(s, {xbase::lower(code)}, &saved);
    if (found) {
      const std::string& noun = f.noun;
      char last = noun.empty()
                      ? ' '
                      : static_cast<char>(std::tolower(static_cast<unsigned char>(noun.back())));
      ui::mesErr(s, noun + " existent" + (last == 'a' || last == 'e' ? "a " : " ") + "in " + title,
                 0.0);
      return false;
    }
  }
  return true;
}

bool currentPeriod(xbase::Session& s, const EditedFile& f) {
  if (f.code != "L_") return false;
  const engine::Component* c = engine::findComponent(*f.components, "L_00");
  const Value* period = s.variable("PERIOADA");
  if (!c || c->fieldPos <= 0 || !period) return false;
  return sameStoredValue(f.table->getField(c->fieldPos), *period);
}

void deleteRecord(xbase::Session& s, const EditedFile& f, const FormLayout& l,
                  const std::string& name, std::uint32_t recno) {
  dbf::Table& t = *f.table;
  detail::SaveLocks locks(s, f);
  t.goTo(recno);
  if (!locks.lockRecord()) return;
  t.goTo(recno);
  if (currentPeriod(s, f)) {
    locks.release();
    ui::mesErr(s, kCurrentPeriod, 0.0);
    return;
  }
  detail::Transaction tx(s, l);
  if (!tx.begin("STERGERE ABANDONATA")) return;
  if (!locks.lockCompanions() || !locks.lockLog()) return;
  t.goTo(recno);
  if (t.eof() || t.deleted() || recordCounter(f) != formCounter(s)) {
    locks.release();
    tx.commit();
    ui::mesErr(s, kDeleteConflict, 0.0);
    return;
  }
  if (!valDel(s, f)) {
    tx.commit();
    return;
  }
  data::workAreas(s).selectArea(f.area);
  t.goTo(recno);
  if (!detail::logBegin(s, f, name)) return;
  if (!detail::runAction(s, f, l, "<")) {
    tx.rollback();
    detail::logEnd(s, f);
    return;
  }
  tx.journal(f, recno, 'D');
  t.goTo(recno);
  t.deleteRecord();
  t.commit();
  if (!detail::runAction(s, f, l, ">")) {
    tx.rollback();
    detail::logEnd(s, f);
    return;
  }
  detail::logEnd(s, f);
  tx.commit();
}

}  // namespace

bool salDelete(xbase::Session& s, const std::string& form, const std::string& name) {
  auto f = detail::fileForOperation(s);
  if (!f) return true;
  FormLayout l = requireFormLayout(s, f->code, form);
  detail::OperationScope op(s, *f, "D", l);
  if (!core::accessTest(s, "D")) return true;
  dbf::Table& t = *f->table;
  if (t.eof()) {
    ui::beepKey(s);
    return true;
  }
  ui::WindowRef window = detail::ownFileWindow(s, *f);
  std::string title = detail::formName(l, name);
  std::uint32_t recno = t.recno();
  salRead(s, *f);
  BuiltForm built = salGets(s, *f, l, Operation::kDelete, title);
  bool confirmed = false;
  if (built.memoWindow) ui::createWindow(s, built.memoWindow);
  built.window->onRun = [&](ui::Window&) {
    std::string answer = "D";
    confirmed = ui::mesQry(s, kDeleteQuestion, "DN", answer) && answer == "D";
    return Value::logical(confirmed);
  };
  ui::popupWindow(s, built.window);
  if (built.memoWindow) ui::destroyWindow(s, built.memoWindow);
  data::workAreas(s).selectArea(f->area);
  if (confirmed) deleteRecord(s, *f, l, title, recno);
  t.goTo(recno);
  detail::showInWindow(s, window, recno);
  return true;
}

}  // namespace payora::workspace
