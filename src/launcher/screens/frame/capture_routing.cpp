// Capture routing: every event the window takes from its queue reaches a running key, pad, hotkey,
// camera or assist capture before the page, and the captured input is stored through the binding store.
// Presses are swallowed while a capture runs; releases still reach the page so that nothing it saw go
// down stays held there.

#include <SDL3/SDL.h>
#include <strings.h>

#include <cstring>

#include "launcher/binds/binds.hpp"
#include "launcher/model/model.hpp"
#include "launcher/screens/frame/page_frame.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/screens/players/binding_labels.hpp"
#include "launcher/screens/players/input_sources.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/shell/input.hpp"

namespace {

constexpr s32 kAxisThreshold = 20000;
constexpr s32 kChordBase = 1000;
constexpr s32 kMouseBase = 512;
constexpr int kPsxDpadFirst = SDL_GAMEPAD_BUTTON_DPAD_UP;  // up, down, left, right follow in order
constexpr int kPsxDpadLast = SDL_GAMEPAD_BUTTON_DPAD_RIGHT;

const char* console_of(const LauncherModel* m) {
  return m->system_profile != nullptr && m->system_profile->console_id != nullptr ? m->system_profile->console_id
                                                                                  : nullptr;
}

bool console_is(const LauncherModel* m, const char* id) {
  const char* c = console_of(m);
  return c != nullptr && std::strcmp(c, id) == 0;
}

int binding_columns(const LauncherModel* m) {
  return m->system_profile != nullptr ? m->system_profile->binding_columns : 1;
}

int player_number(const LauncherModel* m) {
  const int p = m->config_player;
  return (p >= 0 && p < kLauncherMaxPlayers ? p : 0) + 1;
}

int player_index(const LauncherModel* m) { return player_number(m) - 1; }

bool automap_running() { return s_automap_i >= 0; }

// A binding capture is done: the next row of a map-all walk starts, or the capture ends.
void end_binding_capture(LauncherModel* m) {
  if (m->map_all)
    launcher_model_map_all_advance(m);
  else
    launcher_model_cancel_capture(m);
}

void cancel_every_capture(LauncherModel* m) {
  launcher_model_cancel_capture(m);
  launcher_model_cancel_hk_capture(m);
  launcher_model_cancel_camera_capture(m);
  // The controller page's Auto Map walk would arm its next row on the next frame otherwise.
  s_automap_i = -1;
  s_automap_player = -1;
}

// Key and mouse-button codes outside the host arrays: "ps2" keeps a Primary and an Alternate per row
// in its keyboard grid although its profile lists one column, so it writes by slot like the
// two-column consoles.
void store_key_code(LauncherModel* m, s32 code) {
  const int player = player_number(m);
  if (binding_columns(m) >= 2) {
    if (console_is(m, "n64"))
      launcher_binds_set_field(m, player, m->capture_index, m->capture_slot, 1, code);
    else
      launcher_binds_set_button_slot(m, player, m->capture_index, m->capture_slot, code);
  } else if (console_is(m, "ps2")) {
    launcher_binds_set_button_slot(m, player, m->capture_index, m->capture_slot, code);
  } else {
    launcher_binds_set_button(m, player, m->capture_index, code);
  }
}

void unbind(LauncherModel* m, bool use_model) {
  if (m->camera_capturing) {
    launcher_binds_set_camera(m, m->camera_capture_index, 0);
    launcher_model_cancel_camera_capture(m);
    return;
  }
  if (m->hotkey_capturing && !m->capturing) {
    launcher_binds_set_hotkey(m, m->hotkey_capture_index, 0, 0);
    launcher_model_cancel_hk_capture(m);
    return;
  }
  if (!m->capturing) return;
  const int player = player_number(m);
  if (!m->capture_from_pad) {
    if (use_model) {
      launcher_model_set_captured_key(m, 0);
      if (m->assist_capturing) launcher_binds_set_assist_key(m, m->capture_index, 0);
    } else if (binding_columns(m) >= 2 && console_is(m, "n64")) {
      launcher_binds_set_field(m, player, m->capture_index, m->capture_slot, 0, -1);
    } else {
      store_key_code(m, 0);
    }
  } else if (use_model) {
    launcher_model_set_captured_pad(m, 0);
  } else {
    launcher_binds_set_pad_button_slot(m, player, m->capture_index, m->capture_slot, 0, 0, 0);
  }
  if (m->assist_capturing && m->capture_from_pad)
    launcher_model_cancel_capture(m);
  else
    end_binding_capture(m);
}

void key_down(LauncherModel* m, const SDL_KeyboardEvent& key, bool use_model) {
  if (key.key == SDLK_ESCAPE) {
    cancel_every_capture(m);
    return;
  }
  if (key.key == SDLK_BACKSPACE && !key.repeat) {
    unbind(m, use_model);
    return;
  }
  const s32 code = static_cast<s32>(key.scancode);
  // Scancodes above 511 are not keys SDL reports, and 513..517 stand for the mouse buttons.
  const bool key_code = code >= 1 && code < kMouseBase;
  if (m->camera_capturing) {
    if (!key_code) return;
    launcher_binds_set_camera(m, m->camera_capture_index, code);
    launcher_model_cancel_camera_capture(m);
    return;
  }
  if (m->hotkey_capturing && !m->capturing) {
    if (key.scancode >= SDL_SCANCODE_LCTRL && key.scancode <= SDL_SCANCODE_RGUI) return;  // held as modifiers
    launcher_binds_set_hotkey(m, m->hotkey_capture_index, static_cast<s32>(key.key), key.mod);
    launcher_model_cancel_hk_capture(m);
    return;
  }
  if (!m->capturing || m->capture_from_pad || !key_code) return;
  // One held key fills one row of a walk: its repeats are not new presses.
  if (key.repeat && (m->map_all || automap_running())) return;
  if (use_model) {
    launcher_model_set_captured_key(m, code);
    if (m->assist_capturing) launcher_binds_set_assist_key(m, m->capture_index, code);
  } else {
    store_key_code(m, code);
  }
  end_binding_capture(m);
}

void mouse_down(LauncherModel* m, const SDL_MouseButtonEvent& button) {
  if (!m->capturing || m->capture_from_pad || m->camera_capturing || m->hotkey_capturing) return;
  if (!m->capture_mouse_buttons) return;
  const bool mouse_binding = launcher_mouse_binding(m);
  if (binding_columns(m) < 2 && !mouse_binding) return;
  if (mouse_binding && button.which == SDL_TOUCH_MOUSEID) return;
  if (button.button < 1 || button.button > 5) return;
  const s32 code = kMouseBase + button.button;
  if (m->assist_capturing) {
    launcher_model_set_captured_key(m, code);
    launcher_binds_set_assist_key(m, m->capture_index, code);
  } else {
    store_key_code(m, code);
  }
  end_binding_capture(m);
}

bool pad_accepted(const LauncherModel* m, u32 instance) {
  const s32 accepted = selected_capture_pad_instance(m);
  if (accepted == 0) return !capture_needs_selected_pad(m);
  return static_cast<u32>(accepted) == instance + 1;
}

void pad_button_down(LauncherModel* m, const SDL_GamepadButtonEvent& e, bool use_model) {
  if (m->map_all_wait_rest) {
    capture_release_watch(m, e.which);
    return;
  }
  if (!pad_accepted(m, e.which)) return;
  const int button = e.button;
  if (console_is(m, "psx")) {
    const bool dpad = button >= kPsxDpadFirst && button <= kPsxDpadLast;
    if (m->capture_index >= 0 && m->capture_index <= 3 ? button != m->capture_index + kPsxDpadFirst : dpad) return;
  }
  if (use_model)
    launcher_model_set_captured_pad(m, button + 1);
  else
    launcher_binds_set_pad_button_slot(m, player_number(m), m->capture_index, m->capture_slot, 1, button, 0);
  end_binding_capture(m);
}

void pad_axis(LauncherModel* m, const SDL_GamepadAxisEvent& e, bool use_model) {
  if (!pad_accepted(m, e.which)) return;
  if (m->map_all_wait_rest) {
    capture_release_watch(m, e.which);
    return;
  }
  const s32 value = e.value;
  if (value > -kAxisThreshold && value < kAxisThreshold) return;
  const int axis = e.axis;
  if (console_is(m, "psx") && (m->capture_index < 16 || m->capture_index > 23) && axis <= SDL_GAMEPAD_AXIS_RIGHTY)
    return;
  const bool positive = value > 0;
  if (use_model)
    launcher_model_set_captured_pad(m, 100 + 2 * axis + (positive ? 1 : 0));
  else
    launcher_binds_set_pad_button_slot(m, player_number(m), m->capture_index, m->capture_slot, 2, axis,
                                       positive ? 1 : -1);
  end_binding_capture(m);
}

void assist_pad_event(LauncherModel* m, const SDL_Event& e) {
  if (e.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN) {
    const int button = e.gbutton.button;
    u32 mask = launcher_input_gamepad_button_mask(e.gbutton.which);
    if (button >= 0 && button < 32) mask |= 1u << button;
    if ((mask & (mask - 1)) != 0) {
      launcher_model_set_captured_pad(m, kChordBase + static_cast<s32>(mask));
    } else {
      if (std::strcmp(settings_pad_button_label(button), "select") == 0 && m->capture_index != m->shortcut_mask_entry)
        return;
      launcher_model_set_captured_pad(m, launcher_model_assist_pad_button_capture_binding(m, m->capture_index, button));
    }
    launcher_model_cancel_capture(m);
  } else if (e.type == SDL_EVENT_GAMEPAD_AXIS_MOTION) {
    const s32 value = e.gaxis.value;
    if (value > -kAxisThreshold && value < kAxisThreshold) return;
    launcher_model_set_captured_pad(m, 100 + 2 * e.gaxis.axis + (value > 0 ? 1 : 0));
    launcher_model_cancel_capture(m);
  }
}

bool ends_with_save(const char* path) {
  const std::size_t n = std::strlen(path);
  if (n < 4) return false;
  const char* ext = path + n - 4;
  return strcasecmp(ext, ".sav") == 0 || strcasecmp(ext, ".srm") == 0;
}

// A save file dropped on the Lobby page goes to the host while it sits in a netplay lobby.
bool lobby_save_drop(LauncherModel* m, const SDL_DropEvent& drop) {
  if (m->view != kViewLobby || drop.data == nullptr || drop.data[0] == '\0') return false;
  const TrelkLauncherCHostExt* ext = m->save_panel_hook;
  if (ext == nullptr || ext->switch_off != nullptr || ext->save_drop == nullptr) return false;
  const TrelkLauncherCNetplayCallbacks* np = m->netplay;
  if (np == nullptr || np->in_lobby == nullptr || np->in_lobby(np->context) == 0) return false;
  if (ext->busy != nullptr && ext->busy(ext->context) != 0) return false;
  if (!ends_with_save(drop.data)) return false;
  ext->save_drop(ext->context, drop.data);
  return true;
}

}  // namespace

