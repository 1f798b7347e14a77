// The one native GX session of the library: the start record it was given, its flags, the status records
// the host reads, the FIFO bytes not yet translated, and the counters every unit of the library feeds.
// All of it is process-global and touched on the host's main thread, except the atomics, which the render
// worker and the logging path may also write.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/types.hpp"
#include "renderer_api/frame_api.hpp"
#include "renderer_api/native_gx_config.hpp"
#include "renderer_api/native_gx_status.hpp"
#include "renderer_api/window_api.hpp"

namespace morvik::session {

inline constexpr u32 kFrontendCapacity = 0x1000000;  // FIFO bytes a session may hold untranslated
inline constexpr std::size_t kFifoTailBytes = 64;
inline constexpr std::size_t kMemoryEpochEntries = 64;

// The retail path's mirror of the BP registers: every value written and whether it was.
struct BpMirror {
  std::array<u32, 256> values{};
  std::array<u8, 256> written{};
};

struct MemoryEpoch {
  u32 address = 0;
  u32 size = 0;
  u64 epoch = 0;
  bool ok = false;
};

// The host's answers to memory epoch queries within one FIFO chunk, searched by exact range.
struct MemoryEpochCache {
  std::array<MemoryEpoch, kMemoryEpochEntries> entries{};
  std::size_t count = 0;

  void clear() { count = 0; }
  const MemoryEpoch* find(u32 address, u32 size) const;
  // A full cache is left unchanged.
  void add(const MemoryEpoch& entry);
};

struct State {
  MorvikNativeGxConfig config{};
  bool initialized = false;
  std::atomic<bool> failed{false};
  bool frame_open = false;
  bool retained_host = false;
  bool retain_next_host = false;
  // Where the window of the next `start` opens; taken by that start.
  std::optional<GcWiiNativeWindowFrame> window_placement;
  // How the window of the next `start` opens (windowed, borderless or exclusive); taken by that start.
  u32 window_fullscreen = kGcWiiNativeWindowed;
  MorvikNativeGxStatus state{};
  GcWiiNativeFrameStatus native_frame_state{};

  // FIFO intake: bytes the decoder has not consumed yet (the start of an incomplete command). Exists from
  // `start` to `stop`.
  std::vector<u8> frontend;
  bool has_frontend = false;
  BpMirror sink{};
  bool has_sink = false;
  MemoryEpochCache memory_epochs;
  u64 array_read_scope = 0;
  bool array_writers_stopped = false;
  std::array<u8, kFifoTailBytes> fifo_tail{};
  bool gpu_trace = false;

  // Wall time spent waiting for GPU readbacks outside the retained copies, which count their own.
  std::atomic<u64> readback_ns{0};
  bool retail_active = false;
  // Increased whenever the EFB contents may have changed.
  u64 efb_generation = 1;
  // Keeps its value from one session to the next.
  u32 internal_scale = 1;
};

State& session();

// A session exists and has not failed.
inline bool live() { return session().initialized && !session().failed.load(); }

// The one failure report: "morvik native GX: <what>" on standard error, and the sticky failure flag, which
// makes every slot that needs a live session refuse until `stop` and a new `start`.
void fail(std::string_view what);

// Runs a host callback in order with the GX work around it. No translation worker exists, so the effect
// runs at once on the calling thread and its exceptions reach the caller.
void run_effect_measured(void (*effect)(void*), void* context);
template <typename Effect>
void machine_effect(Effect&& effect) {
  using Callable = std::remove_reference_t<Effect>;
  run_effect_measured([](void* context) { (*static_cast<Callable*>(context))(); },
                      const_cast<void*>(static_cast<const void*>(std::addressof(effect))));
}

// The ordered BP effect: hands one BP register write to the host's `bp_write`.
void bp_effect(u32 reg, u32 value);

}  // namespace morvik::session
