#include "renderer/orlith/frame/thread_cpu.hpp"

#include <array>
#include <atomic>
#include <optional>
#include <thread>

#include "platform/clock.hpp"
#include "platform/thread_clock.hpp"

namespace orlith::gfx::thread_cpu {

namespace {

constexpr std::int64_t kNone = -1;

// A thread's clock id names it only while it runs (the system may give the id to a later thread), so a
// thread that ends leaves its total behind and withdraws its id. Readers are counted, so that a clock is
// released only once no reader can still hold its id.
struct Slot {
  std::atomic<std::int64_t> clock{kNone};
  std::atomic<std::uint64_t> finalUs{0};
  std::atomic<std::uint32_t> readers{0};
};
std::array<Slot, kRoles> g_threads;

// Releases a clock withdrawn from its slot: a reader that took its id before it went still holds it.
void release_after_readers(Slot& slot, std::int64_t clock) {
  while (slot.readers.load() != 0) std::this_thread::yield();
  sablon::platform::release_thread_clock({clock});
}

}  // namespace

Registrations::~Registrations() {
  const std::uint64_t total_us = sablon::platform::thread_cpu_ns() / 1000;
  for (std::uint32_t role = 0; role < kRoles; ++role) {
    std::int64_t mine = clocks_[role];
    if (mine == kNone) continue;
    Slot& slot = g_threads[role];
    if (slot.clock.load() == mine) {
      slot.finalUs.store(total_us, std::memory_order_release);
      slot.clock.compare_exchange_strong(mine, kNone);
    }
    release_after_readers(slot, clocks_[role]);
  }
}

void Registrations::register_current(std::uint32_t role) {
  if (role >= kRoles) return;
  const auto clock = sablon::platform::current_thread_clock();
  if (!clock) return;
  const std::int64_t earlier = clocks_[role];
  clocks_[role] = clock->id;
  g_threads[role].clock.store(clock->id);
  if (earlier != kNone) release_after_readers(g_threads[role], earlier);
}

std::uint64_t cpu_us(std::uint32_t role) {
  if (role >= kRoles) return 0;
  Slot& slot = g_threads[role];
  slot.readers.fetch_add(1);
  const std::int64_t id = slot.clock.load();
  std::optional<std::uint64_t> ns;
  if (id != kNone) ns = sablon::platform::thread_clock_ns({id});
  slot.readers.fetch_sub(1);
  if (ns) return *ns / 1000;
  // The thread has ended: its total was left before its clock went away.
  return slot.finalUs.load(std::memory_order_acquire);
}

}  // namespace orlith::gfx::thread_cpu
