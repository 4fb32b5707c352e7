#include "core/parameters_text.h"

#include <cctype>

namespace payora::core {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

char upperChar(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

std::vector<std::string_view> splitLines(std::string_view text) {
  while (!text.empty() && text.back() == '\x1A') text.remove_suffix(1);
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    lines.push_back(text.substr(start, i - start));
    // CR LF and LF CR are one line end; a repeated CR or LF is an empty line.
    if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c)
      ++i;
    ++i;
    start = i;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string cleanLine(std::string_view raw) {
  std::string_view line = trim(raw.substr(0, kParameterLineWidth));
  if (line.empty() || line.starts_with("//")) return {};
  if (auto comment = line.rfind("//"); comment != std::string_view::npos)
    line = trim(line.substr(0, comment));
  return std::string(line);
}

std::optional<ParameterLine> parseParameterLine(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && isNameChar(line[i])) ++i;
  if (i == 0) return std::nullopt;
  std::string_view name = line.substr(0, i);
  while (i < line.size() && isBlank(line[i])) ++i;
  if (line.substr(i).starts_with(":="))
    i += 2;
  else if (line.substr(i).starts_with("="))
    i += 1;
  else
    return std::nullopt;
  return ParameterLine{std::string(name), std::string(trim(line.substr(i)))};
}

std::optional<std::string> sectionHeader(std::string_view line) {
  if (!line.starts_with("[")) return std::nullopt;
  std::string_view inside = line.substr(1);
  if (auto close = inside.find(']'); close != std::string_view::npos)
    inside = inside.substr(0, close);
  return std::string(trim(inside));
}

std::vector<ParameterLine> sectionLines(std::string_view text, std::string_view section,
                                        bool* found) {
  const std::string_view wanted = trim(section);
  bool inside = wanted.empty();  // no section: from the beginning up to the first header
  bool seen = inside;
  std::vector<ParameterLine> result;
  for (std::string_view raw : splitLines(text)) {
    std::string line = cleanLine(raw);
    if (line.empty()) continue;
    if (auto header = sectionHeader(line)) {
      inside = !wanted.empty() && sameName(*header, wanted);
      seen = seen || inside;
      continue;
    }
    if (!inside) continue;
    if (auto parameter = parseParameterLine(line)) result.push_back(std::move(*parameter));
  }
  if (found) *found = seen;
  return result;
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upperChar(a[i]) != upperChar(b[i])) return false;
  return true;
}

bool nameStartsWith(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() && sameName(name.substr(0, prefix.size()), prefix);
}

}  // namespace payora::core