bool capture_route_event(LauncherModel* m, const SDL_Event* event) {
  if (m == nullptr || event == nullptr) return false;
  const SDL_Event& e = *event;
  if (e.type == SDL_EVENT_DROP_FILE && lobby_save_drop(m, e.drop)) return true;
  if (!m->capturing && !m->hotkey_capturing && !m->camera_capturing) return false;
  const bool psx = console_is(m, "psx");
  const bool use_model = m->cap_host_bindings && !psx;
  switch (e.type) {
    case SDL_EVENT_KEY_DOWN: key_down(m, e.key, use_model || m->assist_capturing); return true;
    case SDL_EVENT_MOUSE_BUTTON_DOWN: mouse_down(m, e.button); return true;
    // Releases reach the page, so the Enter, Space or click that armed the capture does not stay held.
    case SDL_EVENT_KEY_UP:
    case SDL_EVENT_MOUSE_BUTTON_UP: return false;
    case SDL_EVENT_GAMEPAD_BUTTON_UP:
      if (m->capturing && m->capture_from_pad && !m->assist_capturing) capture_release_watch(m, e.gbutton.which);
      return false;
    default: break;
  }
  // A key capture takes nothing from a pad: its B ends the capture as Escape does, so that a person with a
  // pad alone is never left on a capture only a keyboard can end.
  if (e.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN && e.gbutton.button == SDL_GAMEPAD_BUTTON_EAST &&
      !(m->capturing && m->capture_from_pad)) {
    cancel_every_capture(m);
    return true;
  }
  if (m->capturing && m->capture_from_pad) {
    if (m->assist_capturing)
      assist_pad_event(m, e);
    else if (e.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN)
      pad_button_down(m, e.gbutton, use_model);
    else if (e.type == SDL_EVENT_GAMEPAD_AXIS_MOTION)
      pad_axis(m, e.gaxis, use_model);
  }
  return true;
}

void capture_route_poll(LauncherModel* m) {
  if (m == nullptr || !m->capturing || !m->capture_from_pad) return;
  if (m->map_all_wait_rest) {
    const s32 accepted = selected_capture_pad_instance(m);
    if (accepted != 0 && launcher_input_gamepad_at_rest(static_cast<u32>(accepted - 1))) m->map_all_wait_rest = false;
    return;
  }
  // Some d-pads report no button events of their own; a PS1 d-pad row reads the pad's held buttons.
  // An assist capture of the first four actions is not a d-pad row.
  if (m->assist_capturing || !console_is(m, "psx")) return;
  const int index = m->capture_index;
  const int p = player_index(m);
  if (index < 0 || index > 3 || m->gamepad_instance[p] == 0) return;
  const int expect = kPsxDpadFirst + index;
  if ((launcher_input_gamepad_button_mask(static_cast<u32>(m->gamepad_instance[p])) & (1u << expect)) == 0) return;
  launcher_binds_set_pad_button(m, player_number(m), index, 1, expect, 0);
  end_binding_capture(m);
}
