#include "data/installation_text.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "data/data_util.h"
#include "data/submemo.h"
#include "platform/dbf/work_areas.h"
#include "platform/xbase/date.h"
#include "platform/xbase/session.h"

namespace payora::data {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> splitBars(std::string_view line) {
  std::vector<std::string> out;
  size_t b = 0;
  for (size_t i = 0; i <= line.size(); ++i)
    if (i == line.size() || line[i] == '|') {
      out.push_back(trim(line.substr(b, i - b)));
      b = i + 1;
    }
  return out;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw InstallationTextError("cannot read " + p.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string toCrLf(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

struct Where {
  std::string file;
  int line;
  [[noreturn]] void fail(const std::string& what) const {
    throw InstallationTextError(file + ":" + std::to_string(line) + ": " + what);
  }
};

dbf::FieldSpec parseField(const std::string& text, const Where& at) {
  std::istringstream in(text);
  dbf::FieldSpec f;
  std::string type;
  if (!(in >> f.name >> type)) at.fail("a field needs a name and a type: \"" + text + "\"");
  for (char& c : f.name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(type[0])));
  std::string size = type.substr(1);
  switch (f.type) {
    case 'D':
      f.width = 8;
      break;
    case 'L':
      f.width = 1;
      break;
    case 'M':
      f.width = 10;
      break;
    case 'C':
    case 'N': {
      size_t dot = size.find('.');
      try {
        f.width = std::stoi(size.substr(0, dot));
        if (dot != std::string::npos) f.decimals = std::stoi(size.substr(dot + 1));
      } catch (const std::exception&) {
        at.fail("bad width in \"" + text + "\"");
      }
      break;
    }
    default:
      at.fail("unknown field type in \"" + text + "\"");
  }
  if (f.name.empty() || f.name.size() > 10) at.fail("bad field name in \"" + text + "\"");
  return f;
}

xbase::Value parseValue(const dbf::FieldSpec& f, const std::string& text,
                        const std::string& baseDir, const Where& at) {
  switch (f.type) {
    case 'C':
      if (static_cast<int>(text.size()) > f.width)
        at.fail("value \"" + text + "\" is wider than " + f.name);
      return xbase::Value::character(text);
    case 'N': {
      if (text.empty()) return xbase::Value::number(0, f.width, f.decimals);
      try {
        size_t used = 0;
        double d = std::stod(text, &used);
        if (used != text.size()) throw std::invalid_argument(text);
        return xbase::Value::number(d, f.width, f.decimals);
      } catch (const std::exception&) {
        at.fail("\"" + text + "\" is not a number for " + f.name);
      }
    }
    case 'D': {
      if (text.empty()) return xbase::Value::date(0);
      std::int32_t day = xbase::dtosToDay(text);
      if (day == 0) at.fail("\"" + text + "\" is not a date YYYYMMDD for " + f.name);
      return xbase::Value::date(day);
    }
    case 'L': {
      char c = text.empty() ? 'F' : static_cast<char>(std::toupper(text[0]));
      if (c != 'T' && c != 'F' && c != 'Y' && c != 'N')
        at.fail("\"" + text + "\" is not T or F for " + f.name);
      return xbase::Value::logical(c == 'T' || c == 'Y');
    }
    default: {  // memo
      if (text.empty() || text[0] != '<') return xbase::Value::memo(text);
      std::string ref = text.substr(1);
      std::string subName;
      if (size_t hash = ref.find('#'); hash != std::string::npos) {
        subName = ref.substr(hash + 1);
        ref = ref.substr(0, hash);
      }
      // Only a regular file can be a memo's text: a device or a pipe would never end.
      fs::path source = fs::path(baseDir) / ref;
      std::error_code ec;
      if (!fs::is_regular_file(source, ec)) at.fail("a memo text must be a file: " + ref);
      std::string content = toCrLf(readFile(source));
      if (subName.empty()) return xbase::Value::memo(content);
      std::string container;
      if (!putSubMemo(container, subName, content)) at.fail("sub-memo too long: " + ref);
      return xbase::Value::memo(container);
    }
  }
}

}  // namespace

void materialiseTable(xbase::Session& session, const std::string& text, const std::string& dbfPath,
                      const std::string& baseDir, const std::string& sourceName) {
  std::vector<dbf::FieldSpec> fields;
  std::vector<std::pair<std::string, std::string>> indexes;
  std::vector<std::pair<int, std::vector<std::string>>> records;
  std::istringstream in(text);
  std::string line;
  Where at{sourceName, 0};
  while (std::getline(in, line)) {
    ++at.line;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string t = trim(line);
    if (t.empty() || t[0] == '#') continue;
    if (t[0] == '@') {
      if (!fields.empty()) at.fail("a second structure line");
      for (const auto& f : splitBars(t.substr(1))) fields.push_back(parseField(f, at));
    } else if (t[0] == '%') {
      auto parts = splitBars(t.substr(1));
      if (parts.size() != 2 || parts[0].empty() || parts[1].empty())
        at.fail("an index line is \"% FILE.NTX | key\"");
      // Indexes live beside their table: a name with a folder in it would write elsewhere.
      if (parts[0].find_first_of("/\\") != std::string::npos || parts[0] == "." || parts[0] == "..")
        at.fail("an index file is a plain file name beside its table: \"" + parts[0] + "\"");
      indexes.emplace_back(parts[0], parts[1]);
    } else {
      if (fields.empty()) at.fail("a record before the structure line");
      auto values = splitBars(t);
      if (values.size() > fields.size())
        at.fail(std::to_string(values.size()) + " values for " + std::to_string(fields.size()) +
                " fields");
      records.emplace_back(at.line, std::move(values));
    }
  }
  if (fields.empty()) throw InstallationTextError(sourceName + ": no structure line");

  fs::create_directories(fs::path(dbfPath).parent_path());
  dbf::WorkAreas* areas = dbf::WorkAreas::of(session);
  std::unique_ptr<dbf::WorkAreas> own;
  if (!areas) {
    own = std::make_unique<dbf::WorkAreas>(session);
    areas = own.get();
  }
  int previous = areas->currentArea();
  try {
    dbf::WorkAreas::create(dbfPath, fields);
    areas->selectArea(areas->firstFreeArea(250));
    if (!areas->use(dbfPath, "MATERIAL", dbf::ShareMode::Exclusive, false))
      throw InstallationTextError("cannot open " + dbfPath + " exclusively");
    dbf::Table* table = areas->current();
    for (const auto& [lineNo, values] : records) {
      Where rec{sourceName, lineNo};
      if (!table->appendBlank()) rec.fail("cannot append to " + dbfPath);
      for (size_t i = 0; i < values.size(); ++i)
        table->putField(static_cast<int>(i) + 1, parseValue(fields[i], values[i], baseDir, rec));
      table->commit();
    }
    for (const auto& [file, key] : indexes)
      table->createIndex((fs::path(dbfPath).parent_path() / file).string(), key, false);
    areas->close();
  } catch (const xbase::XbaseError& e) {
    areas->close();
    areas->selectArea(previous);
    throw InstallationTextError(sourceName + ": " + e.info().text());
  } catch (...) {
    areas->close();
    areas->selectArea(previous);
    throw;
  }
  areas->selectArea(previous);
}

void materialiseInstallation(xbase::Session& session, const std::string& sourceDir,
                             const std::string& targetDir) {
  fs::path src(sourceDir), dst(targetDir);
  if (!fs::is_directory(src)) throw InstallationTextError("no installation text in " + sourceDir);
  fs::create_directories(dst);
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(src))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& p : files) {
    fs::path rel = fs::relative(p, src);
    fs::path out = dst / rel;
    if (p.extension() == ".tbl") {
      out.replace_extension(".DBF");
      materialiseTable(session, readFile(p), out.string(), p.parent_path().string(), rel.string());
    } else if (p.filename() == "folders.lst") {
      std::istringstream in(readFile(p));
      std::string line;
      while (std::getline(in, line)) {
        std::string t = trim(line);
        if (!t.empty() && t[0] != '#') fs::create_directories(dst / rel.parent_path() / t);
      }
    } else {
      fs::create_directories(out.parent_path());
      fs::copy_file(p, out, fs::copy_options::overwrite_existing);
    }
  }
}

}  // namespace payora::data
