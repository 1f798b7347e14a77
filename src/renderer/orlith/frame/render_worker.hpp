// The single render worker thread: encoding, staging copies, submissions and presents, in queue order.
#pragma once

#include <functional>

namespace orlith::gfx::render_worker {

using Job = std::function<void()>;

void initialize();
void shutdown();
void enqueue_work(Job job);
// Waits until everything queued before the call has run; at once on the worker itself.
void synchronize();
bool is_worker_thread();

// Parks the worker for the scope's lifetime after running fn on it. Does nothing, and fn is not run, on the
// worker itself or while no worker runs.
class Pause {
 public:
  explicit Pause(const std::function<void()>& fn);
  ~Pause();
  Pause(const Pause&) = delete;
  Pause& operator=(const Pause&) = delete;

 private:
  bool paused_ = false;
};

}  // namespace orlith::gfx::render_worker
