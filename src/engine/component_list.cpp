#include "engine/component_list.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "core/payroll_catalogue.h"
#include "data/access.h"
#include "data/frontend.h"
#include "data/registry.h"
#include "engine/dictionary_tables.h"
#include "engine/engine_util.h"
#include "engine/formula_compile.h"
#include "platform/dbf/dbf_file.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/compiler.h"
#include "platform/xbase/lib/text.h"

namespace payora::engine {

using xbase::Value;

SplitValidation splitValidation(std::string_view text) {
  std::string t = xbase::alltrim(xbase::upper(text));
  std::string raw = xbase::alltrim(text);
  if (t.starts_with(".AND.")) return {raw.substr(5), ".AND.~"};
  if (t.starts_with(".OR.")) return {raw.substr(4), ".OR.~"};
  if (t.size() >= 4 && t.ends_with("AND."))
    return {raw.substr(0, raw.size() - std::min<std::size_t>(5, raw.size())), "~.AND."};
  if (t.ends_with(".OR.")) return {raw.substr(0, raw.size() - 4), "~.OR."};
  return {};
}

namespace {

bool startChar(char c) { return c == '_' || (c >= 'A' && c <= 'Z'); }
bool identChar(char c) { return startChar(c) || (c >= '0' && c <= '9'); }

}  // namespace

std::string componentId(xbase::Session& s, std::string_view text) {
  std::string t = xbase::rtrim(text);
  auto codes = catalogueCodes(s);
  for (std::size_t i = 0; i < t.size();) {
    if (!startChar(t[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < t.size() && identChar(t[j])) ++j;
    std::string id = t.substr(i, j - i);
    if (id.size() >= 2 && id.size() <= 6) {
      std::string head = xbase::upper(id.substr(0, 2));
      for (const auto& c : codes)
        if (c == head) return id;
    }
    i = j;
  }
  return {};
}

std::vector<std::string> indexLeaders(xbase::Session& s, const std::vector<std::string>& keys,
                                      std::string_view fileCode) {
  std::vector<std::string> leaders(8);
  for (std::size_t i = 0; i < keys.size() && i < 8; ++i) {
    std::string key;
    for (char c : keys[i])
      if (c != ' ') key += c;
    std::string up = xbase::upper(key);
    if (up.starts_with("Q_DTOC(") &&
        (up.find("AA.LL.ZZ") != std::string::npos || up.find("AAAA.LL.ZZ") != std::string::npos)) {
      key = key.substr(7);
      up = up.substr(7);
    }
    if (up.starts_with("DESCEND(")) {
      key = key.substr(8);
      up = up.substr(8);
    }
    std::string lead = "S" + xbase::upper(fileCode);
    if (fileCode.empty() || !up.starts_with(lead)) continue;
    std::string id = componentId(s, up.substr(1));
    if (!id.empty()) leaders[i] = xbase::padRight(id, 6);
  }
  return leaders;
}

std::vector<std::string> bldIndOrd(xbase::Session& s, int area) {
  auto& areas = data::workAreas(s);
  dbf::Table* t = area ? areas.table(area) : areas.current();
  std::vector<std::string> keys;
  if (t)
    for (int i = 1; i <= std::min(t->orderCount(), 8); ++i) keys.push_back(t->indexKey(i));
  return indexLeaders(s, keys, currentFileCode(s));
}

namespace {

// A table's records read whole in one transfer, for a walk in key order without the index.
struct TableSnapshot {
  std::vector<dbf::Field> fields;
  std::vector<char> bytes;
  std::uint32_t length = 0, count = 0;
  bool ok = false;

  explicit TableSnapshot(const std::string& path) {
    try {
      auto f = dbf::DbfFile::open(path, true);
      fields = f->fields();
      length = f->recordLength();
      count = f->refreshCount();
      bytes.resize(static_cast<std::size_t>(count) * length);
      std::size_t got = f->os().read(f->header().headerLength, bytes.data(), bytes.size());
      count = static_cast<std::uint32_t>(got / length);
      ok = true;
    } catch (const xbase::XbaseError&) {
    }
  }
  int field(const std::string& name) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (xbase::upper(fields[i].name) == xbase::upper(name)) return static_cast<int>(i);
    return -1;
  }
  std::string text(const char* rec, int i) const {
    if (i < 0) return {};
    return std::string(rec + fields[i].offset, static_cast<std::size_t>(fields[i].width));
  }
  double number(const char* rec, int i) const { return i < 0 ? 0 : dbf::parseNumber(text(rec, i)); }
  bool logical(const char* rec, int i) const {
    if (i < 0) return false;
    char c = rec[fields[i].offset];
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
  }
  // The live records whose key (the named fields joined) passes `keep`, in key order.
  std::vector<const char*> sorted(const std::vector<std::string>& keyFields,
                                  const std::function<bool(const std::string&)>& keep) const {
    std::vector<int> idx;
    for (const auto& k : keyFields) idx.push_back(field(k));
    std::vector<std::pair<std::string, const char*>> rows;
    for (std::uint32_t r = 0; r < count; ++r) {
      const char* rec = bytes.data() + static_cast<std::size_t>(r) * length;
      if (rec[0] == '*') continue;
      std::string key;
      for (int i : idx) key += text(rec, i);
      if (keep(key)) rows.emplace_back(std::move(key), rec);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const char*> out;
    for (const auto& row : rows) out.push_back(row.second);
    return out;
  }
};

// The structure and index keys of the data file `code`: from its open table, or read from the
// file when it is not open. Nothing when the file does not exist yet.
struct DataLayout {
  std::vector<std::string> fields;  // upper-case names in order
  std::vector<std::string> keys;
  // The file exists but could not be opened (another station holds it exclusively): a list
  // built now would have no field positions, so none is built.
  bool refused = false;
};

DataLayout dataLayout(xbase::Session& s, const std::string& code) {
  DataLayout out;
  data::Registry reg(s);
  int index = reg.indexOf(code);
  if (!reg.valid(index)) return out;
  auto& areas = data::workAreas(s);
  KeepArea keep(areas);
  dbf::Table* t = areas.table(index);
  data::SaveList saved;
  bool opened = false;
  if (!t) {
    std::string file = dbf::resolveCase(dbf::withDefaultExt(reg.name(index), ".DBF"));
    if (::access(file.c_str(), F_OK) != 0) return out;
    if (!data::useAlias(s, code, &saved, "R")) {
      out.refused = true;
      return out;
    }
    t = areas.table(index);
    opened = true;
  }
  if (t) {
    for (const auto& f : t->fields()) out.fields.push_back(xbase::upper(f.name));
    for (int i = 1; i <= std::min(t->orderCount(), 8); ++i) out.keys.push_back(t->indexKey(i));
  }
  if (opened) data::closeAlias(s, {code}, &saved);
  return out;
}

}  // namespace

std::shared_ptr<ComponentList> buildComponentList(xbase::Session& s, int row) {
  std::string code = rowCode(s, row);
  auto list = std::make_shared<ComponentList>();
  if (code.empty()) return list;
  auto& ui = data::frontend(s);
  ui.showMessage("Asteptati !");
  struct Restore {
    data::Frontend& ui;
    ~Restore() { ui.restoreMessage(); }
  } restore{ui};

  auto& areas = data::workAreas(s);
  KeepArea keep(areas);
  data::SaveList saved;
  if (!data::useAlias(s, std::vector<std::string>{kCmpsAlias, kCmpfAlias}, &saved)) {
    data::closeAlias(s, {}, &saved);
    return nullptr;
  }
  dbf::Table* cmps = openTable(s, kCmpsAlias);
  dbf::Table* cmpf = openTable(s, kCmpfAlias);
  bool hadLock = cmps->fileLocked();
  areas.selectArea(cmps->area());
  if (!hadLock && !data::filLock(s)) {
    data::closeAlias(s, {}, &saved);
    return nullptr;
  }
  struct Release {
    xbase::Session& s;
    dbf::Table* t;
    bool had;
    data::SaveList& saved;
    ~Release() {
      if (!had) data::workAreas(s).guarded([&] { t->unlock(); });
      data::closeAlias(s, {}, &saved);
    }
  } release{s, cmps, hadLock, saved};

  DataLayout layout = dataLayout(s, code);
  if (layout.refused) return nullptr;
  auto leaders = indexLeaders(s, layout.keys, code);
  auto fieldPos = [&](const std::string& name) {
    std::string up = xbase::upper(name);
    for (std::size_t i = 0; i < layout.fields.size(); ++i)
      if (layout.fields[i] == up) return static_cast<int>(i) + 1;
    return 0;
  };

  // Both tables are read whole, in one transfer each, and walked in key order (the file lock on
  // cmps keeps its records still meanwhile).
  TableSnapshot defs(cmps->path()), forms(cmpf->path());
  if (!defs.ok || !forms.ok) return nullptr;
  const std::string up = xbase::upper(code);
  auto ofFile = defs.sorted(
      {"COMP"}, [&](const std::string& key) { return xbase::upper(key).starts_with(up); });
  auto formulas = forms.sorted({"COMP", "FEXP", "TIPF"}, [&](const std::string& key) {
    return xbase::upper(key).starts_with(up) && key.size() >= 8 && key.compare(6, 2, "  ") == 0;
  });
  std::size_t next = 0;
  const int fComp = forms.field("COMP"), fTipf = forms.field("TIPF"), fCalc = forms.field("FCALC");
  const int dComp = defs.field("COMP"), dTip = defs.field("TIP"), dLge = defs.field("LGE"),
            dLgz = defs.field("LGZ"), dCond = defs.field("COND"), dRubr = defs.field("RUBR"),
            dFisn = defs.field("FISN"), dFval = defs.field("FVAL"), dFini = defs.field("FINI"),
            dFF = defs.field("FF"), dTF = defs.field("TF"), dFG = defs.field("FG"),
            dTG = defs.field("TG"), dLL = defs.field("LL"), dDesch = defs.field("DESCH"),
            dDenum = defs.field("DENUM");
  int dTL[4], dExp[kExportConds];
  for (int i = 0; i < 4; ++i) dTL[i] = defs.field("TL" + std::to_string(i + 1));
  for (int i = 0; i < kExportConds; ++i) dExp[i] = defs.field(exportCondField(i));
  for (const char* r : ofFile) {
    Component c;
    c.code = xbase::padRight(defs.text(r, dComp), 6);
    std::string tip = defs.text(r, dTip);
    c.type =
        tip.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(tip[0])));
    c.width = static_cast<int>(defs.number(r, dLge));
    c.decimals = static_cast<int>(defs.number(r, dLgz));
    c.cond = defs.text(r, dCond);
    std::string rubr = defs.text(r, dRubr), fisn = defs.text(r, dFisn);
    if (!xbase::rtrim(rubr).empty()) {
      c.listKind = 'D';
      c.listCode = rubr;
    } else if (!xbase::rtrim(fisn).empty()) {
      c.listKind = 'N';
      c.listCode = fisn;
    }
    c.fvalText = defs.text(r, dFval);
    c.finiText = defs.text(r, dFini);
    SplitValidation v = splitValidation(c.fvalText);
    if (!v.op.empty()) {
      c.validationOp = v.op;
      c.validation =
          compileComponentFormula(s, c.code, v.formula, translateFormula(s, code, v.formula));
    }
    c.init = compileComponentFormula(s, c.code, c.finiText, c.finiText);
    c.ff = defs.text(r, dFF);
    c.tf = xbase::rtrim(defs.text(r, dTF));
    c.fg = defs.text(r, dFG);
    c.tg = xbase::rtrim(defs.text(r, dTG));
    c.ll = defs.text(r, dLL);
    for (int i = 0; i < 4; ++i) c.tl[i] = xbase::rtrim(defs.text(r, dTL[i]));
    const std::string key = xbase::upper(c.code);
    // Formulas of codes between the previous component and this one belong to no component.
    while (next < formulas.size() &&
           xbase::upper(xbase::padRight(forms.text(formulas[next], fComp), 6)) < key)
      ++next;
    for (; next < formulas.size() &&
           xbase::upper(xbase::padRight(forms.text(formulas[next], fComp), 6)) == key;
         ++next) {
      CalcFormula f;
      f.tipf = forms.text(formulas[next], fTipf);
      f.text = forms.text(formulas[next], fCalc);
      f.closure = compileComponentFormula(s, c.code, f.text, translateFormula(s, code, f.text));
      c.formulas.push_back(std::move(f));
    }
    c.fieldPos = fieldPos(cmpsFld(c.code));
    for (int i = 0; i < 8; ++i)
      if (!leaders[i].empty() && xbase::upper(leaders[i]) == key) {
        c.indexOrder = i + 1;
        break;
      }
    c.open = defs.logical(r, dDesch);
    c.name = defs.text(r, dDenum);
    for (int i = 0; i < kExportConds; ++i)
      if (dExp[i] >= 0) c.exportCond[i] = defs.text(r, dExp[i]);
    list->push_back(std::move(c));
  }
  return list;
}

bool modCimp(xbase::Session& s, std::string_view code) {
  auto list = componentList(s);
  if (!list) return false;
  const Component* c = findComponent(*list, xbase::upper(code));
  return c && c->open && c->fg.find('M') != std::string::npos;
}

}  // namespace payora::engine
