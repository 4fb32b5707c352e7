// The payroll record editor: one record of the current payroll file shown in a form built from
// the component dictionary (which fields, their labels, their form flags) and from the file's
// record-window layouts (kind "3" of the layout register `tfl`), to view, change, add or delete.
//
// The form edits session variables named by the component codes; SAL_READ fills them from the
// record and SAL_WRITE stores them back. Saves are optimistic: the update counter NB_UPD read
// with the record (kept in SAL_NB_UPD) must still be the stored one when the save locks the
// record, else another station saved meanwhile and the save is abandoned.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/calc_verbs.h"
#include "engine/component.h"
#include "platform/xbase/session.h"
#include "platform/xbase/value.h"
#include "ui/window.h"

namespace payora::dbf {
class Table;
}

namespace payora::workspace {

// ---- the file being edited ----
struct EditedFile {
  int row = 0;          // X_INDEX
  std::string code;     // "S_"
  std::string alias;    // "s_"
  std::string title;    // "Stat de salarii"
  std::string noun;     // "Salar"
  int area = 0;         // X_FIL
  int periodField = 0;  // position of the period field, 0 when not kept per period
  std::vector<std::string> writeCompanions;  // codes the catalogue writes with this file
  engine::ComponentListRef components;
  dbf::Table* table = nullptr;
};
// The current payroll file with its open table and its component list; nullopt when no file is
// selected or its table is not open.
std::optional<EditedFile> editedFile(xbase::Session& s);

// ---- record-window layouts ----
struct FormLayout {
  std::string number;  // NR, two characters
  std::string name;    // DENUM, right-trimmed
  std::string tipf;    // the operation letters
  std::string tipl;    // column mode: " " or "m"
  std::string filc;    // record filter: component code and value expression
  std::string filv;
  std::string filt;   // cycle key expression
  std::string oper1;  // action expression
  bool has(char flag) const { return tipf.find(flag) != std::string::npos; }
};
// The layout FIS + "3" + number of the current file; nullopt when the register has none.
std::optional<FormLayout> readFormLayout(xbase::Session& s, const std::string& fileCode,
                                         const std::string& number);
// The same, ending the session with "fereastra de articol nedefinita: " + number when absent.
FormLayout requireFormLayout(xbase::Session& s, const std::string& fileCode,
                             const std::string& number);
// Whether the current record (or, with `fromVariables`, the form's variables) satisfies the
// layout's record filter; true when the layout has none.
bool recordFilterHolds(xbase::Session& s, const EditedFile& f, const FormLayout& layout);

// What the form of a number holds: its first memo component, the count of the other fields
// and of the formula-text ("F") fields.
struct FormStats {
  const engine::Component* memo = nullptr;
  int fields = 0;
  int formulaFields = 0;
};
FormStats formStats(const EditedFile& f, int formNumber);
// The form flag of a component for form `formNumber` (1-based); ' ' when none.
char formFlag(const engine::Component& c, int formNumber);

// ---- the form variables (SAL_INIT, SAL_READ, SAL_WRITE, SAL_COPY) ----
// Declares every component's variable and SAL_NB_UPD in `scope` (blank values).
void declareFormVariables(xbase::Session& s, xbase::PrivateScope& scope, const EditedFile& f);
// The blank value of a component's variable: the calculation's own.
using engine::blankValue;
void salInit(xbase::Session& s, const EditedFile& f);
// Reads the current record into the variables, again while the counter moved meanwhile. False
// when a component has no field in the table (its message shown).
bool salRead(xbase::Session& s, const EditedFile& f);
// Raises the counter (999 wraps to 0) and stores every variable into the current record,
// which the caller has locked; memos whose text is unchanged are not rewritten. False when a
// component has no field (its message shown).
bool salWrite(xbase::Session& s, const EditedFile& f);
// Appends the variables as a new record of the current file (its area selected), whole from
// its first write, then writes it as salWrite does (memo texts go there); the record is left
// current and locked. False when the append is refused after the waits of table access.
bool salAppend(xbase::Session& s, const EditedFile& f);
using RecordValues = std::vector<std::pair<std::string, xbase::Value>>;
// The values of the record added last in this session (what SAL_COPY copies from).
RecordValues& lastAdded(xbase::Session& s);
// Copies the "C"-flagged components of form `formNumber` from `previous` into the variables.
void salCopy(xbase::Session& s, const EditedFile& f, int formNumber,
             const std::vector<std::pair<std::string, xbase::Value>>& previous);
// The variables' current values, to copy from in the next pass of an add cycle.
std::vector<std::pair<std::string, xbase::Value>> snapshotVariables(xbase::Session& s,
                                                                    const EditedFile& f);
std::int64_t formCounter(xbase::Session& s);      // SAL_NB_UPD
std::int64_t recordCounter(const EditedFile& f);  // NB_UPD of the current record
inline std::int64_t nextCounter(std::int64_t c) { return (c + 1) % 1000; }
std::string missingFieldMessage(const engine::Component& c);

// ---- the form (SAL_GETS) ----
enum class Operation { kView, kEdit, kAdd, kDelete };
struct BuiltForm {
  ui::WindowRef window;
  ui::WindowRef memoWindow;         // null when the form has no memo field
  std::vector<std::string> placed;  // codes of the fields placed, in order
};
BuiltForm salGets(xbase::Session& s, const EditedFile& f, const FormLayout& layout, Operation op,
                  const std::string& name);

// F6: the memo of the form (its variable) on the whole screen, under its label.
void showMemoWhole(xbase::Session& s, const std::string& variable, const std::string& label);
// The text items of the memo window below the form: its first `room` lines, cut at `width`.
xbase::Value memoLineItems(const std::string& text, int room, int width);
// Shows a memo's new text in the memo window below the form.
void showMemoLines(xbase::Session& s, ui::Window& memo, const std::string& text, int room,
                   int width);
inline constexpr const char* kMemoZoomHelp = "F6         - Marire/micsorare fereastra";

// The check of a field as it is left, the rules of the record editor combined with the
// component's own validation formula; sets the field's error text when false.
bool checkField(xbase::Session& s, const EditedFile& f, const engine::Component& c,
                const xbase::Value& value, Operation op);
// The component whose value no two records of the file may share (the period of the periods
// file, the person of the personnel file and of the application's files, the entry of the
// personnel register, the category), null when the file has none.
const engine::Component* uniqueComponent(xbase::Session& s, const EditedFile& f);
// Whether another record already holds the form's value of that component.
bool uniqueValueTaken(xbase::Session& s, const EditedFile& f, Operation op);
// The pick list of a field (F1); NIL when it has none.
xbase::Value fieldPickList(xbase::Session& s, const EditedFile& f, const engine::Component& c);
// SAL_VALN: the message of a nomenclature check ("" when the code has no check).
std::string nomenclatureMessage(xbase::Session& s, const std::string& nomenclature);

// ---- the form read (X_READ) ----
// Runs the form script (when one exists), resets the calculation's bookkeeping, reads the form
// and, when accepted, shows the calculation's messages; reads again after an error message.
// True when the user accepted the form. `confirm` runs when the user ends the form (the save
// question) and decides whether the read ends.
bool xRead(xbase::Session& s, const EditedFile& f, const FormLayout& layout, BuiltForm& form,
           std::function<bool()> confirm);

// ---- the operations ----
bool salView(xbase::Session& s, const std::string& form, const std::string& name = "");
bool salEdit(xbase::Session& s, int mode, const std::string& form, const std::string& name = "");
bool salAdd(xbase::Session& s, int mode, const std::string& form, const std::string& name = "");
bool salDelete(xbase::Session& s, const std::string& form, const std::string& name = "");
// The form's F10 pop-up of record operations.
bool salsF10Form(xbase::Session& s);

// ---- seams the other subsystems fill ----
// Runs the stored command script `code` when it exists (the script interpreter installs it);
// none installed: forms have no scripts.
using FormScriptRunner = std::function<void(xbase::Session&, const std::string& code)>;
void setFormScriptRunner(xbase::Session& s, FormScriptRunner runner);
// Calls a stored-text function by name when it is registered; nullopt when it is not.
std::optional<xbase::Value> callIfRegistered(xbase::Session& s, const std::string& name,
                                             std::vector<xbase::Value> args = {});

// ---- messages ----
inline constexpr const char* kEditConflict =
    "Modificari de alt utilizator. MODIFICARE ABANDONATA !";
inline constexpr const char* kAddConflict = "Modificari de alt utilizator. ADAUGARE ABANDONATA !";
inline constexpr const char* kDeleteConflict =
    "Modificari de alt Utilizator. STERGERE ABANDONATA !";
inline constexpr const char* kCurrentPeriod = "Perioada curenta nu se poate sterge !";
inline constexpr const char* kSaveQuestion = "Salvati ? [D/N] : ";
inline constexpr const char* kDeleteQuestion = "Stergeti ? [D/N] : ";

}  // namespace payora::workspace
