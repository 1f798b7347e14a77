/*
 * Runs the session's input: start() reads the configuration from environment variables, pump()
 * processes window events and fills the host's status record, and stop() releases everything. With
 * a profile loaded the pad comes from ControllerPorts, with the keyboard-and-mouse mode applied on
 * top of the keyboard's port; without one a built-in keyboard and first-gamepad fallback is used.
 * All of it shares the single SessionInput behind state(), which the two exported functions at the
 * end also read, so their answers reflect the latest pump.
 */
#include "renderer/orlith/input/session_input.hpp"

#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_timer.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "renderer/orlith/environment_text.hpp"
#include "renderer/orlith/gpu/surface.hpp"
#include "renderer/orlith/input/session_pad.hpp"
#include "renderer/orlith/platform.hpp"
#include "renderer/orlith/window/window.hpp"

namespace morvik::session_input {
namespace {

struct SessionInput {
  std::uint64_t lastEventsNs = 0;
  SDL_Gamepad* gamepad = nullptr;  // the fallback mode's gamepad
  gamecube_input::ControllerPorts ports;
  keyboard_mouse::MouseControls mouse;
};

// Built at the first call and kept until the process exits. stop() empties it, so that no gamepad
// is left for the destructor to close at exit.
SessionInput& state() {
  static SessionInput input;
  return input;
}

// Treats a variable set to nothing like one that is not set.
const char* setting(const char* name) {
  const char* value = orlith::environment_text(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

std::filesystem::path utf8_path(const char* text) {
  // Going through char8_t makes the path decode as UTF-8 on Windows too, where a plain char string
  // would be read in the active code page.
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text)));
}

void set_pad(MorvikNativeGxStatus& status, const MorvikNativeGxPortState& pad) {
  status.pad_buttons = pad.buttons;
  status.pad_stick_x = pad.stick_x;
  status.pad_stick_y = pad.stick_y;
  status.pad_substick_x = pad.substick_x;
  status.pad_substick_y = pad.substick_y;
  status.pad_trigger_l = pad.trigger_l;
  status.pad_trigger_r = pad.trigger_r;
  status.reserved0[0] = 0;
  status.reserved0[1] = 0;
}

// The image rectangle as the presentation places it: the presented aspect, or the window's own shape
// before anything was presented, fitted into the window's pixels.
void write_pointer(MorvikNativeGxStatus& status, const PumpPlatform& platform, std::uint64_t presented) {
  float x = 0, y = 0;
  const SDL_MouseButtonFlags buttons = SDL_GetMouseState(&x, &y);
  const OrlithWindowSize size = platform.window_size();
  // The presented aspect packs the width in the upper 32 bits and the height in the lower, so
  // 0x0000000400000003 means 4:3.
  std::uint32_t aspect_width = static_cast<std::uint32_t>(presented >> 32);
  std::uint32_t aspect_height = static_cast<std::uint32_t>(presented);
  if (presented == 0) {
    aspect_width = size.pixelWidth;
    aspect_height = size.pixelHeight;
  }
  // A window without pixels has no image to point at; the pointer then stays invalid, as pump()
  // set it.
  if (aspect_width == 0 || aspect_height == 0) return;
  const orlith::webgpu::Viewport image =
      orlith::webgpu::calculate_present_viewport(size.pixelWidth, size.pixelHeight, aspect_width, aspect_height);
  const Pointer pointer = pointer_over_image(x, y, buttons, size, image);
  if (!pointer.valid) return;
  status.pointer_valid = 1;
  status.pointer_buttons = pointer.buttons;
  status.pointer_x = pointer.x;
  status.pointer_y = pointer.y;
}

// Combines the keyboard with the first gamepad SDL lists. A disconnected gamepad is closed before
// the search, so another one can take over within the same pump.
void fallback_pad(SessionInput& input, MorvikNativeGxStatus& status, const bool* keys) {
  MorvikNativeGxPortState pad = fallback_keyboard(keys);
  if (input.gamepad != nullptr && !SDL_GamepadConnected(input.gamepad)) {
    SDL_CloseGamepad(input.gamepad);
    input.gamepad = nullptr;
  }
  if (input.gamepad == nullptr && SDL_HasGamepad()) {
    int count = 0;
    if (SDL_JoystickID* ids = SDL_GetGamepads(&count)) {
      if (count > 0) input.gamepad = SDL_OpenGamepad(ids[0]);
      SDL_free(ids);
    }
  }
  if (input.gamepad != nullptr) merge_fallback_gamepad(pad, read_gamepad(input.gamepad));
  set_pad(status, pad);
}

}  // namespace

const PumpPlatform& orlith_platform() {
  static constexpr PumpPlatform platform{
      [] { return orlith_update(); },
      [] { return orlith::window::get_sdl_window(); },
      [] { return orlith::window::get_window_size(); },
  };
  return platform;
}

// A hidden session loads nothing. The bindings are looked at just when a profile is set, because
// play mode acts on the profile's keyboard port. A profile or bindings text that is set but cannot
// be loaded throws, so the session does not start with other controls than those asked for.
void start(bool hidden) {
  SessionInput& input = state();
  if (hidden) return;
  const char* profile = setting("MORVIK_CONTROLLER_PROFILE");
  if (profile == nullptr) return;
  if (!gamecube_input::load(utf8_path(profile), input.ports.ports)) {
    throw std::runtime_error("Unable to load the GameCube controller profile");
  }
  input.ports.profileLoaded = true;
  const char* bindings = orlith::environment_text("MORVIK_KEYBOARD_MOUSE");
  if (bindings == nullptr) return;
  std::istringstream text{bindings};
  input.mouse.play.bindingsLoaded = input.mouse.settings.load(text);
  if (!input.mouse.play.bindingsLoaded) throw std::runtime_error("Unable to load Mouse + Keyboard bindings");
  // Read after the bindings, so that loading them cannot replace the stored sensitivity.
  if (const char* file = setting("MORVIK_MOUSE_SENSITIVITY_FILE")) {
    input.mouse.sensitivityFile = utf8_path(file);
    keyboard_mouse::read_sensitivity(input.mouse.sensitivityFile, input.mouse.settings.sensitivity);
  }
}

