// What the binding adapter keeps for one launcher run: the two paths the host gave it.
#pragma once

#include <string_view>

struct LauncherModel;

namespace launcher_binds {

void remember_paths(const char* config_path, const char* keybinds_path);
// The host's config.ini, or "config.ini" when it named none.
const char* config_path();
// The host's binding file, or null for the console's own default name.
const char* keybinds_path();

// Equality of two texts ignoring ASCII letter case.
bool same_text(std::string_view a, std::string_view b);
bool console_is(const LauncherModel* m, const char* id);

// Loads the hotkey texts from [KeyMap] into the model's labels after setting their defaults.
void load_hotkeys(LauncherModel* m);

}  // namespace launcher_binds
