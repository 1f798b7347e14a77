#include "renderer/gxcore/native/interp_helper.hpp"

#include <gtest/gtest.h>

#include "renderer/gxcore/native/native_path.hpp"
#include "renderer/orlith/frame/interp_staging.hpp"

namespace {

using namespace orlith::gfx::gxcore;

// Queues n jobs the way the recording thread does, without waking the helper.
void queue_jobs(InterpHelper& h, std::uint64_t n) {
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t head = h.head.load();
    h.jobs[head % kInterpRing].slot = 0;
    h.head.store(head + 1, std::memory_order_release);
  }
}

TEST(InterpHelper, WaitReturnsAtOnceWithoutAHelper) {
  ASSERT_EQ(interp_helper(), nullptr);
  wait_interp_jobs();
  stop_interp_helper();
  EXPECT_EQ(interp_helper(), nullptr);
}

TEST(InterpHelper, WaitWakesASleepingHelperAndReturnsOnceEveryJobIsDone) {
  InterpHelper& h = ensure_interp_helper();
  // Let it fall asleep: fewer jobs than the wake burst never wake it on their own.
  while (!h.sleeping.load()) std::this_thread::yield();
  queue_jobs(h, 5);
  wait_interp_jobs();
  EXPECT_EQ(h.tail.load(), 5u);
  queue_jobs(h, 40);
  wait_interp_jobs();
  EXPECT_EQ(h.tail.load(), 45u);
  stop_interp_helper();
  EXPECT_EQ(interp_helper(), nullptr);
  orlith::gfx::reset_interp_slot(0);
}

TEST(InterpHelper, StopEndsTheThreadWhetherItSleepsOrWorks) {
  // Stopping joins the thread, so that nothing of it outlives the library; a later job starts a new one.
  for (int round = 0; round < 50; ++round) {
    InterpHelper& h = ensure_interp_helper();
    if (round % 2 == 0) queue_jobs(h, 3);
    stop_interp_helper();
    ASSERT_EQ(interp_helper(), nullptr) << round;
  }
  orlith::gfx::reset_interp_slot(0);
}

}  // namespace
