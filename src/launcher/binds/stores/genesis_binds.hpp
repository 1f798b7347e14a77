// The Genesis store: for up to six players one key and one gamepad input per button, kept in the game
// runner's settings.ini, one [input.pN] section per player, edited in place. Players 0..5, buttons 0..11.
#pragma once

#include "base/types.hpp"

inline constexpr int kGenesisPlayers = 6;
inline constexpr int kGenesisButtons = 12;

void tkui_genesis_binds_init(const char* path);
int tkui_genesis_binds_get_key(const char* path, int player, int button);
// kind 0 none, 1 a gamepad button, 2 an axis with sign -1 or 1.
void tkui_genesis_binds_get_pad(const char* path, int player, int button, int* kind, int* index, int* sign);
void tkui_genesis_binds_set_key(const char* path, int player, int button, int code);
void tkui_genesis_binds_set_pad(const char* path, int player, int button, int kind, int index, int sign);
int tkui_genesis_binds_default_key(int player, int button);
void tkui_genesis_binds_reset(const char* path, int player);
