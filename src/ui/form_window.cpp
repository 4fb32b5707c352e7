#include "ui/form_window.h"

#include <algorithm>

#include "platform/term/keys.h"
#include "platform/xbase/lib/transform.h"
#include "ui/colours.h"
#include "ui/form_state.h"
#include "ui/keys.h"
#include "ui/menus.h"
#include "ui/messages.h"

namespace payora::ui {

using xbase::Value;
namespace k = term::key;

FormSession& formSession(xbase::Session& s) {
  static const int key = 0;
  auto& ext = s.extension(&key);
  if (!ext) ext = std::make_shared<FormSession>();
  return *static_cast<FormSession*>(ext.get());
}

FormData* formData(Window& w) {
  if (!w.has('g') || !w.typeState) return nullptr;
  return static_cast<FormData*>(w.typeState.get());
}

std::vector<Value>& formItems(Window& w) {
  if (!w.items.isArray()) w.items = Value::array();
  return w.items.items();
}

bool isTrue(const Value& v) { return v.isLogical() && v.boolean(); }

void paintTextItem(xbase::Session& s, Window& w, const Value& item) {
  if (!item.isArray() || item.items().size() < 3) return;
  const auto& it = item.items();
  if (!it[0].isNumber() || !it[1].isNumber()) return;
  Value v = it[2].isBlock() ? callBlock(s, it[2]) : it[2];
  std::string text;
  if (it.size() > 3 && it[3].isText())
    text = xbase::transform(s, v, it[3].text());
  else
    text = v.isText() ? v.text() : xbase::transform(s, v, "");
  console(s).write(w.originRow + static_cast<int>(it[0].num()),
                   w.originCol + static_cast<int>(it[1].num()), text,
                   paletteAttr(s, w.paletteNumber, kNormal));
}

void displayField(xbase::Session& s, GetField& f) {
  WindowRef w = f.owner.lock();
  if (!w || w->state == WindowState::kNotCreated || !f.onScreen) return;
  console(s).write(f.row, f.col, f.editor.visible(), paletteAttr(s, w->paletteNumber, f.role()));
}

namespace {

bool editableItem(const Value& item) {
  FieldRef f = fieldOf(item);
  return f && f->status() != kStatusDisplay;
}

void createForm(xbase::Session& s, Window& w, const std::weak_ptr<Window>& self) {
  for (auto& it : formItems(w)) {
    FieldRef f = fieldOf(it);
    if (!f) {
      paintTextItem(s, w, it);
      continue;
    }
    f->owner = self;
    if (!f->onScreen) {
      f->row += w.originRow;
      f->col += w.originCol;
      f->onScreen = true;
    }
    const Value& init = f->slot(kCargoInitial);
    if (init.isBlock()) f->set(s, callBlock(s, init));
    f->editor.load(s, f->get(s), f->picture);
    // The window is still being created, which displayField does not paint on.
    console(s).write(f->row, f->col, f->editor.visible(),
                     paletteAttr(s, w.paletteNumber, f->role()));
  }
  w.mouseZones.clear();
  addCloseBox(s, w);
  if (mPresent(s)) {
    std::vector<ZoneSpec> specs = {{"?", "Help"}, {"h", "F1"},     {"f", "Fx"},
                                   {"A", "|<"},   {"u", "<"},      {"d", ">"},
                                   {"Z", ">|"},   {"P", "Lipire"}, {"S", "Enter"}};
    if (!w.has('x')) specs.push_back({"x", "Esc"});
    bld24MZones(s, w.mouseZones, specs);
  }
}

void destroyForm(Window& w) {
  for (auto& it : formItems(w)) {
    FieldRef f = fieldOf(it);
    if (!f || !f->onScreen) continue;
    f->row -= w.originRow;
    f->col -= w.originCol;
    f->onScreen = false;
  }
}

}  // namespace

WindowRef newGetWindow(xbase::Session& s, std::string type, int top, int left, int bottom,
                       int right, std::optional<std::string> title, Value palette, Value items,
                       std::vector<int> selection) {
  if (type.find('g') == std::string::npos) type += "g";
  if (selection.empty()) selection = {1};
  WindowRef w = newWindow(s, std::move(type), top, left, bottom, right, std::move(title),
                          std::move(palette), std::move(items), std::move(selection));
  w->typeState = std::make_shared<FormData>();
  std::weak_ptr<Window> weak = w;
  w->functionKeys.clear();
  w->functionKeys.push_back(newKey(k::shiftF(1), "Shift F1   - Ajutor documentatie si taste",
                                   [&s, weak](const std::string&, int, const std::string&) {
                                     formHelp(s, weak.lock());
                                     return Value::logical(true);
                                   }));
  w->functionKeys.push_back(newKey(k::kF1, "F1         - Ajutor: completare cimp",
                                   [&s](const std::string&, int, const std::string&) {
                                     fieldHelp(s);
                                     return Value::logical(true);
                                   }));
  w->exitKeys.clear();
  w->exitKeys.push_back(newKey(k::kEsc, "Esc        - Abandonare", yields(Value::logical(false))));
  w->exitKeys.push_back(newKey(k::kEnter, "Enter      - Terminare (numai pe ultimul cimp)",
                               yields(Value::logical(true))));
  w->exitKeys.push_back(newKey(k::kCtrlW, "Ctrl W     - Terminare", yields(Value::logical(true))));
  w->exitKeys.push_back(newKey(k::kLeftDouble, "", yields(Value::logical(true))));
  w->onBeforeCreate = [](Window& win) {
    auto& items = formItems(win);
    bool editable = std::any_of(items.begin(), items.end(), editableItem);
    if (!editable && !win.has('X') && !win.has('x')) win.type += "x";
    return Value();
  };
  w->onCreate = [&s, weak](Window& win) {
    createForm(s, win, weak);
    return Value();
  };
  w->onDestroy = [](Window& win) {
    destroyForm(win);
    return Value();
  };
  w->onRun = [&s, weak](Window&) { return runRead(s, weak.lock()); };
  return w;
}

Value readForm(xbase::Session& s, const WindowRef& w) {
  if (!w) return Value::logical(false);
  if (activeWindow(s) == w) return runRead(s, w);
  if (w->state == WindowState::kInactive) return execWindow(s, w);
  return popupWindow(s, w);
}

int setGetStatus(xbase::Session& s, FieldRef field, int status, bool silent, bool force) {
  if (!field) field = getActive(s);
  if (!field) return 0;
  int previous = field->status();
  field->slot(kCargoStatus) = Value::integer(status);
  if ((previous != status || force) && !silent) displayField(s, *field);
  return previous;
}

int setNextGet(xbase::Session& s, std::optional<int> index) {
  ReaderState* rs = formSession(s).current();
  if (!rs || !rs->window) return 0;
  FormData* d = formData(*rs->window);
  if (!d) return 0;
  int previous = d->next;
  if (index) d->next = *index;
  return previous;
}

FieldRef getActive(xbase::Session& s, FieldRef field) {
  ReaderState* rs = formSession(s).current();
  if (!rs) return nullptr;
  FieldRef previous = rs->active;
  if (field) {
    rs->active = field;
    rs->readVar = field->name;
  }
  return previous;
}

bool updated(xbase::Session& s) { return formSession(s).lastUpdated; }

void killRead(xbase::Session& s) {
  if (ReaderState* rs = formSession(s).current()) rs->killed = true;
}

Value setFormat(xbase::Session& s, Value closure) {
  auto& fs = formSession(s);
  Value previous = fs.format;
  fs.format = std::move(closure);
  return previous;
}

namespace {
bool swap(bool& setting, std::optional<bool> on) {
  bool previous = setting;
  if (on) setting = *on;
  return previous;
}
}  // namespace

bool readExit(xbase::Session& s, std::optional<bool> on) {
  return swap(formSession(s).readExit, on);
}
bool readInsert(xbase::Session& s, std::optional<bool> on) {
  return swap(formSession(s).insert, on);
}
bool readConfirm(xbase::Session& s, std::optional<bool> on) {
  return swap(formSession(s).confirm, on);
}

std::string readVariable(xbase::Session& s) {
  ReaderState* rs = formSession(s).current();
  return rs ? rs->readVar : "";
}

void formHelp(xbase::Session& s, const WindowRef& w) {
  std::vector<WindowRef> pages;
  if (auto p = hlpExitKeys(s, w)) pages.push_back(p);
  int fields = 0;
  if (w)
    for (const auto& it : formItems(*w))
      if (fieldOf(it)) ++fields;
  const std::string up = "\x18", down = "\x19", leftArrow = "\x1B", rightArrow = "\x1A";
  if (fields > 1)
    pages.push_back(newMessage(
        s, "O", std::nullopt, std::nullopt, std::string("Taste de navigare intre cimpuri"),
        Value::character("HELP"),
        {"", "    " + up + "         - Cimpul precedent",
         "    " + down + "         - Cimpul urmator", "",
         "    Ctrl " + leftArrow + "    - Cimpul precedent",
         "    Ctrl " + rightArrow + "    - Cimpul urmator", "", "    Enter     - Cimpul urmator",
         "", "    Home      - Primul cimp din fereastra",
         "    End       - Ultimul cimp din fereastra", ""}));
  pages.push_back(newMessage(
      s, "O", std::nullopt, std::nullopt, std::string("Taste de editare a unui cimp"),
      Value::character("HELP"),
      {"NAVIGARE INTR-UN CIMP:", "    " + leftArrow + "         - Un caracter la stinga",
       "    " + rightArrow + "         - Un caracter la dreapta", "", "CHEI DE EDITARE:",
       "    Del       - Sterge caracterul curent", "    BackSpace - Sterge car.din fata cursorului",
       "    Ctrl T    - Sterge cuvintul urmator din cimp", "    Ctrl Y    - Sterge cimpul curent",
       "    Ctrl U    - Restaureaza valoarea initiala", "                a cimpului curent", "",
       "CHEI DE BASCULARE:", "    Ins       - Inserare:\xDC / Suprascrire:_"}));
  if (auto p = hlpFuncKeys(s, w)) pages.push_back(p);
  auto& fs = formSession(s);
  fs.helpEntry = pMessages(s, pages, fs.helpEntry);
}

void fieldHelp(xbase::Session& s) {
  ReaderState* rs = formSession(s).current();
  FieldRef f = rs ? rs->active : nullptr;
  if (!f) {
    beepKey(s);
    return;
  }
  const Value& pick = f->slot(kCargoPickList);
  if (pick.isBlock()) {
    if (f->editor.changed()) {
      rs->updated = true;
      f->set(s, f->editor.value(s));
    }
    if (rs->window) rs->window->lastKey = k::kF1;
    callBlock(s, pick);
    return;
  }
  if (f->editor.type() == 'N') {
    if (auto calc = s.findFunction("Q_CALCULATOR")) {
      Value v = f->editor.value(s);
      calc(s, std::span<Value>(&v, 1));
      return;
    }
  }
  if (f->editor.type() == 'D') {
    if (auto calendar = s.findFunction("Q_CALENDAR")) {
      calendar(s, {});
      return;
    }
  }
  beepKey(s);
}

}  // namespace payora::ui
