// A whole file read as it is on disk, for the tests that compare or search files.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace payora::testing {

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace payora::testing
