// The print engine's device side: starting and ending a job, page control with page ranges,
// ejects, and text output with the printer's control sequences. Guarantees: pages before the
// first requested page are computed in full but reach only the null device; the real output
// receives the start-of-job sequence exactly once, before its first byte of text; an aborted
// job is ended (devices closed, element switches, status line and keyboard restored) before the
// abort unwinds, and ending twice is harmless.
#include "print/print_engine.h"

#include <sys/stat.h>

#include <algorithm>
#include <cassert>
#include <ctime>

#include "data/environment.h"
#include "platform/xbase/date.h"
#include "platform/xbase/lib/transform.h"
#include "print/print_internal.h"
#include "print/print_text.h"
#include "util/date_text.h"

namespace payora::print {

using xbase::Session;
using xbase::Value;

namespace {

const int kPrintStateKey = 0;

// A job with no group prints its records at one detail level without titles or totals.
void ensureDetailLevel(PrintJob& job) {
  if (job.groups.empty()) job.groups.push_back(newGroup({}, {}, {}, false, {}, 0));
}

// The list file's own stamp: the date and time the job last wrote it.
void stampFromFile(PrintJob& job, const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return;
  std::tm local{};
  std::time_t t = info.st_mtime;
  if (!::localtime_r(&t, &local)) return;
  job.date = xbase::dayFromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", local.tm_hour, local.tm_min);
  job.time = buf;
}

std::string folderOf(const std::string& path) {
  std::size_t sep = path.find_last_of("/\\");
  return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

bool endsWithLst(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".LST";
}

// Whether an element kind is emphasised now: the known kinds are, until switched off.
bool elementOn(const PrintState& st, std::string_view element) {
  auto it = st.elements.find(std::string(element));
  if (it != st.elements.end()) return it->second;
  return std::find(std::begin(kElementKinds), std::end(kElementKinds), element) !=
         std::end(kElementKinds);
}

// The bytes of a text after the printer's translation: attribute toggles, fonts, conversion.
// `printable` counts the characters that move the print head.
std::string translated(PrintJob& job, std::string_view text, int* printable) {
  std::string out;
  *printable = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    Toggle* toggle = c == 15   ? &job.emphasis
                     : c == 14 ? &job.italic
                     : c == 17 ? &job.underline
                               : nullptr;
    if (toggle) {
      toggle->active = !toggle->active;
      out += toggle->active ? toggle->on : toggle->off;
    } else if (c == 21) {
      int font = job.font;
      if (i + 1 < text.size()) {
        char d = text[++i];
        if (d >= '1' && d <= '4') font = d - '0';
      }
      if (font >= 1 && font <= 4) out += job.fonts[font - 1];
    } else if (c >= 128 && job.conversion.size() > c - 128u) {
      out += job.conversion[c - 128];
      ++*printable;
    } else {
      out += static_cast<char>(c);
      ++*printable;
    }
  }
  return out;
}

// The bytes that end the page just printed, by the eject rule's step for that page.
std::string ejectBytes(const PrintJob& job, int prow) {
  EjectRule rule = job.eject.value_or(EjectRule{EjectStep{}});
  if (rule.empty()) rule.push_back(EjectStep{});
  const EjectStep& step = rule[(std::max(job.page, 1) - 1) % rule.size()];
  std::string bytes;
  switch (step.kind) {
    case EjectStep::Kind::LineFeeds:
      for (int i = 0; i < step.lines; ++i) bytes += "\r\n";
      break;
    case EjectStep::Kind::Fill: {
      int n = job.pageLength > 0 ? std::max(1, job.pageLength - prow) : 1;
      for (int i = 0; i < n; ++i) bytes += "\r\n";
      break;
    }
    case EjectStep::Kind::FormFeed:
      bytes = "\r\n\f";
      break;
  }
  return bytes;
}

}  // namespace

namespace detail {

Value callClosure(Session& s, const Value& block, std::vector<Value> args) {
  if (!block.isBlock()) return Value();
  xbase::BlockRef keep = block.blockRef();
  return keep->call(s, args);
}

int linesLeft(const PrintJob& job, const PrintState& st) {
  if (job.pageLength <= 0) return 1 << 30;
  return job.pageLength - job.foot - 1 - st.prow;
}

void emit(Session& s, std::string_view bytes) {
  PrintState& st = printState(s);
  if (bytes.empty() || !st.out) return;
  while (!st.out->write(bytes)) {
    bool retry = st.out->retryable();
    if (st.host->askRetry(" Imprimanta NEOPERATIONALA ! ", retry) && retry) continue;
    st.good = false;
    abortJob(s, false);
  }
}

void abortJob(Session& s, bool quiet) {
  endPrint(s);
  throw PrintAbort(quiet);
}

}  // namespace detail

using detail::emit;

PrintState& printState(Session& s) {
  auto& ext = s.extension(&kPrintStateKey);
  if (!ext) {
    auto st = std::make_shared<PrintState>();
    ext = st;
    st->host = consoleHost(s);
  }
  return *static_cast<PrintState*>(ext.get());
}

void setPrintHost(Session& s, std::shared_ptr<PrintHost> host) { printState(s).host = host; }
void setPrinterPorts(Session& s, std::shared_ptr<PrinterPorts> ports) {
  printState(s).ports = ports;
}

int pgOffset(const PrintJob& job) {
  return job.page % 2 == 0 && job.page > 0 ? job.leftEven : job.leftOdd;
}

std::string priniSeq(const PrintJob& job) {
  std::string font = job.font >= 1 && job.font <= 4 ? job.fonts[job.font - 1] : "";
  return job.initSequence + font + job.lpiSequence + job.cpiSequence;
}

std::string formatValue(Session& s, const Value& v, std::string_view picture) {
  if (v.isNil()) return "";
  if (!picture.empty() && picture[0] == '@') {
    std::string_view functions = picture.substr(0, picture.find(' '));
    xbase::NativeFunction amounts = s.findFunction("Q_TRANSFORM");
    if (functions.find(',') != std::string_view::npos && amounts) {
      Value args[2] = {v, Value::character(std::string(picture))};
      Value r = amounts(s, std::span<Value>(args, 2));
      if (r.isText()) return r.text();
    }
  }
  if (picture.empty() && v.isText()) return v.text();
  return xbase::transform(s, v, picture);
}

bool begPrint(Session& s, const JobRef& jobRef) {
  assert(jobRef);
  PrintState& st = printState(s);
  // One job at a time: a job left open by a caller ends before the next begins.
  if (st.job) endPrint(s);
  PrintJob& job = *jobRef;
  PrintHost& host = *st.host;
  host.beginStatus();
  job.emphasis.active = job.italic.active = job.underline.active = false;
  job.page = 0;
  job.depth = 0;
  job.currentColumn = 1;
  job.foot = std::max(1, job.foot);
  ensureDetailLevel(job);
  job.width = 0;
  job.valueLines = 1;
  for (PrintColumn& c : job.columns) {
    c.basePosition = c.position = job.leftOdd + job.width;
    job.width += c.width;
    job.valueLines = std::max(job.valueLines, static_cast<int>(c.values.size()));
    c.current.clear();
    c.rest.clear();
  }
  auto [day, time] = host.now();
  job.date = day;
  job.time = time.substr(0, 5);
  st.savedElements = st.elements;
  st.pendingBreak = false;
  st.good = true;
  st.prow = st.pcol = 0;
  st.real.reset();
  std::string message;
  auto fail = [&](const std::string& text) {
    if (!text.empty()) host.error(text);
    st.real.reset();
    host.endStatus();
    return false;
  };
  if (job.mode == "D") {
    std::string folder = host.listFolder();
    if (folder.empty()) return fail("Catalogul de liste absent !");
    st.path = folder + listFileName(job.code);
    st.real = FileDevice::open(st.path, false, &message);
    if (!st.real) return fail(message);
  } else if (job.mode == "P") {
    std::string target = host.printerTarget(job);
    st.path = target;
    std::string folder = folderOf(target);
    struct stat info {};
    if (!folder.empty() && (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)))
      return fail("Cat.spooler inexistent: " + folder + " !");
    if (endsWithLst(target)) {
      st.real = FileDevice::open(target, true, &message);
    } else if (st.ports) {
      // TEST_LPT1=OFF lets a station without a printer on its port run printer jobs.
      const bool check = data::env("TEST_LPT1") != "OFF";
      while (check && !st.ports->ready(target))
        if (!host.askRetry(" Imprimanta NEOPERATIONALA ! ", true)) return fail("");
      st.real = st.ports->open(target, &message);
    } else {
      message = "Iesirea la imprimanta nu este configurata: " + target + " !";
    }
    if (!st.real) return fail(message);
  } else {
    return fail("Destinatia listei nu este aleasa !");
  }
  st.job = jobRef;
  st.jobValue = jobValue(jobRef);
  st.skipping = job.firstPage > 1;
  st.out = st.skipping ? static_cast<Device*>(&st.null) : st.real.get();
  if (job.mode == "D") host.recordList(job);
  if (!st.skipping) emit(s, priniSeq(job));
  st.prow = st.pcol = 0;
  return true;
}

