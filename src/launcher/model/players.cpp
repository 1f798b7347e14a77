// The player side of the model: seats and tabs, each player's input source and pad type, the
// matching of connected gamepads to the players' remembered ones, and the host's peripheral rows.
#include <algorithm>
#include <bit>
#include <cmath>

#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"

namespace {

// Keeps each player's input source, remembered gamepad and pad type consistent while the user
// edits them or gamepads come and go. The setters validate a request, change the settings in place
// and then let the pad type follow the new source; the queries work their answer out from the same
// state on every call, so no separate cache has to be refreshed.
// launcher_model_sync_physical_sources takes the list of connected gamepads and ties each visible
// seat to one of them. On a one-player model with the mouse on offer, seats 0 and 1 work as a
// pair, one for the mouse and one for the pad.
constexpr const char* kManual = "manual";  // a gamepad without a stable identity

// Pulls any player number into the seat range, so -1 edits seat 0 and a number past the end edits
// the last seat. Callers can index the per-player arrays with the result directly.
int seat(int player) { return std::clamp(player, 0, kLauncherMaxPlayers - 1); }

bool psx(const LauncherModel* m) { return lm_profile_is(m, "psx"); }
bool mouse_offered(const LauncherModel* m) { return m->cap_ps1_mouse && psx(m); }
bool guncon_offered(const LauncherModel* m) { return m->cap_guncon && psx(m); }

bool has_pad_mode_list(const LauncherModel* m) {
  return m->system_profile != nullptr && m->system_profile->pad_modes != nullptr &&
         m->system_profile->pad_mode_count > 0;
}

void clear_device(LauncherModel* m, int p) {
  m->gamepad_instance[p] = 0;
  // A used slot holds the instance id plus one, so 0 is free to mean that no gamepad is tied to
  // the seat.
  m->settings.controller_slot[p] = 0;
  m->gamepad_label[p][0] = '\0';
  m->settings.controller_guid[p][0] = '\0';
}

void follow_pad_type(LauncherModel* m, int p) {
  // The type follows the source only where the host shows the mode buttons and the profile brings
  // no list of its own. Mode 3 is an explicit choice and survives a change of source.
  if (!m->cap_pad_modes || !m->cap_pad_mode_buttons || has_pad_mode_list(m) || m->settings.pad_mode[p] == 3) return;
  // A keyboard forces mode 2 and a gamepad mode 1; with any other source the stored mode stays as
  // it is.
  if (m->settings.controller_source[p] == kSourceKeyboard) m->settings.pad_mode[p] = 2;
  if (m->settings.controller_source[p] == kSourceGamepad) m->settings.pad_mode[p] = 1;
}

void swap_seats_0_1(LauncherModel* m) {
  LauncherSettings& s = m->settings;
  std::swap(s.controller_source[0], s.controller_source[1]);
  std::swap(s.pad_mode[0], s.pad_mode[1]);
  std::swap(s.gamepad_deadzone[0], s.gamepad_deadzone[1]);
  std::swap(s.controller_guid[0], s.controller_guid[1]);
  std::swap(m->gamepad_label[0], m->gamepad_label[1]);
  // The live instance and the saved slot describe the same device, so they have to change seats
  // together.
  std::swap(m->gamepad_instance[0], m->gamepad_instance[1]);
  std::swap(s.controller_slot[0], s.controller_slot[1]);
}

// The null test comes first because mouse_offered reads the model without checking it.
bool mouse_pair(const LauncherModel* m) { return m != nullptr && mouse_offered(m) && m->player_count == 1; }

}  // namespace

int launcher_model_visible_player_count(const LauncherModel* m) {
  if (m == nullptr) return 1;
  if (m->player_count <= 1) {
    // A single player can still fill two ports, with the mouse in one and the pad in the other, so
    // a mouse in either seat makes both seats visible.
    const bool mouse = m->cap_ps1_mouse && (m->settings.controller_source[0] == kSourcePs1Mouse ||
                                            m->settings.controller_source[1] == kSourcePs1Mouse);
    return mouse ? 2 : 1;
  }
  if (m->player_count == 2) return 2;
  // Without the multitap this profile has two ports, so a game for five players still shows two
  // seats until the setting is turned on.
  if (psx(m) && m->settings.multitap == 0) return 2;
  return std::min(m->player_count, kLauncherMaxPlayers);
}

