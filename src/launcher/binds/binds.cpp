/*
 * Sends each binding edit to one of two homes: the arrays in the model's settings when the host
 * keeps the bindings, or else the console's own store. The choice is worked out anew on each call
 * from the console id and the capability flag, so both must be set before loading. Loading
 * remembers the paths first, because the stores find their files through them.
 */
#include "launcher/binds/binds.hpp"

#include "launcher/binds/adapter_state.hpp"
#include "launcher/binds/console_store.hpp"
#include "launcher/model/model.hpp"

using launcher_binds::console_is;

namespace {

// The consoles whose host keeps the bindings in its own arrays.
constexpr const char* kHostArrayConsoles[] = {"wii", "nintendowii", "gamecube", "gcn"};

enum PadInputKind : int { kPadClear = 0, kPadButton = 1, kPadAxis = 2 };
constexpr int kPadButtons = 32;

bool valid_player(int player) { return player >= 1 && player <= kLauncherMaxPlayers; }

// The player is checked first, so that the 0-based index passed to the model is never negative.
bool host_row(const LauncherModel* m, int player, int row) {
  return valid_player(player) && row >= 0 && row < kLauncherBindingRows &&
         row < launcher_model_active_button_count(m, player - 1);
}

// A captured pad input as a binding code, or nothing when the input is not one the arrays can hold.
bool pad_code(int kind, int value, int direction, s32* code) {
  switch (kind) {
    case kPadClear: *code = kBindUnbound; return true;
    case kPadButton:
      if (value < 0 || value >= kPadButtons) return false;
      *code = bind_pad_button(value);
      return true;
    case kPadAxis:
      // A direction other than -1 or +1 is refused, as the next line would take it for negative.
      // Axis 2 with -1 becomes bind_pad_axis(2, false).
      if (value < 0 || value >= kBindPadAxisCount || (direction != -1 && direction != 1)) return false;
      *code = bind_pad_axis(value, direction == 1);
      return true;
    default: return false;
  }
}

// Such a Saturn opens no store and loads no hotkeys, though its paths are still remembered.
bool saturn_without_stores(const LauncherModel* m) {
  return (console_is(m, "saturn") || console_is(m, "sega saturn")) && (m->cap_host_bindings || m->hide_player_tabs);
}

}  // namespace

bool host_array_bindings(const LauncherModel* m) {
  if (m == nullptr || m->system_profile == nullptr || m->system_profile->console_id == nullptr) return false;
  if (!m->cap_host_bindings) return false;
  for (const char* id : kHostArrayConsoles) {
    if (console_is(m, id)) return true;
  }
  return false;
}

void launcher_binds_load(LauncherModel* m, const char* config_path, const char* keybinds_path) {
  launcher_binds::remember_paths(config_path, keybinds_path);
  if (m == nullptr || saturn_without_stores(m)) return;
  // The host's arrays need no store: none is opened, so no binding file appears.
  if (!host_array_bindings(m)) launcher_binds::open_store(m);
  launcher_binds::load_hotkeys(m);
}

void launcher_binds_refresh(LauncherModel* m) {
  if (m == nullptr || host_array_bindings(m)) return;
  launcher_binds::reload_all_players(m);
}

void launcher_binds_set_button(LauncherModel* m, int player, int row, s32 code) {
  if (m == nullptr) return;
  if (!host_array_bindings(m)) {
    launcher_binds::store_set_button(m, player, row, code);
    return;
  }
  // A code or row out of range leaves the old binding in place.
  if (!host_row(m, player, row) || code < kBindUnbound || code > kBindKeyMax) return;
  m->settings.binding_key[player - 1][row] = code;
}

void launcher_binds_set_pad_button(LauncherModel* m, int player, int row, int kind, int value, int direction) {
  if (m == nullptr) return;
  // This test comes before the one for host arrays. The slot function calls back here for consoles
  // other than the GBA, so the console tests on both sides keep the two from calling each other
  // without end.
  if (console_is(m, "gba")) {
    launcher_binds_set_pad_button_slot(m, player, row, 0, kind, value, direction);
    return;
  }
  if (!host_array_bindings(m)) {
    launcher_binds::store_set_pad_button(m, player, row, kind, value, direction);
    return;
  }
  s32 code = 0;
  if (!host_row(m, player, row) || !pad_code(kind, value, direction, &code)) return;
  m->settings.binding_pad[player - 1][row] = code;
}

void launcher_binds_reset_player(LauncherModel* m, int player) {
  if (m == nullptr || !valid_player(player)) return;
  if (!host_array_bindings(m)) {
    launcher_binds::store_reset_player(m, player);
    return;
  }
  launcher_model_reset_player_bindings(m, player - 1);
}
