// The single render worker thread: encoding, staging copies, submissions and presents, in queue order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace orlith::gfx::render_worker {

using Job = std::function<void()>;

void initialize();
// Runs everything queued before, then stops and joins the worker.
void shutdown();
void enqueue_begin_frame(std::uint64_t frameId, Job job);
void enqueue_encode_pass(std::uint64_t frameId, std::uint32_t passIndex, Job job);
void enqueue_end_frame(std::uint64_t frameId, Job job);
void enqueue_work(Job job);
// Waits until everything queued before the call has run; at once on the worker itself.
void synchronize();
bool is_worker_thread();
// True when no accepted item is waiting or running.
bool is_idle();
// Run on every turn of the worker loop; set only while the worker is stopped.
void set_idle_hook(Job hook);

// Parks the worker for the scope's lifetime after running fn on it. Does nothing, and fn is not run, on the
// worker itself or while no worker runs.
class Pause {
 public:
  explicit Pause(const std::function<void()>& fn);
  ~Pause();
  Pause(const Pause&) = delete;
  Pause& operator=(const Pause&) = delete;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace orlith::gfx::render_worker