int launcher_model_player_tabs(const LauncherModel* m) {
  if (m == nullptr || m->hide_player_tabs) return 0;
  // A port mask from the host overrides the computed count: mask 0b101 has two bits set and gives
  // two tabs.
  const int count = m->port_mask != 0 ? std::popcount(m->port_mask) : launcher_model_visible_player_count(m);
  // A single tab offers no choice, so it is reported as 0, the same answer as for hidden tabs.
  return count == 1 ? 0 : count;
}

int launcher_model_player_tab(const LauncherModel* m) {
  const int tabs = launcher_model_player_tabs(m);
  // The stored tab is clamped on every read because the number of tabs can shrink after it was
  // set. With tab 3 stored and two tabs left, the answer is 1.
  return tabs == 0 ? 0 : std::clamp(m->player_tab, 0, tabs - 1);
}

void launcher_model_set_player_tab(LauncherModel* m, int tab) {
  // Only the seat range is applied here; launcher_model_player_tab narrows the value to the tabs
  // that exist when it is read.
  if (m != nullptr) m->player_tab = seat(tab);
}

// Tabs are numbered without gaps while ports may have them, so the tab has to be translated. The
// answer is -1 where no port belongs to the tab.
int launcher_model_controller_port(const LauncherModel* m, int tab) {
  if (m == nullptr || tab < 0) return -1;
  if (m->port_mask != 0) {
    int seen = 0;
    for (int bit = 0; bit < 8; ++bit) {
      // seen goes up only on set bits, because the right side of the && is skipped for the others.
      // Mask 0b1010 gives port 1 for tab 0, port 3 for tab 1 and -1 for tab 2.
      if ((m->port_mask & (1u << bit)) != 0 && seen++ == tab) return bit;
    }
    return -1;
  }
  return tab < launcher_model_visible_player_count(m) ? tab : -1;
}

const TrelkLauncherCFixedController* launcher_model_fixed_controller(const LauncherModel* m, int port) {
  if (m == nullptr || m->fixed_controller == nullptr) return nullptr;
  // A fixed controller counts only for its own port and only with a title; otherwise the port is
  // treated as an ordinary one.
  return m->fixed_controller->port == port && !lm_empty(m->fixed_controller->title) ? m->fixed_controller : nullptr;
}

bool launcher_model_dashboard_tabbed(const LauncherModel* m) {
  return m != nullptr && m->system_profile != nullptr && m->system_profile->dashboard_tabbed != 0;
}

int launcher_model_netplay_room_max_players(const LauncherModel* m, bool lan) {
  if (m == nullptr) return 2;
  // netplay is read without a null test, so netplay_available must be set only together with a
  // valid pointer.
  if (m->netplay_available && m->netplay->room_size_for != nullptr) {
    const int answer = m->netplay->room_size_for(m->netplay->context, lan ? 1 : 0, m->player_count);
    // An answer of 1 or less is not a usable room size and falls through to the game's own player
    // count. The result stays between 2 and 8 on both paths.
    if (answer > 1) return std::min(answer, 8);
  }
  return m->player_count > 1 ? std::min(m->player_count, 8) : 2;
}

