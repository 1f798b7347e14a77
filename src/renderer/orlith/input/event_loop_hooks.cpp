/*
 * Routes window events into the input layer by installing a table of small forwarding functions,
 * which hold no state of their own. The add hook passes on the registry's -1 for a gamepad that
 * was not added.
 */
#include "renderer/orlith/input/event_loop_hooks.hpp"

#include "renderer/orlith/input/controller_registry.hpp"
#include "renderer/orlith/input/pad.hpp"
#include "renderer/orlith/window/event_loop.hpp"

namespace orlith::input {

void install_event_loop_hooks() {
  window::install_input_hooks({
      .initialize = [] { initialize(); },
      .shutdown = [] { shutdown(); },
      .add_controller = [](std::uint32_t joystick) -> int { return add_controller(joystick); },
      .remove_controller = [](std::uint32_t joystick) { remove_controller(joystick); },
      .set_mouse_scroll = [](float x, float y) { set_mouse_scroll(x, y); },
      .latch_key = [](std::uint32_t scancode,
                      bool down) { PADLatchKeyEvent(static_cast<std::int32_t>(scancode), down); },
  });
}

// Installs an empty table, which replaces the forwarding functions.
void uninstall_event_loop_hooks() { window::install_input_hooks({}); }

}  // namespace orlith::input
