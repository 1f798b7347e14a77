// The record's lifecycle, the page switch, the launch sequence and the small label tables.
#include <algorithm>
#include <cstdlib>

#include "launcher/model/model.hpp"
#include "launcher/model/model_internal.hpp"

// Frees the buffers the record owns, not the record itself. They must come from malloc or its
// relatives. The pointers are nulled and the counts zeroed, so a second call frees nothing twice.
void launcher_model_release(LauncherModel* m) {
  if (m == nullptr) return;
  lm_cancel_identification(m);
  m->rom_identifying = false;
  std::free(m->content_review_items);
  std::free(m->content_review_answers);
  m->content_review_items = nullptr;
  m->content_review_answers = nullptr;
  m->content_review_count = 0;
  std::free(m->dlc_report);
  m->dlc_report = nullptr;
  m->dlc_report_size = 0;
}

// The cartridge image is persisted even when the caller passes no place for the settings.
void launcher_model_commit(LauncherModel* m, LauncherSettings* out) {
  if (m == nullptr) return;
  if (out != nullptr) *out = m->settings;
  lm_persist_cart_rom(m);
}

// Switches the page and keeps the netplay flags in step. An unknown page number, or the custom
// content page without its needed callbacks, leaves everything unchanged.
void launcher_model_set_view(LauncherModel* m, int view) {
  if (m == nullptr || view < 0 || view > kViewLast) return;
  if (view == kViewCustomContent &&
      (m->custom_content == nullptr || m->custom_content->import == nullptr ||
       m->custom_content->entry_count == nullptr || m->custom_content->entry_get == nullptr)) {
    return;
  }
  // A session that has ended since the last switch takes its lobby selection with it.
  if (m->netplay_session != nullptr && m->netplay_session->kind != 0 && m->netplay != nullptr &&
      m->netplay->in_session != nullptr && m->netplay->in_session(m->netplay->context) == 0) {
    m->selected_lobby = -1;
  }
  // The dashboard ends netplay activity and the four netplay pages begin it, with the callback run
  // only on a change. Other pages, such as the settings, leave the activity as it is.
  if (view == kViewDashboard) {
    if (m->netplay_active) {
      m->netplay_active = false;
      if (m->netplay_activity != nullptr) m->netplay_activity(0);
    }
  } else if (view == kViewNetplay || view == kViewLobby || view == kViewNetplayMode || view == kViewSignIn) {
    if (m->netplay_available && !m->netplay_active) {
      m->netplay_active = true;
      if (m->netplay_activity != nullptr) m->netplay_activity(1);
    }
  }
  // Compares with the page being left, so it must come before the assignment.
  if (m->view == kViewNetplay && view != kViewNetplay) m->netplay_connected = false;
  m->view = view;
}

void launcher_model_open_config(LauncherModel* m, int player) {
  if (m == nullptr) return;
  m->view = kViewController;
  // Out-of-range seats go to the nearest valid one: -1 opens seat 0.
  m->config_player = std::clamp(player, 0, kLauncherMaxPlayers - 1);
}

const char* launcher_model_user_dir(const LauncherModel* m) { return m == nullptr ? "" : m->user_dir; }

// Only an idle record accepts a request, so pressing Play again during a launch changes nothing.
void launcher_model_launch_request(LauncherModel* m) {
  if (m != nullptr && m->launch_state == kLaunchIdle) m->launch_state = kLaunchRequested;
}

bool launcher_model_launch_announced(const LauncherModel* m) { return m != nullptr && m->launch_state != kLaunchIdle; }

// Meant to be polled. The first call after a request only moves to announced and returns false, so
// the caller gets a turn to show the launch. The next returns true, once. A pending exit request
// holds the launch in the announced state.
bool launcher_model_launch_due(LauncherModel* m) {
  if (m == nullptr) return false;
  if (m->launch_state == kLaunchRequested) {
    m->launch_state = kLaunchAnnounced;
    return false;
  }
  if (m->launch_state == kLaunchAnnounced && m->exit_request == kExitNone) {
    m->launch_state = kLaunchDue;
    return true;
  }
  return false;
}

