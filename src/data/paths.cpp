#include "data/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "data/data_util.h"
#include "data/environment.h"
#include "data/session_end.h"
#include "data/state.h"
#include "platform/xbase/date.h"
#include "platform/xbase/session.h"

namespace payora::data {

namespace {

bool isNetwork(std::string_view p) { return p.size() >= 2 && isSep(p[0]) && isSep(p[1]); }

bool rootedOrDrive(std::string_view p) { return (!p.empty() && isSep(p[0])) || hasDrive(p); }

// The path with "\" turned into "/", for the system calls.
std::string native(std::string_view p) {
  std::string out(p);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

bool isDirectory(const std::string& p) {
  struct stat st;
  return ::stat(native(p).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool pathExists(const std::string& p) { return fileExists(native(p)); }

bool nameChar(char c, bool wild) {
  if (c == '\\' || c == '/' || c == ':') return false;
  if (c == '*' || c == '?') return wild;
  return true;
}

// Splits a path into its start ("", "/", "X:", "X:/", "//server/share/") and the rest.
// Returns false when the start itself is malformed.
bool splitStart(std::string_view p, std::string* start, std::string_view* rest, bool* rooted) {
  *rooted = false;
  if (hasDrive(p)) {
    if (p.size() > 2 && isSep(p[2])) {
      *start = std::string(p.substr(0, 2)) + kSep;
      *rest = p.substr(3);
      *rooted = true;
    } else {
      *start = std::string(p.substr(0, 2));
      *rest = p.substr(2);
    }
    return true;
  }
  if (isNetwork(p)) {
    if (p.size() == 2 || isSep(p[2])) return false;  // "\\" alone, or three separators
    size_t i = 2;
    while (i < p.size() && !isSep(p[i])) {
      if (!nameChar(p[i], false)) return false;
      ++i;
    }
    if (i >= p.size()) return false;  // a server without a share
    size_t j = ++i;
    while (j < p.size() && !isSep(p[j])) {
      if (!nameChar(p[j], false)) return false;
      ++j;
    }
    if (j == i) return false;
    // "." and ".." name no server or share: \\s\..\x would leave the share on a system where
    // a network path is only a path.
    auto dots = [](std::string_view n) { return n == "." || n == ".."; };
    if (dots(p.substr(2, i - 3)) || dots(p.substr(i, j - i))) return false;
    *start = "//" + std::string(p.substr(2, i - 3)) + kSep + std::string(p.substr(i, j - i)) + kSep;
    *rest = j < p.size() ? p.substr(j + 1) : std::string_view();
    *rooted = true;
    return true;
  }
  if (!p.empty() && isSep(p[0])) {
    *start = std::string(1, kSep);
    *rest = p.substr(1);
    *rooted = true;
    return true;
  }
  *start = "";
  *rest = p;
  return true;
}

std::vector<std::string_view> splitNames(std::string_view rest, bool* trailing) {
  std::vector<std::string_view> names;
  *trailing = !rest.empty() && isSep(rest.back());
  size_t b = 0;
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || isSep(rest[i])) {
      if (!(i == rest.size() && b == i)) names.push_back(rest.substr(b, i - b));
      b = i + 1;
    }
  }
  if (*trailing && !names.empty() && names.back().empty()) names.pop_back();
  return names;
}

}  // namespace

bool isSep(char c) { return c == '/' || c == '\\'; }

bool hasDrive(std::string_view p) {
  return p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
}

std::string addSlash(std::string_view path) {
  std::string out(path);
  if (out.empty() || !isSep(out.back())) out += kSep;
  return out;
}

std::string cutSlash(std::string_view path) {
  std::string out(path);
  if (!out.empty() && isSep(out.back())) out.pop_back();
  return out;
}

std::string addPath(std::string_view name, std::string_view folder, bool slash) {
  std::string out;
  if (rootedOrDrive(name)) {
    out = std::string(name);
  } else {
    out = std::string(folder);
    bool onlyDrive = folder.size() == 2 && hasDrive(folder);
    if (!out.empty() && !onlyDrive && !isSep(out.back())) out += kSep;
    out += name;
  }
  return slash ? addSlash(out) : out;
}

std::string mapPath(xbase::Session& session, std::string_view path, bool quiet,
                    std::string* message) {
  if (message) message->clear();
  if (path.empty() || path[0] != '%') return std::string(path);
  size_t close = path.find('%', 1);
  std::string name(
      path.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  bool wellFormed = close != std::string_view::npos && !name.empty();
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') wellFormed = false;
  std::string fault;
  if (!wellFormed) {
    fault = "ariabila de mediu incorecta la mapare: %" + name + "%";
  } else if (!envSet(name.c_str())) {
    fault = "ariabila de mediu: " + name + " nu este definita !";
  }
  if (!fault.empty()) {
    if (!quiet) endSession(session, 1, "v" + fault);
    if (message) *message = "V" + fault;
    return std::string(path);
  }
  return trim(env(name.c_str())) + std::string(path.substr(close + 1));
}

std::string trPath(xbase::Session& session, std::string_view path, std::string_view target) {
  std::string t = upper(target.empty() ? std::string_view("W") : target);
  if (t != "W" && t != "L") endSession(session, 2, "q_TrPath() -targetOS -parametru eronat !");
  std::string out(path);
  char from = t == "W" ? '/' : '\\', to = t == "W" ? '\\' : '/';
  for (char& c : out)
    if (c == from) c = to;
  return out;
}

std::string osPath(xbase::Session& session, std::string_view path) {
  std::string p = trPath(session, mapPath(session, path), "L");
  if (hasDrive(p)) {
    std::string letter(1, p[0]);
    std::string value = env(letter.c_str());
    if (value.empty()) value = env(upper(letter).c_str());
    value = cutSlash(trPath(session, trim(value), "L"));
    if (!value.empty()) {
      std::string rest = p.substr(2);
      p = value + (rest.empty() || isSep(rest[0]) ? "" : "/") + rest;
    }
  }
  return p;
}

bool pathValid(std::string_view path, int* depth, std::string_view options) {
  bool wild = upper(options).find('G') != std::string::npos;
  std::string start;
  std::string_view rest;
  bool rooted;
  if (depth) *depth = 0;
  if (!splitStart(path, &start, &rest, &rooted)) return false;
  if (!rest.empty() && isSep(rest[0])) return false;  // an empty name ("C:\\a", "//s/h//")
  bool trailing;
  auto names = splitNames(rest, &trailing);
  int level = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string_view n = names[i];
    if (n.empty()) return false;
    bool last = i + 1 == names.size() && !trailing;
    for (char c : n)
      if (!nameChar(c, wild && last)) return false;
    if (n == "..") {
      if (--level < 0 && rooted) return false;
    } else if (n != ".") {
      ++level;
    }
  }
  if (depth) *depth = level;
  return true;
}

std::string absPath(std::string_view path) {
  if (isNetwork(path)) return std::string(path);
  if (hasDrive(path)) {
    if (path.size() > 2 && isSep(path[2])) return std::string(path);
    return std::string(path.substr(0, 2)) + kSep + std::string(path.substr(2));
  }
  if (!path.empty() && isSep(path[0])) return std::string(path);
  char buf[4096];
  std::string cwd = ::getcwd(buf, sizeof buf) ? buf : "/";
  return addSlash(cwd) + std::string(path);
}

std::string truePath(xbase::Session& session, std::string_view path) {
  std::string a = absPath(path);
  if (!pathValid(a, nullptr, "G"))
    endSession(session, 2, "Catalog eronat " + std::string(path) + " ! ");
  std::string start;
  std::string_view rest;
  bool rooted;
  splitStart(a, &start, &rest, &rooted);
  bool trailing;
  auto names = splitNames(rest, &trailing);
  std::vector<std::string_view> kept;
  for (auto n : names) {
    if (n == "..")
      kept.pop_back();  // pathValid refused a climb above the root
    else if (n != ".")
      kept.push_back(n);
  }
  std::string out = start;
  if (hasDrive(out) && out.size() == 2) out += kSep;  // a drive alone gets a separator
  for (size_t i = 0; i < kept.size(); ++i) {
    out += kept[i];
    if (i + 1 < kept.size() || trailing) out += kSep;
  }
  return out;
}

std::string stPath(xbase::Session& session, std::string_view path) {
  std::string t = truePath(session, path);
  std::string best;
  size_t bestLen = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string name(1, letter);
    std::string value = cutSlash(native(trim(env(name.c_str()))));
    if (value.empty() || value.size() <= bestLen) continue;
    std::string nt = native(t);
    if (nt.compare(0, value.size(), value) == 0 &&
        (nt.size() == value.size() || isSep(nt[value.size()]))) {
      best = name + ":";
      bestLen = value.size();
    }
  }
  if (bestLen) {
    t = best + t.substr(bestLen);
    if (t.size() == 2) t += kSep;
  }
  bool linux = lower(stationOsName()).find("linux") != std::string::npos;
  return trPath(session, t, linux ? "L" : "W");
}

std::string fdExist(std::string_view path) {
  if (path.empty() || !pathValid(path)) return "";
  if (hasDrive(path) && (path.size() == 2 || (path.size() == 3 && isSep(path[2])))) return "V";
  std::string p(path);
  if (isDirectory(p)) return "D";
  if (isSep(p.back())) return "";
  return pathExists(p) ? "F" : "";
}

bool makeDir(std::string_view path) {
  std::string a = native(absPath(path));
  if (isDirectory(a)) return true;
  std::string start;
  std::string_view rest;
  bool rooted;
  if (!splitStart(a, &start, &rest, &rooted)) return false;
  bool trailing;
  auto names = splitNames(rest, &trailing);
  std::string cur = start;
  for (auto n : names) {
    if (n.empty()) continue;
    cur += n;
    if (!isDirectory(cur) && ::mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) break;
    cur += kSep;
  }
  return isDirectory(a);
}

std::string drivePart(std::string_view path) {
  return hasDrive(path) ? std::string(path.substr(0, 2)) : std::string();
}

std::string folderPart(std::string_view path) {
  size_t i = path.find_last_of("/\\");
  if (i == std::string_view::npos) return drivePart(path);
  return std::string(path.substr(0, i + 1));
}

namespace {
std::string_view lastName(std::string_view path) {
  size_t i = path.find_last_of("/\\");
  std::string_view name = i == std::string_view::npos ? path : path.substr(i + 1);
  if (i == std::string_view::npos && hasDrive(name)) name.remove_prefix(2);
  return name;
}
}  // namespace

std::string fileNamePart(std::string_view path) {
  std::string_view name = lastName(path);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(name);
  return std::string(name.substr(0, dot));
}

std::string fileExtPart(std::string_view path) {
  std::string_view name = lastName(path);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return "";
  return std::string(name.substr(dot));
}

std::string curDrive() { return ""; }

std::string trsfFname(std::string_view name, const Placeholders& pairs) {
  std::string out(name);
  for (const auto& [ph, val] : pairs) {
    std::string key = trim(ph), value = trim(val);
    if (key.empty()) continue;
    size_t pos = 0;
    while ((pos = out.find(key, pos)) != std::string::npos) {
      out.replace(pos, key.size(), value);
      pos += value.size();
    }
  }
  return out;
}

Placeholders defaultPlaceholders(xbase::Session& session) {
  std::string cif;
  auto& st = state(session);
  if (st.companyField)
    for (char c : st.companyField("COD_FISCAL"))
      if (std::isdigit(static_cast<unsigned char>(c))) cif += c;
  int year = 0, month = 0;
  if (const xbase::Value* d = session.variable("DATAAPPL"); d && d->isDate()) {
    auto ymd = xbase::ymdFromDay(d->day());
    year = ymd.year;
    month = ymd.month;
  }
  char yyyy[8], yy[4], mm[4];
  std::snprintf(yyyy, sizeof yyyy, "%04d", year % 10000);
  std::snprintf(yy, sizeof yy, "%02d", year % 100);
  std::snprintf(mm, sizeof mm, "%02d", month);
  return {{"cif", cif}, {"aaaa", yyyy}, {"aa", yy}, {"ll", mm}, {"ss", stationId()}};
}

std::string fileOnPath(std::string_view name) {
  std::string n(name);
  if (!n.empty() && pathExists(n)) return n;
  if (n.empty() || rootedOrDrive(n)) return "";
  std::stringstream dirs(env("PATH"));
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    std::string candidate = addPath(n, dir);
    if (pathExists(candidate)) return candidate;
  }
  return "";
}

