// Processor time of the renderer's worker threads, each registered under its role when it starts.
#pragma once

#include <array>
#include <cstdint>

namespace orlith::gfx::thread_cpu {

enum Role : std::uint32_t {
  FifoThread = 0,
  InterpThread = 1,
  RenderThread = 2,
};
inline constexpr std::uint32_t kRoles = 3;

// A thread's registrations, held on its own stack for as long as it runs: when this goes, the thread
// leaves its total behind for each role it still holds. Thread-local storage would not do, as on Windows
// a thread's storage is freed before its destructors run.
class Registrations {
 public:
  Registrations() = default;
  Registrations(const Registrations&) = delete;
  Registrations& operator=(const Registrations&) = delete;
  ~Registrations();

  // Registers the calling thread under role, replacing an earlier registration; roles above 2 are
  // ignored. Called on the thread that made this object.
  void register_current(std::uint32_t role);

 private:
  std::array<std::int64_t, kRoles> clocks_{-1, -1, -1};
};

// User plus system time in microseconds of the thread registered under role, also once it has ended; 0 when
// none registered or the time cannot be read.
std::uint64_t cpu_us(std::uint32_t role);

}  // namespace orlith::gfx::thread_cpu
