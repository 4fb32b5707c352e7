#include "engine/record_list_keys.h"

#include "platform/term/keys.h"
#include "ui/keys.h"

namespace payora::engine {

namespace k = term::key;

void addListKey(ui::Window& w, int key, const std::string& help, const char* what) {
  ui::setKeyIn(w.exitKeys, ui::newKey(key, help, ui::yields(xbase::Value::character(what))));
}

void setRecordListKeys(ui::Window& w, bool editable, const std::string& tabHelp,
                       const std::string& noun) {
  w.exitKeys.clear();
  addListKey(w, k::kEsc, "Esc        - Revenire", "Q");
  addListKey(w, k::kTab, tabHelp, "Q");
  addListKey(w, k::kShiftTab, "", "Q");
  addListKey(w, k::kEnter, "", "V");
  addListKey(w, k::alt('V'), "Alt V      - Vizualizare " + noun, "V");
  if (!editable) return;
  addListKey(w, k::alt('M'), "Alt M      - Modificare " + noun, "M");
  addListKey(w, k::alt('A'), "Alt A      - Adaugare " + noun, "A");
  addListKey(w, k::alt('C'), "Alt C      - Copiere " + noun, "C");
  addListKey(w, k::alt('S'), "Alt S      - Stergere " + noun, "S");
}

}  // namespace payora::engine
