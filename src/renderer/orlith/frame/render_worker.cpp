/*
 * Runs jobs in queue order on one worker thread, fed through a queue of limited length. The public
 * calls build an item and hand it to enqueue, which pushes it, or runs it in the caller when the
 * caller is the worker or no worker is running. worker_main takes one item at a time, runs its
 * job, lowers the pending count and wakes the item's waiter if it has one. synchronize and Pause
 * use the same queue, so they take effect after the items already in it.
 */
#include "renderer/orlith/frame/render_worker.hpp"

#include <SDL3/SDL_thread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/c_file.hpp"
#include "platform/environment.hpp"
#include "platform/path_text.hpp"
#include "renderer/orlith/environment_text.hpp"
#include "renderer/orlith/frame/thread_cpu.hpp"

namespace orlith::gfx::render_worker {

namespace {

enum class ItemType : std::uint8_t {
  BeginFrame = 0,
  EncodePass = 1,
  EndFrame = 2,
  Sync = 3,
  Shutdown = 4,
};

constexpr std::string_view kItemNames[] = {"begin-frame", "encode-pass", "end-frame", "sync", "shutdown"};

std::string_view item_name(ItemType type) {
  const auto index = static_cast<std::size_t>(type);
  return index < std::size(kItemNames) ? kItemNames[index] : "?";
}

// One-shot completion flag shared by the waiter and the queued item. Since done is tested under
// the mutex, a signal that comes before wait is not lost. The item's own reference keeps the state
// alive while signal is still in notify_all, even if the waiter has already returned.
struct SyncState {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;

  void signal() {
    {
      std::lock_guard lock{mutex};
      done = true;
    }
    changed.notify_all();
  }
  void wait() {
    std::unique_lock lock{mutex};
    changed.wait(lock, [&] { return done; });
  }
};

struct QueueItem {
  ItemType type = ItemType::Sync;
  std::uint64_t frameId = 0;
  std::uint32_t passIndex = 0;
  Job work;
  std::shared_ptr<SyncState> sync;
};

class BoundedQueue {
 public:
  explicit BoundedQueue(std::size_t capacity) : capacity_(capacity) {}

  bool push(QueueItem&& item) {
    {
      std::unique_lock lock{mutex_};
      // Blocks the producer while the queue is full, so it cannot run ahead of the worker without
      // limit. close also ends the wait, and the item is then refused rather than queued.
      not_full_.wait(lock, [&] { return closed_ || items_.size() < capacity_; });
      if (closed_) return false;
      items_.push_back(std::move(item));
    }
    not_empty_.notify_one();
    return true;
  }

  std::optional<QueueItem> pop_for(std::chrono::milliseconds timeout, bool& closed_and_empty) {
    std::unique_lock lock{mutex_};
    not_empty_.wait_for(lock, timeout, [&] { return closed_ || !items_.empty(); });
    // A closed queue still hands out its remaining items; the flag turns true only once nothing is
    // left, which lets the caller tell the end from a mere timeout.
    closed_and_empty = closed_ && items_.empty();
    if (items_.empty()) return std::nullopt;
    QueueItem item = std::move(items_.front());
    items_.pop_front();
    lock.unlock();
    not_full_.notify_one();
    return item;
  }

  void close() {
    {
      std::lock_guard lock{mutex_};
      closed_ = true;
    }
    not_empty_.notify_all();
    not_full_.notify_all();
  }

  // Drops every queued item unrun and unsignalled, and opens the queue again.
  void reset() {
    // Declared outside the locked block so that the dropped jobs, and whatever they captured, are
    // destroyed after the mutex is released.
    std::deque<QueueItem> dropped;
    {
      std::lock_guard lock{mutex_};
      dropped.swap(items_);
      closed_ = false;
    }
    not_full_.notify_all();
  }

