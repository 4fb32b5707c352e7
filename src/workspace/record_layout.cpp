// The file being edited and its record-window layouts: the layout register's kind "3" records,
// their record filter, and what each form number holds.
#include <cctype>

#include "core/payroll_catalogue.h"
#include "data/access.h"
#include "data/session_end.h"
#include "engine/engine_util.h"
#include "platform/dbf/table.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/lib/text.h"
#include "workspace/file_layouts.h"
#include "workspace/record_editor.h"

namespace payora::workspace {

using xbase::Value;

namespace {

std::vector<std::string> codeList(const Value& row, int member) {
  std::vector<std::string> out;
  if (!row.isArray() || static_cast<int>(row.items().size()) < member) return out;
  const Value& v = row.items()[static_cast<std::size_t>(member) - 1];
  if (v.isArray()) {
    for (const auto& item : v.items())
      if (item.isText() && !xbase::alltrim(item.text()).empty())
        out.push_back(xbase::upper(xbase::alltrim(item.text())));
  } else if (v.isText()) {
    // A list written as text: codes separated by commas.
    std::string t = v.text();
    std::size_t at = 0;
    while (at <= t.size()) {
      std::size_t comma = t.find(',', at);
      std::string code =
          xbase::alltrim(t.substr(at, comma == std::string::npos ? comma : comma - at));
      if (!code.empty()) out.push_back(xbase::upper(code));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  }
  return out;
}

}  // namespace

std::optional<EditedFile> editedFile(xbase::Session& s) {
  EditedFile f;
  f.row = engine::currentRow(s);
  const Value* row = engine::catalogueRow(s, f.row);
  if (!row) return std::nullopt;
  f.code = xbase::upper(core::rowText(*row, core::kRowCode));
  f.alias = xbase::lower(f.code);
  f.title = xbase::alltrim(core::rowText(*row, core::kRowTitle));
  f.noun = xbase::alltrim(core::rowText(*row, core::kRowNoun));
  if (static_cast<int>(row->items().size()) >= core::kRowPeriodField) {
    const Value& p = row->items()[core::kRowPeriodField - 1];
    f.periodField = p.isNumber() ? static_cast<int>(p.num()) : 0;
  }
  f.writeCompanions = codeList(*row, core::kRowWriteCompanions);
  const Value* fil = s.variable("X_FIL");
  f.area = fil && fil->isNumber() ? static_cast<int>(fil->num()) : 0;
  auto& areas = data::workAreas(s);
  f.table = f.area > 0 ? areas.table(f.area) : nullptr;
  if (!f.table) {
    f.table = areas.tableOfAlias(f.alias);
    if (f.table) f.area = f.table->area();
  }
  if (!f.table) return std::nullopt;
  f.components = engine::componentList(s);
  if (!f.components) return std::nullopt;
  return f;
}

std::optional<FormLayout> readFormLayout(xbase::Session& s, const std::string& fileCode,
                                         const std::string& number) {
  auto l = findLayout(s, fileCode, kKindRecordWindow, number);
  if (!l) return std::nullopt;
  FormLayout out;
  out.number = xbase::padRight(number, 2);
  out.name = l->name;
  out.tipf = l->tipf;
  out.tipl = l->tipl;
  out.filc = l->filc;
  out.filv = xbase::alltrim(l->filv);
  out.filt = xbase::alltrim(l->filt);
  out.oper1 = xbase::alltrim(l->oper[0]);
  return out;
}

FormLayout requireFormLayout(xbase::Session& s, const std::string& fileCode,
                             const std::string& number) {
  auto l = readFormLayout(s, fileCode, number);
  if (!l) data::endSession(s, 1, "fereastra de articol nedefinita: " + number);
  return *l;
}

bool recordFilterHolds(xbase::Session& s, const EditedFile& f, const FormLayout& layout) {
  Layout l;
  l.filc = layout.filc;
  l.filv = layout.filv;
  return recordFilterHolds(s, l, f.area);
}

char formFlag(const engine::Component& c, int formNumber) {
  if (formNumber < 1 || formNumber > static_cast<int>(c.fg.size())) return ' ';
  return static_cast<char>(
      std::toupper(static_cast<unsigned char>(c.fg[static_cast<std::size_t>(formNumber) - 1])));
}

FormStats formStats(const EditedFile& f, int formNumber) {
  FormStats st;
  for (const auto& c : *f.components) {
    if (!c.open || formFlag(c, formNumber) == ' ') continue;
    if (c.type == 'M') {
      if (!st.memo) st.memo = &c;
      continue;
    }
    ++st.fields;
    if (c.type == 'F') ++st.formulaFields;
  }
  return st;
}

}  // namespace payora::workspace
