// The per-gamepad mapping store: for one console family, how its inputs map to SDL gamepad inputs, as a
// base mapping and up to 16 per-controller mappings keyed by SDL joystick GUID, kept in input.ini beside
// the lines of the file that belong to the game runner. A null path stands for "input.ini".
#pragma once

#include "base/types.hpp"

// One console family's inputs, read-only.
struct TkuiPadSpec {
  const char* const* keys;      // key names of the console's inputs, in store order
  const char* const* defaults;  // default source name per key; null = unbound
  s32 count;                    // keys; only the first 24 are used
  s32 cardinal_count;
  s32 default_deadzone;             // percent
  s32 key_width;                    // column of key names in the file; 0 = the longest name, at least 11
  const char* header;               // written at the top of a file that has no lines of its own; may be null
  const char* const* legacy_probe;  // null-terminated line prefixes of a current file; null = none
  s32 cardinal_first;
};

inline constexpr int kTkuiPadKeys = 24;
inline constexpr int kTkuiPadMaxPads = 16;
inline constexpr int kTkuiPadMaxStores = 4;

void tkui_pad_binds_init(const TkuiPadSpec* spec, const char* path);
void tkui_pad_binds_remember(const TkuiPadSpec* spec, const char* path, const char* guid, const char* device_name,
                             int deadzone);
void tkui_pad_binds_save_profile(const TkuiPadSpec* spec, const char* path, const char* guid, const char* name,
                                 int custom, int deadzone);
void tkui_pad_binds_rename(const TkuiPadSpec* spec, const char* path, const char* guid, const char* name);
void tkui_pad_binds_delete(const TkuiPadSpec* spec, const char* path, const char* guid);
// The source of a key for the gamepad (or the base mapping), "(unbound)" when it has none.
void tkui_pad_binds_label(const TkuiPadSpec* spec, const char* path, const char* guid, int key, char* buffer, int size);
// Stores a captured input: kind 1 a gamepad button, 2 an axis with the sign's direction, else unbound.
void tkui_pad_binds_set(const TkuiPadSpec* spec, const char* path, const char* guid, int key, int kind, int code,
                        int sign);
void tkui_pad_binds_reset(const TkuiPadSpec* spec, const char* path, const char* guid);
int tkui_pad_binds_known_count(const TkuiPadSpec* spec, const char* path);
bool tkui_pad_binds_known_at(const TkuiPadSpec* spec, const char* path, int index, char* guid, int guid_size,
                             char* name, int name_size);
void tkui_pad_binds_name(const TkuiPadSpec* spec, const char* path, const char* guid, char* buffer, int size);
bool tkui_pad_binds_name_is_custom(const TkuiPadSpec* spec, const char* path, const char* guid);
int tkui_pad_binds_deadzone(const TkuiPadSpec* spec, const char* path, const char* guid);
// The path of `file` in the folder of `base`.
void tkui_pad_binds_sibling_path(const char* base, const char* file, char* buffer, int size);
