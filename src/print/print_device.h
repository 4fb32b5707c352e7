// Where the print engine's bytes go: a list file, the null device that swallows the pages
// before the first requested one, an in-memory sink, and the printer ports that a later layer
// supplies (system printers, PDF, local ports). The engine writes bytes only; line ends (CR LF)
// and form feeds are already in them. Guarantees: a list file written under a temporary name
// appears under its final name only when it was closed whole.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace payora::print {

class Device {
 public:
  virtual ~Device() = default;
  // False when the bytes could not be written (the printer or the disk refused them).
  virtual bool write(std::string_view bytes) = 0;
  // Flushes and closes; false with `message` when the output could not be completed.
  virtual bool close(std::string* message) = 0;
  // Whether a failed write may succeed when tried again (a printer that is not ready).
  virtual bool retryable() const { return false; }
};

class NullDevice final : public Device {
 public:
  bool write(std::string_view) override { return true; }
  bool close(std::string*) override { return true; }
};

// Keeps every byte, for tests and for callers that want the text.
class MemoryDevice final : public Device {
 public:
  explicit MemoryDevice(std::shared_ptr<std::string> sink) : sink_(std::move(sink)) {}
  bool write(std::string_view bytes) override {
    sink_->append(bytes);
    return true;
  }
  bool close(std::string*) override { return true; }

 private:
  std::shared_ptr<std::string> sink_;
};

// A file written from the start. With `viaTemporary`, the bytes go to the name with the
// extension "~~~" and the file is renamed to its own name when closed.
class FileDevice final : public Device {
 public:
  // Null with `message` when the file cannot be created.
  static std::unique_ptr<FileDevice> open(const std::string& path, bool viaTemporary,
                                          std::string* message);
  ~FileDevice() override;
  bool write(std::string_view bytes) override;
  bool close(std::string* message) override;
  const std::string& path() const { return path_; }

 private:
  FileDevice() = default;
  std::string path_;
  std::string writing_;  // the name being written
  std::FILE* file_ = nullptr;
};

// The list file's name for a job code: the code made file-safe, with the extension ".LST".
std::string listFileName(std::string_view code);

// The printers: opened by target name for a job sent to printer mode. The system printers, PDF
// output and local ports are supplied by the layer that drives them; until one is installed,
// printer mode reports that no printer output exists rather than pretending to print.
class PrinterPorts {
 public:
  virtual ~PrinterPorts() = default;
  // Whether the printer can take a job now (" Imprimanta NEOPERATIONALA ! " otherwise).
  virtual bool ready(const std::string& target) = 0;
  // Null with `message` when the target cannot be opened.
  virtual std::unique_ptr<Device> open(const std::string& target, std::string* message) = 0;
};

}  // namespace payora::print