bool copyFile(std::string_view from, std::string_view to) {
  std::ifstream in(native(from), std::ios::binary);
  if (!in) return false;
  std::ofstream out(native(to), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << in.rdbuf();
  out.close();
  return pathExists(native(to));
}

int lastFileError(xbase::Session& session) { return state(session).lastFileError; }
void setLastFileError(xbase::Session& session, int code) { state(session).lastFileError = code; }

bool fileErr(xbase::Session& session, std::string_view name) {
  int code = state(session).lastFileError;
  if (code != 0)
    endSession(session, 1, "Eroare DOS " + std::to_string(code) + " ptr. fisierul " + upper(name));
  return true;
}

std::string memoRead(xbase::Session& session, std::string_view file) {
  std::ifstream in(native(file), std::ios::binary);
  if (!in) {
    setLastFileError(session, systemCode(errno));
    return "";
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  setLastFileError(session, 0);
  return ss.str();
}

bool memoWrit(xbase::Session& session, std::string_view file, std::string_view text) {
  errno = 0;
  std::ofstream out(native(file), std::ios::binary | std::ios::trunc);
  int code = 0;
  if (!out) {
    code = systemCode(errno ? errno : EACCES);
  } else {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) code = systemCode(errno ? errno : EIO);
  }
  setLastFileError(session, code);
  return fileErr(session, file);
}

}  // namespace payora::data
