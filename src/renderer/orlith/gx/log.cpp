/*
 * Holds the process-wide minimum log level and writes finished lines to stderr. The level is a
 * relaxed atomic, readable from any thread but ordering no other memory; write_log_line does not
 * check it, so filtering happens in LogModule::report.
 */
#include "renderer/orlith/gx/log.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace orlith::gx {
namespace {

std::atomic<int> g_minLevel{static_cast<int>(LogLevel::Info)};

constexpr std::string_view kLevelNames[] = {"debug", "info", "warning", "error", "fatal"};

}  // namespace

LogLevel log_min_level() { return static_cast<LogLevel>(g_minLevel.load(std::memory_order_relaxed)); }

void set_log_min_level(LogLevel level) { g_minLevel.store(static_cast<int>(level), std::memory_order_relaxed); }

void write_log_line(LogLevel level, std::string_view module, std::string_view text) {
  const auto index = static_cast<std::size_t>(level);
  // A level outside the table, negative ones included after the cast, prints as "?".
  const std::string_view name = index < std::size(kLevelNames) ? kLevelNames[index] : "?";
  fmt::print(stderr, "[{}] {}: {}\n", name, module, text);
}

void end_process_after_fatal() {
  std::fflush(stderr);
  std::abort();
}

}  // namespace orlith::gx
