// The Game Boy store: a primary and an alternate key per input of the one player, kept in the game runner's
// runtime_prefs.ini as keyboard.<input>.<slot> lines, edited in place. Inputs 0..7, slots 0..1; a null
// path keeps the keys in memory only.
#pragma once

inline constexpr int kGbInputs = 8;

void tkui_gb_binds_init(const char* path);
int tkui_gb_binds_get_slot(const char* path, int input, int slot);
int tkui_gb_binds_get(const char* path, int input);
// A key drives one input slot: storing it takes it from any other.
void tkui_gb_binds_set_slot(const char* path, int input, int slot, int code);
void tkui_gb_binds_set(const char* path, int input, int code);
int tkui_gb_binds_default(int input, int slot);
void tkui_gb_binds_reset(const char* path);
