// Changing values and driving the menu: the buttons, the pointer, and the change a row takes.
#include <algorithm>
#include <cstring>
#include <limits>

#include "launcher/ingame_menu/menu_record.hpp"

namespace {

// Button and pointer input end in the same few steps: move the selection, go back, or change the
// current row through trelk_runtime_ui_adjust_current, which reads the value with get_value, works
// out the next one and hands it to set_value. A pointer is first resolved to a target and row by
// hit_test, on the layout the renderer uses, and acts on release only. `page`, `row` and `folder`
// hold the position; `pending_confirm` and `status_ticks` together carry a prompted action from
// its first press to its second.
void changed(TrelkRuntimeUi* ui) {
  ui->pending_confirm = nullptr;
  menu_show_status(ui, "Saved", kSavedTicks);
  if (ui->config.on_changed != nullptr) ui->config.on_changed(ui->config.user);
}

// The prompt of an item the menu owns, found by the item's index in `owned_items`;
// `owned_confirms` must run parallel to it. Items outside that array, and items with an empty
// text, give none.
const std::string* confirmation_of(const TrelkRuntimeUi* ui, const TrelkRuntimeUiItem* item) {
  if (ui->owned_confirms.empty() || ui->owned_items.empty()) return nullptr;
  const TrelkRuntimeUiItem* first = ui->owned_items.data();
  if (item < first || item >= first + ui->owned_items.size()) return nullptr;
  const std::string& text = ui->owned_confirms[static_cast<u64>(item - first)];
  return text.empty() ? nullptr : &text;
}

// Items match by id text, not by address; an item without an id matches nothing, not even itself.
bool same_id(const TrelkRuntimeUiItem* a, const TrelkRuntimeUiItem* b) {
  return a != nullptr && b != nullptr && a->id != nullptr && b->id != nullptr && std::strcmp(a->id, b->id) == 0;
}

void run_action(TrelkRuntimeUi* ui, const TrelkRuntimeUiItem* item) {
  // A first press shows the prompt and remembers the item; a second press runs the action only
  // while the prompt's ticks last, and after they reach 0 it prompts again.
  if (const std::string* prompt = confirmation_of(ui, item);
      prompt != nullptr && !(same_id(ui->pending_confirm, item) && ui->status_ticks > 0)) {
    menu_show_status(ui, prompt->c_str(), kStatusTicks);
    ui->pending_confirm = item;
    return;
  }
  if (!ui->config.run_action(ui->config.user, item)) return;
  ui->pending_confirm = nullptr;
  menu_show_status(ui, "Done", kSavedTicks);
}

// The value `direction` steps away, in 64 bits so that no step or distance overflows; none when the
// item offers no change.
bool next_value(const TrelkRuntimeUiItem& item, s32 value, int direction, int repeat, s32* out) {
  switch (item.kind) {
    case kTrelkUiToggle:
      // A held button would flip the value back and forth, so repeats are refused.
      if (repeat) return false;
      *out = value == 0 ? 1 : 0;
      return true;
    case kTrelkUiRange: {
      // A step of 0 or less counts as 1. With min 0, max 10, step 4 and value 8, right gives 12,
      // clamped to 10; left from there gives 6, not 8.
      const s64 step = std::max<s64>(1, item.step);
      const s64 stepped = s64{value} + direction * step;
      *out = static_cast<s32>(std::clamp<s64>(stepped, std::min(item.min, item.max), item.max));
      return true;
    }
    case kTrelkUiChoice: {
      const bool labelled = item.choice_labels != nullptr && item.choice_count != 0;
      // Labels set the number of options; without them it is the whole span, so min 0 and max 3
      // give 4, and a max below min gives less than 1 and no change.
      const s64 count =
          labelled ? static_cast<s64>(std::min<u64>(item.choice_count, 1u << 30)) : s64{item.max} - s64{item.min} + 1;
      if (count < 1) return false;
      if (labelled && item.choice_values != nullptr) {
        // A value not in the list counts as the first option, and among duplicates the first match
        // wins. For values 1, 2, 4, right from 4 is index (2 + 1) % 3 = 0, so 1; left from 1 is
        // index -1, brought to 2, so 4.
        s64 index = 0;
        for (s64 i = 0; i < count; ++i) {
          if (item.choice_values[i] == value) {
            index = i;
            break;
          }
        }
        *out = item.choice_values[((index + direction) % count + count) % count];
        return true;
      }
      // A value far outside the options still lands on one: the remainder is taken non-negative.
      const s64 option = ((s64{value} - item.min + direction) % count + count) % count;
      const s64 next = s64{item.min} + option;
      if (next < std::numeric_limits<s32>::min() || next > std::numeric_limits<s32>::max()) return false;
      *out = static_cast<s32>(next);
      return true;
    }
    default: return false;
  }
}

}  // namespace

