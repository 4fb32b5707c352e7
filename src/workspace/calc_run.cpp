/*
 * Runs a payroll operation's formula steps (OPER2..OPER5) on the current file: salCalcN walks the
 * records the operation's record filter admits, and salCalcA runs the steps on the current record
 * only. The filter is per-session state built by xopBuildFilter and read by xopGoTop, xopSkip and
 * xopEof, which serve as the walk's cursor; xopBuildFilter must run first, and xopGoTop evaluates
 * the filter value that the later moves compare against. Each step goes through Run::step, which
 * reads the record into variables, calls the compiled block, puts the table back on the record and
 * writes it in a writing run. Failed steps are counted per record and reported.
 */
#include "workspace/calc_run.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "core/access_test.h"
#include "data/access.h"
#include "data/event_log.h"
#include "data/frontend.h"
#include "engine/calc_verbs.h"
#include "engine/component_list.h"
#include "engine/constants_functions.h"
#include "engine/engine_util.h"
#include "engine/formula_compile.h"
#include "engine/formula_lookup.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/error.h"
#include "platform/xbase/lib/args.h"
#include "platform/xbase/lib/text.h"
#include "platform/xbase/lib/transform.h"
#include "ui/colours.h"
#include "ui/menus.h"
#include "ui/messages.h"
#include "ui/ui_state.h"
#include "ui/window.h"
#include "workspace/calc_file_verbs.h"
#include "workspace/file_layouts.h"
#include "workspace/record_editor.h"

namespace payora::workspace {

using xbase::Value;

namespace {

// The record filter of the running operation.
struct OpFilter {
  // Set only by xopBuildFilter("CR") for an operation whose filter component has a field; while
  // false, every xop call uses the plain table.
  bool active = false;
  std::string valueExpr;
  std::string component;
  int order = 0;     // the component's index, 0 when it has none
  int fieldPos = 0;  // its field
  Value value;       // FILV as evaluated when the walk began
};

// One OpFilter per session, found through the address of a function-local static, created empty on
// first use.
OpFilter& opFilter(xbase::Session& s) {
  static const char key = 0;
  auto& slot = s.extension(&key);
  if (!slot) slot = std::make_shared<OpFilter>();
  return *static_cast<OpFilter*>(slot.get());
}

std::string textOrEmpty(const Value* v) { return v && v->isText() ? v->text() : std::string(); }

// The operation being run: X_CODOPER (else the current file) + "1" + X_NROPER.
std::optional<Layout> currentOperation(xbase::Session& s) {
  std::string code = xbase::rtrim(textOrEmpty(s.variable("X_CODOPER")));
  if (code.empty()) code = engine::currentFileCode(s);
  std::string nr = xbase::rtrim(textOrEmpty(s.variable("X_NROPER")));
  // With no code or no number there is nothing to look up, so callers get nullopt.
  if (code.empty() || nr.empty()) return std::nullopt;
  return findLayout(s, code, kKindOperation, nr);
}

dbf::Table* currentTable(xbase::Session& s) {
  auto f = editedFile(s);
  return f ? f->table : nullptr;
}

// A field equals the filter's value: texts by prefix, other values exactly.
bool fieldMatches(const Value& field, const Value& value) {
  if (field.isText() && value.isText())
    return field.text().compare(0, value.text().size(), value.text()) == 0;
  if (field.isNumber() && value.isNumber()) return field.num() == value.num();
  if (field.isDate() && value.isDate()) return field.day() == value.day();
  if (field.isLogical() && value.isLogical()) return field.boolean() == value.boolean();
  return false;
}

bool passesFilter(dbf::Table& t, const OpFilter& f) {
  // A fieldPos of 0 means no field, and eof never passes.
  return !t.eof() && f.fieldPos > 0 && fieldMatches(t.getField(f.fieldPos), f.value);
}

// Moves in the filter's index with the file's own order put back, the record where it went.
template <class F>
void inFilterOrder(dbf::Table& t, const OpFilter& f, F&& move) {
  const int order = t.order();
  t.setOrder(f.order);
  move();
  // 0 marks eof. The record reached is taken again by number after the file's own order is
  // restored, and at eof no goTo is done.
  const std::uint32_t at = t.eof() ? 0 : t.recno();
  t.setOrder(order);
  if (at) t.goTo(at);
}

// The record's key for messages: its first index's key value, else its record number.
std::string recordKey(xbase::Session& s, dbf::Table& t) {
  // The first index's key is evaluated on the current record. A non-text result or an evaluation
  // error falls back to "#" plus the record number, e.g. "#17".
  if (std::string key = t.indexKey(1); !key.empty()) {
    try {
      Value k = xbase::evaluate(s, key);
      if (k.isText()) return xbase::rtrim(k.text());
    } catch (const xbase::XbaseError&) {
    }
  }
  return "#" + std::to_string(t.recno());
}

struct Closures {
  std::array<Value, 4> steps;  // OPER2..OPER5, NIL when empty
};

Closures compileSteps(xbase::Session& s, const Layout& op, const std::string& fileCode) {
  Closures c;
  for (int i = 0; i < 4; ++i) {
    // Slot i holds OPER(i+2), read from oper[i+1]. Blank texts leave NIL, which Run::step skips.
    const std::string& textOf = op.oper[static_cast<std::size_t>(i) + 1];
    if (xbase::rtrim(textOf).empty()) continue;
    // Each formula is translated for the file and compiled into a block once per run, not once per
    // record.
    c.steps[static_cast<std::size_t>(i)] =
        engine::buildBlock(s, engine::translateFormula(s, fileCode, textOf));
  }
  return c;
}

// One run in progress: its file, its mode ("R" or "W", with "x" when the variables hold a
// form's values) and the count of records whose formulas failed.
struct Run {
  xbase::Session& s;
  EditedFile f;
  std::string mode;
  // Raised for a formula error or a refused record lock. salCalcN compares it before and after
  // each record.
  int failed = 0;

