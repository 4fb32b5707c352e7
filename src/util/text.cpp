#include "util/text.h"

#include <cctype>

#include "platform/xbase/lib/text.h"

namespace payora::util {

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Where the run of digits before the trailing non-digits lies: [begin, end).
bool digitRun(std::string_view s, std::size_t& begin, std::size_t& end) {
  end = s.size();
  while (end > 0 && !isDigit(s[end - 1])) --end;
  if (end == 0) return false;
  begin = end;
  while (begin > 0 && isDigit(s[begin - 1])) --begin;
  return true;
}

}  // namespace

std::string padCenter(std::string_view s, int width, char fill) {
  if (width <= 0) return {};
  if (static_cast<int>(s.size()) >= width) return std::string(s.substr(0, width));
  int left = (width - static_cast<int>(s.size())) / 2;
  std::string out(left, fill);
  out += s;
  out.append(width - out.size(), fill);
  return out;
}

std::string padLeft(std::string_view s, int width, char fill) {
  if (width <= 0) return {};
  if (static_cast<int>(s.size()) >= width) return std::string(s.substr(0, width));
  return std::string(width - s.size(), fill) + std::string(s);
}

std::string padRight(std::string_view s, int width, char fill) {
  if (width <= 0) return {};
  if (static_cast<int>(s.size()) >= width) return std::string(s.substr(0, width));
  return std::string(s) + std::string(width - s.size(), fill);
}

std::string padRightList(const std::vector<std::string>& items, int width, char fill,
                         std::string_view breakChars) {
  if (width <= 0) return {};
  std::string joined;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) joined += fill;
    joined += xbase::alltrim(items[i]);
  }
  if (static_cast<int>(joined.size()) > width) {
    std::size_t w = static_cast<std::size_t>(width);
    std::size_t cut = w;
    if (breakChars.find(joined[w]) == std::string_view::npos) {
      for (std::size_t p = w; p-- > 0;) {
        if (breakChars.find(joined[p]) != std::string_view::npos) {
          cut = p + 1;
          break;
        }
      }
    }
    joined.erase(cut);
  }
  return padRight(joined, width, fill);
}

std::string padBetween(std::string_view left, std::string_view right, int width) {
  if (width <= 0) return {};
  int gap = width - static_cast<int>(left.size() + right.size());
  if (gap < 0) return (std::string(left) + std::string(right)).substr(0, width);
  return std::string(left) + std::string(gap, ' ') + std::string(right);
}

std::string nextDocumentNumber(std::string_view number) {
  std::string out(number);
  std::size_t begin = 0, end = 0;
  if (!digitRun(out, begin, end)) return out;
  for (std::size_t i = end; i-- > begin;) {
    if (out[i] != '9') {
      ++out[i];
      return out;
    }
    out[i] = '0';
  }
  return out;  // the carry out of the run's width is dropped
}

std::string maxDocumentNumber(std::string_view number) {
  std::string out(number);
  std::size_t begin = 0, end = 0;
  if (!digitRun(out, begin, end)) return out;
  for (std::size_t i = begin; i < end; ++i) out[i] = '9';
  return out;
}

std::string leadingLetters(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && isLetter(text[n])) ++n;
  return std::string(text.substr(0, n));
}

std::string collapseBlanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

std::string lowerWithoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::optional<SplitResult> splitText(std::string_view text, std::optional<std::string> listSep,
                                     std::optional<std::string> elemSeps) {
  if (listSep && listSep->size() != 1) return std::nullopt;
  if (elemSeps) {
    if (elemSeps->empty()) return std::nullopt;
    for (std::size_t i = 0; i < elemSeps->size(); ++i)
      if (elemSeps->find((*elemSeps)[i], i + 1) != std::string::npos) return std::nullopt;
  }
  if (!listSep && !elemSeps) return std::nullopt;

  auto cutList = [&](std::string_view t) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
      std::size_t at = t.find((*listSep)[0], start);
      if (at == std::string_view::npos) {
        if (start < t.size()) pieces.emplace_back(t.substr(start));
        break;
      }
      pieces.emplace_back(t.substr(start, at - start));
      start = at + 1;
    }
    return pieces;
  };
  auto cutElements = [&](std::string_view t) -> std::optional<std::vector<std::string>> {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (char sep : *elemSeps) {
      std::size_t at = t.find(sep);
      if (at == std::string_view::npos || at < start ||
          t.find(sep, at + 1) != std::string_view::npos)
        return std::nullopt;
      parts.emplace_back(t.substr(start, at - start));
      start = at + 1;
    }
    parts.emplace_back(t.substr(start));
    return parts;
  };

  SplitResult result;
  if (text.empty()) {
    result.nested = listSep && elemSeps;
    return result;
  }
  if (listSep && !elemSeps) {
    result.flat = cutList(text);
    return result;
  }
  if (!listSep) {
    auto parts = cutElements(text);
    if (!parts) return std::nullopt;
    result.flat = std::move(*parts);
    return result;
  }
  result.nested = true;
  for (const std::string& piece : cutList(text)) {
    auto parts = cutElements(piece);
    if (!parts) return std::nullopt;
    result.pieces.push_back(std::move(*parts));
  }
  return result;
}

