// The lobby moderation list: accounts the user ignores or blocks, kept in moderation.ini.
#pragma once

#include "base/types.hpp"

enum TrelkModerationLevel : s32 {
  kModerationNone = 0,
  kModerationIgnored = 1,
  kModerationBlocked = 2,
};

// Reads "<folder>/moderation.ini" (null or empty: ".") and allows later saving.
void trelk_moderation_load(const char* folder);
int trelk_moderation_count();
bool trelk_moderation_get(int index, char* id, u64 id_size, char* label, u64 label_size, s32* level);
// Level 0 removes the entry, 1 or 2 adds or updates it, any other does nothing; every change saves the list.
void trelk_moderation_set(const char* account_id, const char* label, int level);
int trelk_moderation_level(const char* account_id);
bool trelk_moderation_is_ignored(const char* account_id);
bool trelk_moderation_is_blocked(const char* account_id);
// Writes the list to the file the last load named; 0 on success, -1 without a path or on a failed write.
int trelk_moderation_save();
// The blocked ids joined by ';': the length of the whole text, of which the buffer holds the whole ids
// that fit (null buffer: the length alone).
u64 trelk_moderation_blocked_list(char* out, u64 size);
