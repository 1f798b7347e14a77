/*
 * Hands out the lowest free index under one mutex and takes it back on release. Callers either
 * block until a slot is free or get nullopt at once.
 */
#include "renderer/orlith/frame/frame_slot_pool.hpp"

#include <algorithm>

namespace orlith::gfx::render_worker {

std::optional<std::uint32_t> FrameSlotPool::take_locked() {
  const auto it = std::find(free_.begin(), free_.end(), true);
  if (it == free_.end()) return std::nullopt;
  *it = false;
  return static_cast<std::uint32_t>(it - free_.begin());
}

std::uint32_t FrameSlotPool::acquire() {
  std::unique_lock lock{mutex_};
  std::optional<std::uint32_t> slot;
  // The predicate itself takes the slot, so finding and claiming happen under one lock, and a
  // spurious wake-up just waits again.
  available_.wait(lock, [&] { return (slot = take_locked()).has_value(); });
  return *slot;
}

std::optional<std::uint32_t> FrameSlotPool::try_acquire() {
  std::lock_guard lock{mutex_};
  return take_locked();
}

void FrameSlotPool::release(std::uint64_t slot) {
  {
    std::lock_guard lock{mutex_};
    if (slot < free_.size()) free_[slot] = true;
  }
  available_.notify_one();
}

void FrameSlotPool::reset() {
  {
    std::lock_guard lock{mutex_};
    std::fill(free_.begin(), free_.end(), true);
  }
  // Several slots may become free at once, so all waiters are woken, not one as in release.
  available_.notify_all();
}

std::uint32_t FrameSlotPool::free_count() {
  std::lock_guard lock{mutex_};
  return static_cast<std::uint32_t>(std::count(free_.begin(), free_.end(), true));
}

}  // namespace orlith::gfx::render_worker
