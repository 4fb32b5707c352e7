// Where a test can stop a station as a kill would. The writes that make an index update or a
// record change atomic (page log, index pages, key intents, the record itself, an appended
// record and the record count after it) each announce themselves here first; a test installs a
// hook that counts them and ends the process at the n-th (raise(SIGKILL), or half the bytes
// written and then the kill). Without a hook the call costs one test of a flag.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace payora::dbf {

// `file` is the path being written, `offset` and `bytes` what is about to be written there.
using CrashHook =
    std::function<void(const std::string& file, std::uint64_t offset, std::string_view bytes)>;

// Installs the hook for the whole process (an empty function removes it).
void setCrashHook(CrashHook hook);

namespace detail {
extern bool gCrashHookSet;
void callCrashHook(const std::string& file, std::uint64_t offset, std::string_view bytes);
}  // namespace detail

inline void crashPoint(const std::string& file, std::uint64_t offset, std::string_view bytes) {
  if (detail::gCrashHookSet) detail::callCrashHook(file, offset, bytes);
}

}  // namespace payora::dbf
