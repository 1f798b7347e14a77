// The [KeyMap] section of config.ini, where every console keeps its hotkeys one line each.
#pragma once

#include <functional>
#include <string_view>

namespace launcher_binds {

// Calls `line` with the key and value of every "key = value" line of [KeyMap] in order. Blank lines and
// lines beginning with "#" are skipped; in a value a "#" after a blank or tab begins a comment, so that
// the key SDL names "#" can be stored.
void read_keymap(std::string_view text, const std::function<void(std::string_view key, std::string_view value)>& line);

}  // namespace launcher_binds
