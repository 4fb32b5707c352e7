// Keys and mouse: key records and the three key levels (exit keys of a window, function keys
// of a window, global keys), the key reader, mouse zones and the message-line zones, beeps.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/xbase/session.h"
#include "ui/ui_state.h"
#include "ui/window.h"

namespace payora::ui {

Key newKey(std::optional<int> code, std::string text = "", KeyAction action = {});  // Q_NEWKEY
// An action that yields a fixed value.
KeyAction yields(xbase::Value v);

// Q_SETEXITKEY, Q_SETFUNCKEY (window none: the active window), Q_SETGLOBALKEY: the record
// stored before for that code (an empty record when none).
Key setExitKey(xbase::Session& s, WindowRef w, const Key& key);
Key setFuncKey(xbase::Session& s, WindowRef w, const Key& key);
Key setGlobalKey(xbase::Session& s, const Key& key);
// Adds to a list: a code already listed is replaced in place; no action removes it.
Key setKeyIn(std::vector<Key>& list, const Key& key);
bool isExitKey(xbase::Session& s, WindowRef w, int code, Key* key = nullptr);
bool isFuncKey(xbase::Session& s, WindowRef w, int code, Key* key = nullptr);
bool isGlobalKey(xbase::Session& s, int code, Key* key = nullptr);
bool swichGlobalKeys(xbase::Session& s, std::optional<bool> on);  // Q_SWICHGLOBALKEYS

// Q_INKEY: wait in seconds (none: do not wait, 0: for ever); "*" in mode turns off the
// double-click detection. Function and global keys are run here.
int qInkey(xbase::Session& s, std::optional<double> wait = 0.0, const std::string& mode = "");
// X_INKEY: the raw key with double-click detection.
int xInkey(xbase::Session& s, std::optional<double> wait = 0.0, const std::string& mode = "");
void qKeyboard(xbase::Session& s, const std::vector<int>& codes);  // Q_KEYBOARD
void clearKeyboard(xbase::Session& s);

// Mouse.
bool mPresent(xbase::Session& s, std::optional<bool> flag = std::nullopt);  // Q_MPRESENT
bool mLeftDown(xbase::Session& s);                                          // Q_MLEFTDOWN
void mStart(xbase::Session& s);                                             // Q_MSTART
int mouseRow(xbase::Session& s);
int mouseCol(xbase::Session& s);
// Q_MZONE: the first enabled zone under the mouse whose id begins with `id`.
bool mZone(xbase::Session& s, const Window& w, const std::string& id, MouseZone* zone = nullptr,
           int* index = nullptr);
bool mSetActive(xbase::Session& s, Window& w, std::optional<bool> enabled, int index);
inline bool mEvent(int key) { return key >= 1001 && key <= 1007; }  // Q_MEVENT
bool mExit(xbase::Session& s, const Window& w);                     // Q_MEXIT
bool moverW(xbase::Session& s, const Window& w);                    // Q_MOVERW
int mmWin(xbase::Session& s, const std::vector<WindowRef>* windows, const Window* w);
// Q_BLD24MZONES: {id, label, enabled} specs laid out centred on the message line.
struct ZoneSpec {
  std::string id;
  std::string label;
  bool enabled = true;
};
void bld24MZones(xbase::Session& s, std::vector<MouseZone>& zones,
                 const std::vector<ZoneSpec>& specs);
int row24MZones(xbase::Session& s);
void pMessMZone(xbase::Session& s, std::vector<MouseZone>& zones);  // Q_PMESSMZONE
bool hasMessageLineZone(xbase::Session& s, const Window& w);
// Adds the close box zone "X" of a framed window when it shows one.
void addCloseBox(xbase::Session& s, Window& w);

// The screen brought up to date, then `seconds` waited without reading keys (a headless
// console's clock moves on instead).
void pause(xbase::Session& s, double seconds);

// Beeps; each returns its argument.
bool beepKey(xbase::Session& s, bool silent = false);
bool beepWar(xbase::Session& s, bool silent = false);
bool beepErr(xbase::Session& s, bool silent = false);

// The key help (Shift F1): the help menu with the exit keys and the function keys.
WindowRef hlpExitKeys(xbase::Session& s, WindowRef w);  // Q_HLPEXITKEYS
WindowRef hlpFuncKeys(xbase::Session& s, WindowRef w);  // Q_HLPFUNCKEYS
void keyHelp(xbase::Session& s);
bool qFx(xbase::Session& s, WindowRef w);  // Q_FX: the function-key menu
// Sorts key help lines: plain, Shift, Ctrl, Alt forms together, F1..F9 before F10.
std::vector<std::string> sortKeyLines(std::vector<std::string> lines);

}  // namespace payora::ui
