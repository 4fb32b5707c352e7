// Small helpers shared by the data layer's files: the selected work area kept across a call,
// whether a file exists, and texts in upper or lower case or without surrounding white space.
#pragma once

#include <sys/stat.h>

#include <cctype>
#include <string>
#include <string_view>

#include "platform/dbf/work_areas.h"

namespace payora::data {

// Puts the selected work area back when it goes out of scope.
class KeepArea {
 public:
  explicit KeepArea(dbf::WorkAreas& areas) : areas_(areas), area_(areas.currentArea()) {}
  ~KeepArea() { areas_.selectArea(area_); }
  KeepArea(const KeepArea&) = delete;
  KeepArea& operator=(const KeepArea&) = delete;

 private:
  dbf::WorkAreas& areas_;
  int area_;
};

// The path as given, without translating separators (see paths.h for typed paths).
inline bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// By the C library's character type, unlike xbase::upper/lower which change a-z only.
inline std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}
inline std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Any white space (std::isspace) cut from both ends, unlike xbase::alltrim's blanks only.
inline std::string trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace payora::data
