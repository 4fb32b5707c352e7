// The register window of constants and functions (OP_CF) and its pick list (HLP_CF).
#include "engine/constants_window.h"

#include <algorithm>

#include "core/access_test.h"
#include "data/access.h"
#include "data/registry.h"
#include "data/session_end.h"
#include "engine/constants_entry_form.h"
#include "engine/dictionary_tables.h"
#include "engine/engine_util.h"
#include "platform/dbf/work_areas.h"
#include "platform/term/keys.h"
#include "platform/xbase/lib/text.h"
#include "ui/browse_column.h"
#include "ui/browse_window.h"
#include "ui/form_picklists.h"
#include "ui/keys.h"
#include "ui/menus.h"
#include "ui/messages.h"
#include "ui/ui_state.h"

namespace payora::engine {

using xbase::Value;
namespace k = term::key;

namespace {

// X_OPER for the operation's duration, and the access test asked with the register selected.
class ConstantsOperation {
 public:
  ConstantsOperation(xbase::Session& s, const char* code, int area)
      : scope_(s), keep_(data::workAreas(s)) {
    scope_.declare("X_OPER", Value::character(code));
    data::workAreas(s).selectArea(area);
    granted_ = core::accessTest(s, code);
  }
  bool granted() const { return granted_; }

 private:
  xbase::PrivateScope scope_;
  KeepArea keep_;
  bool granted_ = false;
};

// The entry the register stands on, read afresh (another station may have changed it).
std::optional<CfEntry> entryAt(xbase::Session& s, int area, std::uint32_t recno) {
  dbf::Table* t = data::workAreas(s).table(area);
  if (!t || recno == 0) return std::nullopt;
  t->goTo(recno);
  if (t->eof() || t->deleted()) return std::nullopt;
  return readCf(s, fieldText(*t, "COD"));
}

}  // namespace

std::string intervalExplanation(char kind) {
  switch (kind) {
    case 'F':
      return "Daca LI <= X < LS, atunci COFCT(cod,X) = CF";
    case 'I':
      return "Daca LI <= X <= LS, atunci COFCT(cod,X) = CF";
    case 'P':
      return "Daca LI < X <= LS, atunci COFCT(cod,X) = CF+(X-LI)*CP/100";
    default:
      return "";
  }
}

bool opCf(xbase::Session& s, const std::string& mode) {
  data::CallFrame frame(s, "OP_CF", __LINE__);
  auto& areas = data::workAreas(s);
  KeepArea keep(areas);
  data::SaveList saved;
  std::vector<std::string> aliases = {kCfAlias, kFuniAlias};
  // The menu offers the register always; an installation that does not register it is told so
  // rather than ended.
  for (const auto& a : aliases)
    if (data::Registry(s).indexOf(a) <= 0) {
      ui::mesErr(s, "Fisierul: " + a + " nu este definit !", 0.0);
      return false;
    }
  if (!data::useAlias(s, aliases, &saved)) return false;
  struct Close {
    xbase::Session& s;
    data::SaveList& saved;
    ~Close() { data::closeAlias(s, {}, &saved); }
  } close{s, saved};
  data::Registry reg(s);
  const int area = reg.indexOf(kCfAlias);
  areas.selectArea(area);
  dbf::Table& t = *areas.table(area);
  checkCfStructure(s, t, kCfAlias);
  checkCfStructure(s, *areas.table(reg.indexOf(kFuniAlias)), kFuniAlias);

  if (xbase::upper(mode) == "V") {
    std::uint32_t r = t.eof() ? 0 : t.recno();
    ConstantsOperation op(s, "V", area);
    auto e = op.granted() ? entryAt(s, area, r) : std::nullopt;
    if (!e) {
      ui::beepKey(s);
      return false;
    }
    runCfForm(s, *e, CfPurpose::View);
    return true;
  }
  t.setOrder(1);
  t.goTop();

  std::vector<Value> columns = {
      textColumn(
          s, area, "    Cod     ", [](dbf::Table& t) { return fieldText(t, "COD"); }, 1),
      textColumn(s, area, std::string(50, ' ').replace(21, 8, "Denumire"),
                 [](dbf::Table& t) { return fieldText(t, "DENUMIRE"); }),
      textColumn(s, area, "Tip", [](dbf::Table& t) { return " " + fieldText(t, "TIP") + " "; }),
  };

  ui::WindowRef browse;
  auto recnoHere = [&]() -> std::uint32_t { return browse ? ui::browseRecno(*browse) : 0; };
  auto refresh = [&](const std::string& code) {
    areas.selectArea(area);
    dbf::Table* tb = areas.table(area);
    if (!tb || !browse) return;
    std::uint32_t r = ui::browseRecno(*browse);
    if (!code.empty()) {
      int order = tb->order();
      tb->setOrder(1);
      if (tb->seek(Value::character(cfCode(code)), false)) r = tb->recno();
      tb->setOrder(order);
    }
    ui::qfRefrPos(s, browse, r, false);
    ui::qfRefrCurrent(s, browse, false);
  };
  // An operation on the current entry; the window beeps when there is none.
  auto onCurrent = [&](const char* code, CfPurpose purpose) -> ui::Action {
    return [&, code, purpose] {
      std::optional<CfEntry> e;
      {
        ConstantsOperation op(s, code, area);
        if (op.granted()) {
          e = entryAt(s, area, recnoHere());
          if (!e)
            ui::beepKey(s);
          else
            runCfForm(s, *e, purpose);
        }
      }
      refresh(e ? e->code : std::string());
      return Value::logical(true);
    };
  };
  std::vector<ui::PullCmd> add;
  for (const char* kind = kCfKinds; *kind; ++kind) {
    char c = *kind;
    add.push_back({cfNume(c),
                   [&, c] {
                     CfEntry e;
                     e.kind = c;
                     bool added = false;
                     {
                       ConstantsOperation op(s, "A", area);
                       if (op.granted()) added = runCfForm(s, e, CfPurpose::Add);
                     }
                     refresh(added ? e.code : std::string());
                     return Value::logical(true);
                   },
                   0});
  }
  std::vector<ui::BarCmd> cmds = {
      {"Vizualizare ", onCurrent("V", CfPurpose::View), {}, {}},
      {"Modificare ", onCurrent("E", CfPurpose::Edit), {}, {}},
      {"Adaugare ", {}, add, {}},
      {"Stergere ", onCurrent("D", CfPurpose::Delete), {}, {}},
      {"Listare selectiva ",
       [&] {
         ui::notAvailable(s, "Listare selectiva");
         return Value::logical(true);
       },
       {},
       {}},
      {"Esc-revenire ", [] { return Value::logical(false); }, {}, {}},
  };
  auto& scr = ui::console(s).screen();
  auto bar = ui::newMenuBar(s, "", 1, 0, scr.maxCol(), "Constante si functii",
                            Value::character("MENU"), std::move(cmds), {1, 1});
  ui::setKeyIn(bar->exitKeys,
               ui::newKey(k::kEsc, "Esc        - Revenire", ui::yields(Value::logical(false))));
  browse = ui::newFileWindow(s, "", bar->bottom + 1, std::nullopt, std::nullopt, std::nullopt,
                             std::nullopt, Value::character("FILE"), std::move(columns),
                             {area, 1, 1, 1});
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

bool hlpCf(xbase::Session& s) {
  auto& areas = data::workAreas(s);
  KeepArea keep(areas);
  data::SaveList saved;
  if (!data::useAlias(s, kCfAlias, &saved, "R")) return false;
  std::vector<ui::PickEntry> entries;
  dbf::Table* t = openTable(s, kCfAlias);
  std::uint32_t here = t->eof() ? 0 : t->recno();
  int order = t->order();
  t->setOrder(1);
  for (t->goTop(); !t->eof(); t->skip(1)) {
    if (t->deleted()) continue;
    std::string code = fieldText(*t, "COD");
    entries.push_back({xbase::padRight(code, kCfCodeWidth) + " " +
                           xbase::padRight(fieldText(*t, "DENUMIRE"), 40).substr(0, 40) + "  " +
                           fieldText(*t, "TIP"),
                       Value::character(xbase::rtrim(code)), Value(), 0});
  }
  t->setOrder(order);
  if (here) t->goTo(here);
  data::closeAlias(s, {}, &saved);
  if (entries.empty()) {
    ui::beepKey(s);
    return false;
  }
  int chosen = 0;
  std::string title = "    Cod      " + xbase::padRight("Denumire", 40) + " Tip";
  if (!ui::hList(s, std::nullopt, std::nullopt, Value(), title, entries, &chosen) || chosen < 1)
    return false;
  ui::typeIntoField(s, entries[static_cast<std::size_t>(chosen) - 1].value.text());
  return true;
}

}  // namespace payora::engine
