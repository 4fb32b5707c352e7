// The definition form: the fields of a component, which of them the purpose lets the user
// change, the rule of each field checked as it is left, and the save at the end.
#include "engine/dictionary_window_form.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

#include "core/payroll_catalogue.h"
#include "engine/component.h"
#include "engine/dictionary_form_help.h"
#include "engine/dictionary_listings.h"
#include "engine/dictionary_picklist.h"
#include "engine/dictionary_window.h"
#include "engine/engine_util.h"
#include "engine/formula_compile.h"
#include "engine/formula_help.h"
#include "platform/term/keys.h"
#include "platform/xbase/lib/text.h"
#include "ui/form_field.h"
#include "ui/form_picklists.h"
#include "ui/form_validators.h"
#include "ui/form_window.h"
#include "ui/keys.h"
#include "ui/messages.h"
#include "ui/ui_state.h"

namespace payora::engine {

using xbase::Value;
namespace k = term::key;

namespace {

// Form order of the fields.
enum Field {
  kCode,
  kName,
  kType,
  kWidth,
  kDecimals,
  kCond,
  kListKind,
  kListCode,
  kFval,
  kFini,
  kFF,
  kTF,
  kFG,
  kTG,
  kLL,
  kTL1,
  // Four list-title fields follow kTL1, so there are 19 fields in all.
  kFieldCount = kTL1 + 4,
};

// The width that passes the rules for each type. Types other than N, D and M get 10.
int defaultWidth(char type) {
  switch (type) {
    case 'N':
      return 12;
    case 'D':
      return 10;
    case 'M':
      return 78;
    default:
      return 10;
  }
}

// `d` with the fields after `upTo` at values that pass their rules, so that a check of the
// whole definition speaks only of the fields up to `upTo`.
Definition probe(const Definition& d, int upTo) {
  // Members from the field after `upTo` on are set to values the rules accept: type N, its default
  // width, decimals 10 for a memo and 0 otherwise, and all other members emptied. For example,
  // upTo = kWidth keeps type and width and clears everything from the condition on. The titles tf,
  // tg and tl are never reset.
  Definition p = d;
  if (upTo < kType) p.type = 'N';
  if (upTo < kWidth) p.width = defaultWidth(p.type);
  if (upTo < kDecimals) p.decimals = p.type == 'M' ? 10 : 0;
  if (upTo < kCond) p.cond.clear();
  if (upTo < kListKind) p.listKind = ' ';
  if (upTo < kListCode) p.listCode.clear();
  if (upTo < kFval) p.fval.clear();
  if (upTo < kFini) p.fini.clear();
  if (upTo < kFF) p.ff.clear();
  if (upTo < kFG) p.fg.clear();
  if (upTo < kLL) p.ll.clear();
  return p;
}

// What a typed formula is checked against: the file's components, with the one being defined
// among them (a new one is not in the dictionary yet).
FormulaEntry entryFor(xbase::Session& s, const Definition& d, std::shared_ptr<ComponentList>& own) {
  // `own` receives the list the entry points into, so it must outlive the entry; `e.own` is only a
  // raw pointer.
  FormulaEntry e;
  e.fileCode = currentFileCode(s);
  e.type = d.type;
  ComponentListRef list = componentList(s);
  // A copy of the session's list, so adding the component being defined does not change the shared
  // list.
  own = std::make_shared<ComponentList>(list ? *list : ComponentList{});
  std::string self = xbase::padRight(xbase::upper(xbase::rtrim(d.code)), 6);
  // The component is added only when its code is not empty and not yet in the list, i.e. for a new
  // one.
  if (!xbase::rtrim(self).empty() && !findComponent(*own, self)) {
    Component c;
    c.code = self;
    c.type = d.type;
    c.width = d.width;
    c.decimals = d.decimals;
    c.name = d.name;
    own->push_back(std::move(c));
  }
  e.own = own.get();
  // The component being defined always counts as existing. Any other code must come back from the
  // dictionary with exactly that code.
  e.exists = [&s, self](std::string_view code) {
    std::string c = xbase::padRight(xbase::upper(code), 6);
    if (c == self) return true;
    auto found = readDefinition(s, c);
    return found && xbase::padRight(xbase::upper(xbase::rtrim(found->code)), 6) == c;
  };
  return e;
}

std::string formulaMessage(xbase::Session& s, const Definition& d, int field) {
  std::shared_ptr<ComponentList> own;
  FormulaEntry e = entryFor(s, d, own);
  // kFval is checked as a validation formula; any other field as an initialisation formula.
  if (field == kFval) return checkFormula(s, FormulaField::Validation, d.fval, e);
  return checkFormula(s, FormulaField::Initialisation, d.fini, e);
}

// Every purpose other than Add and Attach, View and Delete included, maps to Edit.
FormMode modeOf(FormPurpose p) {
  switch (p) {
    case FormPurpose::Add:
      return FormMode::Add;
    case FormPurpose::Attach:
      return FormMode::Attach;
    default:
      return FormMode::Edit;
  }
}

}  // namespace

std::string definitionFieldMessage(xbase::Session& s, const Definition& d, FormMode mode, int field,
                                   std::string* warning) {
  // The list code is checked with its kind, which alone passes only with a code.
  int before = field == kListCode ? kCond : field - 1;
  // When an earlier field already breaks the rules, this field says nothing, so each error is
  // reported once, on its own field. For example, leaving the decimals with a bad width returns ""
  // here.
  if (field > kCode && !checkDefinition(s, probe(d, before), mode).empty()) return "";
  std::string w;
  std::string now = checkDefinition(s, probe(d, field), mode, &w);
  // The kind of list is checked alone: its code comes next.
  if (field == kListKind && now != "Eroare, tastati: D sau N !") now.clear();
  // Only the width reports a warning.
  if (field == kWidth && warning) *warning = w;
  if (!now.empty()) return now;
  // The typed-formula check runs only after the rules pass, and never while attaching.
  if ((field == kFval || field == kFini) && mode != FormMode::Attach)
    return formulaMessage(s, d, field);
  return "";
}

std::string definitionFormMessage(xbase::Session& s, const Definition& d, FormMode mode,
                                  std::string* warning) {
  if (std::string m = checkDefinition(s, d, mode, warning); !m.empty()) return m;
  // Attach and Export skip the formula checks. Those modes do not edit the formulas.
  if (mode == FormMode::Attach || mode == FormMode::Export) return "";
  for (int f : {static_cast<int>(kFval), static_cast<int>(kFini)})
    if (std::string m = formulaMessage(s, d, f); !m.empty()) return m;
  return "";
}

std::string definitionTitle(xbase::Session& s, FormPurpose purpose, bool open) {
  const char* prefix = "     VIZUALIZARE CIMP / ";
  switch (purpose) {
    case FormPurpose::Edit:
    case FormPurpose::Attach:
      prefix = "     MODIFICARE CIMP / ";
      break;
    case FormPurpose::Add:
      prefix = "     ADAUGARE CIMP / ";
      break;
    case FormPurpose::Delete:
      prefix = "     STERGERE CIMP / ";
      break;
    default:
      break;
  }
  std::string title;
  // The title is the title column of the current row of X_FISIERE (1-based). A row out of range
  // leaves the prefix alone.
  if (const Value* rows = s.variable("X_FISIERE"); rows && rows->isArray()) {
    int row = currentRow(s);
    if (row >= 1 && row <= static_cast<int>(rows->items().size()))
      title = xbase::alltrim(
          core::rowText(rows->items()[static_cast<std::size_t>(row) - 1], core::kRowTitle));
  }
  // The prefix's trailing spaces go when there is no title. The text is centred in 68 columns and
  // followed by the open or closed mark.
  return xbase::padCenter(xbase::rtrim(prefix + title), 68) + (open ? "[Deschis]" : "[Inchis]");
}

namespace {

// The values the form edits, one per field, and the definition they make.
struct FormValues {
  // One value per field, indexed by Field.
  std::array<Value, kFieldCount> v;
  // The form's fields, kept so that code can repaint them after changing their values.
  std::array<ui::FieldRef, kFieldCount> fields;
  // The definition loaded, which supplies every member the form does not show.
  Definition base;

