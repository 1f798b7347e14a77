// The host's memory-card service behind the card manager: it owns the card images, their drafts,
// backups and all file access; the manager only sends requests and shows what it reports.
#pragma once

#include "base/types.hpp"

inline constexpr s32 kTrelkCardServiceVersion = 1;

enum TrelkCardOp : s32 {
  TRELK_CARD_OPEN = 0,
  TRELK_CARD_DISCARD = 1,
  TRELK_CARD_COPY_SAVE = 2,
  TRELK_CARD_DELETE_SAVE = 3,
  TRELK_CARD_IMPORT_SAVE = 4,
  TRELK_CARD_EXPORT_SAVE = 5,
  TRELK_CARD_SAVE = 6,
  TRELK_CARD_SAVE_AS = 7,
  TRELK_CARD_SET_PRIMARY_BACKUP = 8,
  TRELK_CARD_SET_SECONDARY_BACKUP = 9,
};

struct TrelkLauncherCCardRequest {
  s32 op;  // TrelkCardOp
  s32 slot;
  s32 target_slot;   // destination of a copy
  s32 confirmed;     // the user confirmed it in a prompt
  u64 save;          // index of the save worked on
  u64 revision;      // of the slot's view the request was made against
  const char* path;  // empty text when the operation has none; valid during the call
};

struct TrelkLauncherCCardSave {
  const char* file;   // directory file name
  const char* title;  // UTF-8
  const char* region;
  const char* game_id;
  const char* raw_title;  // as stored on the card
  u64 size;
  u32 blocks;
  u32 icon_frames;    // 0..3
  u8 icons[3][1024];  // 16 x 16 RGBA per frame
};

struct TrelkLauncherCCardInfo {
  const char* path;         // null = none
  const char* unavailable;  // why the card cannot be shown
  const char* message;
  s32 loaded;
  s32 valid_card;
  s32 valid_structure;  // editing is allowed only then
  s32 writable;
  s32 dirty;  // the draft differs from the file
  s32 free_blocks;
  u16 used_blocks;  // bit i: data block i in use
  u64 revision;     // changes whenever the draft changes
  u64 save_count;
  const TrelkLauncherCCardSave* saves;
};

struct TrelkLauncherCCardService {
  s32 version;  // must be kTrelkCardServiceVersion
  void* (*create)();
  void (*destroy)(void* context);
  const TrelkLauncherCCardInfo* (*info)(void* context, s32 slot);
  s32 (*execute)(void* context, const TrelkLauncherCCardRequest* request, char* error, s32 error_size);
  const char* (*backup_folder)(void* context, s32 which);  // 0 primary, 1 secondary
};
