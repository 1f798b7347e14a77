// Processor time of the renderer's worker threads, each registered under its role when it starts.
#pragma once

#include <cstdint>

namespace orlith::gfx::thread_cpu {

enum Role : std::uint32_t {
  FifoThread = 0,
  InterpThread = 1,
  RenderThread = 2,
};

// Registers the calling thread under role, replacing an earlier registration; roles above 2 are ignored.
void register_current(std::uint32_t role);
// User plus system time in microseconds of the thread registered under role, also once it has ended; 0 when
// none registered or the time cannot be read.
std::uint64_t cpu_us(std::uint32_t role);

}  // namespace orlith::gfx::thread_cpu
