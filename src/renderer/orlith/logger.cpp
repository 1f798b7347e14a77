/*
 * Routes a formatted message to the configured callback or to standard error, and reads the level
 * that filters messages before they are formatted.
 */
#include "renderer/orlith/logger.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "renderer/orlith/start_config.hpp"

std::string_view orlith_log_level_name(std::int32_t level) {
  static constexpr std::string_view kNames[] = {"debug", "info", "warning", "error", "fatal"};
  // Checked before indexing, as the table holds only levels 0 to 4.
  if (level < 0 || level > kOrlithLogFatal) return "unknown";
  return kNames[level];
}

namespace orlith {

void log_internal(std::int32_t level, const char* module, const char* message, std::uint32_t length) {
  if (module == nullptr) module = "";
  if (g_config.logCallback != nullptr) {
    g_config.logCallback(static_cast<OrlithLogLevel>(level), module, message, length);
    return;
  }
  // The text is taken by its length, so it needs no closing zero byte.
  const std::string line =
      fmt::format("[{}] [{}] {}\n", orlith_log_level_name(level), module, std::string_view{message, length});
  std::fwrite(line.data(), 1, line.size(), stderr);
}

std::int32_t minimum_log_level() {
  // The setter may change the level while worker threads log.
  return std::atomic_ref<OrlithLogLevel>{g_config.logLevel}.load(std::memory_order_relaxed);
}

void abort_process() { std::abort(); }

}  // namespace orlith
