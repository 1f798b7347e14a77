// The in-game settings menu a game runtime shows over the running game: pages of rows (settings and
// folders), driven by abstract buttons and a pointer. The menu owns no values: it asks the host for
// each one and hands every change back through the configuration's callbacks.
#pragma once

#include "base/types.hpp"

enum TrelkRuntimeUiKind : s32 {
  kTrelkUiToggle = 0,
  kTrelkUiRange = 1,
  kTrelkUiChoice = 2,
  kTrelkUiAction = 3,
  kTrelkUiText = 4,
};

enum TrelkRuntimeUiButton : s32 {
  kTrelkUiMenu = 0,
  kTrelkUiBack = 1,
  kTrelkUiUp = 2,
  kTrelkUiDown = 3,
  kTrelkUiLeft = 4,
  kTrelkUiRight = 5,
  kTrelkUiAccept = 6,
};

inline constexpr s32 kTrelkUiTouchLayout = 1 << 0;   // layout_flags: tall rows, four on-screen buttons
inline constexpr s32 kTrelkUiSkipDisabled = 1 << 0;  // nav_flags: moving and the first selection skip disabled items

struct TrelkRuntimeUiItem {
  const char* id;    // stable key, compared by text
  const char* path;  // "Page/Folder/..."; absent or empty: page "Settings"
  const char* label;
  const char* help;  // may be absent
  s32 kind;          // TrelkRuntimeUiKind
  s32 min, max;
  s32 step;  // range step; 1 when below 1
  const char* const* choice_labels;
  u64 choice_count;
  const s32* choice_values;  // absent: label i stands for min + i
};

struct TrelkRuntimeUiConfig {
  const char* title;     // "Settings" when absent
  const char* subtitle;  // may be absent
  const TrelkRuntimeUiItem* items;
  u64 item_count;
  void* user;
  bool (*get_value)(void* user, const TrelkRuntimeUiItem* item, s32* out);
  bool (*set_value)(void* user, const TrelkRuntimeUiItem* item, s32 value);
  bool (*run_action)(void* user, const TrelkRuntimeUiItem* item);
  bool (*is_enabled)(void* user, const TrelkRuntimeUiItem* item);  // absent: always
  void (*on_changed)(void* user);
  void (*on_open_changed)(void* user, s32 open);
  bool (*get_text)(void* user, const TrelkRuntimeUiItem* item, char* out, u64 size);
  bool (*set_text)(void* user, const TrelkRuntimeUiItem* item, const char* text);
  const char* theme_id;     // console id for the launcher theme
  const char* accept_name;  // "Select" when absent
  const char* back_name;    // "Back" when absent
  s32 layout_flags;
  s32 nav_flags;
};

// The usual Display, Graphics, Audio and System pages, one item per feature bit (bit 19 makes two).
struct TrelkRuntimeUiStandard {
  TrelkRuntimeUiConfig config;  // its items and item count are ignored
  u64 features;
  u32 view_modes;  // bit 1 adds the fixed widescreen mode, bit 2 the adaptive one
  const char* native_label;
  const char* fixed_label;
  const char* adaptive_label;
  s32 window_scale_max;      // 8 when below 1
  s32 resolution_scale_max;  // 8 when below 1
  const TrelkRuntimeUiItem* extra_items;
  u64 extra_count;
  s32 state_slots;  // 10 when below 1
};

inline constexpr u64 kTrelkUiFeatureBits = 22;  // bits 0 to 21 name items; higher bits build nothing

struct TrelkRuntimeUiRow {
  const TrelkRuntimeUiItem* item;  // none for page and folder rows
  char label[96];
  char value[96];
  s32 enabled;
};

struct TrelkRuntimeUi;

TrelkRuntimeUi* trelk_runtime_ui_create(const TrelkRuntimeUiConfig* config);
TrelkRuntimeUi* trelk_runtime_ui_create_standard(const TrelkRuntimeUiStandard* standard);
void trelk_runtime_ui_destroy(TrelkRuntimeUi* ui);
int trelk_runtime_ui_is_open(const TrelkRuntimeUi* ui);
void trelk_runtime_ui_open(TrelkRuntimeUi* ui);
void trelk_runtime_ui_close(TrelkRuntimeUi* ui);
int trelk_runtime_ui_handle_input(TrelkRuntimeUi* ui, int button, int pressed, int repeat);
// Phase 1 press, 0 release, negative cancel; a tap acts on its release.
int trelk_runtime_ui_handle_pointer(TrelkRuntimeUi* ui, int width, int height, int x, int y, int phase);
void trelk_runtime_ui_enter_section(TrelkRuntimeUi* ui, u64 page);
int trelk_runtime_ui_open_section(TrelkRuntimeUi* ui, const char* name);
void trelk_runtime_ui_leave_section(TrelkRuntimeUi* ui);
int trelk_runtime_ui_enter_folder(TrelkRuntimeUi* ui, u64 row);
int trelk_runtime_ui_leave_folder(TrelkRuntimeUi* ui);
void trelk_runtime_ui_page_title(const TrelkRuntimeUi* ui, char* out, u64 size);
u64 trelk_runtime_ui_page_entry_count(const TrelkRuntimeUi* ui);
const TrelkRuntimeUiItem* trelk_runtime_ui_page_entry(const TrelkRuntimeUi* ui, u64 row, char* name, u64 size);
u64 trelk_runtime_ui_section_item_count(const TrelkRuntimeUi* ui, u64 page);
const TrelkRuntimeUiItem* trelk_runtime_ui_section_item(const TrelkRuntimeUi* ui, u64 page, u64 n);
int trelk_runtime_ui_item_enabled(const TrelkRuntimeUi* ui, const TrelkRuntimeUiItem* item);
int trelk_runtime_ui_current_value(const TrelkRuntimeUi* ui, const TrelkRuntimeUiItem* item, s32* out);
void trelk_runtime_ui_current_text(const TrelkRuntimeUi* ui, const TrelkRuntimeUiItem* item, char* out, u64 size);
void trelk_runtime_ui_adjust_current(TrelkRuntimeUi* ui, int direction, int accept, int repeat);
int trelk_runtime_ui_commit_text(TrelkRuntimeUi* ui, const TrelkRuntimeUiItem* item, const char* text);
int trelk_runtime_ui_wants_text_input(const TrelkRuntimeUi* ui);
void trelk_runtime_ui_set_backdrop(TrelkRuntimeUi* ui, float dim, float opacity);
void trelk_runtime_ui_set_status(TrelkRuntimeUi* ui, const char* text);
int trelk_runtime_ui_confirm(TrelkRuntimeUi* ui, const TrelkRuntimeUiItem* item, const char* prompt);
void trelk_runtime_ui_set_toast(TrelkRuntimeUi* ui, const char* title, const char* body);
int trelk_runtime_ui_toast_visible(const TrelkRuntimeUi* ui);
u64 trelk_runtime_ui_view_row_count(const TrelkRuntimeUi* ui);
u64 trelk_runtime_ui_view_selected_row(const TrelkRuntimeUi* ui);
int trelk_runtime_ui_view_row(const TrelkRuntimeUi* ui, u64 index, TrelkRuntimeUiRow* out);

// The two renderers: straight into 0xAARRGGBB pixels, and with Dear ImGui inside the host's frame.
void trelk_runtime_ui_render_argb8888(TrelkRuntimeUi* ui, u32* pixels, int width, int height, int stride);
void trelk_runtime_ui_render_imgui(TrelkRuntimeUi* ui);
