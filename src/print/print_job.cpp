// The print job, columns and groups: their construction with the defaults of missing arguments,
// and the object values through which stored text holds them. Guarantees: a job built here has
// a file-safe code, a foot of at least one line and a value-line count of at least one.
#include "print/print_job.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstring>

#include "platform/xbase/lib/args.h"

namespace payora::print {

using xbase::Value;

// Keeps at most the first 8 bytes and maps each one to exactly one output byte, so "ab-c" becomes
// "AB_C", while a two-byte UTF-8 letter becomes "__"; the NUL test is needed because strchr would
// otherwise match the string's own terminator and keep the NUL.
std::string jobFileCode(std::string_view code) {
  static const char kAllowed[] = "$%'_@{}!#()&";
  std::string out;
  for (char c : code.substr(0, 8)) {
    unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) && u < 128)
      out += static_cast<char>(std::toupper(u));
    else if (c != '\0' && std::strchr(kAllowed, c))
      out += c;
    else
      out += '_';
  }
  return out;
}

// Worked cases: "@Z 999.99" skips to "999.99" and answers 2; "@!" has no blank, so nothing is left
// and the answer is -1; "9999" has no point and answers 0.
int pictureDecimals(std::string_view picture) {
  if (!picture.empty() && picture[0] == '@') {
    std::size_t blank = picture.find(' ');
    picture = blank == std::string_view::npos ? std::string_view() : picture.substr(blank + 1);
  }
  if (picture.empty()) return -1;
  std::size_t point = picture.find('.');
  if (point == std::string_view::npos) return 0;
  int n = 0;
  for (char c : picture.substr(point + 1))
    if (c == '9' || c == '#' || c == '*' || c == '$') ++n;
  return n;
}

// Any value that is neither text nor array yields an empty vector; callers decide what an empty
// result means.
std::vector<std::string> textLines(const Value& v) {
  std::vector<std::string> out;
  if (v.isText()) {
    out.push_back(v.text());
  } else if (v.isArray()) {
    for (const Value& item : v.items())
      if (item.isText()) out.push_back(item.text());
  }
  return out;
}

// Non-closure items of an array are dropped silently, so the returned count can be smaller than
// the array's.
std::vector<Value> closures(const Value& v) {
  std::vector<Value> out;
  if (v.isBlock()) {
    out.push_back(v);
  } else if (v.isArray()) {
    for (const Value& item : v.items())
      if (item.isBlock()) out.push_back(item);
  }
  return out;
}

// An absent title still gets one empty line, so the column has a title row and width 0; the width
// comes from titles only, never from the picture or values. Breaks given as false, a number or NIL
// leave `breaks` empty, and the column never wraps.
PrintColumn newColumn(const Value& title, const Value& value, std::string_view picture,
                      const Value& breaks) {
  PrintColumn c;
  c.title = textLines(title);
  if (c.title.empty()) c.title.push_back("");
  for (const std::string& line : c.title)
    c.width = std::max(c.width, static_cast<int>(line.size()));
  c.values = closures(value);
  c.picture = std::string(picture);
  if (breaks.isText())
    c.breaks = breaks.text();
  else if (breaks.isLogical() && breaks.boolean())
    c.breaks = " .,;";
  return c;
}

// A key that is not a closure leaves `key` as NIL, the group that never breaks; slots are copied
// as given, and `running` is left empty here.
PrintGroup newGroup(const Value& titles, const Value& totals, const Value& key, bool pageBreak,
                    const Value& slots, int blankLines) {
  PrintGroup g;
  g.titles = closures(titles);
  g.totals = closures(totals);
  if (key.isBlock()) g.key = key;
  g.pageBreak = pageBreak;
  if (slots.isArray()) g.slots = slots.items();
  g.blankLines = std::max(0, blankLines);
  return g;
}

// Negative sizes are raised to 0 and the foot to 1. Because valueLines starts at 1 and only grows,
// columns without any value closure still keep it at 1, which is what the assert checks.
JobRef newPrint(JobArgs args) {
  auto job = std::make_shared<PrintJob>();
  job->mode = args.mode;
  job->code = jobFileCode(args.code);
  job->title = args.title;
  job->headings = textLines(args.headings);
  job->titleBlocks = closures(args.titles);
  job->monitor = args.monitor;
  job->columns = std::move(args.columns);
  job->groups = std::move(args.groups);
  job->pageLength = std::max(0, args.pageLength);
  job->top = std::max(0, args.top);
  job->foot = std::max(1, args.foot);
  job->leftOdd = std::max(0, args.leftOdd);
  job->leftEven = std::max(0, args.leftEven);
  job->eject = args.eject;
  job->perRecord = args.perRecord;
  job->condition = args.condition;
  job->before = args.before;
  job->after = args.after;
  for (const PrintColumn& c : job->columns)
    job->valueLines = std::max(job->valueLines, static_cast<int>(c.values.size()));
  for (const PrintColumn& c : job->columns) job->width += c.width;
  assert(job->foot >= 1 && job->valueLines >= 1);
  return job;
}

