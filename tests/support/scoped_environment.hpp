// Environment variables set by tests, through the platform layer so that both the system's block and the
// C runtime's copy (which std::getenv reads) change together. Windows cannot hold an empty value: there
// an empty one removes the variable, which the code under test reads as unset.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/environment.hpp"

namespace sablon::testing {

// The value that sets a switch read as set at all: empty where the system can hold an empty value, which
// shows that nothing more is read, and "1" on Windows, which cannot.
#ifdef _WIN32
inline constexpr const char* kSwitchOn = "1";
#else
inline constexpr const char* kSwitchOn = "";
#endif

// Sets `name` to `value` (removes it for none); throws when the system refuses.
inline void set_environment(const std::string& name, const std::optional<std::string>& value) {
  std::optional<std::string> held = value;
#ifdef _WIN32
  if (held && held->empty()) held.reset();
#endif
  if (!platform::set_environment_variable(name, held)) {
    throw std::runtime_error("the environment variable " + name + " could not be set");
  }
}

inline void unset_environment(const std::string& name) { set_environment(name, std::nullopt); }

// Sets `name` unless it is set already.
inline void set_environment_default(const std::string& name, const std::string& value) {
  if (!platform::environment_variable(name)) set_environment(name, value);
}

// An environment variable set for the life of an object: what was there before, set or not, comes back
// when it goes.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::string& value)
      : name_(std::move(name)), before_(platform::environment_variable(name_)) {
    set_environment(name_, value);
  }
  ~ScopedEnvironment() {
    try {
      set_environment(name_, before_);
    } catch (const std::runtime_error&) {
      // Nothing to give back to at the end of a test.
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> before_;
};

}  // namespace sablon::testing
