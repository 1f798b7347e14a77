#include "renderer/orlith/frame/render_worker.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.hpp"
#include "platform/environment.hpp"
#include "renderer/orlith/frame/frame_slot_pool.hpp"
#include "renderer/orlith/frame/thread_cpu.hpp"
#include "support/scoped_environment.hpp"

namespace worker = orlith::gfx::render_worker;

namespace {

class RenderWorker : public ::testing::Test {
 protected:
  void SetUp() override { worker::initialize(); }
  void TearDown() override { worker::shutdown(); }
};

TEST_F(RenderWorker, RunsItemsInQueueOrderAndNestedEnqueuesRunInline) {
  std::vector<int> order;          // touched only on the worker until synchronize returns
  for (int i = 0; i < 300; ++i) {  // more than the queue holds: the producer blocks instead of failing
    worker::enqueue_encode_pass(1, static_cast<std::uint32_t>(i), [&order, i] {
      order.push_back(i);
      if (i == 5) {
        worker::enqueue_work([&order] { order.push_back(-1); });
        worker::synchronize();  // returns at once on the worker
      }
    });
  }
  worker::synchronize();
  ASSERT_EQ(order.size(), 301u);
  EXPECT_EQ(order[5], 5);
  EXPECT_EQ(order[6], -1);
  EXPECT_EQ(order[7], 6);
  EXPECT_EQ(order.back(), 299);
  EXPECT_TRUE(worker::is_idle());
}

TEST_F(RenderWorker, PauseRunsItsWorkOnTheWorkerAndHoldsEverythingBehindIt) {
  std::atomic<bool> ran_on_worker{false};
  std::atomic<int> after{0};
  {
    worker::Pause pause{[&] { ran_on_worker = worker::is_worker_thread(); }};
    EXPECT_TRUE(ran_on_worker);
    worker::enqueue_work([&] { after = 1; });
    std::this_thread::sleep_for(std::chrono::milliseconds{20});
    EXPECT_EQ(after.load(), 0);
    EXPECT_FALSE(worker::is_idle());
  }
  worker::synchronize();
  EXPECT_EQ(after.load(), 1);
}

TEST_F(RenderWorker, ShutdownRunsWhatWasQueuedAndTheStoppedWorkerRunsOnTheCaller) {
  std::atomic<int> count{0};
  for (int i = 0; i < 10; ++i) {
    worker::enqueue_work([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds{1});
      ++count;
    });
  }
  worker::shutdown();
  EXPECT_EQ(count.load(), 10);
  const auto caller = std::this_thread::get_id();
  std::thread::id ran_on;
  worker::enqueue_work([&] { ran_on = std::this_thread::get_id(); });
  EXPECT_EQ(ran_on, caller);
  bool pause_ran = false;
  {
    worker::Pause pause{[&] { pause_ran = true; }};
  }
  EXPECT_FALSE(pause_ran);
  worker::synchronize();
  worker::initialize();  // a fresh start after a stop works again
  worker::enqueue_work([&] { ++count; });
  worker::synchronize();
  EXPECT_EQ(count.load(), 11);
}

