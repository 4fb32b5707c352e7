// The process's standard input and output on a pseudo-terminal while it lives, for the
// benchmarks that run the real terminal backend; a thread reads (and counts) what the program
// sends to it.
#pragma once

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

namespace payora::bench {

// A pseudo-terminal of `rows` x `cols`.
class Pty {
 public:
  Pty(int rows, int cols) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
      throw std::runtime_error("no pseudo-terminal");
    int slave = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave < 0) throw std::runtime_error("no pseudo-terminal slave");
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(slave, TIOCSWINSZ, &ws);
    std::fflush(stdout);
    savedIn_ = ::dup(STDIN_FILENO);
    savedOut_ = ::dup(STDOUT_FILENO);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::close(slave);
    drain_ = std::thread([this] {
      char buf[65536];
      while (true) {
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) break;
        bytes_ += static_cast<std::size_t>(n);
      }
    });
  }
  ~Pty() {
    std::fflush(stdout);
    ::dup2(savedIn_, STDIN_FILENO);
    ::dup2(savedOut_, STDOUT_FILENO);
    ::close(savedIn_);
    ::close(savedOut_);
    // With no slave left open the drain thread's read fails and it ends.
    drain_.join();
    ::close(master_);
  }
  // Key bytes as the terminal would send them.
  void type(const std::string& bytes) {
    [[maybe_unused]] auto n = ::write(master_, bytes.data(), bytes.size());
  }
  std::size_t bytes() const { return bytes_; }

 private:
  int master_ = -1, savedIn_ = -1, savedOut_ = -1;
  std::thread drain_;
  std::atomic<std::size_t> bytes_{0};
};

}  // namespace payora::bench
