#include "renderer/orlith/frame/thread_cpu.hpp"

#include <array>
#include <atomic>

#include "platform/thread_clock.hpp"

namespace orlith::gfx::thread_cpu {

namespace {

constexpr std::uint32_t kRoles = 3;
constexpr std::int64_t kNone = -1;

// The registered clock ids; -1 until a thread registers. A clock id needs no closing.
std::array<std::atomic<std::int64_t>, kRoles> g_threads{kNone, kNone, kNone};

}  // namespace

void register_current(std::uint32_t role) {
  if (role >= kRoles) return;
  const auto clock = sablon::platform::current_thread_clock();
  if (!clock) return;
  g_threads[role].store(clock->id, std::memory_order_release);
}

std::uint64_t cpu_us(std::uint32_t role) {
  if (role >= kRoles) return 0;
  const std::int64_t id = g_threads[role].load(std::memory_order_acquire);
  if (id == kNone) return 0;
  const auto ns = sablon::platform::thread_clock_ns({id});
  return ns ? *ns / 1000 : 0;
}

}  // namespace orlith::gfx::thread_cpu
