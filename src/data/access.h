// Table access by alias: every table is opened in the work area whose number is its registry
// index, with the mode rules of the session, bounded retries on refusals, save lists that leave
// borrowed tables as they were found, access-mode probes and run-time registration.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/retry.h"
#include "platform/xbase/value.h"

namespace payora::xbase {
class Session;
}
namespace payora::dbf {
class WorkAreas;
class Table;
enum class ShareMode;
}  // namespace payora::dbf

namespace payora::data {

// The session's work areas (created on first use).
dbf::WorkAreas& workAreas(xbase::Session& session);

// One entry of a save list: {alias} for a table the open opened itself, or the state of a table
// it found already open.
struct SaveEntry {
  std::string alias = {};
  bool found = false;  // found open: the fields below are its state
  int order = 0;
  std::string filter = {};
  std::uint32_t recno = 0;
};
using SaveList = std::vector<SaveEntry>;

// Opens a table in the current area as the engine does (dbf::WorkAreas::use), with the
// session's writeRefusal stand-in applied to read-write opens. Every open of this layer goes
// through here.
bool openTable(xbase::Session& session, const std::string& file, const std::string& alias,
               dbf::ShareMode share, bool readOnly);

// Q_USEALIAS: opens each alias (stops at the first failure). An undefined alias ends the
// program with "Fisierul: " + alias + " nu este definit !".
bool useAlias(xbase::Session& session, const std::vector<std::string>& aliases,
              SaveList* saveList = nullptr, std::string mode = "", Wait wait = std::nullopt);
inline bool useAlias(xbase::Session& session, const std::string& alias,
                     SaveList* saveList = nullptr, std::string mode = "",
                     Wait wait = std::nullopt) {
  return useAlias(session, std::vector<std::string>{alias}, saveList, std::move(mode), wait);
}
// Q_NETUSE: opens a table by file name in the current area.
bool netUse(xbase::Session& session, const std::string& file, std::string mode, Wait wait,
            const std::string& description, const std::string& alias);
// Q_CLOSEALIAS: restores from the save list the named aliases (all when `aliases` is empty),
// or closes the named aliases, or (neither) the current area.
void closeAlias(xbase::Session& session, const std::vector<std::string>& aliases = {},
                SaveList* saveList = nullptr);

// Q_FILLOCK, Q_RECLOCK, Q_ADDREC: in the current area.
bool filLock(xbase::Session& session, Wait wait = std::nullopt);
bool recLock(xbase::Session& session, Wait wait = std::nullopt);
bool addRec(xbase::Session& session, Wait wait = std::nullopt);
// Q_ADDREC for a record whose bytes are known before it is added: `image` (the whole record,
// deletion flag included) is written by the append itself, so a station killed inside it leaves
// the complete record or none, never a blank one. Retries and asks as Q_ADDREC does.
bool addRecWhole(xbase::Session& session, std::string_view image, Wait wait = std::nullopt);
bool unlock(xbase::Session& session);  // Q_UNLOCK
bool zap(xbase::Session& session);     // Q_ZAP

// Q_SETACCESMODE: returns the session access mode, setting it when `mode` is "R" or "W".
std::string setAccesMode(xbase::Session& session, const std::string& mode = "");
// Q_GETACCESMODE: probes the registered files whose indices are given.
void getAccesMode(xbase::Session& session, const std::vector<int>& indices);

// Q_NEWALIAS: registers a file at run time, or redefines a registered one that is not open.
struct NewAliasArgs {
  // Initialised members: a brace list may name only the first few.
  std::string alias = {}, folder = {}, name = {};
  std::optional<std::string> description = {};
  std::optional<std::vector<std::string>> indexFiles = {};
  std::optional<std::string> key = {};
  std::optional<std::string> mode = {};
  std::optional<xbase::Value> logKey = {};
};
int newAlias(xbase::Session& session, const NewAliasArgs& args);

int newSelect(xbase::Session& session);  // Q_NEWSELECT

// Q_VFCODE: whether a non-deleted record with `key` (satisfying `condition`) exists in the
// current table, looked up through `order` (0: a scan).
bool vfCode(xbase::Session& session, const xbase::Value& key,
            const std::function<bool()>& condition, int order);
// Q_GETINDORD: the last order (1-8) whose key expression begins with `expression`, 0 when none.
int getIndOrd(xbase::Session& session, const std::string& expression);

// Q_GETREC / Q_PUTREC / Q_CLONEREC. A record is the list of {field name, value}.
using Record = std::vector<std::pair<std::string, xbase::Value>>;
std::optional<Record> getRec(xbase::Session& session);
bool putRec(xbase::Session& session, const Record& record);
bool cloneRec(xbase::Session& session);

// The bytes of a new record of `table` holding `values` by field name (names the table lacks
// are skipped, fields not named stay blank), to be appended whole by addRecWhole. A value that
// does not fit its field throws here, before anything is added. Memo fields are not part of an
// image: their text goes to the memo file once the record exists.
std::string recordImage(const dbf::Table& table, const Record& values);

inline std::string dbExt() { return ".DBF"; }  // Q_DBEXT

// The name shown in waiting texts for the current area: its full registered name, else the
// table's path.
std::string currentFileName(xbase::Session& session);

}  // namespace payora::data
