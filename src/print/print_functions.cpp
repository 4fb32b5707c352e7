// The print engine's stored names. Jobs, columns and groups travel through stored text as
// object values; a job's functions act only on the job printing now, so a stale job value
// passed back cannot write into another job's output. Guarantees: an abort raised inside a job
// (Esc, page range, printer) has already ended the job when it reaches stored text's recovery
// point.
#include "print/print_functions.h"

#include <string>

#include "platform/xbase/lib/args.h"
#include "print/print_engine.h"
#include "print/print_text.h"

namespace payora::print {

namespace {

using xbase::Session;
using xbase::Value;
using xbase::lib::argAt;
using Args = std::span<Value>;

std::string textArg(Args a, std::size_t i) {
  const Value& v = argAt(a, i);
  return v.isText() ? v.text() : std::string();
}
int intOr(Args a, std::size_t i, int fallback) {
  return static_cast<int>(xbase::lib::intArg(a, i, fallback));
}

// The job an argument names, when it is the one printing now.
JobRef activeJob(Session& s, Args a) {
  JobRef job = jobOf(argAt(a, 0));
  return job && printState(s).job == job ? job : nullptr;
}

Value fNewPrint(Session&, Args a) {
  JobArgs args;
  args.mode = textArg(a, 0);
  args.code = textArg(a, 1);
  args.title = textArg(a, 2);
  args.headings = argAt(a, 3);
  args.titles = argAt(a, 4);
  args.monitor = argAt(a, 5);
  if (argAt(a, 6).isArray())
    for (const Value& v : argAt(a, 6).items())
      if (const PrintColumn* c = columnOf(v)) args.columns.push_back(*c);
  if (argAt(a, 7).isArray())
    for (const Value& v : argAt(a, 7).items())
      if (const PrintGroup* g = groupOf(v)) args.groups.push_back(*g);
  args.pageLength = intOr(a, 8, 0);
  args.top = intOr(a, 9, 0);
  args.foot = intOr(a, 10, 1);
  args.leftOdd = intOr(a, 11, 10);
  args.leftEven = intOr(a, 12, 10);
  args.eject = ejectRuleOf(argAt(a, 13));
  args.perRecord = argAt(a, 14);
  args.condition = argAt(a, 15);
  args.before = argAt(a, 16);
  args.after = argAt(a, 17);
  return jobValue(newPrint(std::move(args)));
}

Value fNewPColumn(Session&, Args a) {
  return columnValue(newColumn(argAt(a, 0), argAt(a, 1), textArg(a, 2), argAt(a, 3)));
}

Value fNewGroup(Session&, Args a) {
  return groupValue(newGroup(argAt(a, 0), argAt(a, 1), argAt(a, 2),
                             xbase::lib::boolArg(a, 3, false), argAt(a, 4), intOr(a, 5, 1)));
}

Value fBegPrint(Session& s, Args a) {
  JobRef job = jobOf(argAt(a, 0));
  return Value::logical(job && begPrint(s, job));
}

Value fReport(Session& s, Args a) {
  JobRef job = activeJob(s, a);
  if (!job) return Value::logical(false);
  std::optional<bool> summary;
  if (argAt(a, 1).isLogical()) summary = argAt(a, 1).boolean();
  return Value::logical(report(s, job, summary));
}

Value fEndPrint(Session& s, Args a) {
  if (activeJob(s, a)) endPrint(s);
  return Value();
}

Value fNewPg(Session& s, Args a) {
  if (!activeJob(s, a)) return Value::logical(false);
  std::optional<int> lines;
  if (argAt(a, 1).isNumber()) lines = static_cast<int>(argAt(a, 1).num());
  return Value::logical(newPage(s, lines, xbase::lib::boolArg(a, 2, false), textArg(a, 3)));
}

Value fEject(Session& s, Args a) {
  if (activeJob(s, a)) eject(s);
  return Value();
}

// Q_PDEVOUT(text, picture, raw): the third argument is true for raw output, or the element
// kind whose emphasis applies ("titl", "capt", "grtitl", "grval", "sfgr").
Value fPDevOut(Session& s, Args a) {
  const Value& third = argAt(a, 2);
  bool raw = third.isLogical() && third.boolean();
  std::string element = third.isText() ? third.text() : std::string();
  pdevOut(s, argAt(a, 0), textArg(a, 1), raw, element);
  return Value();
}

Value fPgOffset(Session&, Args a) {
  JobRef job = jobOf(argAt(a, 0));
  return Value::integer(job ? pgOffset(*job) : 0);
}

Value fStrLine(Session&, Args a) {
  std::string text = textArg(a, 0);
  int width = intOr(a, 1, 1);
  std::string breaks = argAt(a, 2).isText() ? textArg(a, 2) : std::string(" .,;");
  std::string line = strLine(text, width, breaks);
  if (!a.empty()) a[0] = Value::character(text);
  return Value::character(line);
}

Value fStEscSecv(Session& s, Args a) {
  std::optional<bool> on;
  if (argAt(a, 1).isLogical()) on = argAt(a, 1).boolean();
  return Value::logical(stEscSecv(s, textArg(a, 0), on));
}

Value fPriniSeq(Session&, Args a) {
  JobRef job = jobOf(argAt(a, 0));
  return Value::character(job ? priniSeq(*job) : std::string());
}

Value fProw(Session& s, Args) { return Value::integer(printState(s).prow); }
Value fPcol(Session& s, Args) { return Value::integer(printState(s).pcol); }
// SETPRC(row, col): the printer position is taken to be there; nothing is written.
Value fSetPrc(Session& s, Args a) {
  PrintState& st = printState(s);
  st.prow = std::max(0, intOr(a, 0, st.prow));
  st.pcol = std::max(0, intOr(a, 1, st.pcol));
  return Value();
}

}  // namespace

void registerPrintFunctions(Session& s) {
  const std::pair<const char*, xbase::NativeFunction> table[] = {
      {"Q_NEWPRINT", fNewPrint}, {"Q_NEWPCOLUMN", fNewPColumn},
      {"Q_NEWGROUP", fNewGroup}, {"Q_BEGPRINT", fBegPrint},
      {"Q_REPORT", fReport},     {"Q_ENDPRINT", fEndPrint},
      {"Q_NEWPG", fNewPg},       {"Q_EJECT", fEject},
      {"Q_PDEVOUT", fPDevOut},   {"Q_PGOFFSET", fPgOffset},
      {"Q_STRLINE", fStrLine},   {"Q_STESCSECV", fStEscSecv},
      {"Q_PRINISEQ", fPriniSeq}, {"PROW", fProw},
      {"PCOL", fPcol},           {"SETPRC", fSetPrc},
  };
  for (const auto& [name, fn] : table) s.registerFunction(name, fn);
}

}  // namespace payora::print
