#include "engine/export_layouts.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/payroll_catalogue.h"
#include "data/access.h"
#include "data/registry.h"
#include "engine/borrowed_tables.h"
#include "engine/dictionary_tables.h"
#include "engine/engine_util.h"
#include "engine/export_formula.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/lib/text.h"

namespace payora::engine {

using xbase::Value;

namespace {

// Walks the records of `alias` (index order 1) whose key begins with `prefix`, leaving the
// table's order and record as they were.
template <class F>
void walkPrefix(xbase::Session& s, const char* alias, const std::string& prefix, F fn) {
  dbf::Table* t = openTable(s, alias);
  if (!t) return;
  int order = t->order();
  std::uint32_t at = t->recno();
  t->setOrder(1);
  for (t->seek(Value::character(prefix), true); !t->eof(); t->skip(1)) {
    if (t->deleted()) continue;
    if (!fn(*t)) break;
  }
  t->setOrder(order);
  if (at) t->goTo(at);
}

bool nameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

std::vector<DictionaryExport> dictionaryExports(xbase::Session& s, const std::string& fileCode) {
  std::vector<DictionaryExport> out;
  {
    // An installation without a layout register has no exports.
    data::Registry reg(s);
    int tfl = reg.indexOf("tfl");
    std::error_code ec;
    if (tfl <= 0 ||
        !std::filesystem::exists(dbf::resolveCase(dbf::withDefaultExt(reg.name(tfl), ".DBF")), ec))
      return out;
  }
  BorrowedTables tables(s, {"tfl"});
  if (!tables.ok()) return out;
  const std::string file = xbase::padRight(xbase::upper(fileCode), 2);
  walkPrefix(s, "tfl", file + "7", [&](dbf::Table& t) {
    if (fieldText(t, "FIS") != file || fieldText(t, "ORD") != "7") return false;
    std::string nr = xbase::padRight(fieldText(t, "NR"), 2);
    std::string title = xbase::alltrim(fieldText(t, "DENUM"));
    std::string code = "E" + nr.substr(1, 1);
    if (xbase::upper(xbase::alltrim(fieldText(t, "TIPL"))) == "C" && !title.empty() &&
        core::salFindex(s, code) > 0)
      out.push_back({code, nr, title});
    return true;
  });
  return out;
}

std::vector<int> cimpColumns(const std::string& formula) {
  std::string t;
  for (char c : formula)
    if (c != ' ') t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::vector<int> out;
  for (std::size_t at = t.find("CIMP("); at != std::string::npos; at = t.find("CIMP(", at + 1)) {
    if (at > 0 && nameChar(t[at - 1])) continue;
    std::size_t p = at + 5;
    int n = 0;
    std::size_t digits = 0;
    while (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p])) && digits < 3) {
      n = n * 10 + (t[p] - '0');
      ++p;
      ++digits;
    }
    if (digits > 0 && p < t.size() && t[p] == ')') out.push_back(n);
  }
  return out;
}

std::vector<std::string> cmpeGetTitle(xbase::Session& s, const std::string& exportCode,
                                      bool withType) {
  std::vector<std::string> titles(kExportColumns);
  const std::string file = xbase::padRight(xbase::upper(exportCode), 2);
  BorrowedTables tables(s, {kCmpsAlias, kCmpfAlias});
  if (!tables.ok()) return titles;
  struct Comp {
    std::string code, title;
  };
  std::vector<Comp> comps;
  walkPrefix(s, kCmpsAlias, file, [&](dbf::Table& t) {
    std::string code = fieldText(t, "COMP");
    if (code.substr(0, 2) != file) return false;
    std::string title = xbase::alltrim(fieldText(t, "DENUM"));
    if (withType) {
      std::string type = fieldText(t, "TIP");
      int width = static_cast<int>(fieldNumber(t, "LGE"));
      int decimals = static_cast<int>(fieldNumber(t, "LGZ"));
      title += " [" + type + " " + std::to_string(width) +
               (type == "N" && decimals > 0 ? "." + std::to_string(decimals) : "") + "]";
    }
    comps.push_back({xbase::padRight(code, 6), title});
    return true;
  });
  for (const auto& c : comps) {
    walkPrefix(s, kCmpfAlias, c.code + "  ", [&](dbf::Table& t) {
      if (xbase::padRight(fieldText(t, "COMP"), 6) != c.code ||
          !xbase::rtrim(fieldText(t, "FEXP")).empty())
        return false;
      for (int n : cimpColumns(fieldText(t, "FCALC")))
        if (n >= 1 && n <= kExportColumns && titles[static_cast<std::size_t>(n) - 1].empty())
          titles[static_cast<std::size_t>(n) - 1] = c.title;
      return true;
    });
  }
  return titles;
}

}  // namespace payora::engine
