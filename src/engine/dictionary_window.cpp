// The dictionary window of a payroll file (OP_CMPS, CMPS_ALL) and its operations on the
// current component: view, change, attach to windows/forms/lists, change of code, add (new or
// a copy), delete and open/close. Each operation asks the access test with the dictionary
// selected, so that outside the description-editing mode the definitions can only be viewed.
#include "engine/dictionary_window.h"

#include <algorithm>
#include <filesystem>

#include "core/access_test.h"
#include "core/payroll_catalogue.h"
#include "data/access.h"
#include "data/registry.h"
#include "data/session_end.h"
#include "engine/dictionary_listings.h"
#include "engine/dictionary_tables.h"
#include "engine/dictionary_window_form.h"
#include "engine/engine_util.h"
#include "engine/export_layouts.h"
#include "platform/dbf/work_areas.h"
#include "platform/term/keys.h"
#include "platform/xbase/lib/text.h"
#include "ui/browse_column.h"
#include "ui/browse_window.h"
#include "ui/form_field.h"
#include "ui/form_validators.h"
#include "ui/form_window.h"
#include "ui/keys.h"
#include "ui/listing_output.h"
#include "ui/menus.h"
#include "ui/messages.h"
#include "ui/ui_state.h"

namespace payora::engine {

using xbase::Value;
namespace k = term::key;

namespace {

// X_OPER for the operation's duration, and the access test asked with the dictionary selected.
class Operation {
 public:
  Operation(xbase::Session& s, const char* code) : s_(s), scope_(s), keep_(data::workAreas(s)) {
    scope_.declare("X_OPER", Value::character(code));
    // The test looks at the current table: the dictionary, opened for the call when the
    // window has not opened it.
    if (data::useAlias(s, std::vector<std::string>{kCmpsAlias}, &saved_)) {
      data::workAreas(s).selectArea(data::Registry(s).indexOf(kCmpsAlias));
      granted_ = core::accessTest(s, code);
    }
  }
  ~Operation() { data::closeAlias(s_, {}, &saved_); }
  bool granted() const { return granted_; }