 private:
  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable not_empty_;
  std::condition_variable not_full_;
  std::deque<QueueItem> items_;
  bool closed_ = false;
};

constexpr std::size_t kQueueCapacity = 256;

BoundedQueue g_queue{kQueueCapacity};
std::thread g_thread;
std::atomic<bool> g_running{false};
std::atomic<std::uint64_t> g_pendingItems{0};
Job g_idleHook;
thread_local bool g_isWorkerThread = false;

std::int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Items of at least this many milliseconds are reported; 0 or less switches the report off.
int slow_ms() {
  static const int value = [] {
    const char* text = orlith::environment_text("TAZEL_RENDER_SLOW_MS");
    if (text == nullptr) return 60;
    // Text that does not begin with a number yields 0 and so turns the report off.
    return static_cast<int>(std::strtol(text, nullptr, 10));
  }();
  return value;
}

class TimingTrace {
 public:
  TimingTrace() {
    const auto path = sablon::platform::environment_variable("MORVIK_RENDER_WORKER_TIMES");
    if (!path || path->empty()) return;
    // Mode wx fails if the file already exists, so an earlier trace is not overwritten.
    file_ = sablon::platform::open_c_file(sablon::platform::path_from_utf8(*path), "wx");
    if (file_ == nullptr) {
      std::fputs("[render-worker-times] could not create trace\n", stderr);
      return;
    }
    std::setvbuf(file_, nullptr, _IOFBF, 0x400000);
    std::fputs("phase,item_type,frame_id,pass_index,begin_ns,end_ns\n", file_);
  }
  ~TimingTrace() {
    if (file_ != nullptr) std::fclose(file_);
  }
  TimingTrace(const TimingTrace&) = delete;
  TimingTrace& operator=(const TimingTrace&) = delete;

  bool on() const { return file_ != nullptr; }
  void row(const char* phase, unsigned type, std::uint64_t frame, std::uint32_t pass, std::int64_t begin,
           std::int64_t end) {
    std::fprintf(file_, "%s,%u,%llu,%u,%lld,%lld\n", phase, type, static_cast<unsigned long long>(frame), pass,
                 static_cast<long long>(begin), static_cast<long long>(end));
  }

