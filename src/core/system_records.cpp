#include "core/system_records.h"

#include <cctype>
#include <memory>

#include "core/core_util.h"
#include "data/access.h"
#include "data/registry.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/lib/text.h"

namespace payora::core {

using xbase::Value;

namespace {
const int kRecordsKey = 0;

const Value* find(const FieldValues& rec, const std::string& name) {
  std::string key = upper(name);
  for (const auto& [n, v] : rec)
    if (n == key) return &v;
  return nullptr;
}

std::string text(const FieldValues& rec, const std::string& name) {
  const Value* v = find(rec, name);
  return v && v->isText() ? xbase::alltrim(v->text()) : "";
}
}  // namespace

SystemRecords& systemRecords(xbase::Session& session) {
  auto& ext = session.extension(&kRecordsKey);
  if (!ext) ext = std::make_shared<SystemRecords>();
  return *static_cast<SystemRecords*>(ext.get());
}

FieldValues currentRecord(xbase::Session& session) {
  FieldValues out;
  dbf::Table* t = data::workAreas(session).current();
  if (!t || t->eof()) return out;
  for (int i = 1; i <= t->fieldCount(); ++i)
    out.emplace_back(upper(t->fields()[i - 1].name), t->getField(i));
  return out;
}

Value socData(xbase::Session& session, const std::string& field) {
  const Value* v = find(systemRecords(session).dataCompany, field.empty() ? "SH_NAME" : field);
  if (!v) return Value::character("");
  if (v->isText()) return Value::character(xbase::alltrim(v->text()));
  return *v;
}

std::string socProg(xbase::Session& session) {
  return text(systemRecords(session).owner, "SH_NAME");
}

std::string verDb(xbase::Session& session) { return text(systemRecords(session).application, "V"); }

std::string socAdresa(xbase::Session& session, int width) {
  if (width < 20) width = 20;
  const FieldValues& c = systemRecords(session).dataCompany;
  std::string locality = text(c, "LOCALITATE");
  std::string county = text(c, "JUDET"), sector = text(c, "SECTOR");
  std::string street = text(c, "STRADA"), number = text(c, "NR");
  std::string block = text(c, "BLOC"), stair = text(c, "SCARA"), flat = text(c, "AP");
  std::string postal = text(c, "COD_POSTAL");

  std::string countyPart = !sector.empty()   ? ",sec." + sector
                           : !county.empty() ? ",jud." + county
                                             : "";
  std::string streetPart =
      (street.empty() ? "" : ",str." + street) + (number.empty() ? "" : ",nr." + number);
  std::string blockPart;
  if (block.empty() && stair.empty() && flat.empty())
    blockPart = "";
  else if (block.empty() && stair.empty())
    blockPart = ",ap." + flat;
  else if (block.empty())
    blockPart = ",sc." + stair + "/" + flat;
  else
    blockPart = ",bl." + block + "/" + stair + "/" + flat;
  std::string postalPart = postal.empty() ? "" : postal + "-";

  // Optional parts are admitted one at a time while the line still fits.
  bool withCounty = false, withStreet = false, withBlock = false, withPostal = false;
  auto line = [&] {
    return (withPostal ? postalPart : "") + locality + (withStreet ? streetPart : "") +
           (withBlock ? blockPart : "") + (withCounty ? countyPart : "");
  };
  auto admit = [&](bool& flag, const std::string& part) {
    if (part.empty()) return;
    flag = true;
    if (static_cast<int>(line().size()) > width) flag = false;
  };
  admit(withCounty, countyPart);
  admit(withStreet, streetPart);
  if (withStreet) admit(withBlock, blockPart);
  admit(withPostal, postalPart);
  std::string out = line();
  if (static_cast<int>(out.size()) > width) out.resize(width);
  return out;
}

bool vfApl(xbase::Session& session, const std::string& code, std::string* exeFile, int* updates) {
  if (exeFile) exeFile->clear();
  if (updates) *updates = 0;
  auto& areas = data::workAreas(session);
  int previous = areas.currentArea();
  data::SaveList saved;
  if (!data::useAlias(session, "apl", &saved, "R")) return false;
  dbf::Table* t = areas.current();
  int codePos = t->fieldPos("CODE");
  auto matches = [&] {
    Value v = t->getField(codePos);
    return v.isText() && xbase::alltrim(v.text()) == xbase::alltrim(code);
  };
  bool found = codePos > 0 &&
               data::vfCode(session, Value::character(code), matches, t->orderCount() > 0 ? 1 : 0);
  if (found) {
    FieldValues rec = currentRecord(session);
    if (exeFile) *exeFile = text(rec, "EXE_FILE");
    if (updates)
      if (const Value* n = find(rec, "NB_UPD"); n && n->isNumber())
        *updates = static_cast<int>(n->num());
  }
  data::closeAlias(session, {"apl"}, &saved);
  areas.selectArea(previous);
  return found;
}

}  // namespace payora::core
