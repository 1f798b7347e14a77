// The page's events as they come in: the batch a frame takes them in (a modifier's change held back to the
// next frame), whether each shows the person using the mouse, and the fullscreen keys. The keys' moves on
// the page are page_keys.cpp's.
#include "launcher/screens/widgets/page_events.hpp"

#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_internal.h>

#include <vector>

#include "launcher/binds/binds.hpp"
#include "launcher/model/model.hpp"
#include "launcher/screens/widgets/page_keys.hpp"
#include "launcher/shell/platform.hpp"

namespace {

// Until the person uses the mouse (moves it over the window or clicks), the focus ring shows wherever the
// focus is, so that what Enter or a pad's A would press is seen from the first frame; once they do, it
// shows only after a key or a pad's button, as Dear ImGui shows it.
bool s_mouse_used = false;
bool s_ring_always_asked = false;  // the setting that keeps the ring shown whatever the mouse does
bool s_pointer_known = false;      // where the pointer entered the window, which is no move of the person's
float s_pointer_x = 0.0f, s_pointer_y = 0.0f;
float s_screen_x = 0.0f, s_screen_y = 0.0f;  // and where it was on the screen then
// The window's place on the screen as of the events taken so far: its moves come among the pointer's
// motions, in the order they happened, so that each motion's place on the screen is its place in the window
// plus this.
SDL_WindowID s_window_id = 0;
int s_window_x = 0, s_window_y = 0;

// A modifier let go in the same batch of events as a key pressed with it held (Shift+Tab with Shift let go
// a little before Tab), or pressed in the batch after a key pressed without it (Tab, then Shift while Tab
// is still down): Dear ImGui would take both in one frame and see the key pressed with the modifier as it
// is at the frame's end, so the modifier's change, and every event after it in the batch, wait for the
// next frame, in their order.
// That order holds for what Dear ImGui takes from events: keys, text, mouse buttons, the wheel, the
// pointer's motion and the window's focus. A pad it does not read from events (its back end asks SDL for the
// pad's buttons and sticks as each frame starts), nor the pointer's place while no button is down and the
// window has the keyboard (asked for likewise): those it sees as they are, held events or not; only the
// page's own use of a held pad event (the focus ring it shows) waits with the batch.
// `s_batch_frame` is the frame the events of the batch come before; `s_batch_mods` the modifiers held by
// the keys pressed in it, `s_batch_pressed` whether it has any key pressed (a modifier's own aside).
std::vector<SDL_Event> s_held_events;
LauncherModel* s_held_model = nullptr;
SDL_Window* s_held_window = nullptr;
int s_batch_frame = -1;
SDL_Keymod s_batch_mods = SDL_KMOD_NONE;
bool s_batch_pressed = false;

// A key that a text box taking the keys would type or edit with: a character, Enter, Tab, Backspace or
// Delete, or the keypad's, with no Ctrl, Alt or system key held.
bool typed_in_a_box(const SDL_KeyboardEvent& key) {
  if (GImGui == nullptr || !ImGui::GetIO().WantTextInput) return false;
  if ((key.mod & (SDL_KMOD_CTRL | SDL_KMOD_ALT | SDL_KMOD_GUI)) != 0) return false;
  return (key.key & SDLK_SCANCODE_MASK) == 0 ||
         (key.scancode >= SDL_SCANCODE_KP_DIVIDE && key.scancode <= SDL_SCANCODE_KP_PERIOD);
}

bool fullscreen_key(const LauncherModel* m, const SDL_KeyboardEvent& key) {
  if (key.key == SDLK_F11 && (key.mod & (SDL_KMOD_CTRL | SDL_KMOD_ALT | SDL_KMOD_SHIFT)) == 0) return true;
  if ((key.key == SDLK_RETURN || key.key == SDLK_KP_ENTER) && (key.mod & SDL_KMOD_ALT) != 0) return true;
  // The person's own Fullscreen key goes to the text box being typed in when it is one the box takes.
  if (m == nullptr || typed_in_a_box(key)) return false;
  return launcher_binds_hotkey_is(m, 0, static_cast<s32>(key.key), key.mod);
}

// The window's place on the screen when `motion` happened: the place its last move taken gave it, else
// its place now, unless a move of it still waits in the queue (the motion came before that move, at a place
// no longer known).
bool window_place_at(const SDL_MouseMotionEvent& motion) {
  if (s_window_id == motion.windowID) return true;
  SDL_Window* window = SDL_GetWindowFromID(motion.windowID);
  if (window == nullptr) return false;
  SDL_Event queued[64];
  const int count = SDL_PeepEvents(queued, 64, SDL_PEEKEVENT, SDL_EVENT_WINDOW_MOVED, SDL_EVENT_WINDOW_MOVED);
  for (int i = 0; i < count; ++i)
    if (queued[i].window.windowID == motion.windowID) return false;
  if (count == 64 || !SDL_GetWindowPosition(window, &s_window_x, &s_window_y)) return false;
  s_window_id = motion.windowID;
  return true;
}

// Whether `event` shows the person using the mouse: a button or the wheel, or the pointer moved from
// where it first met the window (a window that opens under a resting pointer is told where it is). A
// pointer whose place in the window changed only as the window moved or resized under it, still on the
// same spot of the screen, was not moved. Each motion is judged by the place it carries, not by where the
// pointer is when it is taken: a batch of events can hold the window's move and the person's after it.
bool mouse_use(const SDL_Event& event) {
  switch (event.type) {
    case SDL_EVENT_WINDOW_MOUSE_ENTER:
    case SDL_EVENT_WINDOW_MOUSE_LEAVE: s_pointer_known = false; return false;
    case SDL_EVENT_WINDOW_MOVED:
      s_window_id = event.window.windowID;
      s_window_x = event.window.data1;
      s_window_y = event.window.data2;
      return false;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_WHEEL: return true;
    case SDL_EVENT_MOUSE_MOTION: {
      const bool placed = window_place_at(event.motion);
      float screen_x = event.motion.x + static_cast<float>(s_window_x);
      float screen_y = event.motion.y + static_cast<float>(s_window_y);
      if (!s_pointer_known) {
        // Where the pointer first meets the window is read from the screen while no later motion waits, so
        // that it is where this motion says: just after the window opens, SDL's idea of the window's place
        // can lag the window system's. The motions after it are judged by their own places.
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_EVENT_MOUSE_MOTION, SDL_EVENT_MOUSE_MOTION) == 0)
          SDL_GetGlobalMouseState(&screen_x, &screen_y);
        else if (!placed)
          return false;
      } else if (!placed) {
        s_pointer_known = false;
        return false;
      }
      const bool moved = s_pointer_known && (event.motion.x != s_pointer_x || event.motion.y != s_pointer_y) &&
                         (screen_x != s_screen_x || screen_y != s_screen_y);
      s_pointer_known = true;
      s_pointer_x = event.motion.x;
      s_pointer_y = event.motion.y;
      s_screen_x = screen_x;
      s_screen_y = screen_y;
      return moved;
    }
    default: return false;
  }
}

}  // namespace

