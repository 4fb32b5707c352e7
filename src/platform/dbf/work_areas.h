// The session's work areas: numbered from 1, each holding at most one open table under an
// alias. WorkAreas is the runtime's DataContext, so that identifiers in formulas, keys and
// filters resolve to fields of the current area, and `alias->field` to another area's.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/table.h"
#include "platform/xbase/session.h"

namespace payora::dbf {

enum class ShareMode { Default, Shared, Exclusive };

class WorkAreas : public xbase::DataContext {
 public:
  // Installs itself as the session's data context (and uninstalls on destruction).
  explicit WorkAreas(xbase::Session& session);
  ~WorkAreas() override;
  WorkAreas(const WorkAreas&) = delete;
  WorkAreas& operator=(const WorkAreas&) = delete;

  // The work areas installed in a session, null when none.
  static WorkAreas* of(xbase::Session& session);

  xbase::Session& session() { return session_; }

  // ---- DataContext ----
  int currentArea() const override { return current_; }
  int selectArea(int area) override;
  int areaOfAlias(std::string_view alias) const override;
  int fieldPos(int area, std::string_view name) const override;
  xbase::Value getField(int area, int pos) override;
  void putField(int area, int pos, const xbase::Value& value) override;
  // Changes with every table opened in the area, so that compiled expressions can keep the
  // positions of the fields they name.
  std::uint64_t stamp(int area) const override;

  // ---- areas ----
  // Selects by alias; false (selection unchanged) when no area has it.
  bool selectAlias(std::string_view alias);
  // The first area without a table, from `from` upward.
  int firstFreeArea(int from = 1) const;
  Table* current() const { return table(current_); }
  Table* table(int area) const;
  Table* tableOfAlias(std::string_view alias) const;
  bool used() const { return current() != nullptr; }

  // ---- open and close ----
  // Opens `path` (".DBF" added when it has no extension) in the current area (area 0 picks
  // the first free one) under `alias` (the file's base name when empty). A refusal by another
  // station's open sets netErr() and answers false; other failures (missing file: system code
  // 2, access denied: 5, damaged file) are raised through the session's error handler, and
  // answer false when the handler lets them pass.
  bool use(const std::string& path, std::string alias = {}, ShareMode mode = ShareMode::Default,
           bool readOnly = false);
  void close(int area = 0);  // 0 = current
  void closeAll();
  bool netErr() const { return netErr_; }
  void setNetErr(bool v) { netErr_ = v; }

  void unlockAll();
  void flushAll();

  // ---- creating tables ----
  // Creates a table (and its memo file when a field is M) from a structure list; throws
  // XbaseError (kErrCreate) on a bad structure or a file that cannot be written.
  static void create(const std::string& path, const std::vector<FieldSpec>& fields);

  // Runs `fn` and hands an engine error to the session's handler; answers whether `fn` ran
  // through. The handler's substitute value (if any) is dropped.
  template <typename F>
  bool guarded(F&& fn);

 private:
  xbase::Session& session_;
  static std::uint64_t nextStamp();

  std::map<int, std::unique_ptr<Table>> areas_;
  std::map<int, std::uint64_t> stamps_;
  int current_ = 1;
  bool netErr_ = false;
};

template <typename F>
bool WorkAreas::guarded(F&& fn) {
  try {
    fn();
    return true;
  } catch (const xbase::XbaseError& e) {
    xbase::ErrorInfo info = e.info();
    info.canDefault = true;
    session_.raise(std::move(info));
    return false;
  }
}

// Path helpers: `path` with `ext` added when it has no extension; and the existing file whose
// name matches `path` ignoring case (tables copied from other systems carry any case), or
// `path` itself when none does.
std::string withDefaultExt(const std::string& path, const std::string& ext);
std::string resolveCase(const std::string& path);
// The memo file beside a table: same name, ".DBT" (".dbt" beside a lower-case ".dbf").
std::string memoPathFor(const std::string& tablePath);

}  // namespace payora::dbf
