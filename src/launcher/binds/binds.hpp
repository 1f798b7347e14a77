// The binding adapter: every player's keys, pad inputs, hotkeys, camera and assist bindings as the
// screens edit them, stored in the host's arrays or in the console's own binding files. Players are
// 1-based and rows 0-based; nothing reports errors.
#pragma once

#include "base/types.hpp"
#include "launcher/api/input_device.hpp"

struct LauncherModel;

// True when the host keeps every player's keys and pads in the settings record's arrays.
bool host_array_bindings(const LauncherModel* m);

// Start of a launcher run: remembers the paths, opens the console's store and fills every label.
void launcher_binds_load(LauncherModel* m, const char* config_path, const char* keybinds_path);
// Rebuilds the shown labels of players 1..8 (nothing when the host keeps the arrays).
void launcher_binds_refresh(LauncherModel* m);
void launcher_binds_set_button(LauncherModel* m, int player, int row, s32 code);
void launcher_binds_set_button_slot(LauncherModel* m, int player, int row, int slot, s32 code);
// kind 0 clear, 1 button, 2 axis; value the button 0..31 or axis 0..5; direction -1 or +1.
void launcher_binds_set_pad_button(LauncherModel* m, int player, int row, int kind, int value, int direction);
void launcher_binds_set_pad_button_slot(LauncherModel* m, int player, int row, int slot, int kind, int value,
                                        int direction);
void launcher_binds_set_field(LauncherModel* m, int player, int row, int slot, int field_kind, int value);
void launcher_binds_reset_player(LauncherModel* m, int player);
// Stores a hotkey under [KeyMap] with its modifiers.
void launcher_binds_set_hotkey(LauncherModel* m, int hotkey, s32 keycode, u32 modifiers);
// Whether a key pressed with these modifiers is the one the hotkey is bound to.
bool launcher_binds_hotkey_is(const LauncherModel* m, int hotkey, s32 keycode, u32 modifiers);
// The first other hotkey among `offered` (bit i for hotkey i) bound to the same key as `hotkey`, or -1 when
// none is or `hotkey` is unbound.
int launcher_binds_hotkey_clash(const LauncherModel* m, int hotkey, u32 offered);
void launcher_binds_set_assist_key(LauncherModel* m, int action, s32 code);
void launcher_binds_set_camera(LauncherModel* m, int action, s32 code);
void launcher_binds_refresh_camera(LauncherModel* m);
void launcher_binds_reset_camera(LauncherModel* m);
void launcher_binds_set_zapper(LauncherModel* m, bool mouse, bool crosshair);

// Keyboard profiles. Status codes: 0 done, 1 not a valid name, 2 "Default", 3 exists, 4 missing,
// 5 no keys in the file, 6 no adapter or the file operation failed.
bool launcher_binds_kb_profiles_supported(const LauncherModel* m, int player);
const char* launcher_binds_kb_profiles_dir(const LauncherModel* m);
int launcher_binds_kb_profile_list(const LauncherModel* m, char (*names)[33], int capacity);
bool launcher_binds_kb_profile_in_use(const LauncherModel* m, int player, char* out, u64 size);
int launcher_binds_kb_profile_load(LauncherModel* m, int player, const char* name);
int launcher_binds_kb_profile_save_as(LauncherModel* m, int player, const char* name, bool replace);
int launcher_binds_kb_profile_rename(LauncherModel* m, const char* from, const char* to);
int launcher_binds_kb_profile_delete(LauncherModel* m, const char* name);
// FNV-1a over the player's current keys, so the profile row can tell when they changed.
u32 launcher_binds_kb_keys_stamp(const LauncherModel* m, int player);
int launcher_binds_load_keyboard_file(LauncherModel* m, int player, const char* path);

// Per-console gamepad profiles.
void launcher_binds_apply_psx_pad_profile(LauncherModel* m, int player);
void launcher_binds_save_psx_gamepad(LauncherModel* m, int player);
// Writes the PS1 key file and refreshes the player's labels.
void launcher_binds_save_psx_keyboard(LauncherModel* m, int player);
void launcher_binds_rename_psx_gamepad(LauncherModel* m, int player, const char* name);
void launcher_binds_delete_psx_gamepad(LauncherModel* m, int player);
void launcher_binds_hydrate_psx_pad_names(LauncherModel* m);
void launcher_binds_sync_psx_pad_sources(LauncherModel* m, const LauncherInputDevice* pads, int count);
void launcher_binds_prepare_psx_launch(LauncherModel* m, const LauncherInputDevice* pads, int count);
int launcher_binds_psx_known_count();
bool launcher_binds_psx_known_at(int index, char* guid, u64 guid_size, char* name, u64 name_size);
bool launcher_binds_psx_name_is_custom(const char* guid);
void launcher_binds_save_n64_gamepad(LauncherModel* m, int player);
void launcher_binds_rename_n64_gamepad(LauncherModel* m, int player, const char* name);
void launcher_binds_delete_n64_gamepad(LauncherModel* m, int player);
// True when the player's gamepad has an SNES profile with a map or a name.
bool launcher_binds_snes_profile_exists(const LauncherModel* m, int player);
void launcher_binds_apply_snes_pad_profile(LauncherModel* m, int player);
void launcher_binds_save_snes_gamepad(LauncherModel* m, int player);
void launcher_binds_rename_snes_gamepad(LauncherModel* m, int player, const char* name);
void launcher_binds_delete_snes_gamepad(LauncherModel* m, int player);
// Per frame: matches the connected gamepads to the SNES players and names them.
void launcher_binds_hydrate_snes_pad_names(LauncherModel* m, const LauncherInputDevice* pads, int count);
