#include "core/catalogue.h"

#include <sys/stat.h>

#include "core/session_vars.h"
#include "data/access.h"
#include "data/environment.h"
#include "data/paths.h"
#include "data/registry.h"
#include "data/session_end.h"
#include "platform/dbf/work_areas.h"

namespace payora::core {

using data::Registry;
using data::RegistryEntry;

namespace {

// A field without its padding: trailing blanks and NULs removed.
std::string rtrimPadding(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

std::string trimPadding(std::string s) {
  s = rtrimPadding(std::move(s));
  size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool isFolder(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool tableExists(const std::string& name) {
  struct stat st;
  std::string file = dbf::resolveCase(dbf::withDefaultExt(name, ".DBF"));
  return !name.empty() && ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string field(dbf::Table* t, const std::string& name) {
  int pos = t->fieldPos(name);
  if (!pos) return "";
  xbase::Value v = t->getField(pos);
  return v.isText() ? rtrimPadding(v.text()) : "";
}

bool usableFor(const std::string& open, const std::string& code) {
  return trimPadding(open).empty() || open.find(code) != std::string::npos;
}

}  // namespace

RegistryEntry catalogueEntry(xbase::Session& s, const CatalogueRecord& r, const std::string& base,
                             bool* relPrinter) {
  RegistryEntry e;
  std::string path = data::osPath(s, r.path);
  // Validated and made absolute: a path climbing above its root ends the program.
  std::string folder = data::addSlash(data::truePath(s, data::addPath(path, base, true)));
  if (lower(r.alias) == "prn" && !(path.starts_with("../"))) {
    e.folder = path;
    e.name = r.name;
  } else {
    e.folder = folder;
    e.name = data::addPath(data::osPath(s, r.name), folder);
    if (lower(r.alias) == "prn" && relPrinter) *relPrinter = true;
  }
  e.user = r.user;
  e.mode = "W";
  e.indexFiles.assign(data::kIndexSlots, "");
  for (size_t i = 0; i < r.indexFiles.size() && i < data::kIndexSlots; ++i)
    e.indexFiles[i] = data::addPath(data::osPath(s, r.indexFiles[i]), e.folder);
  e.key = r.indexKeys.empty() ? "" : r.indexKeys[0];
  return e;
}

std::vector<CatalogueRecord> catalogueRecords(dbf::Table* t, const std::string& code) {
  std::vector<CatalogueRecord> out;
  for (t->goTop(); !t->eof(); t->skip(1)) {
    if (t->deleted()) continue;
    CatalogueRecord r;
    r.alias = trimPadding(field(t, "ALIAS"));
    r.name = trimPadding(field(t, "NAME"));
    r.path = trimPadding(field(t, "PATH"));
    r.user = rtrimPadding(field(t, "USER"));
    r.userSg = rtrimPadding(field(t, "USER_SG"));
    r.open = field(t, "OPEN");
    if (!usableFor(r.open, code)) continue;
    for (int i = 1; i <= 8; ++i) {
      std::string f = trimPadding(field(t, "INDF" + std::to_string(i)));
      if (f.empty()) break;
      r.indexFiles.push_back(f);
    }
    for (int i = 1; i <= 8; ++i)
      r.indexKeys.push_back(trimPadding(field(t, "INDK" + std::to_string(i))));
    out.push_back(std::move(r));
  }
  return out;
}

bool readCatalogue(xbase::Session& session, const std::string& file, int area,
                   std::vector<CatalogueRecord>& out) {
  auto& areas = data::workAreas(session);
  int previous = areas.currentArea();
  areas.selectArea(area);
  bool ok = false;
  try {
    if (data::netUse(session, file, "RS", std::nullopt, "Catalogul fisierelor", "QCATALOG")) {
      auto records = catalogueRecords(areas.current(), textVar(session, "Q_APPLCODE"));
      out.insert(out.end(), records.begin(), records.end());
      ok = true;
    }
  } catch (const xbase::XbaseError&) {
    ok = false;  // a damaged catalogue is reported by the caller as an access failure
  }
  areas.close(area);
  areas.selectArea(previous);
  return ok;
}

RegistryBuild buildRegistry(xbase::Session& s, const std::string& dataFolderIn) {
  data::CallFrame frame(s, "Q_BEGIN", __LINE__);
  RegistryBuild out;
  out.dataFolder = data::addSlash(data::absPath(dataFolderIn));
  Registry reg(s);
  reg.reset();

  // 1. The catalogue itself.
  RegistryEntry self;
  self.folder = out.dataFolder;
  self.name = out.dataFolder + "FILES";
  self.user = "CATALOG FISIERE";
  self.indexFiles.assign(data::kIndexSlots, "");
  self.key = "ALIAS";
  self.mode = "W";
  reg.setIndex("file", reg.append(self));

  // 2-3. The main catalogue: the first record of an alias wins.
  std::vector<CatalogueRecord> records;
  if (!tableExists(self.name) || !readCatalogue(s, self.name + ".DBF", 1, records))
    data::endSession(s, 1, "Acces nereusit la FILES.DBF");
  bool relPrinter = false;
  for (const auto& r : records) {
    if (reg.indexOf(r.alias) > 0) continue;
    if (r.name.empty() && r.path.empty()) continue;
    int index = reg.append(catalogueEntry(s, r, out.dataFolder, &relPrinter));
    reg.setIndex(r.alias, index);
  }

  // 4. The local catalogue of this station.
  std::string fil0 = data::env("Q_FIL0");
  if (fil0 == "NUL") {
    if (int i = reg.indexOf("fil0")) {
      reg.clear(i);
      reg.setIndex("fil0", 0);
    }
  } else if (!fil0.empty()) {
    RegistryEntry local;
    local.folder = data::addSlash(data::absPath(data::osPath(s, fil0)));
    local.name = local.folder + "FILES";
    local.user = "Catalogul fisierelor local";
    local.indexFiles.assign(data::kIndexSlots, "");
    local.mode = "W";
    if (int i = reg.indexOf("fil0"))
      reg.replace(i, local);
    else
      reg.setIndex("fil0", reg.append(local));
  }

  // 5. Its records redefine, unregister or add entries; the last record of an alias wins.
  if (int li = reg.indexOf("fil0"); li > 0 && tableExists(reg.name(li))) {
    std::string localFolder = reg.folder(li);
    std::vector<CatalogueRecord> localRecords;
    if (!readCatalogue(s, dbf::resolveCase(reg.name(li) + ".DBF"), li, localRecords))
      data::endSession(s, 1, "Acces nereusit la FILES.DBF");
    for (const auto& r : localRecords) {
      if (lower(r.alias) == "fil0") continue;
      std::string base = lower(r.alias) == "arch" ? out.dataFolder : localFolder;
      int index = reg.indexOf(r.alias);
      if (index > 0) {
        if (r.name.empty() && r.path.empty()) {
          reg.clear(index);
          reg.setIndex(r.alias, 0);
        } else {
          bool rel = false;
          RegistryEntry e = catalogueEntry(s, r, base, &rel);
          if (lower(r.alias) == "prn") relPrinter = rel;
          reg.replace(index, e);
        }
      } else if (!(r.name.empty() && r.path.empty())) {
        reg.setIndex(r.alias, reg.append(catalogueEntry(s, r, base, &relPrinter)));
      }
    }
  }

  // 6. Required system files.
  if (!tableExists(reg.name(reg.indexOf("comp"))))
    data::endSession(s, 1, "Fisierul Societate absent !");
  if (!tableExists(reg.name(reg.indexOf("apl"))))
    data::endSession(s, 1, "Fisierul Aplicatii absent !");
  if (!tableExists(reg.name(reg.indexOf("lst"))))
    data::endSession(s, 1, "Catalogul de liste absent !");
  int tmp = reg.indexOf("tmp");
  if (!reg.valid(tmp) || !isFolder(reg.folder(tmp)))
    data::endSession(s, 1, "Catalogul de fisiere temporare absent !");

  // 7. The temporary folder and a relative printer path made absolute.
  {
    RegistryEntry e = reg.entry(tmp);
    e.folder = data::addSlash(data::absPath(e.folder));
    e.name = data::absPath(e.name);
    reg.replace(tmp, e);
  }
  if (int prn = reg.indexOf("prn"); prn > 0 && relPrinter) {
    RegistryEntry e = reg.entry(prn);
    e.folder = data::addSlash(data::truePath(s, e.folder));
    e.name = data::cutSlash(data::truePath(s, e.name));
    reg.replace(prn, e);
  }

  // 8. This application's record.
  int apl = reg.indexOf("apl");
  auto& areas = data::workAreas(s);
  bool opened = false;
  try {
    areas.selectArea(apl);
    opened = data::netUse(s, reg.name(apl), "RS", std::nullopt, reg.user(apl), "apl");
  } catch (const xbase::XbaseError&) {
    opened = false;
  }
  if (!opened) data::endSession(s, 1, "Acces nereusit la APLICATII");
  dbf::Table* t = areas.current();
  std::string code = textVar(s, "Q_APPLCODE");
  bool found = false;
  for (t->goTop(); !t->eof(); t->skip(1)) {
    if (trimPadding(field(t, "CODE")) == code) {
      found = true;
      setVar(s, "Q_APPLNAME", xbase::Value::character(trimPadding(field(t, "NAME"))));
      out.colourFile = trimPadding(field(t, "COLOR"));
      break;
    }
  }
  areas.close(apl);
  if (!found) data::endSession(s, 1, "Aplicatie nepermisa !");
  return out;
}

}  // namespace payora::core
