// Connects the window's event loop to the input layer: gamepads arriving and leaving, the mouse wheel and
// the key latch of the PAD interface. The library's start installs the hooks before the platform comes up.
#pragma once

namespace orlith::input {

void install_event_loop_hooks();
void uninstall_event_loop_hooks();

}  // namespace orlith::input