// Every change of a seat's device goes through here, so source, slot, label and guid change as
// one. An unknown kind above the gamepad leaves the seat untouched unless it is the mouse or the
// light gun.
void launcher_model_set_source(LauncherModel* m, int player, int kind, int instance_id, const char* name,
                               const char* guid) {
  if (m == nullptr) return;
  const int p = seat(player);
  LauncherSettings& s = m->settings;
  // The pointer sources and negative kinds are handled before the range test further down. A
  // pointer the host or the profile does not offer becomes kSourceNone instead of being stored.
  if (kind < 0 || kind == kSourcePs1Mouse || kind == kSourceLightGun) {
    s.controller_source[p] = kind == kSourcePs1Mouse && mouse_offered(m)    ? kSourcePs1Mouse
                             : kind == kSourceLightGun && guncon_offered(m) ? kSourceLightGun
                                                                            : kSourceNone;
    s.controller_identity[p][0] = '\0';
    s.controller_name[p][0] = '\0';
    clear_device(m, p);
  } else if (kind <= kSourceGamepad) {
    s.controller_source[p] = kind;
    // The old identity belongs to the previous device. launcher_model_set_physical_source writes
    // the new one after this call, so the order of the two matters.
    s.controller_identity[p][0] = '\0';
    lm_copy(s.controller_name[p], kind == kSourceGamepad ? name : nullptr);
    if (kind != kSourceGamepad) {
      clear_device(m, p);
    } else {
      if (lm_profile_is(m, "snes")) {
        // One gamepad serves one player.
        for (int q = 0; q < kLauncherMaxPlayers; ++q) {
          // Slots are compared as instance id plus one, so instance 3 is looked for as slot 4. The
          // nested call sets kSourceNone, which does not enter this branch, so the recursion ends
          // after one level.
          if (q != p && s.controller_source[q] == kSourceGamepad && s.controller_slot[q] == instance_id + 1) {
            launcher_model_set_source(m, q, kSourceNone, 0, nullptr, nullptr);
          }
        }
      }
      m->gamepad_instance[p] = instance_id;
      s.controller_slot[p] = instance_id + 1;
      lm_copy(m->gamepad_label[p], lm_empty(name) ? "Gamepad" : name);
      lm_copy(s.controller_guid[p], guid);
    }
  } else {
    return;
  }
  // This runs after the source is stored because the pad type is derived from it.
  follow_pad_type(m, p);
}

// Sets the source of player one. In the mouse pair it also keeps the second seat in step, so that
// choosing the mouse does not cost the player a pad that is already set up.
void launcher_model_set_primary_source(LauncherModel* m, int kind, int instance_id, const char* name,
                                       const char* guid) {
  if (m == nullptr) return;
  LauncherSettings& s = m->settings;
  if (mouse_offered(m) && m->player_count == 1) {
    if (kind == kSourcePs1Mouse) {
      // The mouse already has a seat, and choosing it again must not move it to the other port.
      if (s.controller_source[0] == kSourcePs1Mouse || s.controller_source[1] == kSourcePs1Mouse) return;
      // An occupied seat 0 with an empty seat 1 is moved over before the mouse takes seat 0. A pad
      // in seat 0 thus ends up in seat 1; if both seats were in use, the source in seat 0 is
      // replaced.
      if (s.controller_source[1] == kSourceNone && s.controller_source[0] != kSourceNone) swap_seats_0_1(m);
      launcher_model_set_source(m, 0, kSourcePs1Mouse, 0, nullptr, nullptr);
      return;
    }
    // Choosing another source ends the pair, so a mouse left in seat 1 is released. A mouse in
    // seat 0 needs no such step, as the call below overwrites it.
    if (s.controller_source[1] == kSourcePs1Mouse && s.controller_source[0] != kSourcePs1Mouse) {
      launcher_model_set_source(m, 1, kSourceNone, 0, nullptr, nullptr);
    }
    launcher_model_set_source(m, 0, kind, instance_id, name, guid);
    // The chosen pad may still sit in seat 1 from an earlier move for the mouse, and without this
    // step it would serve both seats. An empty guid is left out because it identifies no pad.
    if (kind == kSourceGamepad && !lm_empty(guid) && s.controller_source[1] == kSourceGamepad &&
        std::strcmp(s.controller_guid[1], guid) == 0) {
      launcher_model_set_source(m, 1, kSourceNone, 0, nullptr, nullptr);
    }
    return;
  }
  launcher_model_set_source(m, 0, kind, instance_id, name, guid);
}

// Ties a seat to one particular connected gamepad. Unlike most setters here it ignores a player
// out of range rather than clamping, so a wrong number cannot rebind another seat.
void launcher_model_set_physical_source(LauncherModel* m, int player, const LauncherInputDevice* device) {
  if (m == nullptr || device == nullptr || player < 0 || player >= kLauncherMaxPlayers) return;
  char name[64];
  char guid[40];
  lm_copy(name, device->name);
  lm_copy(guid, device->guid);
  launcher_model_set_source(m, player, kSourceGamepad, static_cast<int>(device->instance_id), name, guid);
  char identity[65];
  lm_copy(identity, device->identity);
  // A pad without an identity is stored under the kManual marker. The sync then finds it by its
  // slot alone and does not replace the person's choice with a guess.
  lm_copy(m->settings.controller_identity[player], identity[0] != '\0' ? identity : kManual);
}