 private:
  std::FILE* file_ = nullptr;
};

void finish_item(QueueItem& item) {
  if (item.sync) item.sync->signal();
}

void worker_main() {
  thread_cpu::Registrations cpu;
  cpu.register_current(thread_cpu::RenderThread);
  g_isWorkerThread = true;
  {
    TimingTrace trace;
    for (;;) {
      if (g_idleHook) {
        const std::int64_t begin = trace.on() ? steady_ns() : 0;
        g_idleHook();
        if (trace.on()) trace.row("idle", 0, 0, 0, begin, steady_ns());
      }
      bool closed_and_empty = false;
      // The 1 ms limit brings the loop back to the idle hook about every millisecond while the
      // queue is empty. With work queued, the hook runs once before each item.
      std::optional<QueueItem> item = g_queue.pop_for(std::chrono::milliseconds{1}, closed_and_empty);
      if (!item) {
        if (closed_and_empty) break;
        continue;
      }
      if (item->work) {
        const std::int64_t begin = steady_ns();
        item->work();
        const std::int64_t end = steady_ns();
        if (trace.on()) {
          trace.row("work", static_cast<unsigned>(item->type), item->frameId, item->passIndex, begin, end);
        }
        // Whole milliseconds, rounded down: with the default limit of 60, an item of 59.9 ms
        // counts as 59 and is not reported.
        const long ms = static_cast<long>((end - begin) / 1'000'000);
        if (slow_ms() > 0 && ms >= slow_ms()) {
          std::fprintf(stderr, "[render-slow] ms=%ld item=%.*s frame=%llu pass=%u\n", ms,
                       static_cast<int>(item_name(item->type).size()), item_name(item->type).data(),
                       static_cast<unsigned long long>(item->frameId), item->passIndex);
        }
      }
      // The item stops counting as pending before its waiter wakes, so that a caller of synchronize
      // sees the worker idle once it returns.
      g_pendingItems.fetch_sub(1, std::memory_order_acq_rel);
      finish_item(*item);
      if (item->type == ItemType::Shutdown) break;
    }
  }
  g_isWorkerThread = false;
  // SDL keeps per-thread storage for the hint reads of presentation; a thread it did not start must free it.
  SDL_CleanupTLS();
}

void enqueue(QueueItem&& item) {
  // On the worker itself an item must run inline: waiting for room in a full queue would block the
  // only thread that empties it. An inline job there runs ahead of items still queued.
  if (!g_isWorkerThread && g_running.load(std::memory_order_acquire)) {
    // Raised before the push because the worker may finish the item before push returns; counting
    // afterwards could let the unsigned counter wrap below zero. A refused item takes its count
    // back.
    g_pendingItems.fetch_add(1, std::memory_order_acq_rel);
    if (!g_queue.push(std::move(item))) g_pendingItems.fetch_sub(1, std::memory_order_acq_rel);
    return;
  }
  if (item.work) item.work();
  finish_item(item);
}

}  // namespace

void initialize() {
  if (g_running.exchange(true)) return;
  g_queue.reset();
  g_pendingItems.store(0);
  g_thread = std::thread{worker_main};
}

void shutdown() {
  if (!g_running.load()) return;
  // g_running has to stay true until the join: with it false, enqueue would run this item inline
  // and the worker would never receive it. Call from another thread, as the worker cannot join
  // itself.
  enqueue(QueueItem{.type = ItemType::Shutdown});
  g_thread.join();
  g_running.store(false);
  g_queue.close();
  g_queue.reset();
  g_pendingItems.store(0);
}

void enqueue_begin_frame(std::uint64_t frameId, Job job) {
  enqueue(QueueItem{.type = ItemType::BeginFrame, .frameId = frameId, .work = std::move(job)});
}

void enqueue_encode_pass(std::uint64_t frameId, std::uint32_t passIndex, Job job) {
  enqueue(QueueItem{.type = ItemType::EncodePass, .frameId = frameId, .passIndex = passIndex, .work = std::move(job)});
}

void enqueue_end_frame(std::uint64_t frameId, Job job) {
  enqueue(QueueItem{.type = ItemType::EndFrame, .frameId = frameId, .work = std::move(job)});
}

void enqueue_work(Job job) { enqueue(QueueItem{.type = ItemType::Sync, .work = std::move(job)}); }

void synchronize() {
  if (g_isWorkerThread) return;
  auto state = std::make_shared<SyncState>();
  enqueue(QueueItem{.type = ItemType::Sync, .sync = state});
  state->wait();
}

bool is_worker_thread() { return g_isWorkerThread; }

bool is_idle() { return g_pendingItems.load(std::memory_order_acquire) == 0; }

void set_idle_hook(Job hook) { g_idleHook = std::move(hook); }

struct Pause::State {
  std::mutex mutex;
  std::condition_variable changed;
  bool parked = false;
  bool resume = false;
};

// Returns only when the worker is parked, after earlier items and fn have run. The pending count
// still includes the parked job, so is_idle is false during the pause, and a synchronize from
// another thread cannot return before the scope ends.
Pause::Pause(const std::function<void()>& fn) {
  if (g_isWorkerThread || !g_running.load(std::memory_order_acquire)) return;
  state_ = std::make_shared<State>();
  // The job holds its own reference to the state, because the destructor does not wait for the
  // worker to wake and may release the other one first.
  enqueue(QueueItem{.type = ItemType::Sync, .work = [state = state_, fn] {
                      if (fn) fn();
                      std::unique_lock lock{state->mutex};
                      state->parked = true;
                      state->changed.notify_all();
                      state->changed.wait(lock, [&] { return state->resume; });
                    }});
  std::unique_lock lock{state_->mutex};
  state_->changed.wait(lock, [&] { return state_->parked; });
}

Pause::~Pause() {
  if (!state_) return;
  {
    std::lock_guard lock{state_->mutex};
    state_->resume = true;
  }
  state_->changed.notify_all();
}

}  // namespace orlith::gfx::render_worker
