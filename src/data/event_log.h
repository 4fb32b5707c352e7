// The event log ("Lista evenimente", alias hlog): a shared table that every station appends to.
// An event is begun ("<") before an operation, under the log lock, and ended (">") after it, so
// that an event without its end shows an operation that did not complete. The whole-file lock
// taken around logged operations also serialises them between stations and keeps the sequence
// numbers unique. An entry reaches the file whole with its append: a station killed while
// logging leaves the entry or nothing, never a blank one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace payora::xbase {
class Session;
}

namespace payora::data {

// Whether the log is in use at all: registered, enabled, writable, and in a read-only session
// only for the session start and end.
bool logActive(xbase::Session& session);

// Q_LOGLOCK: opens the log when needed and locks the whole file, or only the current record
// with `mode` "R". True at once when logging is not active.
bool logLock(xbase::Session& session, std::string_view mode = {});
// Q_LOGUNLOCK: releases the log's locks.
bool logUnlock(xbase::Session& session);
// Q_LOGCLOSE: closes the log.
void logClose(xbase::Session& session);

// Q_LOG: phase "<" begins an event, "-" replaces its text, ">" ends it, "?" answers whether the
// event begun last is still open. `keyFlag` empty: the record key is logged for the operations
// that concern a record. `tableText`/`nameText` replace the table's alias and user name.
// A failed append or an update of another event than the last ends the program.
bool logEvent(xbase::Session& session, std::string_view phase,
              std::optional<bool> keyFlag = std::nullopt, std::string_view text = {},
              std::optional<std::string> tableText = std::nullopt,
              std::optional<std::string> nameText = std::nullopt);

// Q_LOGSTATE: answers whether logging was enabled; `enable` true enables it (it is never
// switched off again); `viewPrint` sets the switch for views and prints.
bool logState(xbase::Session& session, bool enable = false,
              std::optional<bool> viewPrint = std::nullopt);
// Switches logging off or back on around an operation whose inner steps must not be logged
// one by one (the period initialisation); answers whether it was on.
bool setLogEnabled(xbase::Session& session, bool enabled);
// Q_LOGVPSTATE: whether views and prints are logged.
bool logViewPrintState(xbase::Session& session);

// The sequence number of the event begun last in this session, 0 when none.
long lastEventNumber(xbase::Session& session);

// ---- the session's own entries ----
// The session start (X_OPER "<"): lock, begin, unlock. False when the lock was refused (the
// start is then abandoned).
bool logSessionStart(xbase::Session& session);
// A refused access test: a start entry with "Acces nepermis!" and its end, when the lock is
// obtained.
void logAccessRefused(xbase::Session& session);
// The session end (the caller sets X_OPER ">"): a begun entry, then the log is closed. Never
// ends the program itself: it runs inside the end sequence.
void logSessionEnd(xbase::Session& session);
// Q_END with a level above 0 (X_OPER "!"): the message as a begun entry, then the log is
// closed. Never ends the program itself.
void logEndMessage(xbase::Session& session, const std::string& message);

// Q_LOGLOCK, Q_LOGUNLOCK, Q_LOG, Q_LOGCLOSE, Q_LOGSTATE, Q_LOGVPSTATE under their stored names.
void registerEventLogFunctions(xbase::Session& session);

}  // namespace payora::data
