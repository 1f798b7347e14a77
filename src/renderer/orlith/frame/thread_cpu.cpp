#include "renderer/orlith/frame/thread_cpu.hpp"

#include <array>
#include <atomic>

#include "platform/clock.hpp"
#include "platform/thread_clock.hpp"

namespace orlith::gfx::thread_cpu {

namespace {

constexpr std::int64_t kNone = -1;

// A thread's clock id names it only while it runs (the system may give the id to a later thread), so a
// thread that ends leaves its total behind and withdraws its id.
struct Slot {
  std::atomic<std::int64_t> clock{kNone};
  std::atomic<std::uint64_t> finalUs{0};
};
std::array<Slot, kRoles> g_threads;

}  // namespace

Registrations::~Registrations() {
  const std::uint64_t total_us = sablon::platform::thread_cpu_ns() / 1000;
  for (std::uint32_t role = 0; role < kRoles; ++role) {
    std::int64_t mine = clocks_[role];
    if (mine == kNone || g_threads[role].clock.load(std::memory_order_acquire) != mine) continue;
    g_threads[role].finalUs.store(total_us, std::memory_order_release);
    g_threads[role].clock.compare_exchange_strong(mine, kNone, std::memory_order_acq_rel);
  }
}

void Registrations::register_current(std::uint32_t role) {
  if (role >= kRoles) return;
  const auto clock = sablon::platform::current_thread_clock();
  if (!clock) return;
  clocks_[role] = clock->id;
  g_threads[role].clock.store(clock->id, std::memory_order_release);
}

std::uint64_t cpu_us(std::uint32_t role) {
  if (role >= kRoles) return 0;
  const Slot& slot = g_threads[role];
  const std::int64_t id = slot.clock.load(std::memory_order_acquire);
  if (id != kNone) {
    if (const auto ns = sablon::platform::thread_clock_ns({id})) return *ns / 1000;
  }
  // The thread has ended: its total was left before its clock went away.
  return slot.finalUs.load(std::memory_order_acquire);
}

}  // namespace orlith::gfx::thread_cpu
