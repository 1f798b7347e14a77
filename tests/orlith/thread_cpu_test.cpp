#include "renderer/orlith/frame/thread_cpu.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "platform/clock.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

namespace thread_cpu = orlith::gfx::thread_cpu;

// Spins until the calling thread has used the given processor time.
void spin_for_cpu_us(std::uint64_t us) {
  const std::uint64_t until = sablon::platform::thread_cpu_ns() + us * 1000;
  while (sablon::platform::thread_cpu_ns() < until) {
  }
}

TEST(ThreadCpu, ATotalOutlivesItsThreadAndRolesOutsideTheTableReadZero) {
  EXPECT_EQ(thread_cpu::cpu_us(thread_cpu::FifoThread), 0u) << "nothing registers the translation role";
  std::uint64_t while_running = 0;
  std::thread worker{[&] {
    thread_cpu::Registrations registrations;
    registrations.register_current(thread_cpu::InterpThread);
    registrations.register_current(3);
    spin_for_cpu_us(20'000);
    while_running = thread_cpu::cpu_us(thread_cpu::InterpThread);
  }};
  worker.join();
  EXPECT_GE(while_running, 20'000u);
  EXPECT_GE(thread_cpu::cpu_us(thread_cpu::InterpThread), while_running);
  EXPECT_LT(thread_cpu::cpu_us(thread_cpu::InterpThread), while_running + 20'000);
  EXPECT_EQ(thread_cpu::cpu_us(3), 0u);
  EXPECT_EQ(thread_cpu::cpu_us(thread_cpu::FifoThread), 0u);
}

#ifdef _WIN32
// Windows keeps an ended thread's object, and its id, while any handle to it is open: a renderer that
// starts again and again would keep every thread it ever registered.
TEST(ThreadCpu, AnEndedThreadsRegistrationsKeepNothingOfIt) {
  DWORD id = 0;
  std::thread worker{[&] {
    id = GetCurrentThreadId();
    thread_cpu::Registrations registrations;
    registrations.register_current(thread_cpu::RenderThread);
    registrations.register_current(thread_cpu::RenderThread);
    registrations.register_current(thread_cpu::FifoThread);
    EXPECT_GT(thread_cpu::cpu_us(thread_cpu::RenderThread) + 1, 0u);
  }};
  worker.join();
  const HANDLE ended = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (ended) CloseHandle(ended);
  EXPECT_EQ(ended, nullptr) << "a handle to the ended thread is still open";
}
#endif

}  // namespace