  // The expression step: the record read into the variables (unless they hold a form's
  // values), the expression, the position put back, the record written in a writing run. A
  // formula that fails leaves the record as stored and is reported with the component, the
  // record and the formula.
  bool step(const Value& closure) {
    // An empty slot succeeds without touching the record.
    if (!closure.isBlock()) return true;
    auto& areas = data::workAreas(s);
    dbf::Table& t = *f.table;
    const int order = t.order();
    // 0 stands for eof: there is then no record to read, restore or write.
    const std::uint32_t recno = t.eof() ? 0 : t.recno();
    // With 'x' the variables already hold a form's values, so reading the record would overwrite
    // them. A failed read stops this record's steps.
    if (mode.find('x') == std::string::npos && recno && !salRead(s, f)) return false;
    try {
      xbase::BlockRef keep = closure.blockRef();
      keep->call(s, {});
    } catch (const xbase::XbaseError& e) {
      // The component and formula are taken before the component is cleared, so the alert can
      // still name them.
      std::string comp = engine::currentCalcComponent(s);
      std::string formula = engine::currentCalcFormula(s);
      engine::setCurrentCalcComponent(s, "");
      areas.selectArea(f.area);
      // Back on the failing record, so that recordKey reads its key.
      if (recno) t.goTo(recno);
      data::frontend(s).alert("Eroare de calcul" + (comp.empty() ? "" : ", cimpul " + comp) +
                              ", articolul " + (recno ? recordKey(s, t) : "-") +
                              (formula.empty() ? "" : ", formula " + formula) + ": " +
                              e.info().description);
      ++failed;
      // The record is not written, and the remaining steps of this record are skipped.
      return false;
    }
    areas.selectArea(f.area);
    // The expression may have replaced the file (a pack) or moved it.
    f.table = areas.table(f.area);
    // With no table left in the area, the step fails without being counted as a failure.
    if (!f.table) return false;
    dbf::Table& back = *f.table;
    back.setOrder(order);
    // The expression may have moved the cursor, so the step's record is found again by number.
    if (recno && (back.eof() || back.recno() != recno)) back.goTo(recno);
    if (mode.find('W') != std::string::npos && recno) {
      // A lock already held (exclusive use, a file lock or this record's lock) is neither taken
      // nor released here; only a lock this step takes is released after the write.
      const bool held = back.exclusive() || back.fileLocked() || back.isLocked(recno);
      // A refused lock counts as a failure and skips the write.
      if (!held && !back.lockRecord(recno, true)) {
        ++failed;
        return false;
      }
      salWrite(s, f);
      back.commit();
      if (!held) back.unlock();
    }
    return true;
  }
};

// Does nothing without a console or when display is not an array. Each item from index 2 that is a
// positive field position of a known component gives one line at row 4 plus the line count. The
// line is the label padded to 20, ": ", then the formatted value, cut to 50 columns. shown caches
// the last text of each row, so only rows that changed are redrawn.
void showProgress(xbase::Session& s, const EditedFile& f, const Value& display,
                  std::vector<std::string>& shown) {
  if (!display.isArray() || !ui::uiState(s).console) return;
  const auto& items = display.items();
  int line = 0;
  for (std::size_t i = 2; i < items.size(); ++i) {
    int pos = items[i].isNumber() ? static_cast<int>(items[i].num()) : 0;
    if (pos <= 0) continue;
    const engine::Component* c = nullptr;
    for (const auto& k : *f.components)
      if (k.fieldPos == pos) c = &k;
    if (!c) continue;
    std::string t =
        xbase::padRight(c->tg, 20) + ": " + xbase::transform(s, f.table->getField(pos), "");
    t = xbase::padRight(t, 50).substr(0, 50);
    if (shown.size() <= static_cast<std::size_t>(line)) shown.resize(line + 1);
    if (shown[static_cast<std::size_t>(line)] != t) {
      ui::say(s, 4 + line, 1, t, ui::kNormal);
      shown[static_cast<std::size_t>(line)] = t;
    }
    ++line;
  }
}

// The rows a whole-file run draws its progress on: cleared when the run begins, given back
// as they were when it ends.
class WorkRows {
 public:
  explicit WorkRows(xbase::Session& s) : console_(ui::uiState(s).console) {
    if (!console_) return;
    // The area starts at row 3, stops two rows above the console's last row, and is at most 50
    // columns wide. If it is empty, nothing is saved or cleared.
    rect_ = term::Rect{3, 1, console_->rows() - 2, std::min(50, console_->cols() - 1)};
    if (rect_.empty()) return;
    saved_ = console_->screen().save(rect_);
    for (int row = rect_.top; row <= rect_.bottom; ++row)
      ui::say(s, row, rect_.left, std::string(static_cast<std::size_t>(rect_.width()), ' '),
              ui::kNormal);
  }
  ~WorkRows() {
    // With nothing saved, there is nothing to restore.
    if (!console_ || saved_.empty()) return;
    console_->screen().restore(rect_.top, rect_.left, saved_);
  }
  WorkRows(const WorkRows&) = delete;
  WorkRows& operator=(const WorkRows&) = delete;

