#include "core/password_prompt.h"

#include <memory>

#include "core/password_window.h"

namespace payora::core {

namespace {

const int kRunnerKey = 0;

PromptRunner* installedRunner(xbase::Session& s) {
  auto& ext = s.extension(&kRunnerKey);
  return ext ? static_cast<PromptRunner*>(ext.get()) : nullptr;
}

}  // namespace

void setPromptRunner(xbase::Session& s, PromptRunner runner) {
  auto& ext = s.extension(&kRunnerKey);
  if (runner)
    ext = std::make_shared<PromptRunner>(std::move(runner));
  else
    ext.reset();
}

bool askPassword(xbase::Session& s, const PromptLayout& layout, int& tries, int maxTries,
                 const std::function<bool(const std::string&)>& matches) {
  if (tries >= maxTries) return false;
  EntryCheck check = [&](const std::string& entry) {
    if (matches(entry)) return EntryVerdict::kAccept;
    ++tries;
    return tries >= maxTries ? EntryVerdict::kWrongAbandon : EntryVerdict::kWrong;
  };
  if (PromptRunner* runner = installedRunner(s)) return (*runner)(s, layout, check);
  return runPasswordWindow(s, layout, check);
}

PromptLayout normalPasswordLayout() { return {"Introduceti parola:", 4, 34, 10, 21, true}; }
PromptLayout specialPasswordLayout() { return {" Parola speciala : ", 4, 34, 10, 21, true}; }
PromptLayout developerPasswordLayout() { return {" Parola dezvoltator: ", 5, 34, 8, 22, false}; }

}  // namespace payora::core
