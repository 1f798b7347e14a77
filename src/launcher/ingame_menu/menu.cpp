// The menu's life and navigation: opening and closing, pages and folders, the status line, the toast
// and the two-press confirmation.
#include <algorithm>
#include <cstring>
#include <new>

#include "launcher/ingame_menu/menu_record.hpp"

namespace {

// Keeps the menu's position as a page, a folder path with the rows to return to, and a row, and
// moves it a level at a time: open, enter a section, enter folders, and back. Pages are collected
// once, at creation, from the first part of the item paths. Entering a level picks its first
// usable row; leaving a folder restores the remembered one. Status messages go through
// menu_show_status, whose tick count also limits how long a confirmation can be answered.
std::string_view page_of(const TrelkRuntimeUiItem& item) {
  if (item.path == nullptr || item.path[0] == '\0') return "Settings";
  const std::string_view path(item.path);
  return path.substr(0, path.find('/'));
}

// A path with an empty part, such as "/a", "a/" or "a//b", keeps its item from creating a page; a
// wholly empty path is accepted and falls under "Settings".
bool path_hidden(const TrelkRuntimeUiItem& item) {
  if (item.path == nullptr || item.path[0] == '\0') return false;
  const std::string_view path(item.path);
  return path.front() == '/' || path.back() == '/' || path.find("//") != std::string_view::npos;
}

void notify_open(TrelkRuntimeUi* ui, s32 open) {
  if (ui->config.on_open_changed != nullptr) ui->config.on_open_changed(ui->config.user, open);
}

// `page` is left alone, so reopening lands on the page last used.
void reset_view(TrelkRuntimeUi* ui) {
  ui->in_section = 0;
  ui->row = 0;
  ui->folder[0] = '\0';
  ui->depth = 0;
}

}  // namespace

void menu_show_status(TrelkRuntimeUi* ui, const char* text, u32 ticks) {
  menu_copy(ui->status, sizeof ui->status, text);
  ui->status_ticks = ui->status[0] != '\0' ? ticks : 0;
  ui->status_fraction = 0;
}

// Clears the status only when a confirmation is pending, so a "Saved" still showing is kept.
void menu_drop_confirmation(TrelkRuntimeUi* ui) {
  if (ui->pending_confirm == nullptr) return;
  ui->pending_confirm = nullptr;
  menu_show_status(ui, "", 0);
}

void menu_select_first_row(TrelkRuntimeUi* ui) {
  ui->row = 0;
  if (!menu_page_valid(ui) || (ui->config.nav_flags & kTrelkUiSkipDisabled) == 0) return;
  const u64 count = menu_row_count(ui);
  // Row 0 stays selected when no row is enabled.
  for (u64 i = 0; i < count; ++i) {
    MenuRow row{};
    if (menu_row_at(ui, i, &row) && (row.item == nullptr || trelk_runtime_ui_item_enabled(ui, row.item))) {
      ui->row = i;
      return;
    }
  }
}

