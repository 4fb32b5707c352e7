// The print job, its columns and its groups with their totals: what a list is made of before
// the engine paginates it. Built from C++ (newPrint, newColumn, newGroup) or from stored text
// (Q_NEWPRINT, Q_NEWPCOLUMN, Q_NEWGROUP), which holds them as object values and passes them
// back. Guarantees: a job's code always names a file (upper case, at most 8 characters of the
// allowed set); a column's width is its longest title line; the foot is at least one line;
// every group has one total slot per column once the report has shaped them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/session.h"
#include "platform/xbase/value.h"

namespace payora::print {

// One step of the page eject: a number of line feeds, filling the lines up to the page length,
// or a form feed.
struct EjectStep {
  enum class Kind { LineFeeds, Fill, FormFeed };
  Kind kind = Kind::FormFeed;
  int lines = 0;  // LineFeeds only
  bool operator==(const EjectStep&) const = default;
};
// The eject rule: one step, or several cycled by page number (several pages on one sheet).
using EjectRule = std::vector<EjectStep>;

// A printer attribute switched by a control byte in the text: active flag, on and off sequences.
struct Toggle {
  bool active = false;
  std::string on;
  std::string off;
};

struct PrintColumn {
  std::vector<std::string> title;    // one text per title line
  std::vector<xbase::Value> values;  // value closures, one per value line
  std::string picture;
  int width = 0;         // the longest title line
  int position = 0;      // print column on the current page
  int basePosition = 0;  // print column on odd pages
  std::string current;   // text to print on the current line
  std::string rest;      // what a wrapped text still has to print
  std::string breaks;    // break characters; empty: the text is never wrapped
};

// A total slot's running state. Numeric slots add the printed values; character slots keep the
// common value of the lines ("" : every line, blank included; "U": the non-empty lines).
struct TotalSlot {
  enum class Kind { None, Sum, Common, CommonNonEmpty };
  Kind kind = Kind::None;
  double sum = 0;
  int decimals = -1;      // the picture's decimals; -1: the values are added as they come
  int shownDecimals = 0;  // without a picture: the most decimals an added value had
  bool seen = false;      // a value (a non-empty one for CommonNonEmpty) was met
  bool differs = false;
  std::string value;
};

struct PrintGroup {
  std::vector<xbase::Value> titles;  // closures called with (first time, key value)
  std::vector<xbase::Value> totals;  // closures called with (nothing, key value)
  xbase::Value key;                  // closure; none: the group never breaks
  bool pageBreak = false;            // start a new page after the group
  std::vector<xbase::Value> slots;   // per column: 0, "", "U" or anything else (no total)
  int blankLines = 1;
  xbase::Value keyValue;           // the key of the group in progress
  std::vector<TotalSlot> running;  // the slots' state, one per column
};

struct PrintJob {
  std::string mode;  // "P" printer, "D" list file, "" until chosen
  std::string code;  // names the list file
  std::string title;
  std::int32_t date = 0;                  // day number, stamped when printing starts
  std::string time;                       // "hh:mm"
  std::vector<std::string> headings;      // printed at the top of each page
  std::vector<xbase::Value> titleBlocks;  // closures giving the centred page titles
  xbase::Value monitor;                   // called at every page start
  std::vector<PrintColumn> columns;
  int currentColumn = 1;
  int valueLines = 1;  // the most value closures of a column
  xbase::Value reserved = xbase::Value::integer(0);
  int page = 0;
  int firstPage = 0;  // 0: from the start
  int lastPage = 0;   // 0: to the end
  int width = 0;      // sum of the column widths
  int pageLength = 0;
  int top = 0;
  int foot = 1;
  int leftOdd = 10;
  int leftEven = 10;
  std::vector<PrintGroup> groups;  // the last one is the detail level
  int depth = 0;
  std::optional<EjectRule> eject;  // none: a form feed, unless the dialog sets one
  xbase::Value perRecord;          // run instead of moving to the next record
  xbase::Value condition;          // default: not at end of file
  xbase::Value before;
  xbase::Value after;
  std::string printerType;  // 10 characters at most
  std::string paperType;
  std::string initSequence;
  std::string conversion;  // bytes 128..255; empty: no conversion
  int font = 1;            // 1..4
  std::array<std::string, 4> fonts;
  int lpi = 6;
  std::string lpiSequence;
  int cpi = 10;
  std::string cpiSequence;
  Toggle emphasis;
  Toggle italic;
  Toggle underline;
  int rightOdd = 0;
  int rightEven = 0;
  std::optional<bool> summary;  // none: the summary is not offered
};
using JobRef = std::shared_ptr<PrintJob>;

// The job code as it names a file: upper case, at most 8 characters, every character other than
// a letter, a digit or one of $%'_@{}!#()& replaced by "_".
std::string jobFileCode(std::string_view code);

// The decimals of a picture: the digit places ("9", "#", "*", "$") after its point, the leading
// function part ("@..." up to the first blank) skipped. -1 when the picture has no template.
int pictureDecimals(std::string_view picture);

// Q_NEWPCOLUMN. `title` is a text or an array of lines; `value` a closure or an array of them
// (one per value line); `breaks` a text of break characters, true for the default " .,;", and
// anything else for a column that is never wrapped.
PrintColumn newColumn(const xbase::Value& title, const xbase::Value& value,
                      std::string_view picture = {}, const xbase::Value& breaks = {});

// Q_NEWGROUP. Titles and totals are a closure or an array of them; slots an array with one
// entry per column (missing entries print nothing).
PrintGroup newGroup(const xbase::Value& titles, const xbase::Value& totals, const xbase::Value& key,
                    bool pageBreak, const xbase::Value& slots, int blankLines = 1);

// Q_NEWPRINT's arguments with the defaults the missing ones take.
struct JobArgs {
  std::string mode;
  std::string code;
  std::string title;
  xbase::Value headings;  // text or array of texts
  xbase::Value titles;    // closure or array of closures
  xbase::Value monitor;
  std::vector<PrintColumn> columns;
  std::vector<PrintGroup> groups;
  int pageLength = 0;
  int top = 0;
  int foot = 1;
  int leftOdd = 10;
  int leftEven = 10;
  std::optional<EjectRule> eject;
  xbase::Value perRecord;
  xbase::Value condition;
  xbase::Value before;
  xbase::Value after;
};
JobRef newPrint(JobArgs args);

// The eject rule a stored value describes: a number (line feeds), false (fill), true or nothing
// (form feed), or an array of these. None for nothing at all.
std::optional<EjectRule> ejectRuleOf(const xbase::Value& v);

// Stored text holds jobs, columns and groups as object values of these classes.
xbase::Value jobValue(JobRef job);
xbase::Value columnValue(PrintColumn column);
xbase::Value groupValue(PrintGroup group);
// The C++ side of such a value; null when the value is not one.
JobRef jobOf(const xbase::Value& v);
const PrintColumn* columnOf(const xbase::Value& v);
const PrintGroup* groupOf(const xbase::Value& v);

// Texts of a value that is a text or an array of texts (other items skipped).
std::vector<std::string> textLines(const xbase::Value& v);
// A closure, or each closure of an array.
std::vector<xbase::Value> closures(const xbase::Value& v);

}  // namespace payora::print
