// The print engine: starting a job (Q_BEGPRINT), page control (Q_NEWPG), ejecting (Q_EJECT),
// writing text with the printer's sequences (Q_PDEVOUT), the report's group walk (Q_REPORT) and
// ending (Q_ENDPRINT). One job prints at a time per session; the printer row and column are the
// engine's. Guarantees, asserted where they must hold:
// - while a job runs, the output goes to exactly one device, the null device only for pages
//   before the first requested page;
// - a page's body never goes past page length - foot - 1 (a record or total that does not fit
//   starts a new page, and a record is never split unless it is longer than a page);
// - the group depth equals the number of levels entered and not yet left;
// - every abort (Esc, page range exhausted, output failure) ends the job through endPrint before
//   it unwinds, so devices, element switches and the status line are as they were before.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/xbase/error.h"
#include "platform/xbase/session.h"
#include "print/print_device.h"
#include "print/print_job.h"

namespace payora::print {

// What the engine needs of the screen, the keyboard, the clock and the registers around it. The
// console's host is installed by default; tests and batch runs supply their own.
class PrintHost {
 public:
  virtual ~PrintHost() = default;
  // Whether Esc was pressed since the last look (the key is taken).
  virtual bool escPressed() = 0;
  // Saves the status line and shows "Asteptati !"; restores it.
  virtual void beginStatus() = 0;
  virtual void endStatus() = 0;
  virtual void warning(const std::string& text) = 0;
  virtual void error(const std::string& text) = 0;
  // The printer refused output: " Reluare " (true) when `retry` is offered, or " Abandon ".
  virtual bool askRetry(const std::string& text, bool retry) = 0;
  virtual void clearKeyboard() = 0;
  // Today's day number and the time "hh:mm:ss".
  virtual std::pair<std::int32_t, std::string> now() = 0;
  // The folder of the list files (the list catalogue's), with a trailing separator; "" when the
  // installation has none.
  virtual std::string listFolder() = 0;
  // The printer target name (FIL_PRN's pattern, or "PRN") for the job.
  virtual std::string printerTarget(const PrintJob& job) = 0;
  // INLIST: records a list kept on disk, at the start and again at the end of the job.
  virtual void recordList(const PrintJob& job) {}
};

// The console's host: the message line, Q_INKEY, the catalogue's list and printer files.
std::shared_ptr<PrintHost> consoleHost(xbase::Session& session);

// A job ended early. `quiet` when the requested page range was exhausted (the pages asked for
// were printed); otherwise Esc or an output failure. Outer recovery points catch it as an abort.
class PrintAbort : public xbase::Abort {
 public:
  explicit PrintAbort(bool quiet) : quiet_(quiet) {}
  bool quiet() const { return quiet_; }
  const char* what() const noexcept override { return "print abort"; }

 private:
  bool quiet_;
};

// The element kinds whose text is emphasised unless switched off.
inline constexpr const char* kElementKinds[] = {"titl", "capt", "grtitl", "grval", "sfgr"};

struct PrintState {
  std::shared_ptr<PrintHost> host;
  std::shared_ptr<PrinterPorts> ports;  // none until the printer layer installs them
  JobRef job;                           // the job printing now
  xbase::Value jobValue;                // the same, as stored text holds it
  std::unique_ptr<Device> real;
  NullDevice null;
  Device* out = nullptr;
  bool skipping = false;  // pages before the first requested one go to the null device
  bool good = true;       // the output has not failed
  int prow = 0;
  int pcol = 0;
  std::map<std::string, bool> elements;  // Q_STESCSECV: element kind -> emphasised
  std::map<std::string, bool> savedElements;
  bool pendingBreak = false;  // the group just left asked for a page break
  bool summaryMode = false;
  std::string path;  // the list file or printer target written
};
PrintState& printState(xbase::Session& session);
// Installs a host (tests, batch) or printer ports (the printer layer).
void setPrintHost(xbase::Session& session, std::shared_ptr<PrintHost> host);
void setPrinterPorts(xbase::Session& session, std::shared_ptr<PrinterPorts> ports);

// Q_BEGPRINT: false, with the message shown, when the output cannot be opened.
bool begPrint(xbase::Session& session, const JobRef& job);
// Q_ENDPRINT: ends the job printing now (nothing when none).
void endPrint(xbase::Session& session);
// Q_REPORT: the group walk over the records; true when the report ran to its end or to the last
// requested page, false when it was interrupted.
bool report(xbase::Session& session, const JobRef& job, std::optional<bool> summary = {});
// Begin, then `body` (or the report when it is empty), then end, catching the job's aborts.
bool runJob(xbase::Session& session, const JobRef& job, const std::function<void()>& body = {});

// Q_NEWPG: a new page when `lines` do not fit on this one (always without a count); true when a
// page was started. `parts` picks the header parts "C", "D", "P" (all when empty).
bool newPage(xbase::Session& session, std::optional<int> lines, bool withTitle = false,
             std::string_view parts = {});
// Q_EJECT: ends the page by the job's eject rule for the page just printed.
void eject(xbase::Session& session);
// Q_PDEVOUT: writes `text` at the printer position. Unless raw, control bytes switch the
// printer's attributes, fonts and conversion table apply, and an element kind ("titl", "capt",
// "grtitl", "grval", "sfgr") emphasises the text unless switched off. `picture` formats it.
void pdevOut(xbase::Session& session, const xbase::Value& text, std::string_view picture = {},
             bool raw = false, std::string_view element = {});
// Q_STESCSECV: switches an element kind's emphasis; answers the previous setting.
bool stEscSecv(xbase::Session& session, const std::string& element, std::optional<bool> on);
// Q_PGOFFSET: the left offset of the current page (odd pages: the odd offset).
int pgOffset(const PrintJob& job);
// Q_PRINISEQ: initialisation + font + line density + character density.
std::string priniSeq(const PrintJob& job);
// Moves the printer position (line ends and blanks are written; a column left of the current one
// starts the line again with a carriage return).
void devPos(xbase::Session& session, int row, int col);
// Q_STRLINE's neighbour: a value formatted with a column picture.
std::string formatValue(xbase::Session& session, const xbase::Value& v, std::string_view picture);

}  // namespace payora::print
