// Pages and rows: which items a path puts on which page and folder, and the texts shown for them.
#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "launcher/ingame_menu/menu_record.hpp"

namespace {

// Turns the flat item list of a menu configuration into the rows seen at the current page and
// folder, and formats the titles, labels and values shown with them. Row lookups go through
// walk_rows, which keeps no cache and reads the whole list anew, so a row index holds only while
// items, page and folder stay the same. The view functions sit on top: outside a section they list
// the pages, inside one they list the walked rows. Values and texts are fetched from the host's
// callbacks at each call, and failures become fixed wording or an empty string.
constexpr std::string_view kDefaultPage = "Settings";

// The result is never empty, which path_valid needs because it calls front() and back() on it.
std::string_view item_path(const TrelkRuntimeUiItem& item) {
  return item.path == nullptr || item.path[0] == '\0' ? kDefaultPage : std::string_view(item.path);
}

// A path that starts with '/' or holds an empty component hides its item.
bool path_valid(std::string_view path) {
  if (path.front() == '/' || path.back() == '/') return false;
  return path.find("//") == std::string_view::npos;
}

// The current page and folder joined by '/'.
struct Base {
  std::string_view page;
  // Empty at the top level of the page; it may span several levels, as in "A/B".
  std::string_view folder;
  // How `path` sits against the base: 0 no row here, 1 an item row, 2 a folder row (its name in `name`).
  int place(std::string_view path, std::string_view* name) const {
    // A bare prefix match is not enough: for page "Display" the path "DisplayX" leaves "X", which
    // the '/' test further down rejects.
    if (!path.starts_with(page)) return 0;
    path.remove_prefix(page.size());
    if (!folder.empty()) {
      if (!path.starts_with('/') || !path.substr(1).starts_with(folder)) return 0;
      path.remove_prefix(1 + folder.size());
    }
    // Nothing left means the item lies exactly at this position, not deeper.
    if (path.empty()) return 1;
    if (path.front() != '/' || path.size() == 1) return 0;
    // With page "Graphics" and no folder, "Graphics/Filters/Video" gives the name "Filters"; with
    // folder "Filters" it gives "Video".
    path.remove_prefix(1);
    *name = path.substr(0, path.find('/'));
    return 2;
  }
};

// Needs a valid page index, so callers check menu_page_valid first. The views borrow the menu's
// own text and must not outlive a change of it.
Base current_base(const TrelkRuntimeUi* ui) { return {ui->pages[ui->page], std::string_view(ui->folder)}; }

// Walks the rows of the current position, calling `visit(index, row)` until it answers true.
template <typename Visit>
u64 walk_rows(const TrelkRuntimeUi* ui, Visit visit) {
  if (!menu_page_valid(ui)) return 0;
  const Base base = current_base(ui);
  const auto& cfg = ui->config;
  u64 index = 0;
  for (u64 i = 0; i < cfg.item_count; ++i) {
    const std::string_view path = item_path(cfg.items[i]);
    if (!path_valid(path)) continue;
    std::string_view name;
    const int place = base.place(path, &name);
    if (place == 0) continue;
    if (place == 2) {
      // The first item to name a folder at this level decides its place.
      bool seen = false;
      // Paths "A/X", "A/Y", "A/X" on page "A" thus give two rows, X and Y. Hidden paths are
      // skipped here too, so they cannot claim a folder's place.
      for (u64 j = 0; j < i && !seen; ++j) {
        const std::string_view earlier = item_path(cfg.items[j]);
        std::string_view earlier_name;
        seen = path_valid(earlier) && base.place(earlier, &earlier_name) == 2 && earlier_name == name;
      }
      if (seen) continue;
    }
    // A folder row has a null item, and its name is a view into the item's path without a
    // terminator of its own.
    if (visit(index, MenuRow{place == 1 ? &cfg.items[i] : nullptr, name})) return index;
    ++index;
  }
  // When no visit stops the walk, this is the total number of rows.
  return index;
}

bool is_id(const TrelkRuntimeUiItem* item, const char* id) {
  return item != nullptr && item->id != nullptr && std::strcmp(item->id, id) == 0;
}

}  // namespace

// Cuts the text to size - 1 bytes and always terminates it; a null text gives an empty string.
// memmove allows source and target to overlap.
void menu_copy(char* out, u64 size, const char* text) {
  if (out == nullptr || size == 0) return;
  const u64 n = text == nullptr ? 0 : std::min<u64>(std::strlen(text), size - 1);
  if (n != 0) std::memmove(out, text, n);
  out[n] = '\0';
}

bool menu_page_valid(const TrelkRuntimeUi* ui) { return ui != nullptr && ui->page < ui->pages.size(); }

u64 menu_row_count(const TrelkRuntimeUi* ui) {
  return walk_rows(ui, [](u64, const MenuRow&) { return false; });
}

