/*
 * Builds and maintains the session array X_FISIERE, one row per payroll file code, and answers
 * lookups into it. buildPayrollCatalogue fills every row from the built-in table with built-in
 * titles and companion lists. preparePayrollCatalogue must then run on those rows: it blanks the
 * codes of unregistered files, records the period-field position of T_ and T3, and overwrites
 * titles from the installation's catalogue file through salGetNameXFis. setFis and salFindex
 * locate rows by 1-based position or by code, and treat a blanked code as absent.
 */
#include "core/payroll_catalogue.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "core/catalogue.h"
#include "core/core_util.h"
#include "core/session_vars.h"
#include "data/access.h"
#include "data/registry.h"
#include "platform/dbf/work_areas.h"

namespace payora::core {

using xbase::Value;

namespace {

struct RowDef {
  const char* code;
  const char* title;
  const char* noun;
  // Codes of companion files; an empty list becomes an empty Value in the row unless
  // emptyWriteList asks for an empty array.
  std::vector<const char*> write;  // write companions
  std::vector<const char*> open;   // open companions
  bool emptyWriteList = false;     // an empty list rather than nothing
};

std::vector<RowDef> rowDefs() {
  std::vector<RowDef> rows = {
      {"L_", "Perioade", "Perioada", {}, {}},
      {"P_", "Personal", "Persoana", {}, {}},
      {"P3", "", "", {}, {}},
      {"A_", "Lista evenimente", "Eveniment", {}, {}},
      {"N_", "", "", {}, {}},
      {"G_", "Categorii de personal", "Categorie personal", {}, {}},
      {"N8", "", "", {}, {"T8"}},
      {"S9", "Calculator de salarii", "Salar", {}, {}},
      {"S8", "", "", {}, {"L_", "P_", "S_", "T4", "T2", "N8"}},
      {"T1", "Foaie colectiva de prezenta", "Prezenta", {}, {}},
      {"S1", "Foaie colectiva de prezenta", "Prezenta", {}, {}},
      {"T_", "", "", {}, {}},
      {"T0", "", "", {}, {}},
      {"S2", "Indemnizatii asigurari sociale", "Indemnizatie", {}, {}},
      {"T2", "Indemnizatii asigurari sociale", "Indemnizatie", {}, {}},
      {"T4", "Deduceri personale", "Deducere", {}, {}},
      {"S_", "Stat de salarii", "Salar", {}, {}},
      {"S7", "Telemunca", "Inregistrare", {}, {}},
      {"S3", "Lista de salarii", "Salar", {}, {}},
      {"T3", "Lista de salarii", "Salar", {}, {}},
      {"T6",
       "Centralizator obligatii",
       "Obligatie",
       {},
       {"S_", "T8", "N8", "E4", "E6", "Z3", "V5"}},
      {"T7", "", "", {}, {}},
      {"T8", "", "", {"S_", "Z3"}, {"L_", "P_", "S_", "T4", "T2", "N8", "Z3"}},
      {"T9", "Fise de certificate medicale", "", {}, {}},
      {"T5", "Fise de evidenta salarii", "Inregistrare", {}, {}},
      {"TA", "Fise concedii de odihna", "Inregistrare", {}, {}},
      {"V5", "", "", {}, {}},
      {"Z3", "Zilieri", "Zilier", {}, {}},
      {"Z5", "Fise de evidenta zilieri", "Inregistrare", {}, {}},
      {"S6", "Tichete de masa", "Salariat", {}, {}},
      {"E1", "Contabilitate", "Inregistrare contabila", {}, {}},
      {"E2", "Export 2", "Export 2", {}, {}},
      {"E3", "Export 3", "Export 3", {}, {}},
      {"E4", "Fond pers.cu handicap", "Export 4", {}, {}},
      {"E5", "Export 5", "Export 5", {}, {}},
      {"E6", "Declaratia 100", "Declaratia 100", {}, {}},
  };
  static const char* const more[] = {"E7", "E8", "E9", "EA", "EB", "EC", "ED",
                                     "EE", "EF", "EG", "EH", "EI", "EJ", "EK"};
  // The rows keep only const char* pointers, so these strings are static to outlive the returned
  // vector; they are filled once, e.g. "E7" gives "Export 7".
  static std::vector<std::string> titles;
  if (titles.empty())
    for (const char* c : more) titles.push_back(std::string("Export ") + c[1]);
  for (size_t i = 0; i < std::size(more); ++i)
    rows.push_back({more[i], titles[i].c_str(), titles[i].c_str(), {}, {}});
  // J_ is the only row whose write-companion member is an empty array rather than an empty Value.
  rows.push_back({"J_", "Notite", "Nota", {}, {}, true});
  return rows;
}

// The codes whose titles and nouns come from the file catalogue at start.
const std::set<std::string>& catalogueTitled() {
  static const std::set<std::string> codes = [] {
    std::set<std::string> c = {"N_", "N8", "T_", "T0", "P3", "S3", "S8",
                               "T3", "T6", "T7", "T8", "V5", "J_"};
    for (const char* e : {"E1", "E2", "E3", "E4", "E5", "E6", "E7", "E8", "E9", "EA",
                          "EB", "EC", "ED", "EE", "EF", "EG", "EH", "EI", "EJ", "EK"})
      c.insert(e);
    return c;
  }();
  return codes;
}

Value list(const std::vector<const char*>& codes, bool emptyList) {
  // With no codes and emptyList false the member stays an empty Value.
  if (codes.empty() && !emptyList) return Value();
  xbase::ArrayData items;
  for (const char* c : codes) items.push_back(Value::character(c));
  return Value::array(std::move(items));
}

// Null when X_FISIERE is missing or not an array, so every caller must check before walking rows.
xbase::ArrayData* rows(xbase::Session& s) {
  Value* v = s.variable("X_FISIERE");
  return v && v->isArray() ? &v->items() : nullptr;
}

}  // namespace

std::string rowText(const Value& row, int member) {
  // member is 1-based like RowMember; a non-array row, an out-of-range member or a non-text value
  // all give "".
  if (!row.isArray() || member < 1 || member > static_cast<int>(row.items().size())) return "";
  const Value& v = row.items()[member - 1];
  return v.isText() ? v.text() : "";
}

void buildPayrollCatalogue(xbase::Session& s) {
  xbase::ArrayData all;
  for (const auto& d : rowDefs()) {
    // Members follow RowMember order: components and reserved are empty, and the period field
    // starts at 0 until preparePayrollCatalogue fills it.
    all.push_back(Value::array({Value::character(d.code), Value::character(d.title),
                                Value::character(d.noun), Value(), Value::integer(0),
                                list(d.write, d.emptyWriteList), Value(), list(d.open, false)}));
  }
  setVar(s, "X_FISIERE", Value::array(std::move(all)));
}

bool preparePayrollCatalogue(xbase::Session& s) {
  data::Registry reg(s);
  auto* all = rows(s);
  if (!all) return false;
  for (auto& row : *all) {
    std::string code = rowText(row, kRowCode);
    auto& items = row.items();
    if (code == "P_") {
      // P_ is renamed to whichever personnel alias is registered, "per" before "p_", or blanked
      // when neither is.
      items[0] = Value::character(reg.indexOf("per") > 0  ? "PER"
                                  : reg.indexOf("p_") > 0 ? "P_"
                                                          : "");
    } else if (code != "L_" && reg.indexOf(code) == 0) {
      items[0] = Value::character("");
    }
  }
  auto& areas = data::workAreas(s);
  for (auto& row : *all) {
    std::string code = rowText(row, kRowCode);
    if (code != "T_" && code != "T3") continue;
    int index = reg.indexOf(code);
    std::string file = dbf::resolveCase(dbf::withDefaultExt(reg.name(index), ".DBF"));
    // The row keeps period field 0 when the table file is absent.
    if (::access(file.c_str(), F_OK) != 0) continue;  // registered but not installed yet
    data::SaveList saved;
    if (data::useAlias(s, code, &saved, "R")) {
      // The field is named from the code, e.g. T_ gives "ST_00" and T3 gives "ST300"; it is read
      // from the table opened just above, before the alias is closed again.
      row.items()[kRowPeriodField - 1] =
          Value::integer(areas.current()->fieldPos("S" + code + "00"));
      data::closeAlias(s, {code}, &saved);
    }
  }
  // The installation's catalogue names its files: a title it gives wins over the built-in one,
  // so that files the program would title alike (two attendance sheets, two sick-pay files)
  // are told apart in the menus. Files it leaves untitled keep the built-in title, except
  // those whose title only the catalogue can give.
  const auto& titled = catalogueTitled();
  // No filter is passed, so every row with a matching alias may be retitled; failure to read the
  // catalogue makes the whole preparation fail.
  return salGetNameXFis(
      s, {}, [&](const Value& row) { return titled.count(rowText(row, kRowCode)) == 0; });
}

int setFis(xbase::Session& s, int row) {
  // X_INDEX takes the requested row even when it is out of range; only X_FIL falls back to 0.
  setVar(s, "X_INDEX", Value::integer(row));
  int fil = 0;
  auto* all = rows(s);
  if (row > 0 && all && row <= static_cast<int>(all->size())) {
    std::string code = rowText((*all)[row - 1], kRowCode);
    if (!code.empty()) fil = data::Registry(s).indexOf(code);
  }
  setVar(s, "X_FIL", Value::integer(fil));
  return fil;
}

int salFindex(xbase::Session& s, const std::string& code) {
  auto* all = rows(s);
  if (!all || code.empty()) return 0;
  for (size_t i = 0; i < all->size(); ++i)
    if (upper(rowText((*all)[i], kRowCode)) == upper(code)) return static_cast<int>(i) + 1;
  return 0;
}

bool salGetNameXFis(xbase::Session& s, const RowFilter& filter, const RowFilter& keepWhenBlank) {
  data::Registry reg(s);
  std::vector<CatalogueRecord> records;
  // Read in an area of its own: a caller may hold the catalogue open in its registry area.
  int area = data::workAreas(s).firstFreeArea(201);
  // The catalogue is the file of registry entry 1 with a .DBF extension.
  if (!readCatalogue(s, dbf::resolveCase(reg.name(1) + ".DBF"), area, records)) return false;
  auto* all = rows(s);
  if (!all) return false;
  for (const auto& r : records) {
    // Only two-character aliases can match a row code.
    if (r.alias.size() != 2) continue;
    for (auto& row : *all) {
      std::string code = rowText(row, kRowCode);
      if (code.empty() || upper(r.alias) != code) continue;
      if (filter && !filter(row)) continue;
      // Without keepWhenBlank a blank catalogue title still overwrites the built-in one.
      if (r.user.empty() && keepWhenBlank && keepWhenBlank(row)) continue;
      // Each matching record overwrites, so with a duplicated alias the later record's title
      // stays.
      row.items()[kRowTitle - 1] = Value::character(r.user);
      row.items()[kRowNoun - 1] = Value::character(r.userSg);
    }
  }
  return true;
}

}  // namespace payora::core
