// Keyboard profiles: named key sets saved as files in a per-system folder.
#pragma once

#include "base/types.hpp"

// What a console's binding store lends the profile store: its players, keys and slots and the callbacks
// that read, default and set one player's keys. Players are 0-based here.
struct TkuiKbpAdapter {
  const char* system;   // console id: the folder's last part and the word in a file's header
  const char* dir_env;  // a variable naming the folder outright, or null
  const char*
      dir_default;  // subfolder of the user's configuration folder; null = "trelk-ui/keyboard-profiles/<system>"
  void* user;       // the callbacks' own data
  s32 player_count;
  s32 key_count;   // 1..32
  s32 slot_count;  // 1 or 2; slot 1 is the alternate key
  const char* const* key_ids;
  s32 (*get)(const TkuiKbpAdapter* a, const char* context, int player, int key, int slot);
  s32 (*def)(const TkuiKbpAdapter* a, int player, int key, int slot);
  // Sets every key of the player from key_count x slot_count codes, key-major, and saves them.
  void (*apply)(const TkuiKbpAdapter* a, const char* context, int player, const s32* codes);
  // Optional callbacks; without them the generic profile file and the `def` codes serve.
  void (*reset)(const TkuiKbpAdapter* a, const char* context, int player);
  bool (*save_file)(const TkuiKbpAdapter* a, const char* context, int player, const char* path);
  bool (*load_file)(const TkuiKbpAdapter* a, const char* context, int player, const char* path);
  bool (*matches_file)(const TkuiKbpAdapter* a, const char* context, int player, const char* path);
  bool (*is_default)(const TkuiKbpAdapter* a, const char* context, int player);
};

inline constexpr int kTkuiKbpNameSize = 33;  // 32 characters and the terminator

// Results of the operations that change profiles.
enum TkuiKbpResult : int {
  kKbpDone = 0,
  kKbpBadName = 1,
  kKbpDefault = 2,
  kKbpExists = 3,
  kKbpMissing = 4,
  kKbpNoKeys = 5,
  kKbpFailed = 6,
};

// The console's profile folder; false when none can be named or it does not fit the buffer.
bool tkui_kbp_dir(const TkuiKbpAdapter* a, char* buffer, int size);
// 0 valid, 2 "Default" in any letter case, 1 otherwise (empty, too long, bad characters, device names).
int tkui_kbp_check_name(const char* name);
// "Default", then the folder's profiles in profile order; answers the slots filled.
int tkui_kbp_list(const char* dir, char (*names)[kTkuiKbpNameSize], int capacity);
int tkui_kbp_save_as(const TkuiKbpAdapter* a, const char* dir, const char* name, const char* context, int player,
                     int overwrite);
int tkui_kbp_load(const TkuiKbpAdapter* a, const char* dir, const char* name, const char* context, int player);
// Puts the keys of the profile file at `path` on the player.
bool tkui_kbp_load_file(const TkuiKbpAdapter* a, const char* context, int player, const char* path);
int tkui_kbp_rename(const char* dir, const char* from, const char* to);
int tkui_kbp_delete(const char* dir, const char* name);
// Drops cached profile lists so the next list reads the folder again.
void tkui_kbp_invalidate();
// The profile ("Default" included) that equals the player's keys, into the buffer; false when none does.
bool tkui_kbp_in_use(const TkuiKbpAdapter* a, const char* dir, const char* context, int player, char* buffer, int size);
