// The mapping stores of the PS1, SNES and N64 families: their specs and the wrappers that pass them.
#pragma once

#include "launcher/binds/stores/pad_binds.hpp"

// The wrappers below take no spec as a parameter: the family is chosen by the function's name
// alone. A path or key of one family passed to another family's function therefore still compiles.
extern const TkuiPadSpec kPsxPadSpec;
extern const TkuiPadSpec kSnesPadSpec;
extern const TkuiPadSpec kN64PadSpec;

void tkui_psx_pad_binds_init(const char* path);
// The text goes into the caller's buffer of `size` bytes and nothing is returned, so there is no
// string to free.
void tkui_psx_pad_binds_label(const char* path, const char* guid, int key, char* buffer, int size);
// `key`, `kind`, `code` and `sign` are all plain ints, so swapped arguments compile; keep this
// order at every call.
void tkui_psx_pad_binds_set(const char* path, const char* guid, int key, int kind, int code, int sign);
void tkui_psx_pad_binds_reset(const char* path, const char* guid);
void tkui_psx_pad_binds_remember(const char* path, const char* guid, const char* device_name, int deadzone);
// `custom` comes before `deadzone` and both are ints, so a swapped pair compiles. The remember
// call above takes a device name and no such flag.
void tkui_psx_pad_binds_save_profile(const char* path, const char* guid, const char* name, int custom, int deadzone);
void tkui_psx_pad_binds_rename(const char* path, const char* guid, const char* name);
void tkui_psx_pad_binds_delete(const char* path, const char* guid);
int tkui_psx_pad_binds_known_count(const char* path);
// Gives one entry by index, to be walked together with the known count. The guid and the name have
// separate buffers, each followed by its own size, and the bool is the only result outside them,
// so test it before reading either.
bool tkui_psx_pad_binds_known_at(const char* path, int index, char* guid, int guid_size, char* name, int name_size);
void tkui_psx_pad_binds_name(const char* path, const char* guid, char* buffer, int size);
bool tkui_psx_pad_binds_name_is_custom(const char* path, const char* guid);
int tkui_psx_pad_binds_deadzone(const char* path, const char* guid);

void tkui_snes_pad_binds_init(const char* path);
// `key` is the SNES store's own key. A button index in the launcher's order has to go through
// tkui_snes_pad_binds_index_from_ui first, or it can name another button.
void tkui_snes_pad_binds_label(const char* path, const char* guid, int key, char* buffer, int size);
void tkui_snes_pad_binds_set(const char* path, const char* guid, int key, int kind, int code, int sign);
void tkui_snes_pad_binds_reset(const char* path, const char* guid);
void tkui_snes_pad_binds_remember(const char* path, const char* guid, const char* device_name, int deadzone);
void tkui_snes_pad_binds_save_profile(const char* path, const char* guid, const char* name, int custom, int deadzone);
void tkui_snes_pad_binds_rename(const char* path, const char* guid, const char* name);
void tkui_snes_pad_binds_delete(const char* path, const char* guid);
int tkui_snes_pad_binds_known_count(const char* path);
bool tkui_snes_pad_binds_known_at(const char* path, int index, char* guid, int guid_size, char* name, int name_size);
void tkui_snes_pad_binds_name(const char* path, const char* guid, char* buffer, int size);
bool tkui_snes_pad_binds_name_is_custom(const char* path, const char* guid);
int tkui_snes_pad_binds_deadzone(const char* path, const char* guid);

void tkui_n64_pad_binds_init(const char* path);
// This family has `source` where the other two have `label`, with the same parameters, so code
// that treats the families alike needs a separate name here.
void tkui_n64_pad_binds_source(const char* path, const char* guid, int key, char* buffer, int size);
void tkui_n64_pad_binds_set(const char* path, const char* guid, int key, int kind, int code, int sign);
void tkui_n64_pad_binds_reset(const char* path, const char* guid);
void tkui_n64_pad_binds_remember(const char* path, const char* guid, const char* device_name, int deadzone);
void tkui_n64_pad_binds_save_profile(const char* path, const char* guid, const char* name, int custom, int deadzone);
void tkui_n64_pad_binds_rename(const char* path, const char* guid, const char* name);
void tkui_n64_pad_binds_delete(const char* path, const char* guid);
int tkui_n64_pad_binds_known_count(const char* path);
bool tkui_n64_pad_binds_known_at(const char* path, int index, char* guid, int guid_size, char* name, int name_size);
void tkui_n64_pad_binds_name(const char* path, const char* guid, char* buffer, int size);
bool tkui_n64_pad_binds_name_is_custom(const char* path, const char* guid);
int tkui_n64_pad_binds_deadzone(const char* path, const char* guid);

// input.ini beside the N64 binding file.
void tkui_n64_pad_binds_path(const char* base, char* buffer, int size);
// The SDL gamepad button name of a legacy controller token ("l1", "dpadup", ...), or null.
const char* tkui_snes_pad_binds_legacy_token(const char* token);
// The SNES store's key of a button in the launcher's order (Up Down Left Right A B X Y L R Start Select).
int tkui_snes_pad_binds_index_from_ui(int index);
