// Log lines of the GX command front, each under the name of the unit that writes it. Messages are
// formatted only when the minimum level admits them; fatal reports end the process.
#pragma once

#include <fmt/format.h>

#include <string_view>

namespace orlith::gx {

enum class LogLevel : int { Debug = 0, Info = 1, Warning = 2, Error = 3, Fatal = 4 };

// The lowest level written; lines below it are neither formatted nor written.
LogLevel log_min_level();
void set_log_min_level(LogLevel level);
void write_log_line(LogLevel level, std::string_view module, std::string_view text);
[[noreturn]] void end_process_after_fatal();

class LogModule {
 public:
  constexpr explicit LogModule(std::string_view name) : name_(name) {}

  bool admits(LogLevel level) const { return level >= log_min_level(); }

  template <typename... Args>
  void report(LogLevel level, fmt::format_string<Args...> format, Args&&... args) const {
    if (!admits(level)) return;
    write_log_line(level, name_, fmt::format(format, std::forward<Args>(args)...));
  }
  template <typename... Args>
  void warn(fmt::format_string<Args...> format, Args&&... args) const {
    report(LogLevel::Warning, format, std::forward<Args>(args)...);
  }
  template <typename... Args>
  void error(fmt::format_string<Args...> format, Args&&... args) const {
    report(LogLevel::Error, format, std::forward<Args>(args)...);
  }
  template <typename... Args>
  [[noreturn]] void fatal(fmt::format_string<Args...> format, Args&&... args) const {
    report(LogLevel::Fatal, format, std::forward<Args>(args)...);
    end_process_after_fatal();
  }

  std::string_view name() const { return name_; }

 private:
  std::string_view name_;
};

inline constexpr LogModule kFifoLog{"orlith::gx::fifo"};
inline constexpr LogModule kGxLog{"orlith::gx"};
inline constexpr LogModule kShaderLog{"orlith::gfx::gx"};

}  // namespace orlith::gx
