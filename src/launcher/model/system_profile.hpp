// The constant record of one console family: its id, binding rows, pad modes, cards, discs and the panel
// lists of its pages. `launcher_model_init` picks one by console name; the pointer is never null after.
#pragma once

#include "base/types.hpp"

struct LauncherModel;

struct LauncherProfileButton {
  const char* label;
  s32 pad_index;  // the console button the row stands for
};

struct LauncherPadMode {
  s32 mode;  // pad_mode value
  const char* label;
  s32 button_count;  // binding rows in this mode
};

enum LauncherCardKind : s32 {
  kCardNone = 0,
  kCardNativeSave = 1,  // one native save file
  kCardFiles = 2,       // memory-card files
  kCardHost = 3,        // cards the host manages
};

struct LauncherSystemProfile {
  const char* console_id;  // "wii", "psx", ...
  const char* console_name;
  const char* asset_key;  // may be null
  const char* media_word;
  const LauncherProfileButton* buttons;
  s32 button_count;
  const char* pad_image;
  const char* pad_image_analog;  // null = one picture only
  const char* pad_image_digital;
  s32 max_players;
  s32 binding_columns;               // binding slots per row in the grid (2 on the PS1)
  const LauncherPadMode* pad_modes;  // null = the generic analog and d-pad modes
  s32 pad_mode_count;
  s32 map_all;        // the model walks every row in one capture sequence
  const s32* layout;  // fixed grid order, column by column; null = natural order
  s32 layout_columns;
  s32 layout_rows;
  s32 pak_kinds;  // controller paks are always present
  s32 dashboard_tabbed;
  s32 card_kind;  // LauncherCardKind
  s32 card_slots;
  bool (*card_probe)(const LauncherModel* model, int slot);  // null in every profile
  const char* brand_image;
  const char* wordmark_image;
  s32 widescreen_cells;
  s32 region_checklist;  // the verdict checklist shows region and disc image rather than serial and header
  s32 disc_based;        // games come on discs whose serial is checked
  void (*disc_verify)(LauncherModel* model, const char* image_path);  // null in every profile
  s32 verification;                                                   // game images must pass the host's verification
  u32 hotkey_mask;                                                    // hotkeys offered, bits 0..20
  const char* const* dashboard_panels;                                // null-terminated panel ids
  const char* const* settings_panels;
  const char* const* config_panels;
  const char* const* screen_kinds;
  s32 screen_kind_count;
  const char* const* patterns;  // game-image picker
  s32 pattern_count;
  const char* filter_label;
  const char* renderer_labels[2];
  s32 pad_bindings;      // the grid binds gamepad inputs too
  s32 no_linear_filter;  // the linear filtering row is hidden
  s32 hide_sample_rate;  // the sample rate row is hidden
  s32 start_from;        // the start-from list is offered
};

inline constexpr int kLauncherSystemProfileCount = 22;