void launcher_model_cycle_player_src(LauncherModel* m, int player) {
  if (m == nullptr) return;
  const int p = seat(player);
  // Steps through five kinds and wraps from the last to the first. Only the kind and perhaps the
  // pad type change; the remembered device stays for when the cycle returns to the gamepad.
  int kind = (m->settings.controller_source[p] + 1) % 5;
  // The remainder of a negative number is negative or zero in C++, so a bad stored value restarts
  // the cycle at 0.
  if (kind < 0) kind = 0;
  // The order of these two tests matters: a mouse that is not offered moves on to the light gun,
  // which may itself be missing and then ends at kSourceNone.
  if (kind == kSourcePs1Mouse && !mouse_offered(m)) kind = kSourceLightGun;
  if (kind == kSourceLightGun && !guncon_offered(m)) kind = kSourceNone;
  m->settings.controller_source[p] = kind;
  follow_pad_type(m, p);
}

bool launcher_model_mouse_source_available(const LauncherModel* m) { return m != nullptr && mouse_offered(m); }
bool launcher_model_guncon_source_available(const LauncherModel* m) { return m != nullptr && guncon_offered(m); }
bool launcher_model_source_is_pointer(int kind) { return kind == kSourcePs1Mouse || kind == kSourceLightGun; }

void launcher_model_set_mouse_source(LauncherModel* m, bool with_mouse) {
  if (m == nullptr || !m->cap_keyboard_mouse) return;
  LauncherSettings& s = m->settings;
  // Both choices use the keyboard for seat 0; they differ only in the keyboard_mouse flag. Any
  // gamepad tied to the seat is dropped first.
  s.controller_source[0] = kSourceKeyboard;
  s.controller_identity[0][0] = '\0';
  s.controller_name[0][0] = '\0';
  clear_device(m, 0);
  follow_pad_type(m, 0);
  s.keyboard_mouse = with_mouse ? 1 : 0;
}

void launcher_model_set_pad_mode(LauncherModel* m, int player, int mode) {
  if (m == nullptr || !m->cap_pad_modes || !m->cap_pad_mode_buttons) return;
  const int p = seat(player);
  s32& stored = m->settings.pad_mode[p];
  if (m->system_profile != nullptr) {
    // Mode 3 is tested before the profile's list, so it is accepted even when the list does not
    // contain it.
    if (mode == 3 && m->cap_negcon && psx(m)) {
      stored = 3;
      return;
    }
    if (has_pad_mode_list(m)) {
      for (int i = 0; i < m->system_profile->pad_mode_count; ++i) {
        // With a list from the profile, a mode it does not contain is ignored and the stored one
        // stays.
        if (m->system_profile->pad_modes[i].mode == mode) stored = mode;
      }
      return;
    }
  }
  if (mode == 3) return;
  // A keyboard seat accepts mode 2 alone, the same mode follow_pad_type gives it.
  if (m->settings.controller_source[p] == kSourceKeyboard) {
    if (mode == 2) stored = 2;
    return;
  }
  // A negative mode means the default of 1, and the rest is held to 1 or 2: 0 becomes 1 and 7
  // becomes 2.
  stored = mode < 0 ? 1 : std::clamp(mode, 1, 2);
}

bool launcher_model_negcon_mode_available(const LauncherModel* m) { return m != nullptr && m->cap_negcon && psx(m); }

int launcher_model_active_button_count(const LauncherModel* m, int player) {
  if (m == nullptr) return 0;
  // Without a profile 12 buttons are assumed. A profile replaces that number, and the entry for
  // the player's current mode replaces it again.
  int n = 12;
  if (const LauncherSystemProfile* profile = m->system_profile) {
    n = profile->button_count;
    if (has_pad_mode_list(m)) {
      const s32 mode = m->settings.pad_mode[seat(player)];
      for (int i = 0; i < profile->pad_mode_count; ++i) {
        if (profile->pad_modes[i].mode == mode) n = profile->pad_modes[i].button_count;
      }
    }
  }
  // The host's extra buttons are added last, and the sum is limited to the number of binding rows.
  return std::clamp(n + m->extra_button_count, 0, kLauncherBindingRows);
}

