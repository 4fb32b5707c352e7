// The payora-admin program that the administrator's tool tests run: the one ctest names in
// PAYORA_ADMIN, else the one built beside the tests.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace payora::admin {

inline std::string adminBinary() {
  const char* env = std::getenv("PAYORA_ADMIN");
  return std::filesystem::absolute(env ? env : std::string(PAYORA_BINARY_DIR) + "/payora-admin");
}

}  // namespace payora::admin
