// The launcher's assets folder, its texts and the game version the host registered.
#pragma once

#include "base/types.hpp"

// The assets folder for a game folder into a buffer; answers the length, 0 on failure.
u64 launcher_assets_dir_resolve(const char* folder, char* out, u64 size);
// Every visible launcher text passes through here; it answers the text itself.
const char* launcher_i18n_text(const char* text);
// The game version text registered with the launcher library, empty when none.
const char* trelk_launcher_get_game_version();
// Keeps the version text the launcher's page frame shows (null or empty: none; cut to 127 characters).
void trelk_launcher_set_game_version(const char* text);
const char* launcher_i18n_language();