void endPrint(Session& s) {
  PrintState& st = printState(s);
  if (!st.job) return;
  JobRef keep = st.job;
  PrintJob& job = *keep;
  // From here on nothing may abort again: the job is already ending.
  st.job.reset();
  // An attribute left on by the text is switched off, so the printer is as the job found it.
  for (Toggle* t : {&job.emphasis, &job.italic, &job.underline})
    if (t->active && st.good && st.out && !st.out->write(t->off)) st.good = false;
  // A list file ends its last line like every text file; a printer page is ejected.
  if (job.mode == "D" && st.good && st.out && (st.prow != 0 || st.pcol != 0) &&
      !st.out->write("\r\n"))
    st.good = false;
  if (job.mode == "P" && st.good && st.out && (st.prow != 0 || st.pcol != 0)) {
    if (!st.out->write(ejectBytes(job, st.prow))) st.good = false;
  }
  std::string message;
  if (st.real && !st.real->close(&message)) st.host->error(message);
  if (job.mode == "D" && st.real) {
    stampFromFile(job, st.path);
    st.host->recordList(job);
  }
  st.real.reset();
  st.out = nullptr;
  st.skipping = false;
  st.prow = st.pcol = 0;
  st.pendingBreak = false;
  st.jobValue = Value();
  st.elements = st.savedElements;
  job.depth = 0;
  job.currentColumn = 1;
  job.emphasis.active = job.italic.active = job.underline.active = false;
  for (PrintColumn& c : job.columns) c.position = c.basePosition;
  st.host->endStatus();
  st.host->clearKeyboard();
}

