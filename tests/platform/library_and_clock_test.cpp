#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/clock.hpp"
#include "platform/library.hpp"
#include "platform/thread_clock.hpp"

namespace sablon::platform {
namespace {

// A system library that every host of its kind has, and one of its exports.
#ifdef _WIN32
constexpr const char* kSystemLibrary = "kernel32.dll";
constexpr const char* kSystemExport = "GetTickCount";
#else
constexpr const char* kSystemLibrary = "libz.so.1";
constexpr const char* kSystemExport = "zlibVersion";
#endif

TEST(SharedLibrary, LoadsByNameFindsExportsAndExplainsWhatItCannotLoad) {
  std::string error;
  SharedLibrary zlib = SharedLibrary::open(kSystemLibrary, error);
  ASSERT_TRUE(zlib) << error;
  EXPECT_NE(zlib.symbol(kSystemExport), nullptr);
  EXPECT_EQ(zlib.symbol("no_such_export_here"), nullptr);
  zlib.close();
  EXPECT_FALSE(zlib);

  const auto missing = executable_folder() / "no-such-library.so";
  EXPECT_FALSE(SharedLibrary::open(missing, error));
  EXPECT_NE(error.find("no-such-library.so"), std::string::npos) << error;
}

TEST(SharedLibrary, CodeOfTheExecutableLivesInTheExecutableFolder) {
  EXPECT_FALSE(executable_folder().empty());
  EXPECT_EQ(module_folder(reinterpret_cast<const void*>(&executable_folder)), executable_folder());
}

// A sleep ends at its deadline on the monotonic clock, not before it (a short and a longer one).
TEST(Clock, ASleepLastsUntilItsDeadline) {
  for (const u64 wait_ns : {u64{1'000'000}, u64{20'000'000}}) {
    const u64 deadline = monotonic_ns() + wait_ns;
    sleep_until_ns(deadline);
    EXPECT_GE(monotonic_ns(), deadline) << wait_ns;
  }
}

TEST(ThreadClock, AnotherThreadReadsTheTimeAThreadHasWorked) {
  std::atomic<bool> started{false}, stop{false};
  std::optional<ThreadClock> clock;
  std::thread worker([&] {
    clock = current_thread_clock();
    started = true;
    volatile u64 spin = 0;
    while (!stop) spin = spin + 1;
  });
  while (!started) std::this_thread::yield();
  std::optional<u64> first, later;
  if (clock) {
    // The worker spins, so its clock must pass a millisecond of work; the bound only ends a broken clock's wait.
    first = later = thread_clock_ns(*clock);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (later && *later < *first + 1'000'000 && std::chrono::steady_clock::now() < give_up) {
      later = thread_clock_ns(*clock);
    }
  }
  stop = true;
  worker.join();
  ASSERT_TRUE(clock);
  ASSERT_TRUE(first && later) << "readable while the thread runs";
  EXPECT_GE(*later, *first + 1'000'000);
}

}  // namespace
}  // namespace sablon::platform
