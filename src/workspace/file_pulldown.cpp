#include "workspace/file_pulldown.h"

#include "data/access.h"
#include "workspace/file_layouts.h"
#include "workspace/file_window.h"
#include "workspace/op_sal.h"

namespace payora::workspace {

std::optional<std::vector<core::FileOperation>> menuOperations(xbase::Session& s,
                                                               const std::string& code) {
  data::SaveList saved;
  if (!data::useAlias(s, "tfl", &saved, "R")) return std::nullopt;
  std::vector<core::FileOperation> ops;
  for (const auto& l : readLayouts(s, code, kKindOperation))
    if (offered(s, l) && !l.hasFlag('A')) ops.push_back({l.nr, l.name});
  data::closeAlias(s, {"tfl"}, &saved);
  return ops;
}

bool hasFileWindow(xbase::Session& s) {
  std::string first;
  return existsPullDwn(s, "2", &first).find('F') != std::string::npos;
}

void openFileWindow(xbase::Session& s) { opSal(s, {}); }

void runFileOperation(xbase::Session& s, const std::string& number) {
  OpSalCall call;
  call.mode = "O";
  call.number = number;
  opSal(s, call);
}

}  // namespace payora::workspace
