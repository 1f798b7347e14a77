// The INI sections of config.ini that the adapter reads itself: [KeyMap], where every console keeps its
// hotkeys one line each, and the SNES gamepad map and profiles.
#pragma once

#include <functional>
#include <string_view>

namespace launcher_binds {

// Calls `line` with the key and the raw value (blanks after "=" skipped) of every "key = value" line of
// the section `name` (compared ignoring ASCII case) in order, until it answers false. Blank lines and
// lines beginning with one of `comment_starts` are skipped; keys lose their trailing blanks, and values
// their trailing blanks and carriage returns.
void read_section(std::string_view text, std::string_view name, std::string_view comment_starts,
                  const std::function<bool(std::string_view key, std::string_view value)>& line);

// The lines of [KeyMap]. In a value a "#" after a blank or tab begins a comment, so that the key SDL
// names "#" can be stored.
void read_keymap(std::string_view text, const std::function<void(std::string_view key, std::string_view value)>& line);

}  // namespace launcher_binds
