// The optional record through which a hosting target adds its own system items, a controller note, an
// input-source choice and two switches to the launcher's screens, and the frame hook it may register.
#pragma once

#include "base/types.hpp"

struct LauncherModel;
struct LauncherPlatform;
struct TrelkLauncherCHostInput;

struct TrelkLauncherCHostSystemItem {
  const char* label;        // also the text field's id
  const char* description;  // wrapped above the field; null = none
  char* buffer;             // the editable text
  u64 buffer_size;          // the item is shown for 2..65536
  s32 read_only;
};

struct TrelkLauncherCHostControls {
  void* context;
  const char* system_title;
  const char* system_description;
  const char* controller_note;
  const TrelkLauncherCHostSystemItem* system_items;
  s32 system_item_count;  // above 0 also makes the "system" panel available
  // After an item's text changed; a non-empty answer becomes the game image.
  const char* (*system_item_changed)(void* context, int item);
  void (*read_input)(void* context, TrelkLauncherCHostInput* out);
  bool (*write_input)(void* context, const TrelkLauncherCHostInput* in);
  u32 reserved;
  u32 sound_toggle;      // the audio settings offer "Enable sound"
  u32 hide_skip_toggle;  // the footer hides "Skip launcher on boot"
};

// Stage 0 before a frame is built, 1 after it is drawn and before it is presented.
using TrelkLauncherCHostFrameHook = void (*)(void* context, LauncherModel* m, LauncherPlatform* platform, s32 stage);

// The registered record, or null.
const TrelkLauncherCHostControls* launcher_host_controls();
void trelk_launcher_set_host_frame_hook(TrelkLauncherCHostFrameHook hook, void* context);
// Calls the registered hook, when there is one.
void launcher_host_frame(LauncherModel* m, LauncherPlatform* platform, s32 stage);
// The drawing backend: "Dear ImGui".
const char* launcher_backend_name();