// Leaves `out` untouched when there is no such row. The flag is needed because the walk's result
// is ambiguous: with 3 rows it returns 3 for index 3, though nothing was found.
bool menu_row_at(const TrelkRuntimeUi* ui, u64 index, MenuRow* out) {
  bool found = false;
  walk_rows(ui, [&](u64 i, const MenuRow& row) {
    if (i != index) return false;
    *out = row;
    found = true;
    return true;
  });
  return found;
}

// Counts only bytes below 128, so the bytes of a multi-byte UTF-8 character add nothing. The cast
// matters where char is signed: without it those bytes would be negative and count as well.
s32 menu_text_chars(const char* text) {
  s32 n = 0;
  for (const char* p = text; p != nullptr && *p != '\0'; ++p) n += static_cast<unsigned char>(*p) < 128 ? 1 : 0;
  return n;
}

const char* menu_title(const TrelkRuntimeUi* ui) { return ui->config.title != nullptr ? ui->config.title : "Settings"; }

void menu_second_heading(const TrelkRuntimeUi* ui, char* out, u64 size) {
  if (ui->in_section && ui->folder[0] != '\0') {
    trelk_runtime_ui_page_title(ui, out, size);
  } else {
    menu_copy(out, size, ui->config.subtitle);
  }
}

namespace {

// How a renderer words values: the software menu and the row views tersely, the ImGui rows in full.
struct ValueWords {
  // Upper limit in bytes, terminator included, even if the caller's buffer is larger.
  u64 room;
  const char* action;
  const char* unknown;     // no value, or no label for it
  const char* empty_text;  // null: an empty text shows as it is
  bool gyro_factor;        // "input.gyro_sensitivity" as a factor of 100
};

constexpr ValueWords kTerse{96, ">", "?", nullptr, false};
constexpr ValueWords kFull{128, "OPEN", "Unavailable", "(not set)", true};

void value_text(const TrelkRuntimeUi* ui, const TrelkRuntimeUiItem* item, char* out, u64 size, const ValueWords& w) {
  if (out == nullptr || size == 0) return;
  out[0] = '\0';
  if (item == nullptr) return;
  size = std::min<u64>(size, w.room);
  // Actions and texts are settled before a numeric value is asked for, so they never end up as
  // `unknown`.
  if (item->kind == kTrelkUiAction) return menu_copy(out, size, w.action);
  if (item->kind == kTrelkUiText) {
    trelk_runtime_ui_current_text(ui, item, out, size);
    if (out[0] == '\0' && w.empty_text != nullptr) menu_copy(out, size, w.empty_text);
    return;
  }
  s32 value = 0;
  if (!trelk_runtime_ui_current_value(ui, item, &value)) return menu_copy(out, size, w.unknown);
  if (item->kind == kTrelkUiToggle) return menu_copy(out, size, value != 0 ? "On" : "Off");
  // A choice without labels falls through and shows its plain number.
  if (item->kind == kTrelkUiChoice && item->choice_labels != nullptr && item->choice_count != 0) {
    for (u64 i = 0; i < item->choice_count; ++i) {
      // Computed in 64 bits so that min + i cannot overflow. With min 0 and no value list, value 2
      // picks the third label.
      const s64 option = item->choice_values != nullptr ? item->choice_values[i] : s64{item->min} + static_cast<s64>(i);
      if (option == value) return menu_copy(out, size, item->choice_labels[i] != nullptr ? item->choice_labels[i] : "");
    }
    return menu_copy(out, size, w.unknown);
  }
  // A value of 150 reads "1.50x" here and "150" in the terse wording. Both formats write at most
  // size - 1 characters, which leaves room for the terminator.
  if (w.gyro_factor && is_id(item, "input.gyro_sensitivity")) {
    *fmt::format_to_n(out, size - 1, "{:.2f}x", value / 100.0).out = '\0';
  } else {
    *fmt::format_to_n(out, size - 1, "{}", value).out = '\0';
  }
}

}  // namespace

void menu_value_text(const TrelkRuntimeUi* ui, const TrelkRuntimeUiItem* item, char* out, u64 size) {
  value_text(ui, item, out, size, kTerse);
}

void menu_detail_value_text(const TrelkRuntimeUi* ui, const TrelkRuntimeUiItem* item, char* out, u64 size) {
  value_text(ui, item, out, size, kFull);
}

void trelk_runtime_ui_page_title(const TrelkRuntimeUi* ui, char* out, u64 size) {
  if (out == nullptr || size == 0) return;
  out[0] = '\0';
  if (!menu_page_valid(ui)) return;
  std::string path = ui->pages[ui->page];
  if (ui->folder[0] != '\0') path += '/', path += ui->folder;
  u64 used = 0;
  for (char c : path) {
    // Stopping at four bytes left keeps room for the three-byte separator plus the terminator.
    // Plain characters stop there too: with size 8, "Display" becomes "Disp".
    if (size - used <= 4) break;
    if (c == '/') {
      std::memcpy(out + used, " > ", 3);
      used += 3;
    } else {
      out[used++] = c;
    }
  }
  out[used] = '\0';
}

u64 trelk_runtime_ui_page_entry_count(const TrelkRuntimeUi* ui) { return menu_row_count(ui); }