const char* launcher_model_button_label(const LauncherModel* m, int row) {
  if (m == nullptr || m->system_profile == nullptr || row < 0) return "?";
  const LauncherSystemProfile* profile = m->system_profile;
  const char* label = nullptr;
  // Rows run through the profile's buttons first and the host's extras after them. With 14 profile
  // buttons, row 15 is extra label 1.
  if (row < profile->button_count) {
    if (profile->buttons != nullptr) label = profile->buttons[row].label;
  } else if (row - profile->button_count < m->extra_button_count && m->extra_button_labels != nullptr) {
    label = m->extra_button_labels[row - profile->button_count];
  }
  return label != nullptr ? label : "?";
}

void launcher_model_set_deadzone(LauncherModel* m, int player, int percent) {
  if (m != nullptr) m->settings.gamepad_deadzone[seat(player)] = std::clamp(percent, 0, 100);
}

void launcher_model_deadzone_delta(LauncherModel* m, int player, int delta) {
  if (m == nullptr) return;
  s32& value = m->settings.gamepad_deadzone[seat(player)];
  // The sum is formed in 64 bits so that a huge delta cannot overflow before the clamp. A value of
  // 95 with a delta of 10 ends at 100.
  value = static_cast<s32>(std::clamp<s64>(static_cast<s64>(value) + delta, 0, 100));
}

bool launcher_model_mouse_pair_available(const LauncherModel* m) { return mouse_pair(m); }

// The answer is a port number counted from 1, with 0 for no mouse, whereas
// launcher_model_mouse_pair_pad_seat returns a seat counted from 0.
int launcher_model_mouse_pair_port(const LauncherModel* m) {
  if (!mouse_pair(m)) return 0;
  if (m->settings.controller_source[0] == kSourcePs1Mouse) return 1;
  return m->settings.controller_source[1] == kSourcePs1Mouse ? 2 : 0;
}

int launcher_model_mouse_pair_pad_seat(const LauncherModel* m) {
  if (!mouse_pair(m)) return -1;
  // The pad's seat is the one opposite the mouse, whether or not a pad is set there yet.
  if (m->settings.controller_source[0] == kSourcePs1Mouse) return 1;
  return m->settings.controller_source[1] == kSourcePs1Mouse ? 0 : -1;
}

void launcher_model_set_mouse_pair_port(LauncherModel* m, int port) {
  if (!mouse_pair(m)) return;
  const int current = launcher_model_mouse_pair_port(m);
  // The mouse changes port by swapping the seats, so the pad takes the port it leaves. Asking for
  // the port it is already in does nothing.
  if ((port == 1 || port == 2) && port != current) swap_seats_0_1(m);
}

float launcher_model_set_mouse_sensitivity(LauncherModel* m, float value) {
  if (m == nullptr) return 0.0f;
  // NaN is caught first because its comparisons are all false and std::clamp would hand it back
  // unchanged. The stored value is returned so that the caller can show what was really set.
  m->settings.mouse_sensitivity = std::isnan(value) ? 0.01f : std::clamp(value, 0.01f, 0.5f);
  return m->settings.mouse_sensitivity;
}

void launcher_model_toggle_mouse_invert_x(LauncherModel* m) {
  if (m != nullptr) m->settings.mouse_invert_x = m->settings.mouse_invert_x != 0 ? 0 : 1;
}

void launcher_model_toggle_mouse_invert_y(LauncherModel* m) {
  if (m != nullptr) m->settings.mouse_invert_y = m->settings.mouse_invert_y != 0 ? 0 : 1;
}

void launcher_model_set_mouse_bind(LauncherModel* m, int button, int code) {
  // Three buttons can be bound, 0 to 2, and every negative code is stored as -1 so that an unbound
  // button has one form.
  if (m != nullptr && button >= 0 && button <= 2) m->settings.mouse_bind[button] = code < 0 ? -1 : code;
}

void launcher_model_set_gyro_sensitivity(LauncherModel* m, float value) {
  if (m != nullptr && m->cap_gyro)
    m->settings.gyro_sensitivity = std::isnan(value) ? 0.25f : std::clamp(value, 0.25f, 4.0f);
}

bool launcher_model_virtual_stylus_available(const LauncherModel* m) { return m != nullptr && m->cap_virtual_stylus; }