TEST_F(RenderWorker, RegistersItsThreadForCpuAccounting) {
  // Spins for 30 ms of the worker's own processor time, however busy the machine is.
  worker::enqueue_work([] {
    const u64 start = sablon::platform::thread_cpu_ns();
    while (sablon::platform::thread_cpu_ns() - start < 30'000'000u) {
    }
  });
  worker::synchronize();
  EXPECT_GE(orlith::gfx::thread_cpu::cpu_us(orlith::gfx::thread_cpu::RenderThread), 20'000u);
  EXPECT_EQ(orlith::gfx::thread_cpu::cpu_us(3), 0u);
}

// Runs one item of `ms` milliseconds on a worker started in a child process, with the variable set there.
void run_item_in_fresh_worker(const char* name, const char* value, int ms) {
  if (value != nullptr) sablon::testing::set_environment(name, value);
  worker::initialize();
  worker::enqueue_work([ms] { std::this_thread::sleep_for(std::chrono::milliseconds{ms}); });
  worker::shutdown();
  std::exit(0);
}

TEST(RenderWorkerDiagnostics, SlowItemsAreReportedFromTheConfiguredThreshold) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the threshold is read once per process
  struct Case {
    const char* value;
    int ms;
    bool reported;
  };
  const Case cases[] = {{nullptr, 61, true}, {"5", 6, true}, {"0", 6, false}, {"-3", 6, false}, {"soon", 6, false}};
  // Matchers rather than regular expressions, whose Windows form in GoogleTest knows no brackets.
  using ::testing::AllOf;
  using ::testing::HasSubstr;
  using ::testing::IsEmpty;
  using ::testing::Matcher;
  const Matcher<const std::string&> reported =
      AllOf(HasSubstr("[render-slow] ms="), HasSubstr(" item=sync frame=0 pass=0"));
  for (const Case& c : cases) {
    EXPECT_EXIT(run_item_in_fresh_worker("TAZEL_RENDER_SLOW_MS", c.value, c.ms), ::testing::ExitedWithCode(0),
                c.reported ? reported : Matcher<const std::string&>(IsEmpty()))
        << (c.value != nullptr ? c.value : "unset");
  }
}

TEST(RenderWorkerDiagnostics, TheTimingTraceIsANewFileOfOneRowPerItemWithWork) {
  // A fresh process, which runs the test again from its start up to the statement: the path is made once,
  // by the parent, and reaches the child through the environment it inherits. The slow-item report, read
  // once per process, is off there, so that a busy machine that stretches the item writes nothing else.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const sablon::testing::ScopedEnvironment no_slow_report{"TAZEL_RENDER_SLOW_MS", "0"};
  constexpr const char* kPathVariable = "SABLON_TEST_WORKER_TIMES_PATH";
  if (!sablon::platform::environment_variable(kPathVariable)) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    sablon::testing::set_environment(
        kPathVariable, (std::filesystem::temp_directory_path() / ("worker-times-" + std::to_string(stamp))).string());
  }
  const std::string path = *sablon::platform::environment_variable(kPathVariable);
  EXPECT_EXIT(run_item_in_fresh_worker("MORVIK_RENDER_WORKER_TIMES", path.c_str(), 1), ::testing::ExitedWithCode(0),
              "^$");
  std::string trace;
  {
    std::ifstream in{path};
    trace.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_TRUE(trace.starts_with("phase,item_type,frame_id,pass_index,begin_ns,end_ns\n")) << trace.substr(0, 80);
  EXPECT_NE(trace.find("\nwork,3,0,0,"), std::string::npos) << "the item's row";
  EXPECT_EXIT(run_item_in_fresh_worker("MORVIK_RENDER_WORKER_TIMES", path.c_str(), 1), ::testing::ExitedWithCode(0),
              ::testing::HasSubstr("[render-worker-times] could not create trace"));
  {
    std::ifstream again{path};  // closed before the file is removed, which Windows refuses while it is open
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), trace) << "an existing file is left untouched";
  }
  std::filesystem::remove(path);
  sablon::testing::unset_environment(kPathVariable);
}

TEST(FrameSlotPool, HandsOutLowestFirstAndIgnoresForeignSlots) {
  worker::FrameSlotPool pool{2};
  EXPECT_EQ(pool.acquire(), 0u);
  EXPECT_EQ(pool.try_acquire(), 1u);
  EXPECT_FALSE(pool.try_acquire().has_value());
  pool.release(7);
  EXPECT_EQ(pool.free_count(), 0u);
  std::thread releaser{[&] {
    std::this_thread::sleep_for(std::chrono::milliseconds{5});
    pool.release(1);
  }};
  EXPECT_EQ(pool.acquire(), 1u);  // blocks until the other thread gives the slot back
  releaser.join();
  pool.reset();
  EXPECT_EQ(pool.free_count(), 2u);
}

}  // namespace
