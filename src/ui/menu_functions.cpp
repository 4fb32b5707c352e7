// Stored text builds its menus from command records: a bar command {text, action, extra,
// onHighlight} whose action is a block or a list of pull-down commands, and a pull-down command
// {text, action, extra, shortcut}.
#include "ui/menu_functions.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/xbase/lib/args.h"
#include "ui/browse_object.h"
#include "ui/form_field.h"
#include "ui/menus.h"
#include "ui/ui_util.h"
#include "ui/window.h"

namespace payora::ui {

namespace {

using xbase::Session;
using xbase::Value;
using xbase::lib::argAt;
using Args = std::span<Value>;

std::vector<Value> itemsOf(const Value& v) {
  return v.isArray() ? v.items() : std::vector<Value>{};
}
const Value& member(const Value& record, std::size_t i) {
  static const Value none{};
  return record.isArray() && i < record.items().size() ? record.items()[i] : none;
}
std::string textOf(const Value& v) { return v.isText() ? v.text() : std::string(); }

// A block as a command's action; none for anything else.
Action actionOf(Session& s, const Value& block) {
  if (!block.isBlock()) return {};
  return [&s, block] { return callBlock(s, block); };
}

PullCmd pullCmd(Session& s, const Value& record, const char* caller) {
  if (!record.isArray()) misuse(s, std::string(caller) + "() -optiuni eronate !");
  const Value& shortcut = member(record, 3);
  return {textOf(member(record, 0)), actionOf(s, member(record, 1)),
          shortcut.isNumber() ? static_cast<int>(shortcut.num()) : 0};
}

std::vector<PullCmd> pullCmds(Session& s, const Value& items, const char* caller) {
  std::vector<PullCmd> out;
  for (const Value& r : itemsOf(items)) out.push_back(pullCmd(s, r, caller));
  return out;
}

BarCmd barCmd(Session& s, const Value& record) {
  if (!record.isArray()) misuse(s, "Q_NEWMENUBAR() -comenzi eronate !");
  BarCmd c;
  c.text = textOf(member(record, 0));
  const Value& action = member(record, 1);
  if (action.isArray())
    c.pulldown = pullCmds(s, action, "Q_NEWMENUBAR");
  else
    c.action = actionOf(s, action);
  c.onHighlight = actionOf(s, member(record, 3));
  return c;
}

std::vector<int> selectionOf(const Value& v) {
  std::vector<int> out;
  for (const Value& n : itemsOf(v)) out.push_back(n.isNumber() ? static_cast<int>(n.num()) : 1);
  return out;
}

std::vector<std::string> texts(const Value& v) {
  std::vector<std::string> out;
  for (const Value& t : itemsOf(v)) out.push_back(textOf(t));
  return out;
}

WindowRef needWindow(Session& s, Args a, std::size_t i, const char* name) {
  WindowRef w = windowOf(argAt(a, i));
  if (!w) misuse(s, std::string(name) + "() -fereastra eronata !");
  return w;
}

Value fNewBCmd(Session&, Args a) {
  return Value::array({argAt(a, 0), argAt(a, 1), argAt(a, 2), argAt(a, 3)});
}
Value fNewPCmd(Session&, Args a) {
  return Value::array({argAt(a, 0), argAt(a, 1), argAt(a, 2), argAt(a, 3)});
}

Value fNewMenuBar(Session& s, Args a) {
  std::vector<BarCmd> items;
  for (const Value& r : itemsOf(argAt(a, 7))) items.push_back(barCmd(s, r));
  std::vector<int> selection = selectionOf(argAt(a, 8));
  if (selection.empty()) selection = {1, 1};
  return windowValue(newMenuBar(s, textOf(argAt(a, 0)), optInt(a, 1).value_or(1), optInt(a, 2),
                                optInt(a, 4), optText(a, 5), argAt(a, 6), std::move(items),
                                selection));
}

Value fNewPulldown(Session& s, Args a) {
  std::vector<int> selection = selectionOf(argAt(a, 8));
  return windowValue(newPulldown(
      s, textOf(argAt(a, 0)), optInt(a, 1), optInt(a, 2), optInt(a, 4), optText(a, 5), argAt(a, 6),
      pullCmds(s, argAt(a, 7), "Q_NEWPULLDOWN"), selection.empty() ? 1 : selection[0]));
}

Value fNewOptions(Session& s, Args a) {
  const Value& items = argAt(a, 7);
  std::vector<int> selection = selectionOf(argAt(a, 8));
  return windowValue(newOptions(s, textOf(argAt(a, 0)), optInt(a, 1), optInt(a, 2), optText(a, 5),
                                argAt(a, 6), texts(member(items, 0)), texts(member(items, 1)),
                                selection.empty() ? 1 : selection[0]));
}

Value fNewMessage(Session& s, Args a) {
  return windowValue(newMessage(s, textOf(argAt(a, 0)), optInt(a, 1), optInt(a, 2), optText(a, 5),
                                argAt(a, 6), texts(argAt(a, 7))));
}

Value fPopupWindow(Session& s, Args a) {
  return popupWindow(s, needWindow(s, a, 0, "Q_POPUPWINDOW"), windowOf(argAt(a, 1)));
}

Value fPulldownWindow(Session& s, Args a) {
  return pulldownWindow(s, needWindow(s, a, 0, "Q_PULLDOWNWINDOW"), windowOf(argAt(a, 1)));
}

}  // namespace

void registerMenuFunctions(Session& s) {
  static const std::pair<const char*, xbase::NativeFunction> functions[] = {
      {"Q_NEWBCMD", fNewBCmd},         {"Q_NEWPCMD", fNewPCmd},
      {"Q_NEWMENUBAR", fNewMenuBar},   {"Q_NEWPULLDOWN", fNewPulldown},
      {"Q_NEWOPTIONS", fNewOptions},   {"Q_NEWMESSAGE", fNewMessage},
      {"Q_POPUPWINDOW", fPopupWindow}, {"Q_PULLDOWNWINDOW", fPulldownWindow},
  };
  for (const auto& [name, fn] : functions) s.registerFunction(name, fn);
}

}  // namespace payora::ui