bool launcher_model_virtual_stylus_enabled(const LauncherModel* m) {
  // The setting is judged by its sign: 0 and above count as on, so a zeroed setting is on too.
  return launcher_model_virtual_stylus_available(m) && m->settings.virtual_stylus >= 0;
}

void launcher_model_toggle_virtual_stylus(LauncherModel* m) {
  // The toggle writes 1 or -1, never 0. From 0, which counts as on, it goes to -1.
  if (launcher_model_virtual_stylus_available(m)) m->settings.virtual_stylus = m->settings.virtual_stylus < 0 ? 1 : -1;
}

bool launcher_model_multitap_analog_available(const LauncherModel* m) {
  // The option disappears when the person cannot change the pad mode and the host's default is
  // mode 2.
  return m != nullptr && m->player_count > 2 && psx(m) && !(!m->cap_pad_mode_buttons && m->default_pad_mode == 2);
}

bool launcher_model_multitap_analog_enabled(const LauncherModel* m) {
  return launcher_model_multitap_analog_available(m) && m->settings.multitap_analog != 0;
}

void launcher_model_toggle_multitap_analog(LauncherModel* m) {
  if (launcher_model_multitap_analog_available(m))
    m->settings.multitap_analog = m->settings.multitap_analog != 0 ? 0 : 1;
}

void launcher_model_request_skip_toggle(LauncherModel* m) {
  if (m == nullptr) return;
  // Turning the option off takes effect at once. Turning it on only opens the confirmation, and
  // the setting changes in launcher_model_skip_confirm.
  if (m->settings.skip_launcher != 0) {
    m->settings.skip_launcher = 0;
  } else {
    m->skip_confirm_open = true;
  }
}

void launcher_model_skip_confirm(LauncherModel* m) {
  if (m == nullptr) return;
  m->settings.skip_launcher = 1;
  m->skip_confirm_open = false;
}

void launcher_model_skip_cancel(LauncherModel* m) {
  if (m != nullptr) m->skip_confirm_open = false;
}

