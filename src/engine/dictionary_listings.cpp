#include "engine/dictionary_listings.h"

#include <algorithm>
#include <cstdio>

#include "core/payroll_catalogue.h"
#include "core/system_records.h"
#include "data/access.h"
#include "engine/dictionary_tables.h"
#include "engine/engine_util.h"
#include "engine/export_formula.h"
#include "engine/export_layouts.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/lib/text.h"
#include "util/clock.h"
#include "util/date_text.h"

namespace payora::engine {

using xbase::Value;

namespace {

std::string pad(const std::string& t, int width) {
  return xbase::padRight(t, width).substr(0, static_cast<std::size_t>(width));
}

const std::string kIndent(7, ' ');

// The definitions of the current file's components, in code order.
std::vector<Definition> fileDefinitions(xbase::Session& s) {
  std::vector<std::string> codes;
  const std::string file = currentFileCode(s);
  auto& areas = data::workAreas(s);
  KeepArea keep(areas);
  data::SaveList saved;
  if (!data::useAlias(s, std::vector<std::string>{kCmpsAlias}, &saved)) return {};
  // The dictionary window browses this table: its order and record are put back at the end.
  dbf::Table& t = *openTable(s, kCmpsAlias);
  int order = t.order();
  std::uint32_t at = t.recno();
  t.setOrder(1);
  for (t.seek(Value::character(file), true); !t.eof(); t.skip(1)) {
    std::string code = fieldText(t, "COMP");
    if (!code.starts_with(file)) break;
    if (!t.deleted()) codes.push_back(pad6(code));
  }
  std::vector<Definition> out;
  for (const auto& c : codes)
    if (auto d = readDefinition(s, c); d && pad6(d->code) == c) out.push_back(std::move(*d));
  t.setOrder(order);
  if (at) t.goTo(at);
  data::closeAlias(s, {}, &saved);
  return out;
}

// A formula after a label: the first piece beside it, the others under it.
void labelled(std::vector<std::string>& block, const std::string& label, const std::string& text,
              int width) {
  auto parts = pieces(text, width);
  if (parts.empty()) parts.push_back("");
  for (std::size_t i = 0; i < parts.size(); ++i)
    block.push_back((i == 0 ? label : std::string(label.size(), ' ')) + parts[i]);
}

std::vector<std::string> descriptionBlock(xbase::Session& s, const Definition& d) {
  std::vector<std::string> b;
  char nums[16];
  std::snprintf(nums, sizeof nums, "%4d %3d", d.width, d.decimals);
  std::string list;
  if (d.listKind == 'D' || d.listKind == 'N')
    list = std::string(1, d.listKind) + " " + xbase::rtrim(d.listCode);
  b.push_back(pad6(d.code) + " " + pad(xbase::rtrim(d.name), 30) + " " + pad(typeWord(d.type), 19) +
              " " + nums + " " + pad(xbase::rtrim(d.cond), 6) + " " + pad(list, 14) + " " +
              (d.open ? "Deschis" : "Inchis"));
  b.push_back(kIndent + "                        12345678901234567890");
  b.push_back(kIndent + "Ferestre fisier       : " + xbase::rtrim(d.ff));
  b.push_back(kIndent + "Ferestre articol      : " + xbase::rtrim(d.fg));
  b.push_back(kIndent + "Liste                 : " + xbase::rtrim(d.ll));
  if (!xbase::rtrim(d.tf).empty())
    b.push_back(kIndent + "Titlu fereastra fisier: " + xbase::rtrim(d.tf));
  if (!xbase::rtrim(d.tg).empty())
    b.push_back(kIndent + "Eticheta articol      : " + xbase::rtrim(d.tg));
  for (int i = 0; i < 4; ++i)
    if (!xbase::rtrim(d.tl[static_cast<std::size_t>(i)]).empty())
      b.push_back(kIndent + "Titlu lista " + std::to_string(i + 1) + "         : " +
                  xbase::rtrim(d.tl[static_cast<std::size_t>(i)]));
  if (!xbase::alltrim(d.fini).empty())
    labelled(b, kIndent + "Formula initializare  : ", xbase::alltrim(d.fini), 50);
  if (!xbase::alltrim(d.fval).empty())
    labelled(b, kIndent + "Formula validare      : ", xbase::alltrim(d.fval), 50);
  for (const auto& f : componentFormulas(s, d.code, "  ")) {
    b.push_back(kIndent + "CAL: " + xbase::rtrim(f.tipf) + " =");
    for (const auto& p : pieces(f.text, 50)) b.push_back(kIndent + "     " + p);
  }
  b.push_back("");
  return b;
}

std::vector<std::string> formulasBlock(xbase::Session& s, const Definition& d) {
  std::vector<std::string> b;
  b.push_back(pad6(d.code) + " " + xbase::rtrim(d.name));
  std::string fini = xbase::alltrim(d.fini);
  if (!fini.empty() && fini[0] != '0' && xbase::upper(fini) != xbase::rtrim(pad6(d.code)))
    labelled(b, kIndent + "INITIALIZARE SPECIALA          = ", fini, 60);
  if (d.fg.find_first_of("MC") != std::string::npos) b.push_back(kIndent + "MODIFICABIL MANUAL");
  for (const auto& f : componentFormulas(s, d.code, "  "))
    labelled(b, kIndent + pad(f.tipf, 30) + " = ", f.text, 60);
  b.push_back("");
  return b;
}

std::vector<std::vector<std::string>> exportBlocks(xbase::Session& s, const Definition& d,
                                                   const std::string& exportCode,
                                                   const std::vector<std::string>& titles) {
  std::vector<std::vector<std::string>> blocks;
  auto formulas = componentFormulas(s, d.code, exportCode);
  if (formulas.empty()) return blocks;
  const int ei = exportIndex(exportCode);
  std::string cond = ei < 0 ? std::string() : xbase::rtrim(d.exportCond[ei]);
  std::vector<std::string> head = {pad6(d.code) + " " + pad(xbase::rtrim(d.name), 30) +
                                   (cond.empty() ? "" : " Cimp conditie: " + cond)};
  for (const auto& f : formulas) {
    std::vector<std::string> b = blocks.empty() ? head : std::vector<std::string>{};
    b.push_back(kIndent + "Conditia: " + xbase::rtrim(f.tipf));
    auto l1 = cmpeGetOper(s, f.text, 1), l2 = cmpeGetOper(s, f.text, 2);
    for (int i = 0; i < kExportColumns; ++i) {
      const auto& title = titles[static_cast<std::size_t>(i)];
      auto p1 = pieces(xbase::rtrim(l1[static_cast<std::size_t>(i)]), 36);
      auto p2 = pieces(xbase::rtrim(l2[static_cast<std::size_t>(i)]), 36);
      if (xbase::rtrim(title).empty() && p1.empty() && p2.empty()) continue;
      char nn[8];
      std::snprintf(nn, sizeof nn, "%02d. ", i + 1);
      std::size_t lines = std::max<std::size_t>({1, p1.size(), p2.size()});
      for (std::size_t k = 0; k < lines; ++k) {
        std::string line =
            kIndent + (k == 0 ? std::string(nn) + pad(title, 30) : std::string(34, ' '));
        line += " " + pad(k < p1.size() ? p1[k] : "", 36) + " " + (k < p2.size() ? p2[k] : "");
        b.push_back(line);
      }
    }
    b.push_back("");
    blocks.push_back(std::move(b));
  }
  return blocks;
}

}  // namespace

std::string typeWord(char type) {
  switch (type) {
    case 'C':
      return "Cod";
    case 'T':
      return "Text";
    case 'N':
      return "Numeric";
    case 'D':
      return "Data calendaristica";
    default:
      return "Cimp";
  }
}

std::vector<std::string> pieces(const std::string& text, int width) {
  std::vector<std::string> out;
  std::string t = xbase::rtrim(text);
  for (std::size_t at = 0; at < t.size(); at += static_cast<std::size_t>(width))
    out.push_back(xbase::rtrim(t.substr(at, static_cast<std::size_t>(width))));
  return out;
}

std::vector<FormulaValues> componentFormulas(xbase::Session& s, const std::string& code,
                                             const std::string& fexp) {
  std::vector<FormulaValues> out;
  auto& areas = data::workAreas(s);
  KeepArea keep(areas);
  data::SaveList saved;
  if (!data::useAlias(s, std::vector<std::string>{kCmpfAlias}, &saved)) return out;
  dbf::Table& t = *openTable(s, kCmpfAlias);
  int order = t.order();
  std::uint32_t at = t.recno();
  t.setOrder(1);
  const std::string key = pad6(code) + xbase::padRight(fexp, 2);
  for (t.seek(Value::character(key), true); !t.eof(); t.skip(1)) {
    if (pad6(fieldText(t, "COMP")) + xbase::padRight(fieldText(t, "FEXP"), 2) != key) break;
    if (t.deleted()) continue;
    FormulaValues f;
    f.comp = pad6(code);
    f.fexp = xbase::padRight(fexp, 2);
    f.tipf = fieldText(t, "TIPF");
    f.text = xbase::rtrim(fieldText(t, "FCALC"));
    f.counter = static_cast<int>(fieldNumber(t, "NB_UPD"));
    out.push_back(std::move(f));
  }
  t.setOrder(order);
  if (at) t.goTo(at);
  data::closeAlias(s, {}, &saved);
  return out;
}

ui::Listing dictionaryListing(xbase::Session& s, DictionaryListing kind,
                              const std::string& exportCode) {
  ui::Listing l;
  const std::string file = currentFileCode(s);
  l.date = util::formatDate(util::readClock().day, "zz.ll.aaaa");
  Value company = core::socData(s);
  l.headings = {company.isText() ? xbase::alltrim(company.text()) : std::string()};
  const auto defs = fileDefinitions(s);
  switch (kind) {
    case DictionaryListing::Description:
      l.code = "CMPS" + file;
      l.title = "Lista de cimpuri / " + currentFileTitle(s) + " / descriere completa";
      l.columnTitles = {"Cimp   " + pad("Denumire", 30) + " " + pad("Tip", 19) +
                        " Lung Zec Cond.  Rubr./Nomencl. Stare"};
      for (const auto& d : defs) l.blocks.push_back(descriptionBlock(s, d));
      break;
    case DictionaryListing::Formulas:
      l.code = "CMPF" + file;
      l.title = "Lista de cimpuri / " + currentFileTitle(s) + " / formule de calcul";
      l.columnTitles = {"Cimp   Denumire / " + pad("Conditia", 30) + " = Formula"};
      for (const auto& d : defs) l.blocks.push_back(formulasBlock(s, d));
      break;
    case DictionaryListing::Export: {
      std::string title = exportCode;
      for (const auto& e : dictionaryExports(s, file))
        if (e.code == exportCode) title = e.title;
      l.code = "CMPE" + file + exportCode;
      l.title = "Lista de cimpuri / " + currentFileTitle(s) + " / formule de export: " + title;
      l.columnTitles = {"Cimp   Denumire / Conditia", kIndent + "Nr. " + pad("Coloana", 30) + " " +
                                                          pad("Formula 1", 36) + " " + "Formula 2"};
      const auto titles = cmpeGetTitle(s, exportCode, false);
      for (const auto& d : defs)
        for (auto& b : exportBlocks(s, d, exportCode, titles)) l.blocks.push_back(std::move(b));
      break;
    }
  }
  return l;
}

}  // namespace payora::engine
