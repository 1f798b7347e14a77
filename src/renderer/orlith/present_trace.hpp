// Diagnostic buffers of presentation timing shared by the end-of-frame present, the frame core and the GPU
// bridge: two lanes of time-stamped events and a store of text lines. The library's start allocates them
// when asked for by the environment and its stop writes them out; every recording site first tests that a
// buffer exists, so recording costs one test when tracing is off.
#pragma once

#include <fmt/format.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace morvik::present_trace {

inline constexpr std::size_t kRecords = 131072;
inline constexpr std::size_t kTextLines = 131072;
inline constexpr std::size_t kTextLineBytes = 224;

struct Record {
  std::uint64_t ns;
  std::uint64_t cycles;  // the recording thread's CPU time in nanoseconds on this system
  std::uint64_t frame;
  std::int64_t detail;
  std::uint32_t event;
};

struct Lane {
  Record* records = nullptr;
  std::atomic<std::uint64_t> count{0};
  std::atomic<std::uint32_t> thread{0};
};

// Event codes of the render lane written by the platform and the frame core.
enum Event : std::uint32_t {
  kScanoutReady = 0,
  kDeferredPresentBegins = 3,
  kSourceOverrideSet = 4,
  kPresentEncoderCreated = 5,
  kAcquireBegins = 6,
  kAcquireEnds = 7,
  kFinishBegins = 8,
  kFinishEnds = 9,
  kSubmitted = 10,
  kPresentBegins = 11,
  kPresentEnds = 12,
  kSurfacePresented = 13,
  kPresentCallbackReturned = 14,
};

extern Lane render;
extern Lane source;
extern char (*text_lines)[kTextLineBytes];
extern std::atomic<std::size_t> text_count;
extern std::string output;

// Allocates the lanes when MORVIK_GX_HITCH_TRACE names a file and the text store when
// TAZEL_ORLITH_PRESENT_LOG begins with "1".
void allocate_from_environment();
// Prints the text lines on standard error, writes the trace file and frees every buffer.
void write_and_free();

void record(Lane& lane, Event event, std::uint64_t frame, std::int64_t detail);
inline void record_render(Event event, std::uint64_t frame = 0, std::int64_t detail = 0) {
  if (render.records != nullptr) record(render, event, frame, detail);
}

void store_text(std::string_view line);
template <typename... Args>
void text(fmt::format_string<Args...> format, Args&&... args) {
  if (text_lines == nullptr) return;
  store_text(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace morvik::present_trace