void devPos(Session& s, int row, int col) {
  PrintState& st = printState(s);
  if (!st.job) return;
  std::string bytes;
  if (row > st.prow) {
    for (int i = st.prow; i < row; ++i) bytes += "\r\n";
    st.prow = row;
    st.pcol = 0;
  }
  if (col < st.pcol) {
    bytes += '\r';
    st.pcol = 0;
  }
  if (col > st.pcol) {
    bytes.append(col - st.pcol, ' ');
    st.pcol = col;
  }
  emit(s, bytes);
}

void pdevOut(Session& s, const Value& text, std::string_view picture, bool raw,
             std::string_view element) {
  PrintState& st = printState(s);
  if (!st.job) return;
  // The error handler tells a print error of the engine's own output by this variable.
  xbase::PrivateScope scope(s);
  scope.declare("Q_XDEVOUTIND", Value::logical(true));
  std::string t = formatValue(s, text, picture);
  if (raw) {
    emit(s, t);
    return;
  }
  if (!element.empty() && elementOn(st, element)) t = "\x0f" + t + "\x0f";
  int printable = 0;
  std::string bytes = translated(*st.job, t, &printable);
  emit(s, bytes);
  st.pcol += printable;
}

bool stEscSecv(Session& s, const std::string& element, std::optional<bool> on) {
  PrintState& st = printState(s);
  bool was = elementOn(st, element);
  if (on) st.elements[element] = *on;
  return was;
}

void eject(Session& s) {
  PrintState& st = printState(s);
  if (!st.job) return;
  emit(s, ejectBytes(*st.job, st.prow));
  st.prow = st.pcol = 0;
}

