// The host's custom-content importer and its soundtrack list. Every callback takes `context` first.
#pragma once

#include "base/types.hpp"

// The importer's state as its `poll` reports it.
enum TrelkLauncherCContentState : s32 {
  kContentIdle = 0,
  kContentImporting = 1,
  kContentComplete = 2,
  kContentFailed = 3,
  kContentReview = 4,  // waiting for the user to review details
};

struct TrelkLauncherCContentStatus {
  s32 state;     // TrelkLauncherCContentState
  s32 progress;  // percent, -1 unknown
  char message[256];
  char detail[1024];
};

struct TrelkLauncherCCustomContentType {
  char id[96];
  char name[128];
  char description[512];
  char patterns[128];  // comma-separated picker patterns
  char filter_label[128];
  s32 folder;   // the content is a folder, not a file
  s32 no_file;  // the import needs no file
};

// One installed entry.
struct TrelkLauncherCContentEntry {
  char id[96];
  char name[128];
  char type_label[96];
  char description[512];
  char folder[1024];  // opened by the open-folder command
  char status[256];
  s32 status_warning;
  char notice[128];
  char notice_details[1024];
  s32 removable;
};

enum TrelkLauncherCContentReviewKind : s32 {
  kReviewText = 0,
  kReviewChoice = 1,
  kReviewPath = 2,
};

struct TrelkLauncherCContentReviewItem {
  char id[96];  // non-empty, unique
  char label[128];
  char help[512];
  char value[256];  // proposed text or choice
  s32 kind;         // TrelkLauncherCContentReviewKind
  s32 option_count;
  char path[1024];
  char patterns[128];
  char filter_label[128];
};

struct TrelkLauncherCContentReviewAnswer {
  char id[96];
  char value[256];
  char path[1024];
};

struct TrelkLauncherCContentOption {
  char value[256];
  char label[256];
};

struct TrelkLauncherCCustomContentCallbacks {
  void* context;
  const char* description;  // shown on the custom-content page
  int (*type_count)(void* context);
  int (*type_get)(void* context, int index, TrelkLauncherCCustomContentType* out);
  int (*entry_count)(void* context);
  int (*entry_get)(void* context, int index, TrelkLauncherCContentEntry* out);
  int (*import)(void* context, const char* type_id, const char* path, const char* game_path, const char* name);
  int (*poll)(void* context, TrelkLauncherCContentStatus* out);
  int (*open_folder)(void* context, const char* entry_id);  // empty id: the content root
  const char* (*last_error)(void* context);
  int (*review_count)(void* context);
  int (*review_get)(void* context, int index, TrelkLauncherCContentReviewItem* out);
  int (*option_get)(void* context, const char* item_id, int index, TrelkLauncherCContentOption* out);
  int (*review_submit)(void* context, const TrelkLauncherCContentReviewAnswer* answers, int count);
  int (*review_cancel)(void* context);
  int (*remove)(void* context, const TrelkLauncherCContentEntry* entry);
  int (*result_path)(void* context, char* out, int size);  // the imported image that becomes the game image
};

struct TrelkLauncherCMusicChoice {
  char id[96];
  char label[128];
};

// The host's soundtrack list.
struct TrelkLauncherCMusicCallbacks {
  void* context;
  int (*count)(void* context);
  int (*get)(void* context, int index, TrelkLauncherCMusicChoice* out);
  const char* (*current)(void* context);          // id now chosen, empty for the installed pack's music
  void (*select)(void* context, const char* id);  // empty id: the installed pack's music
  const char* note;
  const char* pack_type_id;    // custom-content type of music packs
  const char* folder_type_id;  // custom-content type of music folders
};
