// Binding capture: the row, assist entry, hotkey or camera binding waiting for its next input, and
// map-all, which walks every PS1 binding row in one sequence.
#include <algorithm>

#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"

namespace {

// Map-all order: the d-pad, the left stick, the face buttons, the right stick, shoulders, Start, Select,
// the stick buttons.
constexpr int kPsxGamepadBindOrder[24] = {0,  1,  2,  3,  16, 17, 18, 19, 6,  5,  7,  4,
                                          20, 21, 22, 23, 8,  9,  10, 11, 14, 15, 12, 13};
// Must equal the length of kPsxGamepadBindOrder, since launcher_model_map_all_advance indexes that
// table with any step below this number.
constexpr int kMapAllSteps = 24;
// Added to a button's bit to mark a code that holds a mask instead of a button number.
constexpr s32 kPadMaskBase = 1000;

// The number of rows that may be captured: the profile's buttons, or 12 without a profile, plus
// the extra ones, held to the size of the binding arrays.
int row_bound(const LauncherModel* m) {
  const int rows = m->system_profile != nullptr ? m->system_profile->button_count : 12;
  return std::min(rows + m->extra_button_count, kLauncherBindingRows);
}

// Points the capture at one row and ends the camera, assist and hotkey captures, so that the next
// input has a single destination. The slot goes back to 0.
void start_row(LauncherModel* m, int row, bool pad) {
  m->capturing = true;
  m->capture_index = row;
  m->capture_slot = 0;
  m->capture_from_pad = pad;
  m->capture_mouse_buttons = true;
  m->camera_capturing = m->assist_capturing = m->hotkey_capturing = false;
}

// The mask covers entries 0 to 31; the range test keeps the shift valid for higher ones, which
// only the global lock can hold. A mask of 5 locks entries 0 and 2. `entry` must not be negative.
bool entry_locked(const LauncherModel* m, int entry) {
  return m->host_shortcut_keys_locked || (entry < 32 && (m->host_shortcut_lock_mask & (1u << entry)) != 0);
}

// Needs both a gamepad source and a stored device id; a gamepad source with an empty id is treated
// as keyboard in map-all.
bool gamepad_player(const LauncherModel* m) {
  const int p = std::clamp(m->config_player, 0, kLauncherMaxPlayers - 1);
  return m->settings.controller_source[p] == kSourceGamepad && m->settings.controller_guid[p][0] != '\0';
}

}  // namespace

// A row out of range is ignored and leaves a capture already running as it is.
void launcher_model_begin_capture(LauncherModel* m, int row) {
  if (m != nullptr && row >= 0 && row < row_bound(m)) start_row(m, row, false);
}

void launcher_model_begin_capture_slot(LauncherModel* m, int row, int slot) {
  if (m == nullptr || row < 0 || row >= row_bound(m)) return;
  start_row(m, row, false);
  // Set after start_row, which resets the slot. Any value other than 1 means slot 0.
  m->capture_slot = slot == 1 ? 1 : 0;
}

void launcher_model_begin_pad_capture(LauncherModel* m, int row) {
  if (m == nullptr) return;
  if (row >= 0 && row < row_bound(m)) {
    start_row(m, row, true);
  } else if (m->capturing) {
    m->capture_from_pad = true;
  }
}

void launcher_model_begin_assist_capture(LauncherModel* m, int action, bool pad) {
  if (m == nullptr || action < 0 || action >= m->host_shortcut_count) return;
  // The lock concerns keys alone, so a locked entry can still be given a pad button.
  if (!pad && entry_locked(m, action)) return;
  m->capturing = true;
  m->assist_capturing = true;
  m->hotkey_capturing = false;
  m->capture_mouse_buttons = true;
  m->capture_from_pad = pad;
  m->capture_index = action;
  m->capture_slot = 0;
}

void launcher_model_begin_hk_capture(LauncherModel* m, int hotkey) {
  if (m == nullptr || hotkey < 0 || hotkey >= kLauncherHotkeys) return;
  // Lowering `capturing` makes both captured-code setters ignore input while the hotkey waits.
  m->capturing = false;
  m->camera_capturing = false;
  m->hotkey_capturing = true;
  m->hotkey_capture_index = hotkey;
}

void launcher_model_cancel_hk_capture(LauncherModel* m) {
  if (m != nullptr) m->hotkey_capturing = false;
}

void launcher_model_begin_camera_capture(LauncherModel* m, int action) {
  if (m == nullptr || action < 0 || action >= kLauncherCameraActions) return;
  // Ends a row or assist capture too, because the captured-code setters act only while `capturing`
  // is set.
  m->capturing = false;
  m->capture_from_pad = false;
  m->hotkey_capturing = false;
  m->camera_capturing = true;
  m->camera_capture_index = action;
}

void launcher_model_cancel_camera_capture(LauncherModel* m) {
  if (m != nullptr) m->camera_capturing = false;
}

// Also abandons a map-all run and rewinds its step; bindings already captured stay. Hotkey and
// camera captures have their own cancel functions.
void launcher_model_cancel_capture(LauncherModel* m) {
  if (m == nullptr) return;
  m->capturing = m->assist_capturing = m->capture_from_pad = m->map_all = m->map_all_wait_rest = false;
  m->map_all_step = 0;
}

