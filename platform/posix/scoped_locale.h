// For the tests: the locale variables set for one test and put back afterwards.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace selvane::platform {

// Saves the process's locale variables, then overrides them through LC_ALL alone, which outranks
// the other two; destruction writes the saved values back. Only the environment changes: setlocale
// is not called here.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name) {
    for (const char* variable : kVariables) {
      const char* value = std::getenv(variable);
      // Copied, because a later setenv may invalidate getenv's pointer; nullopt keeps an unset
      // variable distinct from an empty one.
      saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("LC_ALL", name, 1);
  }
  ~ScopedLocale() {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i])
        ::setenv(kVariables[i], saved_[i]->c_str(), 1);
      else
        ::unsetenv(kVariables[i]);
    }
  }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  static constexpr const char* kVariables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  // Entry i belongs to kVariables[i]; the destructor relies on this order.
  std::vector<std::optional<std::string>> saved_;
};

}  // namespace selvane::platform
