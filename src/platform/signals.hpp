// The interrupt request (SIGINT, Ctrl+C): noted by a handler so that a run can end in its own order
// instead of being killed mid-write.
#pragma once

namespace sablon::platform {

// Installs the handler; a second interrupt after the first ends the process at once.
void install_interrupt_handler();
bool interrupt_requested();

}  // namespace sablon::platform