// `accept` tells the accept button from left and right: folders, actions and text fields react to
// it alone, and not to its repeats, while ranges and choices step on either.
void trelk_runtime_ui_adjust_current(TrelkRuntimeUi* ui, int direction, int accept, int repeat) {
  if (ui == nullptr || !menu_page_valid(ui)) return;
  MenuRow row{};
  if (!menu_row_at(ui, ui->row, &row)) return;
  if (row.item == nullptr) {
    if (accept && !repeat) trelk_runtime_ui_enter_folder(ui, ui->row);
    return;
  }
  const TrelkRuntimeUiItem* item = row.item;
  if (!trelk_runtime_ui_item_enabled(ui, item)) return;
  const auto& cfg = ui->config;
  switch (item->kind) {
    case kTrelkUiAction:
      if (accept && !repeat && cfg.run_action != nullptr) run_action(ui, item);
      return;
    case kTrelkUiText:
      if (accept && !repeat) {
        trelk_runtime_ui_current_text(ui, item, ui->edit_text, sizeof ui->edit_text);
        ui->editing = 1;
      }
      return;
    default: break;
  }
  s32 value = 0, next = 0;
  if (cfg.set_value == nullptr || cfg.get_value == nullptr || !cfg.get_value(cfg.user, item, &value)) return;
  // A range already at its end yields the same value, so nothing is set and no "Saved" appears.
  if (!next_value(*item, value, direction < 0 ? -1 : 1, repeat, &next) || next == value) return;
  if (cfg.set_value(cfg.user, item, next)) changed(ui);
}

namespace {

// Up and down on a page, wrapping; with skipping on, disabled items are passed over, and when every row
// would be, the row stays.
void move_row(TrelkRuntimeUi* ui, int direction) {
  const u64 count = menu_row_count(ui);
  if (count == 0) return;
  const bool skip = (ui->config.nav_flags & kTrelkUiSkipDisabled) != 0;
  u64 row = ui->row;
  for (u64 tries = 0; tries < count; ++tries) {
    row = direction < 0 ? (row + count - 1) % count : (row + 1) % count;
    MenuRow at{};
    if (!skip || (menu_row_at(ui, row, &at) && (at.item == nullptr || trelk_runtime_ui_item_enabled(ui, at.item)))) {
      ui->row = row;
      return;
    }
  }
}

void go_back(TrelkRuntimeUi* ui) {
  if (ui->in_section && ui->folder[0] != '\0') {
    trelk_runtime_ui_leave_folder(ui);
  } else if (ui->in_section) {
    trelk_runtime_ui_leave_section(ui);
  } else {
    trelk_runtime_ui_close(ui);
  }
}

void move(TrelkRuntimeUi* ui, int direction) {
  if (ui->in_section) return move_row(ui, direction);
  const u64 pages = ui->pages.size();
  if (pages != 0) ui->page = direction < 0 ? (ui->page + pages - 1) % pages : (ui->page + 1) % pages;
}

}  // namespace

// Returns 1 when the menu claims the button. Closed, it claims only a fresh press of the menu
// button; open, it claims everything, releases and unknown buttons included.
int trelk_runtime_ui_handle_input(TrelkRuntimeUi* ui, int button, int pressed, int repeat) {
  if (ui == nullptr) return 0;
  if (!ui->open) {
    if (button != kTrelkUiMenu || !pressed || repeat) return 0;
    trelk_runtime_ui_open(ui);
    return 1;
  }
  if (!pressed || button < 0 || button > kTrelkUiAccept) return 1;
  switch (button) {
    case kTrelkUiMenu:
      if (!repeat) trelk_runtime_ui_close(ui);
      break;
    case kTrelkUiBack:
      if (!repeat) go_back(ui);
      break;
    case kTrelkUiUp:
    case kTrelkUiDown: move(ui, button == kTrelkUiUp ? -1 : 1); break;
    case kTrelkUiAccept:
      if (ui->in_section) {
        trelk_runtime_ui_adjust_current(ui, 1, 1, repeat);
      } else if (!repeat) {
        trelk_runtime_ui_enter_section(ui, ui->page);
      }
      break;
    case kTrelkUiLeft:
    case kTrelkUiRight:
      if (ui->in_section) trelk_runtime_ui_adjust_current(ui, button == kTrelkUiLeft ? -1 : 1, 0, repeat);
      break;
  }
  return 1;
}

