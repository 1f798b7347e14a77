#include "platform/signals.hpp"

#include <windows.h>

#include <atomic>
#include <cstdlib>

namespace sablon::platform {
namespace {

std::atomic<bool> g_interrupted{false};

// Windows ends the process as soon as the handler of a closed console returns, and in any case some five
// seconds after the close; the run is given most of them to end in its order.
constexpr DWORD kCloseGraceMs = 4000;

// Runs on a thread of its own that the console starts for each event.
BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (g_interrupted.exchange(true)) std::_Exit(130);
      return TRUE;
    // Closing the console, and the user's logging off or the system's shutting down, are this system's
    // counterparts of a request to end: the run is given the grace to leave its state whole.
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      if (g_interrupted.exchange(true)) std::_Exit(130);
      // The run sees the request, ends and leaves the process, which ends this thread with it; a run that
      // has not ended when the grace is over is ended by the return.
      Sleep(kCloseGraceMs);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

void install_interrupt_handler() { SetConsoleCtrlHandler(on_console_event, TRUE); }

bool interrupt_requested() { return g_interrupted.load(std::memory_order_relaxed); }

}  // namespace sablon::platform