  // Padded and cut to the width, so each field always edits exactly that many characters.
  static Value text(const std::string& t, int width) {
    return Value::character(xbase::padRight(t, width).substr(0, static_cast<std::size_t>(width)));
  }
  void load(const Definition& d) {
    base = d;
    v[kCode] = text(d.code, 6);
    v[kName] = text(d.name, 30);
    v[kType] = text(std::string(1, d.type), 1);
    v[kWidth] = Value::number(d.width, 3, 0);
    v[kDecimals] = Value::number(d.decimals, 2, 0);
    v[kCond] = text(d.cond, 6);
    v[kListKind] = text(std::string(1, d.listKind), 1);
    v[kListCode] = text(d.listCode, 12);
    v[kFval] = text(d.fval, 100);
    v[kFini] = text(d.fini, 100);
    v[kFF] = text(d.ff, 20);
    v[kTF] = text(d.tf, 50);
    v[kFG] = text(d.fg, 20);
    v[kTG] = text(d.tg, 20);
    v[kLL] = text(d.ll, 15);
    for (int i = 0; i < 4; ++i) v[kTL1 + i] = text(d.tl[static_cast<std::size_t>(i)], 50);
  }
  // A value of the wrong type reads as empty text or 0.
  std::string str(int f) const { return v[f].isText() ? v[f].text() : std::string(); }
  int num(int f) const { return v[f].isNumber() ? static_cast<int>(v[f].num()) : 0; }
  char type() const {
    std::string t = str(kType);
    return t.empty() ? ' ' : t[0];
  }
  Definition definition() const {
    Definition d = base;
    // The code, condition, window-flag and list-flag values are upper-cased.
    d.code = xbase::upper(str(kCode));
    d.name = str(kName);
    d.type = type();
    d.width = num(kWidth);
    d.decimals = num(kDecimals);
    d.cond = xbase::upper(str(kCond));
    std::string kind = str(kListKind);
    d.listKind = kind.empty() ? ' ' : kind[0];
    d.listCode = str(kListCode);
    // An N list code is lower-cased and padded to 4; a D code is upper-cased and trimmed. For
    // example, "Abc" with kind N becomes "abc ".
    if (d.listKind == 'N') d.listCode = xbase::padRight(xbase::lower(xbase::rtrim(d.listCode)), 4);
    if (d.listKind == 'D') d.listCode = xbase::upper(xbase::rtrim(d.listCode));
    // The formulas lose their trailing blanks, so an all-blank formula is empty.
    d.fval = xbase::rtrim(str(kFval));
    d.fini = xbase::rtrim(str(kFini));
    d.ff = str(kFF);
    d.tf = str(kTF);
    d.fg = xbase::upper(str(kFG));
    d.tg = str(kTG);
    d.ll = xbase::upper(str(kLL));
    for (int i = 0; i < 4; ++i) d.tl[static_cast<std::size_t>(i)] = str(kTL1 + i);
    return d;
  }
};

// The editor buffer is reloaded from the value before the field is drawn. Otherwise a value
// changed by code, rather than by typing, would not show. A missing field is skipped.
void repaint(xbase::Session& s, const ui::FieldRef& f) {
  if (!f) return;
  f->editor.load(s, f->get(s), f->picture);
  ui::displayField(s, *f);
}

// Which fields the purpose lets the user change (before the type's own locks).
bool editableIn(FormPurpose p, int field, const Definition& d) {
  switch (p) {
    case FormPurpose::View:
    case FormPurpose::Delete:
      return false;
    case FormPurpose::Add:
      return true;
    case FormPurpose::Attach:
      // Attaching opens only the fields from the file-window flag on: windows, forms, lists and
      // their titles.
      return field >= kFF;
    case FormPurpose::Edit:
      // In Edit the code and type are fixed. The width is locked for a date or a reserved width.
      // The decimals are open for an N without a reserved width and always for a memo, where they
      // hold the window length.
      if (field == kCode || field == kType) return false;
      if (field == kWidth) return d.type != 'D' && !d.reservedWidth;
      if (field == kDecimals) return (d.type == 'N' && !d.reservedWidth) || d.type == 'M';
      return true;
  }
  return false;
}

// F1 on a field: the component pick list for the condition, the formula help for the formulas,
// the file's windows, forms or lists for a flag field, and the titles filled from the name.
Value fieldHelp(const std::shared_ptr<FormValues>& vals, int field) {
  std::weak_ptr<FormValues> weak = vals;  // the values hold the fields that hold this block
  // Each help block runs only while the values exist, and it always reports success.
  auto block = [weak](std::function<void(xbase::Session&, FormValues&)> fn) {
    return ui::actionBlock([weak, fn](xbase::Session& s) {
      if (auto v = weak.lock()) fn(s, *v);
      return Value::logical(true);
    });
  };
  switch (field) {
    case kCond:
      return block([](xbase::Session& s, FormValues&) {
        hlpCmps(s, std::nullopt, std::nullopt, std::nullopt, Value(), currentFileCode(s));
      });
    case kFval:
    case kFini:
      return block([](xbase::Session& s, FormValues&) { hlpFormule(s, 5, 10, "cfpa"); });
    case kFF:
    case kFG:
    case kLL:
      return block([field](xbase::Session& s, FormValues& v) {
        // Each flag field passes its own kind of pick list. The list flag is 15 wide; the window
        // and form flags are 20.
        const char kind = field == kFF ? '2' : field == kFG ? '3' : '5';
        pickLayoutFlag(s, currentFileCode(s), kind, v.str(field), field == kLL ? 15 : 20);
      });
    case kTF:
      return block([](xbase::Session& s, FormValues& v) {
        // The title made from the current name and width is typed into the field.
        ui::typeIntoField(s, windowTitleFromName(v.str(kName), v.num(kWidth)));
      });
    case kTG:
      return block([](xbase::Session& s, FormValues& v) {
        ui::typeIntoField(s, labelFromName(v.str(kName)));
      });
    default:
      break;
  }
  if (field >= kTL1 && field < kTL1 + 4)
    return block([field](xbase::Session& s, FormValues& v) {
      auto lines = listTitlesFromName(v.str(kName), v.num(kWidth));
      // The other three titles are set at once; the one being edited takes its line as typed.
      for (int i = 0; i < 4; ++i) {
        if (kTL1 + i == field) continue;
        v.v[kTL1 + i] = FormValues::text(lines[static_cast<std::size_t>(i)], 50);
        repaint(s, v.fields[kTL1 + i]);
      }
      ui::typeIntoField(s, lines[static_cast<std::size_t>(field - kTL1)]);
    });
  // Fields without help get nil, so no pick list is attached to them.
  return Value();
}

}  // namespace

bool conditionEditable(xbase::Session& s, const std::string& code, const std::string& fexp) {
  // With no export code given, these are the calculation formulas. The condition is free when
  // there are none, or when the only one is the "~" catch-all.
  auto formulas = componentFormulas(s, code, fexp);
  return formulas.empty() || (formulas.size() == 1 && formulas[0].tipf.starts_with("~"));
}

namespace {

// After the condition changed, the single catch-all formula is keyed again with "~" repeated
// to the new condition's width (30 without a condition). The new key is written before the old
// one goes, so that a failure never loses the formula.
void rekeyCatchAll(xbase::Session& s, const Definition& d) {
  // The two-blank export code selects the calculation formulas.
  auto formulas = componentFormulas(s, d.code, "  ");
  if (formulas.size() != 1 || !formulas[0].tipf.starts_with("~")) return;
  int width = 30;
  if (std::string cond = xbase::rtrim(d.cond); !cond.empty())
    if (auto c = readDefinition(s, cond)) width = std::clamp(c->width, 1, 30);
  FormulaValues next = formulas[0];
  next.tipf = std::string(static_cast<std::size_t>(width), '~');
  // Keys equal once padded to 30 need no change.
  if (xbase::padRight(next.tipf, 30) == xbase::padRight(formulas[0].tipf, 30)) return;
  OpResult added = addFormula(s, next);
  if (!added.ok) {
    if (!added.message.empty()) ui::mesErr(s, added.message, 0.0);
    return;
  }
  OpResult gone = deleteFormula(s, formulas[0]);
  if (!gone.ok && !gone.message.empty()) ui::mesErr(s, gone.message, 0.0);
}

}  // namespace

bool runDefinitionForm(xbase::Session& s, Definition& d, FormPurpose purpose,
                       const std::function<bool()>& whileShown) {
  auto fv = std::make_shared<FormValues>();
  fv->load(d);
  // The fields' blocks hold the values and the values hold the fields: the cycle is cut when
  // the form is gone, on every way out.
  struct CutCycle {
    std::shared_ptr<FormValues> values;
    // Clearing the fields drops the blocks that hold the values, so both can be freed.
    ~CutCycle() { values->fields = {}; }
  } cutCycle{fv};
  const bool editing =
      purpose == FormPurpose::Add || purpose == FormPurpose::Edit || purpose == FormPurpose::Attach;
  FormMode mode = modeOf(purpose);
  // formulasAfterSave records that Tab was pressed on a new component before it was saved.
  bool saved = false, formulasAfterSave = false;

  auto& scr = ui::console(s).screen();
  const int cols = scr.maxCol() + 1;
  const int inner = std::min(cols - 2, 78);
  const int left = (cols - inner - 2) / 2;
  const int top = 1;
  // Long fields scroll when wider than this room. With inner 78 the room is 51, so the 100-wide
  // formulas scroll in 51 columns and the 50-wide titles fit as they are.
  const int wide = std::max(10, inner - 27);  // room of the long fields

  xbase::ArrayData items;
  auto label = [&](int row, int col, const std::string& text) {
    items.push_back(ui::textItem(row, col, text));
  };
  // The text is a block, so the label is computed again each time it is painted.
  auto label2 = [&](int row, int col, std::function<std::string()> text) {
    Value it = ui::textItem(
        row, col, ui::actionBlock([text](xbase::Session&) { return Value::character(text()); }));
    items.push_back(it);
    return it;
  };
  auto add = [&](int field, int row, int col, std::string picture) {
    auto vals = fv;
    // Each field is checked against the definition built from all values as they are now. A
    // warning shows only when there is no error.
    Value valid = ui::validBlock([vals, field, mode](xbase::Session& s, const Value&, bool) {
      std::string warning;
      std::string m = definitionFieldMessage(s, vals->definition(), mode, field, &warning);
      if (m.empty() && !warning.empty()) ui::mesWar(s, warning);
      return ui::qValid(s, m.empty(), m);
    });
    ui::FieldRef f = ui::newFieldOver(fv->v[static_cast<std::size_t>(field)], row, col,
                                      "CMPS_" + std::to_string(field), std::move(picture), valid);
    // Fields the purpose locks are display-only, and only fields the user can change get help
    // lists.
    if (!editing || !editableIn(purpose, field, d))
      f->slot(ui::kCargoStatus) = Value::integer(ui::kStatusDisplay);
    else if (Value pick = fieldHelp(vals, field); !pick.isNil())
      f->slot(ui::kCargoPickList) = pick;
    fv->fields[static_cast<std::size_t>(field)] = f;
    items.push_back(ui::item(f));
    return f;
  };
  auto scroll = [&](int width) {
    // An empty picture lets a field that fits keep its own width.
    return width > wide ? "@S" + std::to_string(wide) : std::string();
  };

  label(1, 1, "Cimp          :");
  add(kCode, 1, 17, "@!");
  label(1, 26, "Denumire cimp      :");
  add(kName, 1, 47, "");
  label(2, 1, "Tip           :");
  auto typeField = add(kType, 2, 17, "!");
  Value widthLabel = label2(2, 26, [fv] {
    return std::string(fv->type() == 'M' ? "Latime text        :" : "Latime cimp        :");
  });
  add(kWidth, 2, 47, "999");
  Value decimalsLabel = label2(
      2, 53, [fv] { return std::string(fv->type() == 'M' ? "Lung.fer.text:" : "     Zecimale:"); });
  add(kDecimals, 2, 68, "99");
  label(3, 1, "Cimp conditie :");
  auto condField = add(kCond, 3, 17, "@!");
  label(4, 1, "Dictionar/Nomenclat:");
  auto kindField = add(kListKind, 4, 22, "!");
  Value codeLabel = label2(4, 26, [fv] {
    std::string k = fv->str(kListKind);
    return std::string(!k.empty() && k[0] == 'N' ? "Fisier  :" : "Rubrica :");
  });
  add(kListCode, 4, 36, "@!");
  label(5, 1, "Formula validare       :");
  add(kFval, 5, 26, scroll(100));
  label(6, 1, "Formula initializare   :");
  add(kFini, 6, 26, scroll(100));
  label(7, 1, "Fereastra fisier       :");
  auto ffField = add(kFF, 7, 26, "@!");
  label(8, 1, "Titlu fereastra fisier :");
  auto tfField = add(kTF, 8, 26, scroll(50));
  label(9, 1, "Fereastra articol      :");
  add(kFG, 9, 26, "@!");
  label(10, 1, "Eticheta in articol    :");
  add(kTG, 10, 26, "");
  label(11, 1, "Lista                  :");
  add(kLL, 11, 26, "@!");
  for (int i = 0; i < 4; ++i) {
    label(12 + i, 1, "Titlu lista " + std::to_string(i + 1) + "          :");
    add(kTL1 + i, 12 + i, 26, scroll(50));
  }

  // The type sets what goes with it; the memo's file-window flags are locked empty.
  auto vals = fv;
  // Only a new component can change its type.
  if (editing && purpose == FormPurpose::Add) {
    char before = fv->type();
    auto previous = std::make_shared<char>(before);
    typeField->valid =
        ui::validBlock([vals, previous, mode](xbase::Session& s, const Value&, bool) {
          char t = vals->type();
          std::string m = definitionFieldMessage(s, vals->definition(), mode, kType);
          if (!m.empty()) return ui::qValid(s, false, m);
          // A new type sets its defaults. N gets width 12 with 0 decimals; M gets width 78, window
          // length 10 and empty file-window flag and title; D gets width 10; any other type keeps
          // its width with 0 decimals.
          if (t != *previous) {
            if (t == 'N') {
              vals->v[kWidth] = Value::number(12, 3, 0);
              vals->v[kDecimals] = Value::number(0, 2, 0);
            } else if (t == 'M') {
              vals->v[kWidth] = Value::number(78, 3, 0);
              vals->v[kDecimals] = Value::number(10, 2, 0);
              vals->v[kFF] = FormValues::text("", 20);
              vals->v[kTF] = FormValues::text("", 50);
            } else if (t == 'D') {
              vals->v[kWidth] = Value::number(10, 3, 0);
              vals->v[kDecimals] = Value::number(0, 2, 0);
            } else {
              vals->v[kDecimals] = Value::number(0, 2, 0);
            }
            *previous = t;
            // These four fields changed behind the editor, so they are drawn again.
            for (int f : {kWidth, kDecimals, kFF, kTF}) repaint(s, vals->fields[f]);
          }
          // A type that passed its rule is accepted as typed.
          return true;
        });
    auto locked = [vals](std::function<bool(char)> open) {
      return ui::actionBlock(
          [vals, open](xbase::Session&) { return Value::logical(open(vals->type())); });
    };
    // A date's width is fixed, and a memo cannot be shown in the file's window, so these fields
    // are skipped while the type says so.
    fv->fields[kWidth]->when = locked([](char t) { return t != 'D'; });
    ffField->when = locked([](char t) { return t != 'M'; });
    tfField->when = locked([](char t) { return t != 'M'; });
  }
  // In Edit the condition changes only while conditionEditable allows it.
  if (purpose == FormPurpose::Edit)
    condField->when = ui::actionBlock(
        [code = d.code](xbase::Session& s) { return Value::logical(conditionEditable(s, code)); });
  // The labels that follow the type and the list kind are painted again when they change.
  typeField->slot(ui::kCargoDependents) =
      ui::actionBlock([widthLabel, decimalsLabel](xbase::Session&) {
        return Value::array({widthLabel, decimalsLabel});
      });
  kindField->slot(ui::kCargoDependents) =
      ui::actionBlock([codeLabel](xbase::Session&) { return Value::array({codeLabel}); });

  std::string title = definitionTitle(s, purpose, d.open);
  // 15 rows of fields plus 6 rows of frame, title, rule and margins.
  int height = 15 + 6;
  auto w = ui::newGetWindow(s, "", top, left, top + height - 1, left + inner + 1, title,
                            Value::character("GET"), Value::array(std::move(items)));

  // View and Delete show the form and run `whileShown`; its result is what the window's run
  // returns. These purposes never report a save.
  if (!editing) {
    w->onRun = [&](ui::Window&) { return Value::logical(whileShown ? whileShown() : true); };
    ui::popupWindow(s, w);
    return false;
  }

  // `current` tracks the last definition saved, and the condition change is measured against it.
  Definition current = d;
  w->formHook = [&](ui::Window&) {
    Definition next = fv->definition();
    std::string warning;
    if (std::string m = definitionFormMessage(s, next, mode, &warning); !m.empty()) {
      ui::mesErr(s, m, 0.0);
      return Value::logical(false);
    }
    // The whole form is checked above before anything is written.
    OpResult r = saveDefinition(s, next, mode);
    if (!r.ok) {
      if (!r.message.empty()) ui::mesErr(s, r.message, 0.0);
      // Another user's change ends the form; anything else lets the user correct it.
      return Value::logical(r.message.rfind("Modificari de alt", 0) == 0);
    }
    if (!r.message.empty()) ui::mesWar(s, r.message, 0.0);
    // A changed condition re-keys the single catch-all calculation formula. This runs only after
    // the definition was saved.
    if (purpose == FormPurpose::Edit && xbase::rtrim(next.cond) != xbase::rtrim(current.cond))
      rekeyCatchAll(s, next);
    saved = true;
    current = next;
    return Value::logical(true);
  };
  // Tab and Shift Tab go to the formula window; a new component is saved first.
  const std::string code = d.code;
  // A new component queues Ctrl W, so the form ends through its save hook; the formulas open after
  // it. Otherwise the formula window opens at once, editable only in Edit, so Attach sees the
  // formulas read-only.
  auto toFormulas = [&, purpose](const std::string&, int, const std::string&) {
    if (purpose == FormPurpose::Add) {
      formulasAfterSave = true;
      ui::qKeyboard(s, {k::kCtrlW});
    } else {
      opCmpf(s, code, purpose == FormPurpose::Edit);
    }
    return Value::logical(true);
  };
  ui::setFuncKey(s, w, ui::newKey(k::kTab, "Tab        - Formule de calcul", toFormulas));
  ui::setFuncKey(s, w, ui::newKey(k::kShiftTab, "", toFormulas));
  ui::readForm(s, w);
  // Without a save, `d` is left as it was.
  if (!saved) return false;
  d = current;
  if (purpose == FormPurpose::Add) {
    // The new component goes on in the change form.
    if (auto stored = readDefinition(s, d.code)) {
      // The component is re-read as stored, so the change form starts from the saved record.
      d = *stored;
      // Tab asked for the formulas: they open over the change form.
      if (formulasAfterSave) ui::qKeyboard(s, {k::kTab});
      Definition again = d;
      // The change form edits a copy. `d` stays the definition read after the add, whatever the
      // change form saves.
      runDefinitionForm(s, again, FormPurpose::Edit);
    }
  }
  return true;
}

}  // namespace payora::engine