// Null means either a folder or no row; given a buffer of at least two bytes, a folder leaves a
// non-empty `name` and a missing row an empty one.
const TrelkRuntimeUiItem* trelk_runtime_ui_page_entry(const TrelkRuntimeUi* ui, u64 row, char* name, u64 size) {
  if (name != nullptr && size != 0) name[0] = '\0';
  MenuRow found{};
  if (!menu_row_at(ui, row, &found)) return nullptr;
  if (found.item == nullptr && name != nullptr && size != 0) {
    const u64 n = std::min<u64>(found.folder.size(), size - 1);
    std::memcpy(name, found.folder.data(), n);
    name[n] = '\0';
  }
  return found.item;
}

// Counts only items lying directly on the page, not those in its folders.
u64 trelk_runtime_ui_section_item_count(const TrelkRuntimeUi* ui, u64 page) {
  u64 n = 0;
  while (trelk_runtime_ui_section_item(ui, page, n) != nullptr) ++n;
  return n;
}

const TrelkRuntimeUiItem* trelk_runtime_ui_section_item(const TrelkRuntimeUi* ui, u64 page, u64 n) {
  if (ui == nullptr || page >= ui->pages.size()) return nullptr;
  for (u64 i = 0; i < ui->config.item_count; ++i) {
    // `n` drops only on a match, because && skips the decrement otherwise: for n = 1 the first
    // match lowers it to 0 and the second is returned.
    if (item_path(ui->config.items[i]) == ui->pages[page] && n-- == 0) return &ui->config.items[i];
  }
  return nullptr;
}

int trelk_runtime_ui_item_enabled(const TrelkRuntimeUi* ui, const TrelkRuntimeUiItem* item) {
  if (ui == nullptr || item == nullptr) return 0;
  if (is_id(item, "display.window_scale")) {
    // The window has no scale in any full-screen mode.
    for (u64 i = 0; i < ui->config.item_count; ++i) {
      if (!is_id(&ui->config.items[i], "display.fullscreen")) continue;
      s32 mode = 0;
      if (ui->config.get_value != nullptr && ui->config.get_value(ui->config.user, &ui->config.items[i], &mode) &&
          mode != 0) {
        return 0;
      }
      // Only the first fullscreen item counts. If its mode is 0 or cannot be read, the host's
      // is_enabled decides as for other items.
      break;
    }
  }
  return ui->config.is_enabled == nullptr || ui->config.is_enabled(ui->config.user, item) ? 1 : 0;
}

int trelk_runtime_ui_current_value(const TrelkRuntimeUi* ui, const TrelkRuntimeUiItem* item, s32* out) {
  if (out != nullptr) *out = 0;
  if (ui == nullptr || item == nullptr || out == nullptr || ui->config.get_value == nullptr) return 0;
  // The callback writes to a local, so `out` stays 0 when it fails, whatever it stored.
  s32 value = 0;
  if (!ui->config.get_value(ui->config.user, item, &value)) return 0;
  *out = value;
  return 1;
}

void trelk_runtime_ui_current_text(const TrelkRuntimeUi* ui, const TrelkRuntimeUiItem* item, char* out, u64 size) {
  if (out == nullptr || size == 0) return;
  out[0] = '\0';
  if (ui == nullptr || item == nullptr || ui->config.get_text == nullptr) return;
  // Discards partial output of a failed callback; the last byte is then forced to zero in case a
  // successful one left the text unterminated.
  if (!ui->config.get_text(ui->config.user, item, out, size)) out[0] = '\0';
  out[size - 1] = '\0';
}

u64 trelk_runtime_ui_view_row_count(const TrelkRuntimeUi* ui) {
  if (ui == nullptr) return 0;
  return ui->in_section ? menu_row_count(ui) : ui->pages.size();
}

u64 trelk_runtime_ui_view_selected_row(const TrelkRuntimeUi* ui) {
  if (ui == nullptr) return 0;
  return ui->in_section ? ui->row : ui->page;
}

int trelk_runtime_ui_view_row(const TrelkRuntimeUi* ui, u64 index, TrelkRuntimeUiRow* out) {
  if (ui == nullptr || out == nullptr) return 0;
  *out = {};
  if (!ui->in_section) {
    if (index >= ui->pages.size()) return 0;
    menu_copy(out->label, sizeof out->label, ui->pages[index].c_str());
    out->enabled = 1;
    return 1;
  }
  MenuRow row{};
  if (!menu_row_at(ui, index, &row)) return 0;
  out->item = row.item;
  if (row.item == nullptr) {
    // The folder name is an unterminated view, so menu_copy, which relies on strlen, cannot be
    // used; the cleared `out` supplies the terminator.
    const u64 n = std::min<u64>(row.folder.size(), sizeof out->label - 1);
    std::memcpy(out->label, row.folder.data(), n);
    out->enabled = 1;
    return 1;
  }
  menu_copy(out->label, sizeof out->label, row.item->label);
  menu_value_text(ui, row.item, out->value, sizeof out->value);
  out->enabled = trelk_runtime_ui_item_enabled(ui, row.item);
  return 1;
}
