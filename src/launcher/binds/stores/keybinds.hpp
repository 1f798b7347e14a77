// The generic keybinds store: the keyboard keys of up to eight players of a console without a binding
// store of its own, kept in keybinds.ini. Player numbers 2..8 choose that player; any other number
// chooses player 1.
#pragma once

#include "base/types.hpp"

inline constexpr int kKeybindsButtons = 16;

// Sets the file (null or empty: "keybinds.ini") and merges it into the keys; a missing file is written.
void trelkui_keybinds_init_path(const char* path);
// Uses "keybinds.ini" in the folder of `path`.
void trelkui_keybinds_init(const char* path);
const s32* trelkui_keybinds_get();
int trelkui_keybinds_button_count();
// The button's key in the file; "?" outside 0..15.
const char* trelkui_keybinds_button_name(int button);
s32 trelkui_keybinds_get_button(int player, int button);
// Changes the key in memory only; trelkui_keybinds_save writes it.
void trelkui_keybinds_set_button(int player, int button, s32 code);
s32 trelkui_keybinds_default_button(int player, int button);
void trelkui_keybinds_reset_player(int player);
void trelkui_keybinds_save();
// The player's pressed buttons as a 12-bit pad word (B Y Select Start Up Down Left Right A X L R from bit 11
// down); `keys` holds one entry per scancode, 512 of them, non-zero when pressed.
u32 trelkui_keybinds_read_player(const u8* keys, int player);
