// The NES binding store: keys for four players' eight inputs, twelve camera keys and the two light-gun
// options, kept in the NES key file (keybinds.ini), which is edited key by key so that the game runner's
// own sections stay. Players 0..3, inputs 0..7, camera keys 0..11.
#pragma once

#include "base/types.hpp"

inline constexpr int kNesPlayers = 4;
inline constexpr int kNesInputs = 8;
inline constexpr int kNesCameraKeys = 12;

void tkui_nes_binds_init(const char* path);
s32 tkui_nes_binds_get(const char* path, int player, int input);
void tkui_nes_binds_set(const char* path, int player, int input, s32 code);
s32 tkui_nes_binds_default(int player, int input);
// Players 1 and 2 take their defaults, players 3 and 4 become unbound.
void tkui_nes_binds_reset(const char* path, int player);
void tkui_nes_zapper_get(const char* path, bool* mouse, bool* crosshair);
void tkui_nes_zapper_set(const char* path, bool mouse, bool crosshair);
s32 tkui_nes_camera_bind_get(const char* path, int key);
void tkui_nes_camera_bind_set(const char* path, int key, s32 code);
void tkui_nes_camera_bind_reset(const char* path);
