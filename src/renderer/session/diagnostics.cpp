#include "renderer/session/diagnostics.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>

#include "platform/clock.hpp"
#include "platform/environment.hpp"
#include "platform/file.hpp"
#include "platform/path_text.hpp"
#include "renderer/orlith/environment_text.hpp"

namespace morvik::session::diagnostics {

namespace {

constexpr u64 kReportIntervalNs = 4999999999;
constexpr std::size_t kFrameTimesBufferBytes = 0x400000;
constexpr char kFrameTimesHeader[] =
    "frame,time_ns,present_call_ns,copy_readback_ns,main_cpu_cycles,completion_service_ns\n";

Profile g_profile;

// The frame-times stream: fully buffered in one static 4 MiB buffer, so that a line per frame costs no
// system call; the buffer goes to the file when full and when the stream closes.
struct FrameTimes {
  std::optional<sablon::platform::File> file;
  u64 written = 0;
  std::size_t used = 0;
  u64 last_completion_service_ns = 0;
};
FrameTimes g_frameTimes;
alignas(64) char g_frameTimesBuffer[kFrameTimesBufferBytes];
// Nothing in this system adds to the completion-service time; its column is kept for the file's readers.
std::atomic<u64> g_completionServiceNs{0};

void flush_frame_times() {
  if (!g_frameTimes.file || g_frameTimes.used == 0) return;
  std::error_code error;
  const auto bytes = std::as_bytes(std::span{g_frameTimesBuffer, g_frameTimes.used});
  const std::span<const u8> data{reinterpret_cast<const u8*>(bytes.data()), bytes.size()};
  g_frameTimes.written += g_frameTimes.file->write_at(g_frameTimes.written, data, error);
  g_frameTimes.used = 0;
}

void append_frame_times(std::string_view text) {
  if (text.size() > kFrameTimesBufferBytes - g_frameTimes.used) flush_frame_times();
  const std::size_t take = std::min(text.size(), kFrameTimesBufferBytes - g_frameTimes.used);
  std::copy_n(text.data(), take, g_frameTimesBuffer + g_frameTimes.used);
  g_frameTimes.used += take;
}

}  // namespace

Profile& profile() { return g_profile; }

Measure::Measure(CostKind kind) {
  if (!g_profile.on) return;
  cost_ = &g_profile.costs[kind];
  start_ns_ = sablon::platform::monotonic_ns();
  start_cycles_ = sablon::platform::thread_cycles();
}

Measure::~Measure() {
  if (cost_ == nullptr) return;
  cost_->calls += 1;
  cost_->wall_ns += sablon::platform::monotonic_ns() - start_ns_;
  cost_->cycles += sablon::platform::thread_cycles() - start_cycles_;
}

void start_profile() {
  g_profile.on = orlith::environment_text("MORVIK_GX_PROFILE") != nullptr;
  g_profile.costs = {};
  g_profile.last_report_ns = sablon::platform::monotonic_ns();
}

void profile_report(u64 now) {
  std::string line = fmt::format("[native-gx-costs] time_ns={}", now);
  for (u32 kind = 0; kind < kCostKinds; ++kind) {
    const Cost& cost = g_profile.costs[kind];
    line += fmt::format(" {}={}/{:.3f}", kCostLabels[kind], cost.calls, static_cast<double>(cost.wall_ns) / 1e6);
  }
  line += '\n';
  std::fputs(line.c_str(), stderr);
  g_profile.last_report_ns = now;
}

void profile_report_if_due(u64 now) {
  if (!g_profile.on) return;
  if (now - g_profile.last_report_ns > kReportIntervalNs) profile_report(now);
}

void profile_stop_lines() {
  if (!g_profile.on) return;
  profile_report();
  for (u32 kind = 0; kind < kCostKinds; ++kind) {
    const Cost& cost = g_profile.costs[kind];
    std::fputs(fmt::format("[native-gx-cost] {} calls={} wall_ms={:.3f} cpu_cycles={}\n", kCostLabels[kind], cost.calls,
                           static_cast<double>(cost.wall_ns) / 1e6, cost.cycles)
                   .c_str(),
               stderr);
  }
}

void open_frame_times() {
  const auto path = sablon::platform::environment_variable("MORVIK_FRAME_TIMES");
  if (!path) return;
  std::error_code error;
  auto file = sablon::platform::File::open(sablon::platform::path_from_utf8(*path),
                                           {.mode = sablon::platform::OpenMode::CreateExclusive}, error);
  if (!file) throw std::runtime_error("Could not create new frame-time evidence");
  g_frameTimes.file = std::move(file);
  g_frameTimes.written = 0;
  g_frameTimes.used = 0;
  g_completionServiceNs.store(0);
  g_frameTimes.last_completion_service_ns = 0;
  append_frame_times(kFrameTimesHeader);
}

bool frame_times_open() { return g_frameTimes.file.has_value(); }

void frame_times_line(u64 presents, u64 present_ns, u64 readback_ns) {
  if (!g_frameTimes.file) return;
  const u64 service = g_completionServiceNs.load();
  const u64 grown = service - g_frameTimes.last_completion_service_ns;
  g_frameTimes.last_completion_service_ns = service;
  fmt::memory_buffer line;
  fmt::format_to(std::back_inserter(line), "{},{},{},{},{},{}\n", presents, sablon::platform::monotonic_ns(),
                 present_ns, readback_ns, sablon::platform::thread_cycles(), grown);
  append_frame_times({line.data(), line.size()});
}

void close_frame_times() {
  if (!g_frameTimes.file) return;
  flush_frame_times();
  std::error_code error;
  g_frameTimes.file->close(error);
  g_frameTimes.file.reset();
}

}  // namespace morvik::session::diagnostics