 private:
  xbase::Session& s_;
  xbase::PrivateScope scope_;
  KeepArea keep_;
  data::SaveList saved_;
  bool granted_ = false;
};

// The components of the file may not be there any more (another user deleted one).
std::optional<Definition> current(xbase::Session& s, const std::string& code) {
  auto d = readDefinition(s, code);
  if (!d || pad6(d->code) != pad6(code)) {
    ui::beepKey(s);
    return std::nullopt;
  }
  return d;
}

bool hasFormulas(xbase::Session& s, const std::string& code) {
  auto& areas = data::workAreas(s);
  KeepArea keep(areas);
  data::SaveList saved;
  if (!data::useAlias(s, std::vector<std::string>{kCmpfAlias}, &saved)) return false;
  bool found = vfCmpf(s, pad6(code));
  data::closeAlias(s, {}, &saved);
  return found;
}

}  // namespace

bool cmpsView(xbase::Session& s, const std::string& code, const std::string& exportCode) {
  Operation op(s, "V");
  if (!op.granted()) return false;
  auto d = current(s, code);
  if (!d) return false;
  if (!exportCode.empty()) return runExportForm(s, *d, exportCode, false);
  runDefinitionForm(s, *d, FormPurpose::View, [&s, &d] {
    ui::mesHlp(s, "Tab - formule de calcul, ESC - revenire");
    for (;;) {
      int key = ui::qInkey(s, 0.0);
      if (key == k::kEsc) return true;
      if (key == k::kTab || key == k::kShiftTab) {
        opCmpf(s, d->code, false);
        ui::mesHlp(s, "Tab - formule de calcul, ESC - revenire");
        continue;
      }
      ui::beepKey(s);
    }
  });
  return false;
}

bool cmpsEdit(xbase::Session& s, const std::string& code, bool attachOnly,
              const std::string& exportCode) {
  Operation op(s, "E");
  if (!op.granted()) return false;
  auto d = current(s, code);
  if (!d) return false;
  if (!exportCode.empty()) return runExportForm(s, *d, exportCode, true);
  return runDefinitionForm(s, *d, attachOnly ? FormPurpose::Attach : FormPurpose::Edit);
}

std::string cmpsAdd(xbase::Session& s, char mode, const std::string& code) {
  Operation op(s, "A");
  if (!op.granted()) return "";
  Definition d;
  if (mode == 'o') {
    auto from = current(s, code);
    if (!from) return "";
    d = *from;
    d.counter = 0;
    d.reserved = d.reservedWidth = false;
  } else {
    d.fg.clear();
  }
  d.open = true;
  d.code = currentFileCode(s);
  if (!runDefinitionForm(s, d, FormPurpose::Add)) return "";
  return pad6(d.code);
}

bool cmpsDelete(xbase::Session& s, const std::string& code) {
  Operation op(s, "D");
  if (!op.granted()) return false;
  auto d = current(s, code);
  if (!d) return false;
  bool confirmed = false;
  runDefinitionForm(s, *d, FormPurpose::Delete, [&] {
    if (hasFormulas(s, d->code)) {
      ui::mesErr(s, "Cimp cu formule de calcul si/sau export. STERGERE ABANDONATA !", 0.0);
      return true;
    }
    if (d->reserved) {
      ui::mesErr(s, "Cimp rezervat. STERGERE ABANDONATA !", 0.0);
      return true;
    }
    std::string answer = "N";
    confirmed = ui::mesQry(s, "Stergeti ? [D,N] : ", "DN", answer) && answer == "D";
    return true;
  });
  if (!confirmed) return false;
  OpResult r = deleteComponent(s, d->code, d->counter);
  if (!r.message.empty()) {
    if (r.ok)
      ui::mesWar(s, r.message, 0.0);
    else
      ui::mesErr(s, r.message, 0.0);
  }
  return r.ok;
}

bool cmpsDesch(xbase::Session& s, const std::string& code) {
  Operation op(s, "E");
  if (!op.granted()) return false;
  auto d = current(s, code);
  if (!d) return false;
  // Closing blanks the field in every record: asked first, as a slip would lose the values.
  if (d->open) {
    std::string answer = "N";
    if (!ui::mesQry(s, "Cimpul se inchide si se goleste in toate articolele. Continuati ? [D/N] : ",
                    "DN", answer) ||
        answer != "D")
      return false;
  }
  OpResult r = toggleOpen(s, d->code);
  if (!r.ok && !r.message.empty()) ui::mesErr(s, r.message, 0.0);
  return r.ok;
}

bool cmpsList(xbase::Session& s, DictionaryListing kind, const std::string& exportCode) {
  ui::Listing listing;
  {
    Operation op(s, "P");
    if (!op.granted()) return false;
    listing = dictionaryListing(s, kind, exportCode);
  }
  return ui::printListing(s, listing);
}

bool cmpsChngFldn(xbase::Session& s, const std::string& code) {
  Operation op(s, "E");
  if (!op.granted()) return false;
  auto d = current(s, code);
  if (!d) return false;
  if (d->reserved) {
    ui::mesErr(s, "Cimp rezervat. Codul nu poate fi modificat !", 0.0);
    return false;
  }
  const std::string file = currentFileCode(s);
  Value oldCode = Value::character(pad6(d->code));
  Value newCode = Value::character(pad6(file));
  auto& scr = ui::console(s).screen();
  const int inner = std::min(scr.maxCol() - 1, 66);
  const int left = (scr.maxCol() + 1 - inner - 2) / 2;
  const int top = std::max(2, (scr.maxRow() + 1) / 2 - 6);
  xbase::ArrayData items;
  items.push_back(
      ui::textItem(1, 2, "Cimpul: " + xbase::rtrim(d->code) + " --> " + xbase::rtrim(d->name)));
  items.push_back(
      ui::textItem(3, 2, "Vechiul cod referit in formulele din descrierile de cimpuri,"));
  items.push_back(
      ui::textItem(4, 2, "formule de calcul si operatii/ferestre/liste, va fi inlocuit"));
  items.push_back(ui::textItem(5, 2, "cu cel nou."));
  items.push_back(
      ui::textItem(6, 2, "ATENTIE ! Operatie critica, in caz de incident restaurati !"));
  items.push_back(ui::textItem(8, 2, "Cod vechi :"));
  ui::FieldRef oldField = ui::newFieldOver(oldCode, 8, 14, "CMPS_OLD", "@!");
  oldField->slot(ui::kCargoStatus) = Value::integer(ui::kStatusDisplay);
  items.push_back(ui::item(oldField));
  items.push_back(ui::textItem(9, 2, "Cod nou   :"));
  Value valid = ui::validBlock([file](xbase::Session& s, const Value& v, bool) {
    std::string c = xbase::rtrim(v.isText() ? v.text() : "");
    if (!ui::qValid(s, c.size() > file.size() && c.starts_with(file), "Cimp vid!")) return false;
    auto found = readDefinition(s, c);
    bool exists = found && pad6(found->code) == pad6(c);
    return ui::qValid(s, !exists, "Cod componenta existent !");
  });
  ui::FieldRef newField = ui::newFieldOver(newCode, 9, 14, "CMPS_NEW", "@!", valid);
  newField->slot(ui::kCargoStatus) = Value::integer(ui::kStatusRequired);
  items.push_back(ui::item(newField));
  auto w = ui::newGetWindow(s, "", top, left, top + 14, left + inner + 1, "MODIFICARE COD CIMP",
                            Value::character("GET"), Value::array(std::move(items)), {2});
  bool go = false;
  w->formHook = [&](ui::Window&) {
    std::string answer = "N";
    if (!ui::mesQry(s, "Modificati ? [D/N] : ", "DN", answer)) return Value::logical(false);
    go = answer == "D";
    return Value::logical(true);
  };
  ui::readForm(s, w);
  if (!go) return false;
  OpResult r = changeCode(s, d->code, newCode.text());
  if (!r.message.empty()) {
    if (r.ok)
      ui::mesWar(s, r.message, 0.0);
    else
      ui::mesErr(s, r.message, 0.0);
  }
  return r.ok;
}

namespace {

}  // namespace

bool opCmps(xbase::Session& s) {
  data::CallFrame frame(s, "OP_CMPS", __LINE__);
  auto& areas = data::workAreas(s);
  KeepArea keep(areas);
  const std::string file = currentFileCode(s);
  if (file.empty()) return false;
  data::SaveList saved;
  std::vector<std::string> aliases = {kCmpsAlias, kCmpfAlias};
  {
    // The layout register goes with the dictionary where the installation has it.
    data::Registry reg(s);
    int tfl = reg.indexOf("tfl");
    std::error_code ec;
    if (tfl > 0 &&
        std::filesystem::exists(dbf::resolveCase(dbf::withDefaultExt(reg.name(tfl), ".DBF")), ec))
      aliases.push_back("tfl");
  }
  if (!data::useAlias(s, aliases, &saved)) return false;
  struct Close {
    xbase::Session& s;
    data::SaveList& saved;
    ~Close() { data::closeAlias(s, {}, &saved); }
  } close{s, saved};
  data::Registry reg(s);
  const int area = reg.indexOf(kCmpsAlias);
  areas.selectArea(area);
  dbf::Table& t = *areas.table(area);
  t.setOrder(1);
  t.seek(Value::character(file), true);

  // The three flag columns share what the other columns leave of the screen, up to 20 each.
  const int fixed = 6 + 6 + 30 + 2 + 6 + 2;  // the other columns, the separators, the frame
  const int flagWidth = std::clamp((ui::console(s).screen().maxCol() + 1 - fixed) / 3, 5, 20);
  auto flagHeader = [](const std::string& name, int width) {
    return xbase::padRight(xbase::padCenter(name, width), width).substr(0, width);
  };
  auto flags = [](const char* field, int width) {
    return [field, width](dbf::Table& t) { return fieldText(t, field).substr(0, width); };
  };
  std::vector<Value> columns = {
      textColumn(s, area, "Fisier",
                 [](dbf::Table& t) { return fieldText(t, "COMP").substr(0, 2); }),
      textColumn(
          s, area, " Cimp ", [](dbf::Table& t) { return fieldText(t, "COMP"); }, 1, file),
      textColumn(s, area, "           Denumire           ",
                 [](dbf::Table& t) { return fieldText(t, "DENUM"); }),
      textColumn(s, area, flagHeader("F.fisier", flagWidth), flags("FF", flagWidth)),
      textColumn(s, area, flagHeader("F.articol", flagWidth), flags("FG", flagWidth)),
      textColumn(s, area, flagHeader("Liste", flagWidth), flags("LL", flagWidth)),
      textColumn(s, area, "Ds",
                 [](dbf::Table& t) { return std::string(fieldBool(t, "DESCH") ? "D" : "N"); }),
  };

  ui::WindowRef browse;
  auto codeHere = [&]() -> std::string {
    std::uint32_t r = browse ? ui::browseRecno(*browse) : 0;
    dbf::Table* tb = areas.table(area);
    if (r == 0 || !tb) return "";
    tb->goTo(r);
    if (tb->eof()) return "";
    return fieldText(*tb, "COMP");
  };
  auto refresh = [&](const std::string& code) {
    areas.selectArea(area);
    dbf::Table* tb = areas.table(area);
    if (!tb || !browse) return;
    std::uint32_t r = ui::browseRecno(*browse);
    if (!code.empty()) {
      int order = tb->order();
      tb->setOrder(1);
      if (tb->seek(Value::character(pad6(code)), false)) r = tb->recno();
      tb->setOrder(order);
    }
    ui::qfRefrPos(s, browse, r, false);
    ui::qfRefrCurrent(s, browse, false);
  };
  // An operation on the current component; the window beeps when it is empty.
  auto onCurrent = [&](std::function<void(const std::string&)> fn) -> ui::Action {
    return [&, fn] {
      std::string code = codeHere();
      if (code.empty()) {
        ui::beepKey(s);
      } else {
        fn(code);
        refresh(code);
      }
      return Value::logical(true);
    };
  };
  std::vector<ui::PullCmd> view = {
      {"Cimp", onCurrent([&](const std::string& c) { cmpsView(s, c); }), 0}};
  std::vector<ui::PullCmd> edit = {
      {"Cimp", onCurrent([&](const std::string& c) { cmpsEdit(s, c); }), 0},
      {"Atasare cimp la ferestre/liste",
       onCurrent([&](const std::string& c) { cmpsEdit(s, c, true); }), 0},
      {"Cod cimp", onCurrent([&](const std::string& c) { cmpsChngFldn(s, c); }), 0}};
  std::vector<ui::PullCmd> add = {
      {"Creare ",
       [&] {
         std::string added = cmpsAdd(s, 'r');
         refresh(added);
         return Value::logical(true);
       },
       0},
      {"Copiere", onCurrent([&](const std::string& c) { refresh(cmpsAdd(s, 'o', c)); }), 0}};
  std::vector<ui::PullCmd> listing = {{"Descriere completa",
                                       [&] {
                                         cmpsList(s, DictionaryListing::Description);
                                         return Value::logical(true);
                                       },
                                       0},
                                      {"Formule de calcul",
                                       [&] {
                                         cmpsList(s, DictionaryListing::Formulas);
                                         return Value::logical(true);
                                       },
                                       0}};
  // The file's field exports follow the fixed entries, after a separator line.
  const auto exports = dictionaryExports(s, file);
  if (!exports.empty()) {
    for (auto* menu : {&view, &edit, &listing})
      menu->push_back({ui::separatorLine(20), [] { return Value::logical(true); }, 0});
    for (const auto& e : exports) {
      std::string label = e.code + " " + e.title;
      view.push_back(
          {label, onCurrent([&s, code = e.code](const std::string& c) { cmpsView(s, c, code); }),
           0});
      edit.push_back({label, onCurrent([&s, code = e.code](const std::string& c) {
                        cmpsEdit(s, c, false, code);
                      }),
                      0});
      listing.push_back({label,
                         [&s, code = e.code] {
                           cmpsList(s, DictionaryListing::Export, code);
                           return Value::logical(true);
                         },
                         0});
    }
  }
  std::vector<ui::BarCmd> cmds = {
      {"Vizualizare", {}, view, {}},
      {"Modificare", {}, edit, {}},
      {"Adaugare", {}, add, {}},
      {"Stergere", onCurrent([&](const std::string& c) { cmpsDelete(s, c); }), {}, {}},
      {"Desch/inch", onCurrent([&](const std::string& c) { cmpsDesch(s, c); }), {}, {}},
      {"Listare sel.", {}, listing, {}},
      {"Esc-revenire", [] { return Value::logical(false); }, {}, {}},
  };
  auto& scr = ui::console(s).screen();
  std::string title = "Cimpuri / " + currentFileTitle(s);
  auto bar = ui::newMenuBar(s, "", 1, 0, scr.maxCol(), title, Value::character("MENU"),
                            std::move(cmds), {1, 1});
  ui::setKeyIn(bar->exitKeys,
               ui::newKey(k::kEsc, "Esc        - Revenire", ui::yields(Value::logical(false))));
  browse = ui::newFileWindow(s, "", bar->bottom + 1, std::nullopt, std::nullopt, std::nullopt,
                             std::nullopt, Value::character("FILE"), std::move(columns),
                             {area, 2, 1, 1});
  ui::WindowRef under = ui::deactWindow(s, false, true);
  ui::mesHlp(s, "Shift F1-ajutor, F1-ajutor filtru, ENTER-acceptare, ESC-revenire");
  ui::fileMenu(s, browse, bar);
  browse.reset();
  if (under) {
    ui::uiState(s).current = under;
    ui::actWindow(s, under);
  }
  return true;
}

}  // namespace payora::engine