namespace {

struct Hit {
  s32 target = kHitNothing;
  u64 row = 0;
};

Hit hit_test(const TrelkRuntimeUi* ui, int width, int height, int x, int y) {
  if (width <= 0 || height <= 0) return {};
  const TrelkRuntimeUiLayout l = runtime_layout(ui, width, height);
  if (!l.panel.contains(x, y)) return {};
  const s32 s = l.scale;
  if (l.touch) {
    for (s32 i = 0; i < 4; ++i) {
      if (l.buttons[i].contains(x, y)) return {kHitBackButton + i, 0};
    }
  }
  for (s32 k = 0; k < l.visible_rows && l.first_row + k < l.row_count; ++k) {
    const UiRect band{l.panel.x + 4 * s, l.list_top - 3 * s + k * l.row_height, l.panel.w - 8 * s, l.row_height};
    if (!band.contains(x, y)) continue;
    const u64 row = l.first_row + static_cast<u64>(k);
    if (!ui->in_section) return {kHitRow, row};
    MenuRow at{};
    if (!menu_row_at(ui, row, &at)) return {};
    if (at.item != nullptr && (ui->config.nav_flags & kTrelkUiSkipDisabled) != 0 &&
        !trelk_runtime_ui_item_enabled(ui, at.item)) {
      return {};
    }
    if (l.touch && at.item != nullptr && menu_has_value_boxes(*at.item)) {
      char value[96];
      menu_value_text(ui, at.item, value, sizeof value);
      // Must equal the boxes the renderer draws, down to the width of the value text. At scale 1,
      // with the panel at x 38 and 244 wide and a two-character value, plus is at 38 + 244 - 8 -
      // 22 = 252 and minus at 252 - 8 - 12 - 22 = 210.
      const UiRect plus{l.panel.x + l.panel.w - 8 * s - 22 * s, band.y + 2 * s, 22 * s, 22 * s};
      const UiRect minus{plus.x - 8 * s - s * menu_text_chars(value) * 6 - 22 * s, plus.y, 22 * s, 22 * s};
      if (plus.contains(x, y)) return {kHitPlus, row};
      if (minus.contains(x, y)) return {kHitMinus, row};
    }
    return {kHitRow, row};
  }
  return {};
}

void act(TrelkRuntimeUi* ui, Hit hit) {
  switch (hit.target) {
    case kHitBackButton: go_back(ui); return;
    case kHitBackButton + 1:
    case kHitBackButton + 2: move(ui, hit.target == kHitBackButton + 1 ? -1 : 1); return;
    case kHitBackButton + 3: trelk_runtime_ui_close(ui); return;
    case kHitNothing: return;
    default: break;
  }
  if (!ui->in_section) return trelk_runtime_ui_enter_section(ui, hit.row);
  // Selected first, because trelk_runtime_ui_adjust_current works on `ui->row`. A tap on a range,
  // choice or text row outside the boxes does no more than this.
  ui->row = hit.row;
  MenuRow at{};
  if (!menu_row_at(ui, hit.row, &at)) return;
  if (at.item == nullptr) {
    trelk_runtime_ui_enter_folder(ui, hit.row);
  } else if (hit.target == kHitMinus || hit.target == kHitPlus) {
    trelk_runtime_ui_adjust_current(ui, hit.target == kHitMinus ? -1 : 1, 0, 0);
  } else if (at.item->kind == kTrelkUiToggle || at.item->kind == kTrelkUiAction) {
    trelk_runtime_ui_adjust_current(ui, 1, 1, 0);
  }
}

}  // namespace

// `phase` above 0 is pressed, 0 is released and below 0 cancels. The first pressed call fixes
// target and row, later ones leave them alone, and the release acts only on the same pair, so
// sliding off a row gives it up.
int trelk_runtime_ui_handle_pointer(TrelkRuntimeUi* ui, int width, int height, int x, int y, int phase) {
  if (ui == nullptr) return 0;
  if (!ui->open || phase < 0) {
    ui->pointer_armed = 0;
    return ui->open;
  }
  const Hit hit = hit_test(ui, width, height, x, y);
  if (phase > 0) {
    if (!ui->pointer_armed) {
      ui->pointer_armed = 1;
      ui->pointer_target = hit.target;
      ui->pointer_row = hit.row;
    }
    return 1;
  }
  const bool same = ui->pointer_armed && ui->pointer_target == hit.target && ui->pointer_row == hit.row;
  ui->pointer_armed = 0;
  if (same) act(ui, hit);
  return ui->open;
}