// Tries the strongest evidence first: the saved slot, then the identity, then the guid or a lone
// gamepad. A seat with no clear match stays unbound but keeps its settings, so its pad is
// recognised when it comes back. An empty list is valid input and unbinds every visible seat.
void launcher_model_sync_physical_sources(LauncherModel* m, const LauncherInputDevice* devices, int count) {
  if (m == nullptr || devices == nullptr || count < 0 || count > kLauncherMaxPads) return;
  LauncherSettings& s = m->settings;
  const int seats = launcher_model_visible_player_count(m);
  for (int p = 0; p < seats; ++p) {
    // The live instance is cleared before anything is matched, so a pad that was unplugged does
    // not stay in use.
    m->gamepad_instance[p] = 0;
    if (s.controller_source[p] != kSourceGamepad) continue;
    const s32 slot = s.controller_slot[p];
    const char* guid = s.controller_guid[p];
    const char* ident = s.controller_identity[p];
    const bool manual = std::strcmp(ident, kManual) == 0;
    // The manual marker is not an identity to search for, so such a seat skips the identity search
    // below.
    const bool real_ident = ident[0] != '\0' && !manual;
    auto same = [](const char* a, const char* b) { return std::strncmp(a, b, 64) == 0; };
    int candidate = -1;
    bool slot_matched = false;
    if (slot != 0) {
      for (int i = 0; i < count && candidate < 0; ++i) {
        const LauncherInputDevice& d = devices[i];
        // The slot number alone is not enough: a stored guid and a real identity must agree with
        // the device as well. Widening to 64 bits keeps the subtraction from overflowing.
        if (static_cast<s64>(d.instance_id) == static_cast<s64>(slot) - 1 && (guid[0] == '\0' || same(d.guid, guid)) &&
            (!real_ident || same(d.identity, ident))) {
          candidate = i;
          slot_matched = true;
        }
      }
    }
    if (!slot_matched && real_ident) {
      int matches = 0;
      for (int i = 0; i < count; ++i) {
        if (same(devices[i].identity, ident) && (guid[0] == '\0' || same(devices[i].guid, guid))) {
          ++matches;
          candidate = i;
        }
      }
      // Exactly one device may match. Two pads with the same identity leave the choice to the
      // person.
      if (matches != 1) candidate = -1;
    } else if (!slot_matched && ident[0] == '\0' && slot == 0) {
      if (guid[0] != '\0') {
        int matches = 0;
        for (int i = 0; i < count; ++i) {
          if (same(devices[i].guid, guid)) {
            ++matches;
            candidate = i;
          }
        }
        if (matches != 1) candidate = -1;
      } else if (count == 1) {
        candidate = 0;
      }
      for (int q = 0; q < seats && candidate >= 0; ++q) {
        // Another gamepad seat with the same guid has an equal claim, so neither seat gets the pad
        // by guessing. Two empty guids are equal too: with two new gamepad seats and one pad, both
        // stay unbound.
        if (q != p && s.controller_source[q] == kSourceGamepad && same(s.controller_guid[q], guid)) candidate = -1;
      }
    }
    // Only earlier seats are checked, because later ones still hold instances from the previous
    // sync. The lower seat keeps a pad that both would match.
    for (int q = 0; q < p && candidate >= 0; ++q) {
      if (s.controller_source[q] == kSourceGamepad &&
          m->gamepad_instance[q] == static_cast<s32>(devices[candidate].instance_id) && m->gamepad_instance[q] != 0) {
        candidate = -1;
      }
    }
    if (candidate < 0) {
      // The label falls back to the remembered name, so the person can see which pad is missing.
      lm_copy(m->gamepad_label[p], s.controller_name[p][0] != '\0' ? s.controller_name[p] : "Gamepad (choose device)");
      continue;
    }
    const LauncherInputDevice& d = devices[candidate];
    m->gamepad_instance[p] = static_cast<s32>(d.instance_id);
    s.controller_slot[p] = static_cast<s32>(d.instance_id) + 1;
    // The identity is filled in only when the seat has none; a stored one, including the manual
    // marker, is kept.
    if (ident[0] == '\0') {
      char identity[65];
      lm_copy(identity, d.identity);
      lm_copy(s.controller_identity[p], identity[0] != '\0' ? identity : kManual);
    }
    char name[64];
    lm_copy(name, d.name);
    lm_copy(s.controller_name[p], name);
    int same_name = 0;
    int position = 0;
    for (int i = 0; i < count; ++i) {
      if (same(devices[i].name, name)) {
        ++same_name;
        // The position is the running count of equal names when the chosen device is reached. Of
        // two pads called "Pad", the second in the list is shown as "Pad (2)".
        if (i == candidate) position = same_name;
      }
    }
    if (name[0] == '\0') {
      lm_copy(m->gamepad_label[p], "Gamepad");
    } else if (same_name > 1) {
      char label[96];
      std::snprintf(label, sizeof label, "%s (%d)", name, position);
      lm_copy(m->gamepad_label[p], label);
    } else {
      lm_copy(m->gamepad_label[p], name);
    }
  }
}

bool launcher_model_set_peripheral(LauncherModel* m, int row, const TrelkLauncherCPeripheralConfig* config) {
  if (m == nullptr || m->peripherals == nullptr || m->peripheral_attach == nullptr || config == nullptr || row < 0 ||
      row >= m->peripheral_count) {
    return false;
  }
  TrelkLauncherCPeripheralRow& r = m->peripherals[row];
  // The path has to end inside its own array before it may be read as a string, so the terminator
  // is looked for within that size.
  const bool terminated = std::memchr(config->path, '\0', sizeof config->path) != nullptr;
  const bool valid = r.choices != nullptr && config->choice >= 0 && config->choice < r.choice_count && terminated &&
                     (r.choices[config->choice].needs_image == 0 || config->path[0] != '\0');
  if (!valid) {
    lm_copy(r.error, "Select a valid device and image first.");
    return false;
  }
  // The error is emptied before the call, so any text found afterwards came from this attempt.
  r.error[0] = '\0';
  if (m->peripheral_attach(m->peripheral_context, row, config, r.error, sizeof r.error) == 0) {
    // The callback writes into a fixed buffer, and the last byte is set so that the text ends even
    // if the callback filled it completely.
    r.error[sizeof r.error - 1] = '\0';
    if (r.error[0] == '\0') lm_copy(r.error, "The device could not be attached.");
    return false;
  }
  // The configuration is recorded only once the device is attached; after a failure the row keeps
  // the last one that worked.
  r.config = *config;
  r.applied = 1;
  return true;
}