namespace {

// Code page 852: ă î â ş ţ Ă Î Â Ş Ţ á Á é É í ĺ ó Ó ö Ö ő Ő ú Ú ü Ü ű Ű ä Ä ë Ë.
constexpr std::string_view kAccented =
    "\xC7\x8C\x83\xAD\xEE\xC6\xD7\xB6\xB8\xDD\xA0\xB5\x82\x90\xA1\x92"
    "\xA2\xE0\x94\x99\x8B\x8A\xA3\xE9\x81\x9A\xFB\xEB\x84\x8E\x89\xD3";
constexpr std::string_view kPlain = "aiastAIASTaAeEiIoOoOoOuUuUuUaAeE";

// Codes 128..255 of each code page to a similar plain character (accents dropped, box drawing
// to + - |, shades to #).
constexpr std::string_view kTable852 =
    "CueaauccleOoiZACELlooLlSsOUTtLxcaiouAaZzEe-zCs<>###|+AAES+|++Zz+++++-+Aa+++++-+*dDDEdNIIe"
    "++##TU#OsONnnSsRUrUyYt'-\",''S/,o\".uRr# ";
constexpr std::string_view kTable437 =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--24!<>###|++++++|+++++++++-++++++++-++++++++++"
    "+++#####asGpSsutFTOd8fen=+><||/=o..Vn2# ";
constexpr std::string_view kTable1250 =
    "E?,?\".++?%S<STZZ?''\"\"*--?Ts>stzz ''L*A|S\"CS<--RZo+,l'uP.,as>L\"lzRAAAALCCCEEEEIIDDNNOOOOxR"
    "UUUUYTsraaaalccceeeeiiddnnoooo/ruuuuyt.";
static_assert(kTable852.size() == 128 && kTable437.size() == 128 && kTable1250.size() == 128);
static_assert(kAccented.size() == kPlain.size());

}  // namespace

std::string replaceWithTable(std::string_view text, std::string_view from, std::string_view to) {
  std::string out(text);
  for (char& c : out) {
    std::size_t at = from.find(c);
    if (at != std::string_view::npos && at < to.size()) c = to[at];
  }
  return out;
}

std::string replaceAccents(std::string_view text) {
  return replaceWithTable(text, kAccented, kPlain);
}

std::optional<std::string> replaceWithBuiltIn(std::string_view text, std::string_view table) {
  std::string_view map;
  if (table == "852")
    map = kTable852;
  else if (table == "437")
    map = kTable437;
  else if (table == "1250")
    map = kTable1250;
  else
    return std::nullopt;
  std::string out(text);
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 128) c = map[u - 128];
  }
  return out;
}

std::string localityKey(std::string_view name, std::vector<int>* positions) {
  std::string plain = replaceAccents(name);
  std::string key;
  if (positions) positions->clear();
  int depth = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(plain[i])));
    if (c == '(') {
      ++depth;
      continue;
    }
    if (c == ')') {
      if (depth > 0) --depth;
      continue;
    }
    if (depth > 0) continue;
    if (c == 'I') c = 'A';
    if (isDigit(c) || (c >= 'A' && c <= 'Z')) {
      key += c;
      if (positions) positions->push_back(static_cast<int>(i) + 1);
    }
  }
  return key;
}

std::string encodeBytes(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    int b = static_cast<unsigned char>(c);
    c = static_cast<char>((255 - b + 101) % 256);
  }
  return out;
}

std::string decodeBytes(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    int b = static_cast<unsigned char>(c);
    if (b < 101) b += 256;
    c = static_cast<char>(255 - (b - 101));
  }
  return out;
}

}  // namespace payora::util
