// Log lines, alerts and on-screen messages of the DSP code. A DSP that runs inside another program has no
// window or log view of its own: everything is one line on standard error, prefixed so that its origin is
// plain. Errors, warnings and notices are printed; info and debug lines are formatted by nobody.
#pragma once

#include <fmt/format.h>

#include <functional>
#include <source_location>
#include <string>
#include <string_view>

#include "base/types.hpp"

namespace Common::Log {

enum class LogLevel : int { Notice = 1, Error = 2, Warning = 3, Info = 4, Debug = 5 };
enum class LogType : int { DSPHLE, DSPLLE, DSP_MAIL, Audio };

constexpr bool IsPrinted(LogLevel level) { return level <= LogLevel::Warning; }

// Prints "[dsp-log] FILE:LINE TEXT" for the printed levels.
void GenericLogFmtImpl(LogLevel level, LogType type, const char* file, int line, fmt::string_view format,
                       fmt::format_args args);

}  // namespace Common::Log

namespace Common {

enum class MsgType : int { Information, Question, Warning, Critical };

// Prints "[dsp-alert] FILE:LINE TEXT" and answers without asking anyone: a yes/no question is answered
// yes (the caller goes on), a plain alert returns false.
bool MsgAlertFmtImpl(bool yes_no, MsgType style, Log::LogType type, const char* file, int line, fmt::string_view format,
                     fmt::format_args args);

// Nothing is translated.
inline std::string GetStringT(std::string_view text) { return std::string{text}; }

// Where every printed line goes; standard error unless a test listens. Passing an empty function
// restores standard error.
void SetOutputSink(std::function<void(std::string_view line)> sink);
void WriteOutputLine(std::string_view line);

// The project-relative name of a source file, from its "dsp/" folder on.
const char* UnitName(const char* path);

}  // namespace Common

namespace Core {
// Prints "[dsp-hle] TEXT"; the duration is for a screen this program does not have.
void DisplayMessage(std::string_view text, u32 milliseconds);
}  // namespace Core

namespace DSP {

// A format string that remembers where it was written, so that log and alert lines name their origin.
struct Located {
  template <typename S>
    requires std::is_convertible_v<const S&, std::string_view>
  Located(const S& text, std::source_location where = std::source_location::current())  // NOLINT: implicit
      : format(std::string_view{text}), location(where) {}
  std::string_view format;
  std::source_location location;
};

template <typename... Args>
void Log(Common::Log::LogLevel level, Located format, const Args&... args) {
  if (!Common::Log::IsPrinted(level)) return;
  Common::Log::GenericLogFmtImpl(level, Common::Log::LogType::DSPHLE, Common::UnitName(format.location.file_name()),
                                 static_cast<int>(format.location.line()), format.format,
                                 fmt::make_format_args(args...));
}

template <typename... Args>
void LogNotice(Located format, const Args&... args) {
  Log(Common::Log::LogLevel::Notice, format, args...);
}
template <typename... Args>
void LogError(Located format, const Args&... args) {
  Log(Common::Log::LogLevel::Error, format, args...);
}
template <typename... Args>
void LogWarning(Located format, const Args&... args) {
  Log(Common::Log::LogLevel::Warning, format, args...);
}
// Info and debug lines are never printed; they are kept where they document the flow.
template <typename... Args>
void LogInfo(Located, const Args&...) {}

template <typename... Args>
bool Alert(Located format, const Args&... args) {
  return Common::MsgAlertFmtImpl(
      false, Common::MsgType::Warning, Common::Log::LogType::DSPHLE, Common::UnitName(format.location.file_name()),
      static_cast<int>(format.location.line()), format.format, fmt::make_format_args(args...));
}
template <typename... Args>
bool AlertYesNo(Located format, const Args&... args) {
  return Common::MsgAlertFmtImpl(
      true, Common::MsgType::Question, Common::Log::LogType::DSPHLE, Common::UnitName(format.location.file_name()),
      static_cast<int>(format.location.line()), format.format, fmt::make_format_args(args...));
}

}  // namespace DSP
