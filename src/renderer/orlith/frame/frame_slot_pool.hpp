// A fixed set of slots handed out lowest first; bounds how many frames and staging buffers are in flight.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace orlith::gfx::render_worker {

class FrameSlotPool {
 public:
  explicit FrameSlotPool(std::uint32_t count) : free_(count, true) {}

  std::uint32_t acquire();
  std::optional<std::uint32_t> try_acquire();
  // Indices at or beyond the pool size are ignored.
  void release(std::uint64_t slot);
  void reset();
  std::uint32_t free_count();

 private:
  std::optional<std::uint32_t> take_locked();

  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<bool> free_;
};

}  // namespace orlith::gfx::render_worker
