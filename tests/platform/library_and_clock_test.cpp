#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/clock.hpp"
#include "platform/library.hpp"
#include "platform/thread_clock.hpp"
#include "support/temporary_folder.hpp"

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

#ifdef _WIN32
// What a library given by its path needs is looked for beside it and in the system's folders, never in
// the folder the program was started from (where anyone may have put a library of that name) nor on PATH.
TEST(SharedLibrary, ALibrarysNeedsAreFoundBesideItAndNotInTheCurrentFolder) {
  sablon::testing::TemporaryFolder folder("library-search");
  const auto apart = folder.path() / "apart";
  const auto current = folder.path() / "current";
  std::filesystem::create_directories(apart);
  std::filesystem::create_directories(current);
  const auto needing = apart / "search_needing.dll";
  std::filesystem::copy_file(SEARCH_NEEDING, needing);
  std::filesystem::copy_file(SEARCH_NEEDED, current / "search_needed.dll");
  const auto started_in = std::filesystem::current_path();
  std::filesystem::current_path(current);
  std::string error;
  SharedLibrary refused = SharedLibrary::open(needing, error);
  EXPECT_FALSE(refused) << "what it needs lies only in the current folder";
  std::filesystem::copy_file(current / "search_needed.dll", apart / "search_needed.dll");
  SharedLibrary loaded = SharedLibrary::open(needing, error);
  std::filesystem::current_path(started_in);
  ASSERT_TRUE(loaded) << error;
  const auto value = reinterpret_cast<int (*)()>(loaded.symbol("search_needing_value"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value(), 42);
}
#endif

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

// The cycle count of the calling thread grows while it works; the bound only ends a broken count's wait.
TEST(Clock, AThreadsCyclesGrowWhileItWorks) {
  const u64 first = thread_cycles();
  u64 later = first;
  volatile u64 spin = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (later <= first && std::chrono::steady_clock::now() < give_up) {
    for (int i = 0; i < 100'000; ++i) spin = spin + 1;
    later = thread_cycles();
  }
  EXPECT_GT(later, first);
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