void launcher_model_launch_finish(LauncherModel* m, bool accepted) {
  // A refused launch returns to idle so Play works again; an accepted one stays due, which blocks
  // new requests.
  if (m != nullptr) m->launch_state = accepted ? kLaunchDue : kLaunchIdle;
}

// Returns how far to scroll, positive for down, or 0 to stay. For a view of 0 to 100 and a margin
// of 10, an item at 90 to 120 gives 30, and one at -30 to -10 gives -40.
float launcher_model_scroll_into_view(float item_top, float item_bottom, float visible_top, float visible_bottom,
                                      float margin) {
  const float lo = item_top - margin;
  const float hi = item_bottom + margin;
  if (hi > visible_bottom) {
    // The item overflows both ends of the view, so moving would gain nothing.
    if (lo - visible_top <= 0) return 0;
    // The smaller distance keeps the top of a tall item in sight: an item at 20 to 200 in that
    // view would need 110 but moves only 10.
    return std::min(hi - visible_bottom, lo - visible_top);
  }
  if (lo < visible_top) return lo - visible_top;
  return 0;
}

const char* launcher_model_scale_label(const LauncherModel* m) {
  // One static buffer serves every call, so the next call overwrites the returned text and callers
  // that keep it must copy it. A scale of 0 shows as "1x".
  static char text[16];
  if (m == nullptr) return "";
  std::snprintf(text, sizeof text, "%dx", std::max(m->settings.window_scale, 1));
  return text;
}

const char* launcher_model_freq_label(const LauncherModel* m) {
  static char text[16];
  if (m == nullptr) return "";
  std::snprintf(text, sizeof text, "%d Hz", m->settings.audio_freq);
  return text;
}

// The returned pointer may lead into the record itself, so it lasts only as long as the record and
// its texts stay unchanged.
const char* launcher_model_player_src_label(const LauncherModel* m, int player) {
  if (m == nullptr) return "";
  const int p = std::clamp(player, 0, kLauncherMaxPlayers - 1);
  const bool psx = lm_profile_is(m, "psx");
  switch (m->settings.controller_source[p]) {
    case kSourceKeyboard:
      // Only the first seat can show the mouse, as keyboard_mouse is a single setting.
      return p == 0 && m->cap_keyboard_mouse && m->settings.keyboard_mouse != 0 ? "Keyboard + Mouse" : "Keyboard";
    case kSourceGamepad:
      // The plain label "Gamepad" tells the user nothing, so it counts as no label and the stored
      // name or GUID is tried.
      if (m->gamepad_label[p][0] != '\0' && std::strcmp(m->gamepad_label[p], "Gamepad") != 0) {
        return m->gamepad_label[p];
      }
      if (lm_profile_is(m, "wii")) {
        return m->settings.controller_name[p][0] != '\0' ? m->settings.controller_name[p] : "Gamepad (choose device)";
      }
      return m->settings.controller_guid[p][0] != '\0' ? m->settings.controller_guid[p] : "Gamepad";
    // A saved source that this host or profile does not offer reads as "None", though the setting
    // itself is kept.
    case kSourcePs1Mouse: return m->cap_ps1_mouse && psx ? "PS1 Mouse" : "None";
    case kSourceLightGun: return m->cap_guncon && psx ? "GunCon" : "None";
    default: return "None";
  }
}

const char* launcher_button_name(int index) {
  static constexpr const char* kNames[] = {"Up", "Down", "Left", "Right", "A",     "B",
                                           "X",  "Y",    "L",    "R",     "Start", "Select"};
  // The bound is the length of the table and must change with it.
  return index >= 0 && index < 12 ? kNames[index] : "?";
}

