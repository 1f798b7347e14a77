#include "renderer/session/fifo_intake.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "renderer/orlith/gx/command_processor.hpp"
#include "renderer/session/boundary.hpp"
#include "renderer/session/bridge/bridge.hpp"
#include "renderer/session/bridge/efb_peeks.hpp"
#include "renderer/session/bridge/retained_copies.hpp"
#include "renderer/session/diagnostics.hpp"
#include "renderer/session/guest_memory.hpp"
#include "renderer/session/slots.hpp"
#include "renderer/session/units.hpp"

namespace morvik::session {

namespace {

// The BP register of the pixel engine's control word, whose low bits name the EFB format.
constexpr u32 kPixelEngineControl = 0x43;

// Set while one chunk is translated when nothing can write vertex arrays behind the translation.
class ArrayWritersStopped {
 public:
  explicit ArrayWritersStopped(bool stopped) { session().array_writers_stopped = stopped; }
  ~ArrayWritersStopped() { session().array_writers_stopped = false; }
  ArrayWritersStopped(const ArrayWritersStopped&) = delete;
  ArrayWritersStopped& operator=(const ArrayWritersStopped&) = delete;
};

}  // namespace

void note_fifo_tail(std::span<const u8> bytes) {
  auto& tail = session().fifo_tail;
  const std::size_t take = std::min(bytes.size(), tail.size());
  std::memmove(tail.data(), tail.data() + take, tail.size() - take);
  std::memcpy(tail.data() + tail.size() - take, bytes.data() + bytes.size() - take, take);
}

void translate_frontend() {
  std::vector<u8>& buffer = session().frontend;
  const u32 size = static_cast<u32>(buffer.size());
  const u32 consumed = morvik_orlith_retail_process(buffer.data(), size);
  morvik_orlith_retail_finish();
  if (consumed > size) throw std::runtime_error("Retail decoder consumed beyond its input");
  // Usually only a few bytes of an incomplete command remain; they move to the front.
  buffer.erase(buffer.begin(), buffer.begin() + consumed);
}

void flush_frontend_for_retail() {
  State& s = session();
  if (s.has_frontend && !s.frontend.empty()) translate_frontend();
  morvik_orlith_retail_finish();
}

namespace {

// Draws every GX command received so far and completes the pending display copies.
void catch_up() {
  gpu_bridge::validate_submission();
  session().memory_epochs.clear();
  advance_read_scope();
  flush_frontend_for_retail();
  gpu_bridge::flush_display_copies();
}

}  // namespace

namespace slots {

u32 fifo(const u8* bytes, u32 size) {
  State& s = session();
  if (!live() || (bytes == nullptr && size != 0)) return 0;
  return guarded(0u, [&]() -> u32 {
    if (s.gpu_trace && size != 0) note_fifo_tail({bytes, size});
    const MorvikNativeGxConfig& config = s.config;
    const ArrayWritersStopped writers{config.output_pending == nullptr && config.memory_epoch == nullptr};
    const diagnostics::Measure measure{diagnostics::kFifoCost};
    s.memory_epochs.clear();
    advance_read_scope();
    if (size == 0) throw std::runtime_error("Native FIFO resource validation failed");
    if (!s.has_frontend || u64{s.frontend.size()} + size > kFrontendCapacity) {
      throw std::runtime_error("Retail FIFO carry exceeds bounded storage");
    }
    s.frontend.insert(s.frontend.end(), bytes, bytes + size);
    translate_frontend();
    s.state.fifo_bytes += size;
    return s.failed.load() ? 0 : 1;
  });
}

u32 drain() {
  State& s = session();
  if (!live()) return 0;
  return guarded(0u, [&]() -> u32 {
    catch_up();
    return s.failed.load() ? 0 : 1;
  });
}

u32 peek(u32 kind, u16 x, u16 y, u32* value) {
  State& s = session();
  if (value == nullptr || !live()) return 0;
  return guarded(0u, [&]() -> u32 {
    catch_up();
    if (s.failed.load()) return 0;
    return gpu_bridge::answer_peek(kind, x, y, value, s.efb_generation, s.sink.values[kPixelEngineControl]);
  });
}

u32 service() {
  if (!live()) return 0;
  return guarded(0u, [] {
    gpu_bridge::validate_submission();
    return session().failed.load() ? 0u : 1u;
  });
}

void status(MorvikNativeGxStatus* out) {
  if (out == nullptr) return;
  guarded_void([out] {
    State& s = session();
    const diagnostics::Measure measure{diagnostics::kStatusCost};
    if (s.initialized) {
      guarded_void(gpu_bridge::validate_submission);
      guarded_void([] { pump_input(false); });
    }
    refresh_counters();
    diagnostics::profile_report_if_due();
    *out = s.state;
    out->failed = s.failed.load() ? 1 : 0;
  });
}

}  // namespace slots

}  // namespace morvik::session
