// Building a record form (SAL_GETS): the fields of a form number in dictionary order, each with
// its label, the ":" and the field at fixed offsets, in one column or two (or mixed, where wide
// fields take the whole row), editable or only shown by the operation and the form flag.
#include <algorithm>
#include <cctype>
#include <map>

#include "core/description_mode.h"
#include "data/registry.h"
#include "platform/dbf/table.h"
#include "platform/term/keys.h"
#include "platform/xbase/lib/text.h"
#include "ui/colours.h"
#include "ui/form_field.h"
#include "ui/form_state.h"
#include "ui/form_window.h"
#include "ui/keys.h"
#include "ui/memo_editor.h"
#include "ui/text_pages.h"
#include "ui/ui_state.h"
#include "workspace/record_editor.h"
#include "workspace/sal_picture.h"

namespace payora::workspace {

using xbase::Value;
namespace k = term::key;

namespace {

constexpr int kColonOffset = 20;
constexpr int kFieldOffset = 22;

// The payroll file whose file windows F2 offers for a field ("" when none): the personnel file
// for a person code, the personnel register for its code.
std::string secondaryMenuFile(xbase::Session& s, const engine::Component& c) {
  std::string number = c.code.size() > 2 ? xbase::rtrim(c.code.substr(2)) : "";
  data::Registry reg(s);
  if (number == "03" && c.listKind != 'N' && reg.indexOf("per") <= 0 && reg.indexOf("p_") > 0)
    return "P_";
  if (number == "05" && reg.indexOf("n_") > 0) return "N_";
  return "";
}

std::string titlePrefix(Operation op) {
  switch (op) {
    case Operation::kView:
      return "VIZUALIZARE ";
    case Operation::kEdit:
      return "MODIFICARE ";
    case Operation::kAdd:
      return "ADAUGARE ";
    default:
      return "STERGERE ";
  }
}

// True when the component's field is one of the fields of the file's first index key (the
// period and the person of a monthly file, not only the key's leading field).
bool inFirstKey(const EditedFile& f, const engine::Component& c) {
  if (!f.table || f.table->orderCount() < 1 || c.fieldPos <= 0) return false;
  std::string key = xbase::upper(f.table->indexKey(1)), name = xbase::upper(c.fieldName());
  auto word = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
  for (std::size_t at = key.find(name); at != std::string::npos; at = key.find(name, at + 1)) {
    std::size_t end = at + name.size();
    if ((at == 0 || !word(key[at - 1])) && (end >= key.size() || !word(key[end]))) return true;
  }
  return false;
}

bool editable(xbase::Session& s, const EditedFile& f, const engine::Component& c, char flag,
              Operation op) {
  if (op == Operation::kView || op == Operation::kDelete) return false;
  if (flag == 'X') return false;
  // A change keeps the record's identity: changing the person of an attendance sheet or of a
  // statement would move the record onto someone else's (or a second one for that person).
  if (op == Operation::kEdit && (c.indexOrder > 0 || inFirstKey(f, c))) return false;
  if (c.type == 'F' && !core::optLoc(s, "$")) return false;
  return true;
}

// Shows every field of the form again (after a recalculation changed their variables).
void redisplay(xbase::Session& s, const ui::WindowRef& w) {
  if (!w) return;
  for (const auto& item : ui::formItems(*w)) {
    ui::FieldRef f = ui::fieldOf(item);
    if (!f) continue;
    f->editor.load(s, f->get(s), f->picture);
    ui::displayField(s, *f);
  }
}

}  // namespace

Value memoLineItems(const std::string& text, int room, int width) {
  xbase::ArrayData lines;
  int r = 0;
  for (const auto& line : ui::textLines(text)) {
    if (r >= room) break;
    lines.push_back(
        ui::textItem(r++, 1, line.substr(0, static_cast<std::size_t>(std::max(0, width)))));
  }
  return Value::array(std::move(lines));
}

void showMemoLines(xbase::Session& s, ui::Window& memo, const std::string& text, int room,
                   int width) {
  memo.items = memoLineItems(text, room, width);
  std::vector<std::string> lines = ui::textLines(text);
  ui::ColourGuard colours(s);
  ui::setPalette(s, memo.paletteNumber);
  for (int r = 0; r < room; ++r) {
    std::string line = r < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(r)] : "";
    line.resize(static_cast<std::size_t>(std::max(0, width)), ' ');
    ui::say(s, memo.originRow + r, memo.originCol + 1, line, ui::kNormal);
  }
  ui::console(s).flush();
}

