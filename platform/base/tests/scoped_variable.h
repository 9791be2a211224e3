#pragma once

// For tests: one environment variable set (nullptr: unset) while the object lives; the old value
// comes back afterwards. Not thread-safe, like the environment itself: set it before the threads
// that read it start.

#include <cstdlib>
#include <optional>
#include <string>

#include <stdlib.h>

namespace base::testing {

class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    apply(value);
  }
  ~ScopedVariable() { apply(old_ ? old_->c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

  // Sets another value (nullptr: unset) until the object ends.
  void apply(const char* value) {
    if (value) {
      ::setenv(name_, value, 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace base::testing