bool newPage(Session& s, std::optional<int> lines, bool withTitle, std::string_view parts) {
  PrintState& st = printState(s);
  if (!st.job) return false;
  PrintJob& job = *st.job;
  if (st.host->escPressed()) {
    devPos(s, st.prow + 2, pgOffset(job));
    pdevOut(s, Value::character("Listare intrerupta !"));
    st.host->warning("Listare intrerupta !");
    detail::abortJob(s, false);
  }
  if (lines && job.page > 0 && detail::linesLeft(job, st) >= *lines) return false;
  int next = job.page + 1;
  if (job.lastPage > 0 && next > job.lastPage) detail::abortJob(s, true);
  if (job.page > 0 && (st.prow != 0 || st.pcol != 0)) eject(s);
  job.page = next;
  if (st.skipping && next >= job.firstPage) {
    // The first requested page: the real output starts here, with its own start sequence.
    st.skipping = false;
    st.out = st.real.get();
    emit(s, priniSeq(job));
    st.prow = st.pcol = 0;
  }
  // Pages are counted from 1 whatever is written; only pages before the first requested one
  // go to the null device, and none past the last is ever started.
  assert(job.page >= 1 && (job.lastPage == 0 || job.page <= job.lastPage));
  assert(st.skipping == (job.firstPage > 1 && job.page < job.firstPage));
  assert(st.out == (st.skipping ? static_cast<Device*>(&st.null) : st.real.get()));
  if (job.monitor.isBlock()) detail::callClosure(s, job.monitor);
  const int offset = pgOffset(job);
  for (PrintColumn& c : job.columns) c.position = c.basePosition + (offset - job.leftOdd);
  devPos(s, job.top, offset);
  std::string first = job.headings.empty() ? std::string() : job.headings[0];
  pdevOut(s, Value::character(headerLine(first, job.width, parts, job.code,
                                         util::formatDate(job.date, "zz.ll.aaaa"), job.page)));
  for (std::size_t i = 1; i < job.headings.size(); ++i) {
    devPos(s, st.prow + 1, offset);
    pdevOut(s, Value::character(job.headings[i]));
  }
  std::vector<std::string> titleLines;
  if (withTitle) {
    for (const Value& block : job.titleBlocks)
      for (const std::string& line : textLines(detail::callClosure(s, block)))
        titleLines.push_back(line);
  } else if (!job.title.empty()) {
    titleLines.push_back(job.title);
  }
  for (const std::string& line : titleLines) {
    std::string trimmedLine = line.substr(0, line.find_last_not_of(' ') + 1);
    int len = static_cast<int>(trimmedLine.size());
    devPos(s, st.prow + 1, offset + std::max(0, (job.width - len) / 2));
    if (len > 0) pdevOut(s, Value::character(trimmedLine), {}, false, "titl");
  }
  std::size_t titleRows = 0;
  for (const PrintColumn& c : job.columns) titleRows = std::max(titleRows, c.title.size());
  for (std::size_t r = 0; r < titleRows; ++r) {
    devPos(s, st.prow + 1, offset);
    for (const PrintColumn& c : job.columns) {
      std::string t = r < c.title.size() ? c.title[r] : std::string();
      std::string body = t.substr(0, t.find_last_not_of(' ') + 1);
      body = body.substr(std::min(body.size(), body.find_first_not_of(' ')));
      if (body.empty()) continue;
      int at = c.position + std::max(0, (c.width - static_cast<int>(body.size())) / 2);
      if (at < st.pcol) at = st.pcol;
      devPos(s, st.prow, at);
      pdevOut(s, Value::character(body), {}, false, "capt");
    }
  }
  return true;
}

bool runJob(Session& s, const JobRef& job, const std::function<void()>& body) {
  if (!begPrint(s, job)) return false;
  bool done = true;
  try {
    if (body)
      body();
    else
      done = report(s, job, job->summary);
  } catch (const PrintAbort& a) {
    done = a.quiet();
  } catch (...) {
    // Whatever unwinds through a job leaves the devices and settings as they were.
    endPrint(s);
    throw;
  }
  endPrint(s);
  return done;
}

}  // namespace payora::print
