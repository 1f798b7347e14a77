// Reading and writing the gamepads' mapping files and the key bindings file in the configuration folder.
#pragma once

#include "renderer/orlith/input/controller_registry.hpp"
#include "renderer/orlith/input/keyboard_bindings_file.hpp"

namespace orlith::input {

// The type's default buttons for this gamepad.
void set_default_mapping(GameController& controller);

// Fills the mappings at first use (defaults, then the model's file over them). A gamepad without a port is
// skipped and stays unloaded.
void load_mapping(GameController& controller);

// Writes every registered gamepad whose mappings are loaded to its model's file. A file that cannot be
// written is reported and the others are still written.
void save_gamepad_mappings();

// Reads "keyboard_bindings.dat" into `bindings`; a missing file changes nothing.
void load_keyboard_bindings(KeyboardBindings& bindings);
void save_keyboard_bindings(const KeyboardBindings& bindings);

}  // namespace orlith::input