void showMemoWhole(xbase::Session& s, const std::string& variable, const std::string& label) {
  const Value* v = s.variable(variable);
  ui::showTextPages(s, label, v && v->isText() ? v->text() : "", Value());
}

BuiltForm salGets(xbase::Session& s, const EditedFile& f, const FormLayout& layout, Operation op,
                  const std::string& name) {
  BuiltForm out;
  int formNumber = std::atoi(layout.number.c_str());
  FormStats stats = formStats(f, formNumber);
  int maxRow = ui::console(s).screen().maxRow(), maxCol = ui::console(s).screen().maxCol();
  int screenWidth = maxCol + 1;
  int memoHeight = stats.memo ? std::max(3, stats.memo->decimals) : 0;
  int top = 1, bottom = maxRow - memoHeight - 1;
  int height = bottom - top + 1;
  // The frame, the title and its rule take four of the window's rows and the fields start one
  // row below the rule: the rows left are the ones a field can really be seen on, so a column
  // that is full moves on to the second one instead of running under the bottom frame.
  int rows = std::max(1, height - 5);
  bool mixed = layout.tipl.find('m') != std::string::npos;
  int half = (screenWidth + 1) / 2;
  int narrow = half - 25, wide = screenWidth + 1 - 26;
  int textWidth = stats.fields > rows && !mixed ? narrow : wide;
  std::string title = titlePrefix(op) + xbase::upper(f.noun) + " / " + name;

  // Recalculates the record before a field's check, then shows every field again.
  auto recalculate = [&s, op](const engine::Component& c) {
    if (op == Operation::kAdd)
      callIfRegistered(s, "ART_CALCUL", {Value::character(c.code)});
    else
      callIfRegistered(s, "ART_RECALCUL");
  };

  xbase::ArrayData items;
  std::map<std::string, std::string> secondary;  // variable -> file whose windows F2 offers
  int row = 1, col = 1, lastWholeRow = 0;
  bool second = false;
  auto file = std::make_shared<EditedFile>(f);
  auto selfRef = std::make_shared<std::weak_ptr<ui::Window>>();
  for (const auto& c : *f.components) {
    char flag = formFlag(c, formNumber);
    if (!c.open || flag == ' ' || c.type == 'M') continue;
    if (!second && row > rows) {
      second = true;
      row = lastWholeRow + 1;
      col = half;
    }
    if (second && row > rows) break;  // the second column is full: the rest is not placed
    int width = textWidth;
    bool wholeRow = false;
    if (mixed && !second && (c.type == 'C' || c.type == 'T' || c.type == 'F') && c.width > narrow) {
      wholeRow = true;
      width = wide;
    } else if (mixed || second) {
      width = narrow;
    }
    items.push_back(ui::textItem(row, col, xbase::rtrim(c.tg)));
    items.push_back(ui::textItem(row, col + kColonOffset, ":"));
    bool text = c.type == 'C' || c.type == 'T' || c.type == 'F';
    std::string picture =
        salPicture(s, c.code, '3', text ? std::optional<int>(width) : std::nullopt);
    const engine::Component* comp = &c;
    Value valid = ui::validBlock(
        [file, comp, op, recalculate, selfRef](xbase::Session& s, const Value& v, bool) {
          recalculate(*comp);
          redisplay(s, selfRef->lock());
          return checkField(s, *file, *comp, v, op);
        });
    ui::FieldRef gf = ui::newField(row, col + kFieldOffset, c.varName(), picture, valid);
    gf->slot(ui::kCargoHint) = Value::character(xbase::rtrim(c.tg));
    if (!editable(s, f, c, flag, op)) {
      gf->slot(ui::kCargoStatus) = Value::integer(ui::kStatusDisplay);
    } else {
      Value pick = fieldPickList(s, f, c);
      if (!pick.isNil()) gf->slot(ui::kCargoPickList) = pick;
    }
    items.push_back(ui::item(gf));
    out.placed.push_back(c.code);
    if (std::string file = secondaryMenuFile(s, c); !file.empty()) secondary[c.varName()] = file;
    if (wholeRow) lastWholeRow = row;
    ++row;
  }
  out.window = ui::newGetWindow(s, "", top, 0, bottom, maxCol, title, Value::character("GET"),
                                Value::array(std::move(items)));
  *selfRef = out.window;
  ui::setFuncKey(s, out.window,
                 ui::newKey(k::f(10), "F10        - Operatii",
                            [&s](const std::string&, int, const std::string&) {
                              return Value::logical(salsF10Form(s));
                            }));
  if (!secondary.empty()) {
    ui::setFuncKey(
        s, out.window,
        ui::newKey(k::f(2), "F2         - Ajutor suplimentar",
                   [&s, secondary](const std::string&, int, const std::string& var) {
                     auto it = secondary.find(xbase::upper(var));
                     if (it == secondary.end() ||
                         !callIfRegistered(s, "SAL_HLPFM", {Value::character(it->second)}))
                       ui::beepKey(s);
                     return Value::logical(true);
                   }));
  }
  if (stats.memo) {
    // The memo below the form: as many of its lines as the window holds.
    const Value* v = s.variable(stats.memo->varName());
    std::string text = v && v->isText() ? v->text() : "";
    std::optional<std::string> memoTitle;
    if (memoHeight >= 8) memoTitle = xbase::rtrim(stats.memo->tg);
    int room = memoHeight - 2 - (memoTitle ? 2 : 0);
    out.memoWindow =
        ui::newGetWindow(s, "", bottom + 1, 0, maxRow - 1, maxCol, memoTitle,
                         Value::character("GET"), memoLineItems(text, room, maxCol - 2));
    std::string var = stats.memo->varName(), label = xbase::rtrim(stats.memo->tg);
    char memoFlag = formFlag(*stats.memo, formNumber);
    bool memoEditable =
        (op == Operation::kEdit || op == Operation::kAdd) && (memoFlag == 'M' || memoFlag == 'C');
    ui::Key zoom;
    if (memoEditable) {
      // The memo is edited on the whole screen; F6 there gives it back its place below the
      // form. What is kept goes into its variable, saved with the record.
      std::weak_ptr<ui::Window> memoWeak = out.memoWindow;
      ui::MemoEditCall call;
      call.top = bottom + 1;
      call.left = 0;
      call.bottom = maxRow - 1;
      call.right = maxCol;
      call.title = label;
      call.wholeFirst = true;
      zoom = ui::newKey(k::f(6), kMemoZoomHelp,
                        [&s, var, call, memoWeak, room, maxCol](const std::string&, int,
                                                                const std::string&) mutable {
                          const Value* now = s.variable(var);
                          call.text = now && now->isText() ? now->text() : "";
                          if (auto kept = ui::editMemo(s, call)) {
                            s.assign(var, Value::memo(*kept));
                            if (auto memo = memoWeak.lock())
                              showMemoLines(s, *memo, *kept, room, maxCol - 2);
                          }
                          return Value::logical(true);
                        });
    } else {
      zoom = ui::newKey(k::f(6), kMemoZoomHelp,
                        [&s, var, label](const std::string&, int, const std::string&) {
                          showMemoWhole(s, var, label);
                          return Value::logical(true);
                        });
    }
    ui::setFuncKey(s, out.window, zoom);
  }
  return out;
}

}  // namespace payora::workspace