// Each item maps to one step: a number gives that many line feeds (negative counts become 0),
// false gives Fill, and anything else, true or text included, gives a form feed. For example {2,
// .F.} yields [LineFeeds 2, Fill], and an empty array yields one form feed.
std::optional<EjectRule> ejectRuleOf(const Value& v) {
  auto step = [](const Value& x) {
    if (x.isNumber()) return EjectStep{EjectStep::Kind::LineFeeds, std::max(0, int(x.num()))};
    if (x.isLogical() && !x.boolean()) return EjectStep{EjectStep::Kind::Fill, 0};
    return EjectStep{EjectStep::Kind::FormFeed, 0};
  };
  if (v.isNil()) return std::nullopt;
  if (!v.isArray()) return EjectRule{step(v)};
  EjectRule rule;
  for (const Value& x : v.items()) rule.push_back(step(x));
  if (rule.empty()) rule.push_back(EjectStep{});
  return rule;
}

namespace {

// The object values stored text holds. A job answers its members by name, so that a title or
// monitor closure can read, for instance, job:PAGE; the few members a caller may set before
// printing are assignable.
class JobObject final : public xbase::Object {
 public:
  explicit JobObject(JobRef job) : job_(std::move(job)) {}
  std::string_view className() const override { return "PRINTJOB"; }
  // Names with a leading underscore assign only when the argument has the right type, then answer
  // the field's value; with no such argument they just read. _SUMMARY answers the argument itself
  // rather than the stored setting.
  Value send(xbase::Session& s, std::string_view m, std::span<Value> args) override {
    PrintJob& j = *job_;
    const Value& a = xbase::lib::argAt(args, 0);
    // A fractional number is truncated toward zero by the cast before it is stored.
    auto num = [&](int& field) {
      if (a.isNumber()) field = static_cast<int>(a.num());
      return Value::integer(field);
    };
    auto text = [&](std::string& field) {
      if (a.isText()) field = a.text();
      return Value::character(field);
    };
    if (m == "MODE") return Value::character(j.mode);
    if (m == "_MODE") return text(j.mode);
    if (m == "CODE") return Value::character(j.code);
    if (m == "TITLE") return Value::character(j.title);
    if (m == "_TITLE") return text(j.title);
    if (m == "DATE") return Value::date(j.date);
    if (m == "TIME") return Value::character(j.time);
    if (m == "PAGE") return Value::integer(j.page);
    if (m == "FIRSTPAGE") return Value::integer(j.firstPage);
    if (m == "_FIRSTPAGE") return num(j.firstPage);
    if (m == "LASTPAGE") return Value::integer(j.lastPage);
    if (m == "_LASTPAGE") return num(j.lastPage);
    if (m == "WIDTH") return Value::integer(j.width);
    if (m == "PAGELENGTH") return Value::integer(j.pageLength);
    if (m == "_PAGELENGTH") return num(j.pageLength);
    if (m == "DEPTH") return Value::integer(j.depth);
    if (m == "PRINTER") return Value::character(j.printerType);
    if (m == "PAPER") return Value::character(j.paperType);
    if (m == "SUMMARY") return j.summary ? Value::logical(*j.summary) : Value();
    if (m == "_SUMMARY") {
      if (a.isLogical()) j.summary = a.boolean();
      return a;
    }
    // Unknown message names go to the base object's handling.
    return Object::send(s, m, args);
  }
  // Every value built from the same job shares this pointer, and the stored functions compare it
  // to the running job to decide whether a call may act.
  JobRef job_;
};

class ColumnObject final : public xbase::Object {
 public:
  explicit ColumnObject(PrintColumn c) : column_(std::move(c)) {}
  std::string_view className() const override { return "PRINTCOLUMN"; }
  Value send(xbase::Session& s, std::string_view m, std::span<Value> args) override {
    if (m == "WIDTH") return Value::integer(column_.width);
    if (m == "PICTURE") return Value::character(column_.picture);
    return Object::send(s, m, args);
  }
  PrintColumn column_;
};

class GroupObject final : public xbase::Object {
 public:
  explicit GroupObject(PrintGroup g) : group_(std::move(g)) {}
  std::string_view className() const override { return "PRINTGROUP"; }
  PrintGroup group_;
};

}  // namespace

// Each call wraps the job in a new object, but the job itself stays the shared one.
Value jobValue(JobRef job) { return Value::object(std::make_shared<JobObject>(std::move(job))); }
Value columnValue(PrintColumn column) {
  return Value::object(std::make_shared<ColumnObject>(std::move(column)));
}
Value groupValue(PrintGroup group) {
  return Value::object(std::make_shared<GroupObject>(std::move(group)));
}

JobRef jobOf(const Value& v) {
  if (!v.isObject()) return nullptr;
  // A value holding some other object class fails the cast and answers null, not an error.
  auto* o = dynamic_cast<JobObject*>(v.objectRef().get());
  return o ? o->job_ : nullptr;
}
const PrintColumn* columnOf(const Value& v) {
  if (!v.isObject()) return nullptr;
  auto* o = dynamic_cast<ColumnObject*>(v.objectRef().get());
  // The pointer refers to the column inside the object the value holds, not to a copy.
  return o ? &o->column_ : nullptr;
}
const PrintGroup* groupOf(const Value& v) {
  if (!v.isObject()) return nullptr;
  auto* o = dynamic_cast<GroupObject*>(v.objectRef().get());
  return o ? &o->group_ : nullptr;
}

}  // namespace payora::print