 private:
  term::Console* console_;
  term::Rect rect_;
  term::ScreenImage saved_;
};

}  // namespace

// Resets the filter first. An argument other than "CR" (any case), a missing operation or filter,
// or a component without a field therefore leaves the walk unfiltered.
void xopBuildFilter(xbase::Session& s, const std::string& what) {
  OpFilter& f = opFilter(s);
  f = OpFilter{};
  if (xbase::upper(what) != "CR") return;
  auto op = currentOperation(s);
  auto list = engine::componentList(s);
  if (!op || !op->hasFilter() || !list) return;
  const engine::Component* c = engine::findComponent(*list, op->filc);
  if (!c || c->fieldPos <= 0) return;
  f.active = true;
  f.component = xbase::rtrim(c->code);
  f.valueExpr = op->filv;
  f.order = c->indexOrder;
  f.fieldPos = c->fieldPos;
}

// The filter value is evaluated here, once per walk, and xopSkip and xopEof reuse it. xopFilter
// evaluates it again on each call.
void xopGoTop(xbase::Session& s) {
  dbf::Table* t = currentTable(s);
  if (!t) return;
  OpFilter& f = opFilter(s);
  if (!f.active) {
    t->goTop();
    return;
  }
  f.value = xbase::evaluate(s, f.valueExpr);
  // With an index, the walk starts where the value is sought in the component's index, and xopEof
  // stops it at the first key that no longer matches. Without an index, the table is scanned from
  // the top to the first matching record.
  if (f.order > 0) {
    inFilterOrder(*t, f, [&] { t->seek(f.value, true); });
    return;
  }
  t->goTop();
  while (!t->eof() && !passesFilter(*t, f)) t->skip(1);
}

void xopSkip(xbase::Session& s) {
  dbf::Table* t = currentTable(s);
  if (!t) return;
  OpFilter& f = opFilter(s);
  if (!f.active) {
    t->skip(1);
    return;
  }
  // An indexed walk moves one step in the filter's index. An unindexed walk skips records until
  // one matches or eof is reached.
  if (f.order > 0) {
    inFilterOrder(*t, f, [&] { t->skip(1); });
    return;
  }
  t->skip(1);
  while (!t->eof() && !passesFilter(*t, f)) t->skip(1);
}

bool xopEof(xbase::Session& s) {
  dbf::Table* t = currentTable(s);
  if (!t || t->eof()) return true;
  OpFilter& f = opFilter(s);
  // Only the indexed walk needs the match test, since the scanning walk stops on a non-matching
  // record only at eof.
  return f.active && f.order > 0 && !passesFilter(*t, f);
}

bool xopFilterActive(xbase::Session& s) { return opFilter(s).active; }

// An inactive filter admits everything. Mode "V" (any case) tests the component's variable, and
// any other mode tests the field of the current record.
bool xopFilter(xbase::Session& s, const std::string& mode) {
  OpFilter& f = opFilter(s);
  if (!f.active) return true;
  Value value = xbase::evaluate(s, f.valueExpr);
  if (xbase::upper(mode) == "V") {
    const Value* v = s.variable(f.component);
    return v && fieldMatches(*v, value);
  }
  dbf::Table* t = currentTable(s);
  return t && !t->eof() && fieldMatches(t->getField(f.fieldPos), value);
}

bool salCalcN(xbase::Session& s, const Value& display) {
  auto file = editedFile(s);
  auto op = currentOperation(s);
  if (!file || !op) return false;
  // The mode is "W" unless the operation has flag 'R'.
  Run run{s, *file, op->hasFlag('R') ? "R" : "W"};
  // The constants and scales stay as they were when the run began.
  engine::ConstantsSnapshot constants(s);
  engine::LookupMemo lookups(s);
  // The form variables and SAL_OPMODE are declared in a scope that ends with this function.
  xbase::PrivateScope scope(s);
  declareFormVariables(s, scope, run.f);
  scope.declare("SAL_OPMODE", Value::character(run.mode));
  salInit(s, run.f);
  Closures steps = compileSteps(s, *op, run.f.code);
  auto& areas = data::workAreas(s);
  areas.selectArea(run.f.area);
  // The first index orders the walk when the file has one. The filter's own index is used only
  // inside inFilterOrder.
  if (run.f.table->orderCount() > 0) run.f.table->setOrder(1);
  // The work rows under the title, where the progress lines go (the message line stays). What
  // they covered comes back when the run ends, however it ends, so that no "Marca : ..." of
  // this run (or of one nested in its expressions) stays on the screen behind it.
  WorkRows workRows(s);
  std::vector<std::string> shown;
  // Counts the records with a failed step or a non-empty mesajEroare.
  int erroneous = 0;
  try {
    for (xopGoTop(s); !xopEof(s); xopSkip(s)) {
      showProgress(s, run.f, display, shown);
      engine::clearUnmatched(s);
      const int before = run.failed;
      // A failed step abandons the rest of this record's steps, but the walk goes on.
      for (const Value& c : steps.steps)
        if (!run.step(c)) break;
      // Steps may change the selected area, so it is set back before mesajEroare.
      areas.selectArea(run.f.area);
      if (run.failed != before ||
          !engine::mesajEroare(s, *run.f.components, run.f.code, false).empty())
        ++erroneous;
    }
  } catch (const xbase::Abort&) {
    // The run's abort scope: what was written stays, the run did not complete.
    if (dbf::Table* t = areas.table(run.f.area)) t->commit();
    // The abort path still writes the changes out before reporting that the run did not complete.
    areas.flushAll();
    return false;
  }
  if (erroneous > 0) {
    const Value* batch = s.variable("APELBAT");
    Value* errors = s.variable("APELBATERR");
    // In a batch run (APELBAT .T.), {code, title, count} is appended to APELBATERR when it is an
    // array; otherwise a warning shows the count.
    if (batch && batch->isLogical() && batch->boolean()) {
      if (errors && errors->isArray())
        errors->items().push_back(
            Value::array({Value::character(run.f.code), Value::character(run.f.title),
                          Value::integer(erroneous)}));
    } else {
      char count[16];
      // %4d right-aligns the count in four columns: 3 becomes "   3".
      std::snprintf(count, sizeof count, "%4d", erroneous);
      ui::mesWar(s, "Nr. articole cu erori/avertismente in " + run.f.title + ":" + count, 0.0);
    }
  }
  // Changes are written out even when records had errors.
  if (dbf::Table* t = areas.table(run.f.area)) t->commit();
  areas.flushAll();
  return true;
}

// Runs one operation on the current record. With inForm the caller's variables already hold the
// form, so none are declared, salInit is skipped and the mode gains 'x'.
bool salCalcA(xbase::Session& s, const std::string& number, bool inForm) {
  auto file = editedFile(s);
  if (!file) return false;
  std::optional<xbase::PrivateScope> scope;
  if (!inForm) {
    scope.emplace(s);
    declareFormVariables(s, *scope, *file);
  }
  s.assign("X_OPER", Value::character("O"));
  // The number is trimmed and left-padded with '0' to two characters: "3" gives "03".
  auto op =
      findLayout(s, file->code, kKindOperation, xbase::padLeft(xbase::alltrim(number), 2, '0'));
  if (!op) {
    ui::mesErr(s, "Modificari de alt utilizator. OPERATIE ABANDONATA !", 0.0);
    // A missing layout is reported, and true is still returned.
    return true;
  }
  // When access is refused, nothing runs and true is returned.
  if (!core::accessTest(s, "O", op->hasFlag('R') ? "R" : "")) return true;
  dbf::Table& t = *file->table;
  // Unless the operation has flag '-', the user confirms. The prompt shows the first index
  // component's label and value, then the explanation lines without trailing blank lines. The
  // default answer is " Da " with flag 'D', else " Nu ", and any answer but the first cancels.
  if (!op->hasFlag('-')) {
    std::vector<std::string> lines;
    for (const auto& c : *file->components)
      if (c.indexOrder == 1 && c.fieldPos > 0 && !t.eof()) {
        lines = {"",
                 xbase::rtrim(c.tg) + " : " +
                     xbase::rtrim(xbase::transform(s, t.getField(c.fieldPos), "")),
                 ""};
        break;
      }
    for (const auto& e : op->expl) lines.push_back(e);
    while (!lines.empty() && xbase::rtrim(lines.back()).empty()) lines.pop_back();
    int chosen = 0;
    if (!ui::askOptions(s, "", op->name, lines, {" Da ", " Nu "}, op->hasFlag('D') ? 1 : 2,
                        &chosen) ||
        chosen != 1)
      return true;
  }
  std::string mode = op->hasFlag('R') ? "R" : "W";
  if (inForm) mode += "x";
  Run run{s, *file, mode};
  xbase::PrivateScope modeScope(s);
  modeScope.declare("SAL_OPMODE", Value::character(mode));
  if (!inForm) salInit(s, run.f);
  Closures steps = compileSteps(s, *op, run.f.code);
  const bool readOnly = op->hasFlag('R');
  const std::uint32_t recno = t.eof() ? 0 : t.recno();
  // A read-only operation needs no lock. A writing one needs the current record locked, so at eof
  // nothing runs.
  bool locked = readOnly || (recno && t.lockRecord(recno, true));
  // The steps run between a "<" and a ">" log event. If the log lock cannot be taken, no step runs
  // and any record lock taken is released.
  if (locked && data::logLock(s)) {
    data::logEvent(s, "<", std::nullopt, op->name);
    data::logUnlock(s);
    engine::clearUnmatched(s);
    for (const Value& c : steps.steps)
      if (!run.step(c)) break;
    // Run::step sees this lock as held and leaves it, so it is released here.
    if (!readOnly) t.unlock();
    if (data::logLock(s)) {
      data::logEvent(s, ">");
      data::logUnlock(s);
    }
  } else if (locked && !readOnly) {
    t.unlock();
  }
  // The messages come ';'-separated. Those starting with "**" show as errors and the rest as
  // warnings: "**A;B" gives the error "**A", then the warning "B".
  std::string messages = engine::mesajEroare(s, *run.f.components, run.f.code, true);
  std::size_t start = 0;
  while (start < messages.size()) {
    std::size_t end = messages.find(';', start);
    std::string m =
        messages.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (m.rfind("**", 0) == 0)
      ui::mesErr(s, m, 0.0);
    else
      ui::mesWar(s, m, 0.0);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

void registerCalcRunFunctions(xbase::Session& s) {
  // The file verbs are registered together with the run functions.
  registerCalcFileVerbs(s);
  using Args = std::span<Value>;
  s.registerFunction("XOP_BLD_OBJ", [](xbase::Session& s, Args a) {
    const Value& v = xbase::lib::argAt(a, 0);
    // A non-text argument becomes "", which leaves the filter inactive.
    xopBuildFilter(s, v.isText() ? v.text() : "");
    return Value();
  });
  s.registerFunction("XOP_GOTOP", [](xbase::Session& s, Args) {
    xopGoTop(s);
    return Value();
  });
  s.registerFunction("XOP_SKIP", [](xbase::Session& s, Args) {
    xopSkip(s);
    return Value();
  });
  s.registerFunction("XOP_EOF", [](xbase::Session& s, Args) { return Value::logical(xopEof(s)); });
  s.registerFunction("XOP_FILTER", [](xbase::Session& s, Args a) {
    const Value& v = xbase::lib::argAt(a, 0);
    return Value::logical(xopFilter(s, v.isText() ? v.text() : ""));
  });
  s.registerFunction("SAL_CALCN", [](xbase::Session& s, Args a) {
    return Value::logical(salCalcN(s, xbase::lib::argAt(a, 0)));
  });
  s.registerFunction("SAL_CALCA", [](xbase::Session& s, Args a) {
    const Value& n = xbase::lib::argAt(a, 0);
    const Value& inForm = xbase::lib::argAt(a, 1);
    // A number becomes the text of its integer part: 3.7 gives "3", and later "03".
    std::string number = n.isText()     ? n.text()
                         : n.isNumber() ? std::to_string(static_cast<int>(n.num()))
                                        : "";
    // inForm holds only for a logical .T. argument.
    return Value::logical(salCalcA(s, number, inForm.isLogical() && inForm.boolean()));
  });
}

}  // namespace payora::workspace
