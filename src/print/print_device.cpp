// The list file device: written from the start, optionally under a temporary name renamed on a
// whole close. Guarantees: a file that failed to be written whole is never renamed over the
// final name.
#include "print/print_device.h"

#include <cstdio>

#include "print/print_job.h"

namespace payora::print {

std::unique_ptr<FileDevice> FileDevice::open(const std::string& path, bool viaTemporary,
                                             std::string* message) {
  std::unique_ptr<FileDevice> d(new FileDevice());
  d->path_ = path;
  d->writing_ = path;
  if (viaTemporary) {
    std::size_t dot = path.find_last_of('.');
    std::size_t sep = path.find_last_of("/\\");
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep))
      d->writing_ = path.substr(0, dot);
    d->writing_ += ".~~~";
  }
  d->file_ = std::fopen(d->writing_.c_str(), "wb");
  if (!d->file_) {
    if (message) *message = "Fisierul nu poate fi creat: " + d->writing_;
    return nullptr;
  }
  return d;
}

FileDevice::~FileDevice() {
  if (file_) std::fclose(file_);
}

bool FileDevice::write(std::string_view bytes) {
  if (!file_) return false;
  return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
}

bool FileDevice::close(std::string* message) {
  if (!file_) return true;
  bool ok = std::fflush(file_) == 0;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (!ok) {
    if (message) *message = "Eroare scriere fisier: " + writing_;
    return false;
  }
  if (writing_ != path_ && std::rename(writing_.c_str(), path_.c_str()) != 0) {
    if (message) *message = "Fisierul nu poate fi redenumit: " + path_;
    return false;
  }
  return true;
}

std::string listFileName(std::string_view code) { return jobFileCode(code) + ".LST"; }

}  // namespace payora::print
