// The menu's record and what its two renderers share with the model: the rows of the current
// position, the value texts, and the frame layout that pointer hits and the software renderer agree on.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/ingame_menu/runtime_ui.hpp"

inline constexpr u64 kMaxFolderDepth = 8;
inline constexpr u32 kStatusTicks = 180;  // 3 s at 60 ticks a second
inline constexpr u32 kSavedTicks = 90;

enum PointerTarget : s32 {
  kHitNothing = 0,
  kHitRow = 1,
  kHitMinus = 2,
  kHitPlus = 3,
  kHitBackButton = 4,  // then Up, Down, Close
};

struct TrelkRuntimeUi {
  TrelkRuntimeUiConfig config{};
  std::vector<std::string> pages;
  u64 page = 0;
  u64 row = 0;
  s32 open = 0;
  s32 in_section = 0;
  s32 pointer_armed = 0;
  s32 pointer_target = 0;
  u64 pointer_row = 0;
  char folder[192] = {};
  u64 depth = 0;
  std::array<u64, kMaxFolderDepth> folder_rows{};
  u32 status_ticks = 0;
  f32 status_fraction = 0;
  char status[48] = {};
  // Made by the standard builder and freed with the menu.
  std::vector<TrelkRuntimeUiItem> owned_items;
  std::vector<const char*> owned_labels;
  std::vector<s32> owned_values;
  std::vector<std::string> owned_confirms;
  const TrelkRuntimeUiItem* pending_confirm = nullptr;
  s32 editing = 0;
  char edit_text[128] = {};
  f32 backdrop_dim = 150.0f / 255.0f;
  f32 menu_opacity = 1.0f;
  char toast_title[96] = {};
  char toast_body[320] = {};
};

struct UiRect {
  s32 x, y, w, h;
  bool contains(s32 px, s32 py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

struct TrelkRuntimeUiLayout {
  s32 scale;
  s32 pad;
  s32 touch;
  s32 subtitle_drop;
  s32 list_top, list_bottom;
  s32 row_height;
  s32 visible_rows;
  UiRect panel;
  std::array<UiRect, 4> buttons;  // Back, Up, Down, Close
  u64 row_count;
  u64 first_row;
};

inline constexpr std::array<const char*, 4> kTouchButtonLabels = {"Back", "Up", "Down", "Close"};

// One row of the current page and folder: an item, or a folder named by `folder`.
struct MenuRow {
  const TrelkRuntimeUiItem* item;
  std::string_view folder;
};

// Toggles, ranges and choices get minus and plus boxes in the touch layout.
inline bool menu_has_value_boxes(const TrelkRuntimeUiItem& item) {
  return item.kind == kTrelkUiToggle || item.kind == kTrelkUiRange || item.kind == kTrelkUiChoice;
}

bool menu_page_valid(const TrelkRuntimeUi* ui);
u64 menu_row_count(const TrelkRuntimeUi* ui);
// Row `index` of the current position; false when there is none.
bool menu_row_at(const TrelkRuntimeUi* ui, u64 index, MenuRow* out);
// The row's value text, at most 95 characters.
void menu_value_text(const TrelkRuntimeUi* ui, const TrelkRuntimeUiItem* item, char* out, u64 size);
// The value as the ImGui rows show it, at most 127 characters: "OPEN" for an action, "(not set)" for an
// empty text, "Unavailable" when the value cannot be read or no label matches it.
void menu_detail_value_text(const TrelkRuntimeUi* ui, const TrelkRuntimeUiItem* item, char* out, u64 size);
// The title, or "Settings"; and the heading's second text: the page title inside a folder, else the subtitle.
const char* menu_title(const TrelkRuntimeUi* ui);
void menu_second_heading(const TrelkRuntimeUi* ui, char* out, u64 size);
// Bytes below 128: the characters the built-in font draws.
s32 menu_text_chars(const char* text);
TrelkRuntimeUiLayout runtime_layout(const TrelkRuntimeUi* ui, s32 width, s32 height);
void menu_show_status(TrelkRuntimeUi* ui, const char* text, u32 ticks);
// Forgets a pending confirmation together with the prompt it showed.
void menu_drop_confirmation(TrelkRuntimeUi* ui);
void menu_select_first_row(TrelkRuntimeUi* ui);
// Copies into a fixed field, cut to it and terminated.
void menu_copy(char* out, u64 size, const char* text);