TrelkRuntimeUi* trelk_runtime_ui_create(const TrelkRuntimeUiConfig* config) {
  if (config == nullptr || config->items == nullptr || config->item_count == 0) return nullptr;
  try {
    auto* ui = new TrelkRuntimeUi;
    // `items` still points at the caller's array, so the items must outlive the menu.
    ui->config = *config;
    for (u64 i = 0; i < config->item_count; ++i) {
      if (path_hidden(config->items[i])) continue;
      const std::string_view page = page_of(config->items[i]);
      if (std::find(ui->pages.begin(), ui->pages.end(), page) == ui->pages.end()) ui->pages.emplace_back(page);
    }
    return ui;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void trelk_runtime_ui_destroy(TrelkRuntimeUi* ui) {
  if (ui == nullptr) return;
  if (ui->open) notify_open(ui, 0);
  delete ui;
}

int trelk_runtime_ui_is_open(const TrelkRuntimeUi* ui) { return ui != nullptr ? ui->open : 0; }

void trelk_runtime_ui_open(TrelkRuntimeUi* ui) {
  if (ui == nullptr) return;
  reset_view(ui);
  if (ui->open) return;
  ui->open = 1;
  notify_open(ui, 1);
}

// The open flag falls before the callback runs, so a callback that asks sees a closed menu.
// Closing a closed menu still clears edit, confirmation and pointer state but notifies no one.
void trelk_runtime_ui_close(TrelkRuntimeUi* ui) {
  if (ui == nullptr) return;
  ui->editing = 0;
  menu_drop_confirmation(ui);
  reset_view(ui);
  ui->pointer_armed = ui->pointer_target = 0;
  ui->pointer_row = 0;
  if (!ui->open) return;
  ui->open = 0;
  notify_open(ui, 0);
}

void trelk_runtime_ui_enter_section(TrelkRuntimeUi* ui, u64 page) {
  if (ui == nullptr || page >= ui->pages.size()) return;
  ui->page = page;
  ui->in_section = 1;
  ui->folder[0] = '\0';
  ui->depth = 0;
  menu_select_first_row(ui);
}

int trelk_runtime_ui_open_section(TrelkRuntimeUi* ui, const char* name) {
  if (ui == nullptr || name == nullptr) return 0;
  const auto found = std::find(ui->pages.begin(), ui->pages.end(), std::string_view(name));
  if (found == ui->pages.end()) return 0;
  trelk_runtime_ui_open(ui);
  trelk_runtime_ui_enter_section(ui, static_cast<u64>(found - ui->pages.begin()));
  return 1;
}

void trelk_runtime_ui_leave_section(TrelkRuntimeUi* ui) {
  if (ui != nullptr) reset_view(ui);
}

int trelk_runtime_ui_enter_folder(TrelkRuntimeUi* ui, u64 row) {
  if (ui == nullptr || ui->depth >= kMaxFolderDepth || !menu_page_valid(ui)) return 0;
  MenuRow found{};
  if (!menu_row_at(ui, row, &found) || found.item != nullptr) return 0;
  const u64 used = std::strlen(ui->folder);
  // The length check comes before any write, so a path that does not fit leaves the position as it
  // was. Entering "Bus" from "Mix" gives 3 + 1 + 3 = 7: slash at 3, name at 4, terminator at 7.
  const u64 joined = used + (used != 0 ? 1 : 0) + found.folder.size();
  if (joined > sizeof ui->folder - 1) return 0;
  const std::string name(found.folder);  // the name points into an item's path, not into `folder`
  if (used != 0) ui->folder[used] = '/';
  std::memcpy(ui->folder + joined - name.size(), name.data(), name.size());
  ui->folder[joined] = '\0';
  ui->folder_rows[ui->depth++] = row;
  menu_select_first_row(ui);
  return 1;
}

int trelk_runtime_ui_leave_folder(TrelkRuntimeUi* ui) {
  if (ui == nullptr || ui->folder[0] == '\0') return 0;
  char* cut = std::strrchr(ui->folder, '/');
  if (cut != nullptr) {
    *cut = '\0';
  } else {
    ui->folder[0] = '\0';
  }
  // With no remembered row the parent starts at its top; otherwise "Mix/Bus" has become "Mix" and
  // the row that opened "Bus" is selected again.
  if (ui->depth == 0) {
    ui->row = 0;
    return 1;
  }
  ui->row = ui->folder_rows[--ui->depth];
  return 1;
}

int trelk_runtime_ui_wants_text_input(const TrelkRuntimeUi* ui) {
  return ui != nullptr && ui->open && ui->editing ? 1 : 0;
}

void trelk_runtime_ui_set_backdrop(TrelkRuntimeUi* ui, float dim, float opacity) {
  if (ui == nullptr) return;
  // NaN goes to 0 as well.
  ui->backdrop_dim = dim >= 0 ? std::min(dim, 1.0f) : 0.0f;
  ui->menu_opacity = opacity >= 0 ? std::min(opacity, 1.0f) : 0.0f;
}

void trelk_runtime_ui_set_status(TrelkRuntimeUi* ui, const char* text) {
  if (ui == nullptr) return;
  // The new message replaces the prompt, so the next press must ask again.
  ui->pending_confirm = nullptr;
  menu_show_status(ui, text, kStatusTicks);
}

// Returns 0 and prompts on the first call, 1 on a second call for the same id while the prompt's
// ticks last. An item without an id is never confirmed, and an empty prompt gets no ticks, so it
// cannot be answered.
int trelk_runtime_ui_confirm(TrelkRuntimeUi* ui, const TrelkRuntimeUiItem* item, const char* prompt) {
  if (ui == nullptr || item == nullptr) return 0;
  const TrelkRuntimeUiItem* pending = ui->pending_confirm;
  if (pending != nullptr && ui->status_ticks > 0 && pending->id != nullptr && item->id != nullptr &&
      std::strcmp(pending->id, item->id) == 0) {
    ui->pending_confirm = nullptr;
    return 1;
  }
  menu_show_status(ui, prompt != nullptr ? prompt : "Press again to confirm", kStatusTicks);
  ui->pending_confirm = item;
  return 0;
}

// There is no timer here: the toast stays visible until both texts are empty.
void trelk_runtime_ui_set_toast(TrelkRuntimeUi* ui, const char* title, const char* body) {
  if (ui == nullptr) return;
  menu_copy(ui->toast_title, sizeof ui->toast_title, title);
  menu_copy(ui->toast_body, sizeof ui->toast_body, body);
}

int trelk_runtime_ui_toast_visible(const TrelkRuntimeUi* ui) {
  return ui != nullptr && (ui->toast_title[0] != '\0' || ui->toast_body[0] != '\0') ? 1 : 0;
}

// A null text is passed on as "". "Saved" and on_changed follow only when set_text accepts the
// text.
int trelk_runtime_ui_commit_text(TrelkRuntimeUi* ui, const TrelkRuntimeUiItem* item, const char* text) {
  if (ui == nullptr || item == nullptr || ui->config.set_text == nullptr) return 0;
  if (!ui->config.set_text(ui->config.user, item, text != nullptr ? text : "")) return 0;
  ui->pending_confirm = nullptr;
  menu_show_status(ui, "Saved", kSavedTicks);
  if (ui->config.on_changed != nullptr) ui->config.on_changed(ui->config.user);
  return 1;
}