const char* launcher_hotkey_name(int index) {
  static constexpr const char* kHotkeyNames[] = {"Fullscreen",
                                                 "Reset",
                                                 "Pause",
                                                 "Pause (dimmed)",
                                                 "Fast-forward",
                                                 "Window bigger",
                                                 "Window smaller",
                                                 "Volume up",
                                                 "Volume down",
                                                 "FPS readout",
                                                 "Toggle renderer",
                                                 "Solar level up",
                                                 "Solar level down",
                                                 "Resume live solar",
                                                 "Rewind",
                                                 "Save states menu",
                                                 "Open launcher",
                                                 "Fast-forward toggle",
                                                 "Quick save",
                                                 "Quick load",
                                                 "Screenshot"};
  // As with the button names, 21 must match the number of entries.
  return index >= 0 && index < 21 ? kHotkeyNames[index] : "?";
}

const char* launcher_view_name(int index) {
  static constexpr const char* kViewNames[] = {"Dashboard",    "Settings",     "Controller",    "Netplay",
                                               "Mods",         "Assist Tools", "Credits",       "Lobby",
                                               "Netplay mode", "Sign in",      "Custom Content"};
  // The table needs kViewLast + 1 names in page order, so a new page needs its name here.
  return index >= 0 && index <= kViewLast ? kViewNames[index] : "?";
}

// Returns null for an empty or unknown code, so the caller must have its own text for that case.
// The host flag changes the wording of relay_unavailable only.
const char* launcher_model_relay_error_text(const char* code, bool host_flag) {
  if (lm_empty(code)) return nullptr;
  if (std::strcmp(code, "ice_not_connected") == 0) {
    return "Couldn't start: not every player has a connection to the host yet. Wait for each seat to show "
           "connected, remove anyone stuck, and press Play again. Spectators can't join a match carried by the "
           "host.";
  }
  if (std::strcmp(code, "host_relay_unproven") == 0) {
    return "Couldn't start through the host: a guest hasn't proven it can reach you. Wait for every seat to show "
           "connected, then press Play again.";
  }
  if (std::strcmp(code, "host_relay_spectators") == 0) {
    return "A match carried by the host can't include spectators. Remove them and press Play again.";
  }
  if (std::strcmp(code, "relay_unavailable") == 0) {
    return host_flag ? "Couldn't start through the host. A guest has no connection to you yet. Wait for each seat "
                       "to show connected and remove any spectators."
                     : "Couldn't start through the host. A guest can't reach your port, or no public endpoint was "
                       "found. Check port forwarding/UPnP and remove any spectators.";
  }
  return nullptr;
}

int launcher_model_each_cycle_label(const LauncherModel* m, void (*cycle)(LauncherModel*),
                                    const char* (*label)(const LauncherModel*),
                                    void (*emit)(void* user, const char* label), void* user) {
  if (m == nullptr || cycle == nullptr || label == nullptr || emit == nullptr) return 0;
  // The preview walks the cycle on a copy of the record; the real model is never touched.
  static LauncherModel probe;
  // Labels are copied because functions such as launcher_model_scale_label reuse one buffer. Being
  // static, both objects make this function unfit for nested or parallel calls.
  static char seen[64][64];
  // The assignment copies pointers, not what they point to, so a cycle function passed here must
  // change only the record's own fields.
  probe = *m;
  int count = 0;
  const char* text = label(&probe);
  while (true) {
    lm_copy(seen[count], text);
    emit(user, seen[count]);
    ++count;
    cycle(&probe);
    // Stops before a 65th label would run past the table.
    if (count == 64) break;
    text = label(&probe);
    char next[64];
    // The new label is shortened to the same 64 bytes as the stored ones, so an overlong label
    // still matches its earlier copy.
    lm_copy(next, text);
    bool repeated = false;
    // Compares with every earlier label, not just the first, so a cycle that never returns to its
    // start also ends. Labels 1x, 2x, 3x, 1x emit three and return 3.
    for (int i = 0; i < count && !repeated; ++i) repeated = std::strcmp(seen[i], next) == 0;
    if (repeated) break;
  }
  return count;
}
