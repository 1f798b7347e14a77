// The generic keyboard-profile file: a comment header, then [playerN] sections of "key = name" lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/binds/stores/keyboard_profiles.hpp"

namespace tkui_kbp {

// The file's text for one player's codes (key_count x slot_count, key-major).
std::string generic_text(const TkuiKbpAdapter& a, const std::vector<s32>& codes);
// The codes the text gives player `player`: its [playerN] section, else [player1], keys it lacks at their
// defaults; nothing when neither section is there or the section holds no key line.
std::optional<std::vector<s32>> generic_read(const TkuiKbpAdapter& a, std::string_view text, int player);

}  // namespace tkui_kbp
