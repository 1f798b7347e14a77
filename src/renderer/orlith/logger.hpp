// The renderer library's one logger: each unit owns a named source, messages are formatted only when their
// level passes the configured minimum, and a fatal message is logged and then ends the process.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string_view>

enum OrlithLogLevel : std::int32_t {
  kOrlithLogDebug = 0,
  kOrlithLogInfo = 1,
  kOrlithLogWarning = 2,
  kOrlithLogError = 3,
  kOrlithLogFatal = 4,
};

// The printed name of a level; values the library never produces print as "unknown".
std::string_view orlith_log_level_name(std::int32_t level);

namespace orlith {

// Hands one formatted message to the host's callback, or prints "[level] [module] text" on standard error.
// No filtering, no lock and no flush happen here.
void log_internal(std::int32_t level, const char* module, const char* message, std::uint32_t length);

// The configured minimum level; read without synchronisation at every logging site.
std::int32_t minimum_log_level();

inline bool log_level_admits(std::int32_t level) { return minimum_log_level() <= level; }

[[noreturn]] void abort_process();

struct Module {
  const char* name;

  template <typename... Args>
  void report(std::int32_t level, fmt::format_string<Args...> format, Args&&... args) const {
    if (!log_level_admits(level)) return;
    emit(level, fmt::format(format, std::forward<Args>(args)...));
  }

  template <typename... Args>
  void debug(fmt::format_string<Args...> format, Args&&... args) const {
    report(kOrlithLogDebug, format, std::forward<Args>(args)...);
  }
  template <typename... Args>
  void info(fmt::format_string<Args...> format, Args&&... args) const {
    report(kOrlithLogInfo, format, std::forward<Args>(args)...);
  }
  template <typename... Args>
  void warn(fmt::format_string<Args...> format, Args&&... args) const {
    report(kOrlithLogWarning, format, std::forward<Args>(args)...);
  }
  template <typename... Args>
  void error(fmt::format_string<Args...> format, Args&&... args) const {
    report(kOrlithLogError, format, std::forward<Args>(args)...);
  }

  // Logs at fatal level when the minimum admits it, then aborts whatever the level: no destructors run.
  template <typename... Args>
  [[noreturn]] void fatal(fmt::format_string<Args...> format, Args&&... args) const {
    report(kOrlithLogFatal, format, std::forward<Args>(args)...);
    abort_process();
  }

  void emit(std::int32_t level, const std::string& message) const {
    log_internal(level, name, message.data(), static_cast<std::uint32_t>(message.size()));
  }
};

}  // namespace orlith
