/*
 * Turns log, alert and display calls into single prefixed lines and sends them through one exit,
 * WriteOutputLine. That exit hands the line to an installed sink, or to standard error when there
 * is none.
 */
#include "dsp/log.hpp"

#include <cstdio>
#include <cstring>

namespace Common {
namespace {

std::function<void(std::string_view)>& Sink() {
  static std::function<void(std::string_view)> sink;
  return sink;
}

// A bad format string gives a line that quotes it with the reason, so the format error does not
// reach the code that was logging.
std::string FormatOrExplain(fmt::string_view format, fmt::format_args args) {
  try {
    return fmt::vformat(format, args);
  } catch (const fmt::format_error& error) {
    return fmt::format("(unformattable \"{}\": {})", std::string_view{format.data(), format.size()}, error.what());
  }
}

}  // namespace

void SetOutputSink(std::function<void(std::string_view line)> sink) { Sink() = std::move(sink); }

void WriteOutputLine(std::string_view line) {
  if (Sink()) {
    Sink()(line);
    return;
  }
  // A string_view need not end in a null character, so the length is passed along.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

const char* UnitName(const char* path) {
  const char* found = nullptr;
  // The last match wins: "/dsp/src/dsp/log.cpp" gives "dsp/log.cpp".
  for (const char* p = std::strstr(path, "dsp/"); p != nullptr; p = std::strstr(p + 1, "dsp/")) found = p;
  return found != nullptr ? found : path;
}

bool MsgAlertFmtImpl(bool yes_no, MsgType, Log::LogType, const char* file, int line, fmt::string_view format,
                     fmt::format_args args) {
  WriteOutputLine(fmt::format("[dsp-alert] {}:{} {}", file, line, FormatOrExplain(format, args)));
  return yes_no;
}

namespace Log {

void GenericLogFmtImpl(LogLevel level, LogType, const char* file, int line, fmt::string_view format,
                       fmt::format_args args) {
  if (!IsPrinted(level)) return;
  WriteOutputLine(fmt::format("[dsp-log] {}:{} {}", file, line, FormatOrExplain(format, args)));
}

}  // namespace Log
}  // namespace Common

namespace Core {
void DisplayMessage(std::string_view text, u32) { Common::WriteOutputLine(fmt::format("[dsp-hle] {}", text)); }
}  // namespace Core
