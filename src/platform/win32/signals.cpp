#include "platform/signals.hpp"

#include <windows.h>

#include <atomic>
#include <cstdlib>

namespace sablon::platform {
namespace {

std::atomic<bool> g_interrupted{false};

// Runs on a thread of its own that the console starts for each event.
BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      if (g_interrupted.exchange(true)) std::_Exit(130);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

void install_interrupt_handler() { SetConsoleCtrlHandler(on_console_event, TRUE); }

bool interrupt_requested() { return g_interrupted.load(std::memory_order_relaxed); }

}  // namespace sablon::platform
