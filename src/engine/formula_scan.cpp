#include "engine/formula_scan.h"

#include <cctype>

namespace payora::engine {

namespace {

std::string_view trimBlanks(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

std::string_view trimRight(std::string_view t) {
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

char upperChar(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// The end of the identifier that starts at `i`.
std::size_t identEnd(std::string_view t, std::size_t i) {
  while (i < t.size() && isIdentChar(t[i])) ++i;
  return i;
}

// The end of the quoted literal that starts at `i` (past its closing quote, or the text's end).
std::size_t literalEnd(std::string_view t, std::size_t i) {
  std::size_t close = t.find(t[i], i + 1);
  return close == std::string_view::npos ? t.size() : close + 1;
}

bool isQuote(char c) { return c == '"' || c == '\''; }

// Walks `t`, handing each identifier (with its span) to `onIdent` and each other run of text to
// `onOther`. `onIdent` answers where the scan continues (the identifier's end, or further).
template <typename Ident, typename Other>
void scan(std::string_view t, Ident onIdent, Other onOther) {
  std::size_t i = 0;
  while (i < t.size()) {
    char c = t[i];
    if (isQuote(c)) {
      std::size_t end = literalEnd(t, i);
      onOther(t.substr(i, end - i));
      i = end;
    } else if (isIdentStart(c)) {
      i = onIdent(i, identEnd(t, i));
    } else {
      std::size_t j = i + 1;
      while (j < t.size() && !isQuote(t[j]) && !isIdentStart(t[j])) ++j;
      onOther(t.substr(i, j - i));
      i = j;
    }
  }
}

bool wholeAt(std::string_view t, std::size_t pos, std::size_t len) {
  bool before = pos == 0 || !isIdentChar(t[pos - 1]);
  bool after = pos + len >= t.size() || !isIdentChar(t[pos + len]);
  return before && after;
}

}  // namespace

bool isIdentStart(char c) { return c == '_' || (c >= 'A' && c <= 'Z'); }
bool isIdentChar(char c) { return isIdentStart(c) || (c >= '0' && c <= '9'); }

bool isComponentReference(std::string_view id, const FileCodeTest& isFileCode) {
  if (id.size() < 2 || id.size() > 6) return false;
  char code[2] = {upperChar(id[0]), upperChar(id[1])};
  return isFileCode(std::string_view(code, 2));
}

std::string cmpsExpr(std::string_view text, const FileCodeTest& isFileCode,
                     const ReferenceMapper& mapper) {
  std::string_view t = trimBlanks(text);
  std::string out;
  out.reserve(t.size() + 16);
  scan(
      t,
      [&](std::size_t b, std::size_t e) {
        std::string_view id = t.substr(b, e - b);
        if (isComponentReference(id, isFileCode))
          out += mapper(id);
        else
          out += id;
        return e;
      },
      [&](std::string_view other) { out += other; });
  return out;
}

std::string cmpsId(std::string_view text, const FileCodeTest& isFileCode) {
  std::string_view t = trimRight(text);
  std::string found;
  scan(
      t,
      [&](std::size_t b, std::size_t e) {
        std::string_view id = t.substr(b, e - b);
        if (found.empty() && isComponentReference(id, isFileCode)) found = id;
        return found.empty() ? e : t.size();
      },
      [](std::string_view) {});
  return found;
}

std::string cmpsExprc(std::string_view text, std::string_view oldCode, std::string_view newCode) {
  std::string from = "S" + std::string(oldCode), to = "S" + std::string(newCode);
  std::string out;
  std::size_t i = 0;
  while (true) {
    std::size_t at = text.find(from, i);
    if (at == std::string_view::npos) break;
    out.append(text.substr(i, at - i));
    out += to;
    i = at + from.size();
  }
  out.append(text.substr(i));
  return out;
}

std::string cmpsTran(std::string_view text, std::string_view oldCode, std::string_view newCode) {
  std::string_view from = trimBlanks(oldCode), to = trimBlanks(newCode);
  std::string out(text);
  if (from.empty()) return out;
  // From the right, so that a replacement never moves the part still to be searched.
  std::size_t limit = out.size();
  while (limit >= from.size()) {
    std::size_t at = std::string_view(out).rfind(from, limit - from.size());
    if (at == std::string_view::npos) break;
    if (wholeAt(out, at, from.size())) out.replace(at, from.size(), to);
    if (at == 0) break;
    limit = at;
  }
  return out;
}

bool cmpsFldIncl(std::string_view text, std::string_view code) {
  std::string_view c = trimBlanks(code);
  if (c.empty()) return false;
  for (std::size_t at = text.find(c); at != std::string_view::npos; at = text.find(c, at + 1))
    if (wholeAt(text, at, c.size())) return true;
  return false;
}

std::string salF2Expr(std::string_view code, std::string_view text) {
  std::string fileCode;
  for (char c : trimBlanks(code)) fileCode += upperChar(c);
  std::string_view t = trimBlanks(text);
  std::string field = "S" + fileCode, aliased = fileCode + "->S" + fileCode;
  std::string out;
  scan(
      t,
      [&](std::size_t b, std::size_t e) {
        // An aliased field reference is one token: ALIAS->SFIELD.
        while (t.substr(e, 3) == "->S") e = identEnd(t, e + 3);
        std::string_view token = t.substr(b, e - b);
        if (!fileCode.empty() && token.starts_with(aliased))
          out += token.substr(fileCode.size() + 3);
        else if (!fileCode.empty() && token.starts_with(field))
          out += token.substr(1);
        else
          out += token;
        return e;
      },
      [&](std::string_view other) { out += other; });
  return out;
}

}  // namespace payora::engine
