// Text helpers of printed documents and forms: padding that cuts, document numbers, blanks,
// splitting, accents, locality keys and the reversible byte substitution of stored passwords.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace payora::util {

// An ASCII digit, whatever the locale.
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Padding that cuts a longer text to its first `width` characters.
std::string padCenter(std::string_view s, int width, char fill = ' ');
std::string padLeft(std::string_view s, int width, char fill = ' ');
std::string padRight(std::string_view s, int width, char fill = ' ');
// The trimmed items joined with `fill`, broken into one line of `width` after the last break
// character that fits (or cut at the width) and padded with `fill`.
std::string padRightList(const std::vector<std::string>& items, int width, char fill = ' ',
                         std::string_view breakChars = " ,.;:-");
// left, blanks, right filling the width; the first `width` characters of both when they do not
// fit.
std::string padBetween(std::string_view left, std::string_view right, int width);

// The run of digits before the trailing non-digits incremented in its width (the carry out of
// the width is dropped); unchanged without digits. "AB0099/X" -> "AB0100/X".
std::string nextDocumentNumber(std::string_view number);
// The same run of digits all turned into "9".
std::string maxDocumentNumber(std::string_view number);
std::string leadingLetters(std::string_view text);

std::string collapseBlanks(std::string_view text);      // runs of blanks become one blank
std::string lowerWithoutBlanks(std::string_view text);  // Q_UCARS

// Q_SPLITSTR. Only a list separator: pieces at each occurrence (an empty last piece dropped).
// Only element separators: the text cut at each separator in turn, each occurring exactly once
// and in order. Both: each list piece cut by the element separators. nullopt for an invalid
// combination or a piece that does not fit.
struct SplitResult {
  bool nested = false;
  std::vector<std::string> flat;                 // one level
  std::vector<std::vector<std::string>> pieces;  // list pieces, each cut into elements
};
std::optional<SplitResult> splitText(std::string_view text, std::optional<std::string> listSep,
                                     std::optional<std::string> elemSeps);

// Accented letters of code page 852 replaced by plain ones (the default table), or by a given
// {from, to} table, or by one of the built-in tables "852", "437", "1250" mapping every code
// 128..255 to a plain character.
std::string replaceAccents(std::string_view text);
std::string replaceWithTable(std::string_view text, std::string_view from, std::string_view to);
// nullopt when the name is not a built-in table.
std::optional<std::string> replaceWithBuiltIn(std::string_view text, std::string_view table);

// The comparison key of a locality name: accents removed, upper case, "I" read as "A", text in
// parentheses skipped, only digits and A..Z kept; `positions` holds each kept character's
// 1-based position in the name.
std::string localityKey(std::string_view name, std::vector<int>* positions = nullptr);

// The reversible byte substitution of stored passwords.
std::string encodeBytes(std::string_view text);
std::string decodeBytes(std::string_view text);

}  // namespace payora::util
