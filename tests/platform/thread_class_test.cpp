// Scheduling classes: each is taken and ended on its own thread.
#include "platform/thread_class.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

using sablon::platform::ThreadClass;
using sablon::platform::ThreadClassHold;

TEST(ThreadClass, EachClassIsTakenAndEndedOnItsThread) {
  for (const ThreadClass thread_class : {ThreadClass::ProAudio, ThreadClass::Games}) {
    std::thread([thread_class] {
      std::error_code error;
      ThreadClassHold hold = sablon::platform::raise_thread_class(thread_class, error);
#ifdef _WIN32
      ASSERT_TRUE(hold) << error.message();
      EXPECT_FALSE(error);
#else
      // No such service here: the thread keeps its normal scheduling and says why.
      EXPECT_FALSE(hold);
      EXPECT_EQ(error, std::errc::operation_not_supported);
#endif
      EXPECT_TRUE(sablon::platform::end_thread_class(hold, error)) << error.message();
      EXPECT_FALSE(hold) << "an ended hold is empty";
      EXPECT_TRUE(sablon::platform::end_thread_class(hold, error)) << "an empty hold is already ended";
    }).join();
  }
}

}  // namespace
