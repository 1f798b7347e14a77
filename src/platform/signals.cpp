/*
 * Turns SIGINT and SIGTERM into one process-wide flag, set by the handler and polled through
 * interrupt_requested.
 */
#include "platform/signals.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace sablon::platform {
namespace {

std::atomic<bool> g_interrupted{false};

void on_interrupt(int) {
  // The exchange tells first from second signal in one step; _exit may be called inside a handler.
  if (g_interrupted.exchange(true)) _exit(130);
}

}  // namespace

void install_interrupt_handler() {
  struct sigaction action{};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool interrupt_requested() { return g_interrupted.load(std::memory_order_relaxed); }

}  // namespace sablon::platform
