// The PlayStation keyboard store: for five players a primary and an alternate key for each of the pad's
// 24 inputs, kept in keybinds.ini, and one player's keys as a keyboard-profile file. Players 0..4, inputs
// 0..23, slot 0 the primary and 1 the alternate. Every operation that takes the path loads the store
// from it first when it is not loaded.
#pragma once

#include "base/types.hpp"
#include "launcher/binds/stores/keyboard_profiles.hpp"

inline constexpr int kPsxKbPlayers = 5;
inline constexpr int kPsxKbInputs = 24;

// Keys a PlayStation host supplies as the players' defaults: n rows of 24 (1 <= n <= 5), values outside
// 1..511 stored as 0; any other n drops them. The next operation reloads the store.
void tkui_psx_binds_host_defaults(const s32 (*rows)[kPsxKbInputs], int n);
void tkui_psx_binds_init(const char* path);
// True when the file names keys and, for every player in force, each primary in it equals the store's.
bool tkui_psx_binds_check_saved(const char* path);
s32 tkui_psx_binds_get(const char* path, int player, int input);
void tkui_psx_binds_set(const char* path, int player, int input, s32 code);
s32 tkui_psx_binds_get_slot(const char* path, int player, int input, int slot);
// A key stored in one slot leaves the other slot of the input when it was there.
void tkui_psx_binds_set_slot(const char* path, int player, int input, int slot, s32 code);
void tkui_psx_binds_save(const char* path);
bool tkui_psx_binds_load_profile(const char* path, int player, const char* profile);
bool tkui_psx_binds_save_profile(const char* path, int player, const char* profile);
bool tkui_psx_binds_matches_profile(const char* path, int player, const char* profile);
s32 tkui_psx_binds_default_key(int player, int input, int slot);
bool tkui_psx_binds_is_default(const char* path, int player);
void tkui_psx_binds_reset(const char* path, int player);
// The keyboard-profile adapter of "psx" or "ps2"; null for any other kind.
const TkuiKbpAdapter* tkui_psx_kb_adapter(const char* kind);
// A key text of the file as a key code: SDL's name, an alias ("lmb", "esc", "Mouse2", ...), else 0.
s32 tkui_psx_key_code_of(const char* text);