// Stores a key for the waiting row or assist entry, and ignores it while a pad is awaited. The
// capture stays open afterwards: the caller ends it with launcher_model_cancel_capture or moves on
// with launcher_model_map_all_advance.
LauncherModel* launcher_model_set_captured_key(LauncherModel* m, int code) {
  if (m == nullptr || !m->capturing || m->capture_from_pad) return m;
  const int index = m->capture_index;
  if (m->assist_capturing) {
    // The lock is tested again at this point, so an entry locked after the capture began keeps its
    // key.
    if (index >= 0 && index < m->host_shortcut_count && !entry_locked(m, index)) {
      m->settings.host_shortcut_key[index] = code;
    }
    return m;
  }
  const int player = std::clamp(m->config_player, 0, kLauncherMaxPlayers - 1);
  if (index >= 0 && index < launcher_model_active_button_count(m, player))
    m->settings.binding_key[player][index] = code;
  return m;
}

// The pad counterpart of launcher_model_set_captured_key; it needs capture_from_pad and likewise
// leaves the capture open.
LauncherModel* launcher_model_set_captured_pad(LauncherModel* m, int code) {
  if (m == nullptr || !m->capturing || !m->capture_from_pad) return m;
  const int index = m->capture_index;
  if (m->assist_capturing) {
    if (index >= 0 && index < m->host_shortcut_count) {
      // Clearing a locked entry stores -1 instead of 0, so its cleared pad binding differs from
      // that of an unlocked one. Other codes are stored unchanged.
      m->settings.host_shortcut_pad[index] = code == 0 && entry_locked(m, index) ? -1 : code;
    }
    return m;
  }
  const int player = std::clamp(m->config_player, 0, kLauncherMaxPlayers - 1);
  if (index >= 0 && index < launcher_model_active_button_count(m, player))
    m->settings.binding_pad[player][index] = code;
  return m;
}

// Turns a button number into the code to store. Button 4 gives 5 for an ordinary entry, the offset
// keeping 0 free, and 1000 + 16 = 1016 for the entry that holds a mask.
s32 launcher_model_assist_pad_button_capture_binding(const LauncherModel* m, int action, int button) {
  if (m == nullptr || button < 0 || button > 31) return 0;
  if (action == m->shortcut_mask_entry) return kPadMaskBase + static_cast<s32>(1u << button);
  return button + 1;
}

// Needs stored defaults; without them the bindings stay as they are. All rows of both arrays are
// copied, including rows the current system does not show.
void launcher_model_reset_player_bindings(LauncherModel* m, int player) {
  if (m == nullptr || !m->cap_host_bindings || !m->has_defaults) return;
  const int p = std::clamp(player, 0, kLauncherMaxPlayers - 1);
  std::copy_n(m->defaults.binding_key[p], kLauncherBindingRows, m->settings.binding_key[p]);
  std::copy_n(m->defaults.binding_pad[p], kLauncherBindingRows, m->settings.binding_pad[p]);
}

// Returns a bit for each other row with the same code. With codes 5, 7, 5 and row 0, bit 2 is set
// and the result is 4. The row itself is never included.
u32 launcher_model_rows_sharing(const LauncherModel* m, int player, int row, int count, bool pad) {
  if (m == nullptr || player < 0 || player >= kLauncherMaxPlayers) return 0;
  count = std::clamp(count, 0, kLauncherBindingRows);
  if (row < 0 || row >= count) return 0;
  const s32* codes = pad ? m->settings.binding_pad[player] : m->settings.binding_key[player];
  u32 rows = 0;
  // Codes of 0 or less never count as shared, so rows without a binding do not clash with each
  // other.
  if (codes[row] <= 0) return rows;
  for (int b = 0; b < count; ++b)
    if (b != row && codes[b] == codes[row]) rows |= 1u << b;
  return rows;
}

// Locked entries keep their current key, while pad bindings return to their defaults for every
// entry, locked or not.
void launcher_model_reset_assist_bindings(LauncherModel* m) {
  if (m == nullptr) return;
  if (!m->host_shortcut_keys_locked) {
    for (int i = 0; i < m->host_shortcut_count; ++i) {
      if (!entry_locked(m, i)) m->settings.host_shortcut_key[i] = m->host_shortcut_default_key[i];
    }
  }
  std::copy_n(m->host_shortcut_default_pad, kLauncherHostShortcuts, m->settings.host_shortcut_pad);
}

// Starts at step 0, which is row 0 in the order table. PS1 profiles always qualify; PS2 ones must
// ask for it through their map_all field.
void launcher_model_begin_map_all(LauncherModel* m) {
  if (m == nullptr || m->system_profile == nullptr) return;
  const bool psx = lm_profile_is(m, "psx");
  const bool ps2 = lm_profile_is(m, "ps2") && m->system_profile->map_all != 0;
  if (!psx && !ps2) return;
  m->map_all_step = 0;
  m->map_all = true;
  m->map_all_wait_rest = false;
  const bool pad = gamepad_player(m);
  if (row_bound(m) >= 1) {
    start_row(m, 0, pad);
  } else if (pad && m->capturing) {
    m->capture_from_pad = true;
  }
}

// Moves to the next row of the order table after a binding was taken; it does nothing outside a
// map-all run. The input source is looked up at each step.
LauncherModel* launcher_model_map_all_advance(LauncherModel* m) {
  if (m == nullptr || !m->map_all) return m;
  m->map_all_step += 1;
  // The last row is step 23; the call that raises the step to 24 ends the run and clears its
  // state.
  if (m->map_all_step >= kMapAllSteps) {
    m->map_all = m->map_all_wait_rest = m->capturing = m->capture_from_pad = false;
    m->map_all_step = 0;
    return m;
  }
  const int row = kPsxGamepadBindOrder[m->map_all_step];
  const bool pad = gamepad_player(m);
  // Raised for pads from the second row on; the first row begins with it down.
  m->map_all_wait_rest = pad;
  if (row < row_bound(m)) {
    start_row(m, row, pad);
  } else if (pad && m->capturing) {
    m->capture_from_pad = true;
  }
  return m;
}