bool keyboard_mouse_loaded() { return state().mouse.play.bindingsLoaded; }

void pump(bool force, const PumpContext& context, MorvikNativeGxStatus& status) {
  if (!context.initialized) return;
  SessionInput& input = state();
  const PumpPlatform& platform = context.platform != nullptr ? *context.platform : orlith_platform();
  const std::uint64_t now = platform.now_ns != nullptr ? platform.now_ns() : SDL_GetTicksNS();
  // An unforced call that comes too soon leaves the status untouched, so the host keeps the
  // previous values.
  if (!force && now - input.lastEventsNs < kUnforcedPumpIntervalNs) return;
  input.lastEventsNs = now;

  for (const OrlithPlatformEvent* event = platform.update(); event != nullptr && event->type != kOrlithEventEnd;
       ++event) {
    // This is raised and not lowered here, so a close request outlasts later pumps.
    if (event->type == kOrlithEventQuit) status.close_requested = 1;
  }
  // Cleared before the early returns below, so a pointer that left the image or a window that lost
  // focus does not leave old coordinates behind.
  status.pointer_valid = 0;
  status.pointer_buttons = 0;
  status.pointer_x = 0;
  status.pointer_y = 0;
  if (context.hidden) return set_pad(status, kNeutralPad);

  SDL_Window* window = platform.window();
  const bool keyboard_focus = window != nullptr && SDL_GetKeyboardFocus() == window;
  if (keyboard_focus && SDL_GetMouseFocus() == window) write_pointer(status, platform, context.presentedAspect);

  const bool* keys = SDL_GetKeyboardState(nullptr);
  if (!input.ports.profileLoaded) return fallback_pad(input, status, keys);

  const bool* focused_keys = keyboard_focus ? keys : nullptr;
  // The order matters: poll() rewrites every port's state, play_step() then changes the keyboard
  // port's state in place, and set_pad() copies the result last.
  input.ports.poll(focused_keys);
  const int keyboard_port = input.ports.keyboard_port();
  if (keyboard_port >= 0 && input.mouse.play.bindingsLoaded) {
    const std::uint32_t mouse = window != nullptr ? SDL_GetMouseState(nullptr, nullptr) : 0;
    keyboard_mouse::play_step(input.mouse, input.ports.states[static_cast<std::size_t>(keyboard_port)], focused_keys,
                              window, mouse);
  }
  // The status has room for one pad and carries port 0; morvik_native_gx_gamecube_input() hands
  // out all the ports.
  set_pad(status, input.ports.states[0]);
}

void stop() {
  SessionInput& input = state();
  if (input.gamepad != nullptr) SDL_CloseGamepad(input.gamepad);
  input.gamepad = nullptr;
  input.ports.reset();
  input.mouse = {};
  input.lastEventsNs = 0;
}

gamecube_input::ControllerPorts& controller_ports() { return state().ports; }
keyboard_mouse::MouseControls& mouse_controls() { return state().mouse; }

}  // namespace morvik::session_input

// Returns 0 without touching the output when the version differs, the pointer is null or no
// profile is loaded. The copy is bytewise, so the record's port array and ControllerPorts::states
// must keep the same layout.
u32 morvik_native_gx_gamecube_input(s32 version, MorvikNativeGxGamecubeInput* out) {
  const morvik::gamecube_input::ControllerPorts& ports = morvik::session_input::controller_ports();
  if (version != kMorvikNativeGxGamecubeInputVersion || out == nullptr || !ports.profileLoaded) return 0;
  out->connected = ports.connected;
  std::memcpy(out->ports, ports.states.data(), sizeof out->ports);
  return 1;
}

u32 morvik_native_gx_keyboard_mouse(s32 port, u32 flags, MorvikNativeGxKeyboardMouse* out) {
  const int keyboard_port = morvik::session_input::controller_ports().keyboard_port();
  morvik::keyboard_mouse::PlayState& play = morvik::session_input::mouse_controls().play;
  if (keyboard_port < 0 || out == nullptr || port != keyboard_port || !play.bindingsLoaded) return 0;
  // Asking is what keeps play mode alive: each call refills the lease to 6 pumps unless the caller
  // passes the keep flag to look without renewing.
  if ((flags & kMorvikNativeGxKeepLease) == 0) play.lease = morvik::keyboard_mouse::kLeasePumps;
  // The set flag alone selects the normal layout, the alternate flag selects the other, and with
  // neither the current choice stands.
  if (flags & (kMorvikNativeGxSetLayout | kMorvikNativeGxAlternateLayout)) {
    play.alternate = (flags & kMorvikNativeGxAlternateLayout) != 0;
  }
  *out = play.output;
  // Cleared after the copy above, so the caller that takes the look motion receives it once and
  // the next pumps add up from zero. A caller without the flag just peeks.
  if (flags & kMorvikNativeGxTakeLook) {
    play.output.look_x = 0;
    play.output.look_y = 0;
  }
  if (flags & kMorvikNativeGxTakeCycle) play.output.cycle_step = 0;
  return 1;
}
