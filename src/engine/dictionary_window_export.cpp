// The export mode of the dictionary: the definition form reduced to what an export needs (code,
// name, type, width, decimals and the component's condition for that export) and the window of
// the component's export formulas for that export with the form "FORMULA EXPORT", one line per
// export column with its Formula 1 and Formula 2.
#include <algorithm>
#include <memory>
#include <vector>

#include "data/access.h"
#include "engine/component.h"
#include "engine/dictionary_formula_window.h"
#include "engine/dictionary_listings.h"
#include "engine/dictionary_tables.h"
#include "engine/dictionary_window.h"
#include "engine/dictionary_window_form.h"
#include "engine/engine_util.h"
#include "engine/export_formula.h"
#include "engine/export_layouts.h"
#include "platform/dbf/work_areas.h"
#include "platform/term/keys.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/lib/text.h"
#include "ui/form_field.h"
#include "ui/form_validators.h"
#include "ui/form_window.h"
#include "ui/keys.h"
#include "ui/list_window.h"
#include "ui/messages.h"
#include "ui/ui_state.h"

namespace payora::engine {

using xbase::Value;
namespace k = term::key;

namespace {

// The rows a form window takes besides its fields: frame, title, rule and margins.
constexpr int kFrameRows = 6;

// Goes through the exports listed in the current file's dictionary and returns the title of the
// one with this code. When the code is not listed, the code itself is returned, so the form's
// "Export" line always shows something.
std::string exportTitle(xbase::Session& s, const std::string& exportCode) {
  for (const auto& e : dictionaryExports(s, currentFileCode(s)))
    if (e.code == exportCode) return e.title;
  return exportCode;
}

// Returns the component's formulas stored under this export code. These are the rows the formula
// window lists.
std::vector<FormulaValues> readExportFormulas(xbase::Session& s, const std::string& code,
                                              const std::string& exportCode) {
  return componentFormulas(s, code, exportCode);
}

// The export's condition component as the form checks it: empty, or a code component of the
// same file no wider than 30.
std::string conditionMessage(xbase::Session& s, const std::string& cond) {
  // The code is upper-cased and right-trimmed before the lookup, so "abc   " and "ABC" name the
  // same component.
  std::string c = xbase::rtrim(xbase::upper(cond));
  if (c.empty()) return "";
  auto d = readDefinition(s, c);
  // The definition found must carry exactly this code (compared padded to 6), and the code must
  // begin with the current file's code. Otherwise the condition counts as nonexistent.
  if (!d || pad6(d->code) != pad6(c) || !c.starts_with(currentFileCode(s)))
    return "Cimp conditie inexistent !";
  if (d->type != 'C') return "Cimp conditie trebuie sa fie de tip C !";
  // The 30 limit matches the 30-character key (tipf) that the export formulas are stored under.
  if (d->width > 30) return "Lungime cimp conditie sa fie <= 30 !";
  return "";
}

// The form "FORMULA EXPORT": true when the formula was saved or deleted.
bool exportFormulaForm(xbase::Session& s, const Definition& d, const std::string& exportCode,
                       FormulaValues f, FormulaPurpose purpose,
                       const std::vector<FormulaValues>& existing) {
  const int ei = exportIndex(exportCode);
  // An unknown export (index -1) gives the condition of an empty component code.
  const FormulaCondition c = formulaCondition(s, ei < 0 ? std::string() : d.exportCond[ei]);
  // Shared, so that the condition items and the save closure below read and write the same value.
  auto tipf = std::make_shared<Value>(conditionValue(c, f, purpose));
  // The two column lists as the form edits them.
  auto list1 = cmpeGetOper(s, f.text, 1), list2 = cmpeGetOper(s, f.text, 2);
  // Flattened into one array: list 1 fills entries 0 to kExportColumns-1 and list 2 the next
  // kExportColumns. Column i of list l is therefore at l*kExportColumns+i.
  auto values = std::make_shared<std::vector<Value>>();
  for (const auto* l : {&list1, &list2})
    for (const auto& item : *l) values->push_back(Value::character(item));
  const auto titles = cmpeGetTitle(s, exportCode, false);
  // The rows shown end at the last column that has a title or a formula in either list, with at
  // least 1. For example, titles through column 3 and a Formula 2 in column 5 give shown = 5.
  int shown = 1;
  for (int i = 0; i < kExportColumns; ++i)
    if (!xbase::rtrim(titles[static_cast<std::size_t>(i)]).empty() ||
        !xbase::rtrim(list1[static_cast<std::size_t>(i)]).empty() ||
        !xbase::rtrim(list2[static_cast<std::size_t>(i)]).empty())
      shown = i + 1;

  auto& scr = ui::console(s).screen();
  const int cols = scr.maxCol() + 1;
  // The window is at most 78 columns inside and is centred. Its height is the shown rows plus the
  // header rows plus the frame. For example, with 80 columns, 25 rows and shown = 5: inner 78,
  // left 0, height 13, top (25-13)/2 = 6.
  const int inner = std::min(cols - 2, 78);
  const int left = (cols - inner - 2) / 2;
  const int height = shown + 2 + kFrameRows;
  const int top = std::max(1, (scr.maxRow() + 1 - height) / 2);
  // Edit and Add open the fields. View and Delete show them read-only.
  const bool editing = purpose == FormulaPurpose::Edit || purpose == FormulaPurpose::Add;

  xbase::ArrayData items;
  const std::string fexp = xbase::padRight(exportCode, 2);
  addConditionItems(items, c, *tipf, "CMPE_TIPF", purpose, pad6(f.comp), fexp, existing);

  const int titleWidth = 20;
  const int formulaCol = 4 + titleWidth + 2;
  // Each formula column gets half of what is left after the titles, with at least 6. With inner
  // 78, formulaCol is 26 and room is (78-26-2)/2 = 25, so Formula 2 starts at column 52.
  const int room = std::max(6, (inner - formulaCol - 2) / 2);
  items.push_back(
      ui::textItem(2, formulaCol, xbase::padRight("Formula 1", room + 1) + "Formula 2"));
  // An empty formula passes. Any other formula is refused when the expression typing reports "UE"
  // for it.
  Value syntax = ui::validBlock([](xbase::Session& s, const Value& v, bool) {
    std::string t = xbase::alltrim(v.isText() ? v.text() : "");
    return ui::qValid(s, t.empty() || xbase::typeOf(s, t) != "UE", "Eroare de sintaxa !");
  });
  for (int i = 0; i < shown; ++i) {
    char nn[16];
    // The two-digit column number is used in the label and in the field id, e.g. CMPE_F105 for
    // Formula 1 of column 5.
    std::snprintf(nn, sizeof nn, "%02d", i + 1);
    std::string title =
        xbase::padRight(titles[static_cast<std::size_t>(i)], titleWidth).substr(0, titleWidth);
    items.push_back(ui::textItem(3 + i, 1, std::string(nn) + ". " + title + ":"));
    for (int l = 0; l < 2; ++l) {
      auto& v = (*values)[static_cast<std::size_t>(l * kExportColumns + i)];
      ui::FieldRef fld = ui::newFieldOver(v, 3 + i, formulaCol + l * (room + 1),
                                          "CMPE_F" + std::to_string(l + 1) + nn,
                                          "@S" + std::to_string(room), syntax);
      if (!editing) fld->slot(ui::kCargoStatus) = Value::integer(ui::kStatusDisplay);
      items.push_back(ui::item(fld));
    }
  }

  auto w = ui::newGetWindow(s, "", top, left, top + height - 1, left + inner + 1,
                            std::string(formulaTitlePrefix(purpose)) + "FORMULA EXPORT",
                            Value::character("GET"), Value::array(std::move(items)));
  // View and Delete end here: the caller learns whether the formula was deleted.
  if (!editing) return viewOrDeleteFormula(s, w, purpose, f);
  // The closure is the save step of the form. It builds the formula from the edited values and
  // stores it through the dictionary operations.
  return readFormulaForm(s, w, [&] {
    FormulaValues next = f;
    next.fexp = fexp;
    // The condition value is kept padded to 30, the width of the key.
    next.tipf = xbase::padRight(tipf->text(), 30);
    std::vector<std::string> l1, l2;
    // All kExportColumns entries of both lists are saved, not only the rows shown. Hidden columns
    // therefore keep their (empty) values.
    for (int i = 0; i < kExportColumns; ++i) {
      l1.push_back((*values)[static_cast<std::size_t>(i)].text());
      l2.push_back((*values)[static_cast<std::size_t>(kExportColumns + i)].text());
    }
    // Add creates a new formula; Edit replaces the existing one.
    return saveExportFormula(s, next, l1, l2, purpose == FormulaPurpose::Add);
  });
}

}  // namespace

void opCmpfExport(xbase::Session& s, const std::string& code, const std::string& exportCode,
                  bool editable) {
  // Without a definition for the code, no window is opened.
  auto def = readDefinition(s, code);
  if (!def) return;
  // The generic formula window supplies listing and key handling. This call gives it the export
  // formulas as rows and the "FORMULA EXPORT" form for each row. The definition it captures by
  // reference lives through the whole window.
  runFormulaWindow(
      s, code, exportCode, "Formule de export " + exportCode + " " + xbase::rtrim(code),
      "Formula export", editable, [&] { return readExportFormulas(s, code, exportCode); },
      [&](const FormulaValues& f, FormulaPurpose purpose, const std::vector<FormulaValues>& all) {
        return exportFormulaForm(s, *def, exportCode, f, purpose, all);
      });
}

// The definition form in export mode. It returns true when the definition was saved, and then `d`
// holds what was saved.
bool runExportForm(xbase::Session& s, Definition& d, const std::string& exportCode, bool editable) {
  const int ei = exportIndex(exportCode);
  // An export code outside the known exports shows nothing and saves nothing.
  if (ei < 0) return false;
  // Only the name and the export condition can be edited, so only they are shared with the save
  // hook. The other values are display-only copies.
  auto name = std::make_shared<Value>(Value::character(xbase::padRight(d.name, 30).substr(0, 30)));
  auto cond =
      std::make_shared<Value>(Value::character(xbase::padRight(d.exportCond[ei], 6).substr(0, 6)));
  Value code = Value::character(pad6(d.code));
  Value type = Value::character(std::string(1, d.type));
  Value width = Value::number(d.width, 3, 0), decimals = Value::number(d.decimals, 2, 0);

  auto& scr = ui::console(s).screen();
  const int cols = scr.maxCol() + 1;
  const int inner = std::min(cols - 2, 78);
  const int left = (cols - inner - 2) / 2;
  xbase::ArrayData items;
  // Adds a field that is always display-only.
  auto shown = [&](Value& v, int row, int col, const char* id, std::string picture) {
    ui::FieldRef f = ui::newFieldOver(v, row, col, id, std::move(picture));
    f->slot(ui::kCargoStatus) = Value::integer(ui::kStatusDisplay);
    items.push_back(ui::item(f));
  };
  items.push_back(ui::textItem(1, 1, "Cimp          :"));
  shown(code, 1, 17, "CMPS_COMP", "@!");
  items.push_back(ui::textItem(1, 26, "Denumire cimp      :"));
  ui::FieldRef nameField = ui::newFieldOver(*name, 1, 47, "CMPS_DENUM", "");
  if (!editable) nameField->slot(ui::kCargoStatus) = Value::integer(ui::kStatusDisplay);
  items.push_back(ui::item(nameField));
  items.push_back(ui::textItem(2, 1, "Tip           :"));
  shown(type, 2, 17, "CMPS_TIP", "!");
  items.push_back(
      ui::textItem(2, 26, d.type == 'M' ? "Latime text        :" : "Latime cimp        :"));
  shown(width, 2, 47, "CMPS_LGE", "999");
  items.push_back(ui::textItem(2, 53, d.type == 'M' ? "Lung.fer.text:" : "     Zecimale:"));
  shown(decimals, 2, 68, "CMPS_LGZ", "99");
  items.push_back(
      ui::textItem(3, 1, "Export        : " + exportCode + " - " + exportTitle(s, exportCode)));
  items.push_back(ui::textItem(4, 1, "Cimp conditie :"));
  // Leaving the condition field runs the same check the save does.
  Value condValid = ui::validBlock([](xbase::Session& s, const Value& v, bool) {
    std::string m = conditionMessage(s, v.isText() ? v.text() : "");
    return ui::qValid(s, m.empty(), m);
  });
  ui::FieldRef condField = ui::newFieldOver(*cond, 4, 17, "CMPS_ECOND", "@!", condValid);
  if (!editable) condField->slot(ui::kCargoStatus) = Value::integer(ui::kStatusDisplay);
  // As with the calculation condition: the export formulas are keyed by the condition's
  // values, so it changes only while there is none or a single catch-all one.
  condField->when = ui::actionBlock([code = d.code, exportCode](xbase::Session& s) {
    return Value::logical(conditionEditable(s, code, exportCode));
  });
  items.push_back(ui::item(condField));

  std::string title = definitionTitle(s, editable ? FormPurpose::Edit : FormPurpose::View, d.open);
  // Rows 1 to 4 plus the frame give the bottom row, 4+kFrameRows.
  auto w = ui::newGetWindow(s, "", 1, left, 4 + kFrameRows, left + inner + 1, title,
                            Value::character("GET"), Value::array(std::move(items)));
  // Copied so the key closures below do not depend on `d`, which the save hook replaces.
  const std::string comp = d.code;
  if (!editable) {
    // The view loop reads keys until Esc. Tab and Shift Tab open the export formulas read-only and
    // then restore the help line; any other key beeps.
    w->onRun = [&](ui::Window&) {
      const char* help = "Tab - formule de export, ESC - revenire";
      ui::mesHlp(s, help);
      for (;;) {
        int key = ui::qInkey(s, 0.0);
        if (key == k::kEsc) return Value::logical(true);
        if (key == k::kTab || key == k::kShiftTab) {
          opCmpfExport(s, comp, exportCode, false);
          ui::mesHlp(s, help);
          continue;
        }
        ui::beepKey(s);
      }
    };
    ui::popupWindow(s, w);
    // Viewing never saves.
    return false;
  }
  bool saved = false;
  w->formHook = [&](ui::Window&) {
    // Starts from the current definition, so every member except the name and this export's
    // condition stays as it is.
    Definition next = d;
    next.name = name->text();
    // The condition as stored when the field could not be reached.
    if (ui::isTrue(ui::callBlock(s, condField->when)))
      next.exportCond[ei] = xbase::upper(cond->text());
    if (std::string m = conditionMessage(s, next.exportCond[ei]); !m.empty()) {
      ui::mesErr(s, m, 0.0);
      return Value::logical(false);
    }
    // Saved in export mode, so only what the export form edits is written for this export.
    OpResult r = saveDefinition(s, next, FormMode::Export, exportCode);
    if (!r.ok) {
      if (!r.message.empty()) ui::mesErr(s, r.message, 0.0);
      // Returning true ends the form only when the message begins with "Modificari de alt". Any
      // other failure keeps the form open for correction.
      return Value::logical(r.message.rfind("Modificari de alt", 0) == 0);
    }
    if (!r.message.empty()) ui::mesWar(s, r.message, 0.0);
    saved = true;
    // `d` follows each save, so the caller sees the definition as last stored.
    d = next;
    return Value::logical(true);
  };
  // Opens the editable export formula window without saving the form first.
  auto toFormulas = [&](const std::string&, int, const std::string&) {
    opCmpfExport(s, comp, exportCode, true);
    return Value::logical(true);
  };
  ui::setFuncKey(s, w, ui::newKey(k::kTab, "Tab        - Formule de export", toFormulas));
  // Shift Tab does the same as Tab; its empty text keeps it off the help line.
  ui::setFuncKey(s, w, ui::newKey(k::kShiftTab, "", toFormulas));
  ui::readForm(s, w);
  return saved;
}

}  // namespace payora::engine