bool page_window_fullscreen(SDL_Window* window) {
  return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void page_keys_note_mouse(const SDL_Event& event) {
  if (s_mouse_used || GImGui == nullptr || !mouse_use(event)) return;
  s_mouse_used = true;
  ImGui::GetIO().ConfigNavCursorVisibleAlways = s_ring_always_asked;
  ImGui::SetNavCursorVisible(false);
}

void page_events_reset(bool ring_always) {
  s_mouse_used = false;
  s_ring_always_asked = ring_always;
  s_pointer_known = false;
  s_window_id = 0;
  if (GImGui != nullptr) ImGui::GetIO().ConfigNavCursorVisibleAlways = true;
  s_held_events.clear();
  s_batch_frame = -1;
  s_batch_mods = SDL_KMOD_NONE;
}

namespace {

// The modifier bits that a modifier key's own press sets; none for other keys.
SDL_Keymod modifier_of(SDL_Scancode key) {
  switch (key) {
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return SDL_KMOD_SHIFT;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return SDL_KMOD_CTRL;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return SDL_KMOD_ALT;
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI: return SDL_KMOD_GUI;
    default: return SDL_KMOD_NONE;
  }
}

bool take_event(LauncherModel* m, SDL_Window* window, const SDL_Event& event);

// The events held back from the last batch go to the page's keys and Dear ImGui, in their order.
void release_held_events() {
  std::vector<SDL_Event> held;
  held.swap(s_held_events);
  for (SDL_Event& event : held)
    if (!take_event(s_held_model, s_held_window, event)) ImGui_ImplSDL3_ProcessEvent(&event);
}

// A new batch of events begins once a frame has started since the last one.
void start_batch() {
  const int frame = ImGui::GetFrameCount();
  if (frame == s_batch_frame) return;
  release_held_events();
  s_batch_frame = frame;
  s_batch_mods = SDL_KMOD_NONE;
  s_batch_pressed = false;
}

// Whether `event` waits for the next frame (see s_held_events).
bool hold_event(LauncherModel* m, SDL_Window* window, const SDL_Event& event) {
  const bool key = event.type == SDL_EVENT_KEY_DOWN || event.type == SDL_EVENT_KEY_UP;
  start_batch();
  const SDL_Keymod modifier = key ? modifier_of(event.key.scancode) : SDL_KMOD_NONE;
  const bool modifier_changes =
      modifier != SDL_KMOD_NONE &&
      (event.type == SDL_EVENT_KEY_UP ? (s_batch_mods & modifier) != 0 : s_batch_pressed && !event.key.repeat);
  const bool held = !s_held_events.empty() || modifier_changes;
  if (held) {
    s_held_events.push_back(event);
    s_held_model = m;
    s_held_window = window;
    return true;
  }
  if (event.type == SDL_EVENT_KEY_DOWN && modifier == SDL_KMOD_NONE) {
    s_batch_mods |= event.key.mod & (SDL_KMOD_SHIFT | SDL_KMOD_CTRL | SDL_KMOD_ALT | SDL_KMOD_GUI);
    s_batch_pressed = true;
  }
  return false;
}

}  // namespace

void page_keys_frame_begins() {
  if (GImGui == nullptr) return;
  start_batch();
  page_keys_note_frame_keys();
}

bool page_keys_event(LauncherModel* m, SDL_Window* window, const SDL_Event& event) {
  if (GImGui != nullptr && hold_event(m, window, event)) return true;
  return take_event(m, window, event);
}

namespace {

bool take_event(LauncherModel* m, SDL_Window* window, const SDL_Event& event) {
  // Enter, Space and a pad's A press the focused item even while its focus ring is hidden (after the
  // mouse moved, or on a page's first frame): Dear ImGui would only show the ring on such a press.
  const bool press_key =
      event.type == SDL_EVENT_KEY_DOWN && !event.key.repeat && (event.key.mod & SDL_KMOD_ALT) == 0 &&
      (event.key.key == SDLK_RETURN || event.key.key == SDLK_KP_ENTER || event.key.key == SDLK_SPACE);
  // The shoulders, which turn the player tabs, show the ring too: the person is on the pad.
  const bool press_button =
      event.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN &&
      (event.gbutton.button == SDL_GAMEPAD_BUTTON_SOUTH || event.gbutton.button == SDL_GAMEPAD_BUTTON_LEFT_SHOULDER ||
       event.gbutton.button == SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
  if ((press_key || press_button) && GImGui != nullptr && GImGui->NavId != 0) ImGui::SetNavCursorVisible(true);
  // Tab and the arrows go on from the focused item even while Dear ImGui's cursor is hidden (on a page's
  // first frame, where the default focus shows its ring already, or after the mouse moved): Dear ImGui
  // would spend the first press on showing the cursor where it is.
  // (Not while a text box takes the keys: there the arrows move the text's cursor.)
  const bool move_key = event.type == SDL_EVENT_KEY_DOWN && (event.key.mod & (SDL_KMOD_CTRL | SDL_KMOD_ALT)) == 0 &&
                        (GImGui == nullptr || GImGui->ActiveId == 0 || !ImGui::GetIO().WantTextInput) &&
                        (event.key.key == SDLK_TAB || event.key.key == SDLK_UP || event.key.key == SDLK_DOWN ||
                         event.key.key == SDLK_LEFT || event.key.key == SDLK_RIGHT);
  const bool move_button =
      event.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN &&
      (event.gbutton.button == SDL_GAMEPAD_BUTTON_DPAD_UP || event.gbutton.button == SDL_GAMEPAD_BUTTON_DPAD_DOWN ||
       event.gbutton.button == SDL_GAMEPAD_BUTTON_DPAD_LEFT || event.gbutton.button == SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
  if ((move_key || move_button) && GImGui != nullptr && GImGui->NavId != 0 && !GImGui->NavCursorVisible) {
    ImGui::SetNavCursorVisible(true);
    GImGui->NavHighlightItemUnderNav = true;
  }
  return page_keys_fullscreen_event(m, window, event);
}

}  // namespace

bool page_keys_fullscreen_event(const LauncherModel* m, SDL_Window* window, const SDL_Event& event) {
  if (event.type != SDL_EVENT_KEY_DOWN || window == nullptr || !fullscreen_key(m, event.key)) return false;
  if (!event.key.repeat) launcher_platform_set_fullscreen(window, !page_window_fullscreen(window));
  return true;
}
