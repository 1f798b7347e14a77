// PADRead and the key latch: each port from its key bindings, its gamepad and its virtual status, then
// blocking and the suppression of buttons still held from before an unblock.
#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_timer.h>
#include <SDL3/SDL_video.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "renderer/orlith/environment_text.hpp"
#include "renderer/orlith/input/device_sensors.hpp"
#include "renderer/orlith/input/mapping_store.hpp"
#include "renderer/orlith/input/pad_state.hpp"

namespace orlith::input {
namespace {

// The low end is -127 and not -128, so a stick's range is the same both ways.
constexpr std::int32_t kStickMin = -127;
constexpr std::int32_t kKeyStick = 127;
constexpr std::int32_t kKeyTrigger = 255;
constexpr std::int32_t kAxisMax = 32767;
// The trigger level reported whenever the port's L or R bit is set, whatever the analog reading
// is.
constexpr std::uint8_t kDigitalTriggerValue = 180;
constexpr std::uint8_t kSuppressedTriggerLevel = 30;
constexpr std::int32_t kHighestMouseCode = -2;  // mouse button 1
constexpr std::int32_t kLowestMouseCode = -6;   // mouse button 5
constexpr std::uint32_t kDeviceRumbleBit = 1u << 31;

// The order matters: read_keyboard takes id / 2 as the stick axis and an even id as its positive
// direction, and treats ids from kTriggerL on as triggers.
enum PadAxis : std::uint16_t {
  kLeftXPlus,
  kLeftXMinus,
  kLeftYPlus,
  kLeftYMinus,
  kRightXPlus,
  kRightXMinus,
  kRightYPlus,
  kRightYMinus,
  kTriggerL,
  kTriggerR,
};

struct ExtButton {
  SDL_GamepadButton button;
  std::uint32_t bit;
};
constexpr std::array<ExtButton, 15> kExtButtonMappings = {{
    {SDL_GAMEPAD_BUTTON_BACK, kPadExtBack},
    {SDL_GAMEPAD_BUTTON_GUIDE, kPadExtGuide},
    {SDL_GAMEPAD_BUTTON_MISC1, kPadExtMisc1},
    {SDL_GAMEPAD_BUTTON_MISC2, kPadExtMisc2},
    {SDL_GAMEPAD_BUTTON_MISC3, kPadExtMisc3},
    {SDL_GAMEPAD_BUTTON_MISC4, kPadExtMisc4},
    {SDL_GAMEPAD_BUTTON_MISC5, kPadExtMisc5},
    {SDL_GAMEPAD_BUTTON_MISC6, kPadExtMisc6},
    {SDL_GAMEPAD_BUTTON_RIGHT_PADDLE1, kPadExtRightPaddle1},
    {SDL_GAMEPAD_BUTTON_LEFT_PADDLE1, kPadExtLeftPaddle1},
    {SDL_GAMEPAD_BUTTON_RIGHT_PADDLE2, kPadExtRightPaddle2},
    {SDL_GAMEPAD_BUTTON_LEFT_PADDLE2, kPadExtLeftPaddle2},
    {SDL_GAMEPAD_BUTTON_RIGHT_STICK, kPadExtRightStick},
    {SDL_GAMEPAD_BUTTON_LEFT_STICK, kPadExtLeftStick},
    {SDL_GAMEPAD_BUTTON_TOUCHPAD, kPadExtTouchpad},
}};

// One snapshot of the keyboard and mouse, taken at the start of a read so that the ports all see
// the same input.
struct Keyboard {
  const bool* keys;
  int count;
  std::uint64_t now;
  SDL_MouseButtonFlags mouse;
};

// A press not yet observed by a read counts as held even if the key is already up. Take a tap down
// at 1000 and up at 1500: the read at 2000 reports it, and the read at 3000 finds it observed with
// 1500 before 3000, so the live key state decides. Mouse codes have no latch.
bool key_held(const PadState& pad, const Keyboard& kb, std::int32_t code) {
  // Code -2 gives button 1 and code -6 gives button 5; -1 fits neither this range nor the key
  // range and is never held.
  if (code >= kLowestMouseCode && code <= kHighestMouseCode) return (kb.mouse & SDL_BUTTON_MASK(-code - 1)) != 0;
  if (code < 0 || code >= kLatchKeys) return false;
  const auto i = static_cast<std::size_t>(code);
  if (pad.latchDownAt[i] != 0) {
    if (!pad.latchObserved[i]) return true;
    // A release stamped at or after this read's time belongs to the next read.
    if (pad.latchUpAt[i] >= kb.now) return true;
  }
  // The count is 0 when SDL gave no key array, so the pointer is not touched then.
  return code < kb.count && kb.keys[code];
}

// The range check turns -1 and out-of-range numbers into "not pressed" before the cast to SDL's
// enum.
bool gamepad_button(SDL_Gamepad* gamepad, std::int32_t button) {
  return button >= 0 && button < SDL_GAMEPAD_BUTTON_COUNT &&
         SDL_GetGamepadButton(gamepad, static_cast<SDL_GamepadButton>(button));
}

std::int32_t gamepad_axis(SDL_Gamepad* gamepad, std::int32_t axis) {
  if (axis < 0 || axis >= SDL_GAMEPAD_AXIS_COUNT) return 0;
  return SDL_GetGamepadAxis(gamepad, static_cast<SDL_GamepadAxis>(axis));
}

std::int8_t stick(std::int32_t value) { return static_cast<std::int8_t>(std::clamp(value, kStickMin, kKeyStick)); }

// The key bindings' contribution; sticks and triggers summed, then clamped.
void read_keyboard(const PadState& pad, const KeyboardPortBindings& bindings, const Keyboard& kb,
                   PADPortStatus& status) {
  for (const KeyButtonBinding& b : bindings.buttons) {
    if (key_held(pad, kb, b.keyCode)) status.button |= b.padButton;
  }
  std::array<std::int32_t, 4> sticks{};  // stick X, stick Y, C-stick X, C-stick Y
  std::array<std::int32_t, 2> triggers{};
  for (const KeyAxisBinding& b : bindings.axes) {
    if (!key_held(pad, kb, b.keyCode)) continue;
    if (b.padAxis < kTriggerL) {
      // Opposite keys cancel to 0. Id 3 (kLeftYMinus) lands on index 1 with -127, and two keys for
      // one direction sum to 254 before the clamp.
      sticks[b.padAxis / 2] += b.padAxis % 2 == 0 ? kKeyStick : -kKeyStick;
    } else if (b.padAxis <= kTriggerR) {
      triggers[b.padAxis - kTriggerL] += kKeyTrigger;
    }
  }
  status.stickX = stick(sticks[0]);
  status.stickY = stick(sticks[1]);
  status.substickX = stick(sticks[2]);
  status.substickY = stick(sticks[3]);
  // The sums never go below 0, so only the upper end needs a limit before the cast to a byte.
  status.triggerL = static_cast<std::uint8_t>(std::min(triggers[0], kKeyTrigger));
  status.triggerR = static_cast<std::uint8_t>(std::min(triggers[1], kKeyTrigger));
}

struct AxisValue {
  std::int32_t value = 0;
  bool fromButton = false;
};

// The first mapping with the id wins, and an id without a mapping reads 0. A button standing in
// for an axis gives either 0 or the full 32767.
AxisValue axis_value(const GameController& controller, std::uint16_t id) {
  for (const PADAxisMapping& m : controller.axisMappings) {
    if (m.padAxis != id) continue;
    if (m.nativeAxis == -1) return {gamepad_button(controller.gamepad, m.nativeButton) ? kAxisMax : 0, true};
    // SDL's axes reach -32768, which a sign of -1 turns into 32768; the limit brings that back to
    // 32767.
    return {std::min(m.sign * gamepad_axis(controller.gamepad, m.nativeAxis), kAxisMax), false};
  }
  return {};
}

// With dead zones on, full deflection gives 127 and values past the zone are not rescaled; with
// them off, it gives 100. For x = 16384 the results are 64 and 50.
std::int32_t stick_byte_x(std::int32_t x, bool dead_zones, std::int32_t dead_zone) {
  if (dead_zones) return std::abs(x) > dead_zone ? x / 256 : 0;
  return static_cast<std::int32_t>(std::lround(static_cast<double>(x) * 100.0 / kAxisMax));
}

std::int32_t stick_byte_y(std::int32_t y, bool dead_zones, std::int32_t dead_zone) {
  if (dead_zones) {
    if (std::abs(y) <= dead_zone) return 0;
    // Y is negated, so a negative input gives a positive stick value. Here -32768 gives 127, while
    // 32767 gives -128, which stick() later limits to -127.
    return static_cast<std::int32_t>(std::floor(static_cast<double>(-y - 1) / 256.0));
  }
  return static_cast<std::int32_t>(std::lround(static_cast<double>(-y) * 100.0 / kAxisMax));
}

// The gamepad's value stands in for the keyboard's only when it is stronger.
void stronger(std::int8_t& current, std::int32_t candidate) {
  // The comparison uses the unclamped candidate, and a tie keeps the current value.
  if (std::abs(candidate) > std::abs(static_cast<std::int32_t>(current))) current = stick(candidate);
}

// The raw value, up to 32767, is what the activation zones are compared with; the byte is what the
// port reports.
struct Trigger {
  std::int32_t value = 0;
  std::uint8_t byte = 0;
};

Trigger trigger(const GameController& controller, std::uint16_t id) {
  const AxisValue v = axis_value(controller, id);
  if (v.fromButton) return {v.value, static_cast<std::uint8_t>(v.value != 0 ? 255 : 0)};
  // Only the positive half of an axis counts as a pull; 32767 / 128 gives 255.
  const std::int32_t value = std::max(0, v.value);
  return {value, static_cast<std::uint8_t>(value / 128)};
}

// Returns the port's rumble bit.
std::uint32_t read_gamepad(GameController& controller, std::uint32_t port, PADPortStatus& status) {
  // Loaded on first use, because the button, axis and dead zone lookups below all read the
  // controller's mapping.
  if (!controller.mappingLoaded) load_mapping(controller);
  SDL_Gamepad* gamepad = controller.gamepad;
  bool l_mapped = false, r_mapped = false;
  for (const PADButtonMapping& m : controller.buttonMappings) {
    if (gamepad_button(gamepad, m.nativeButton)) status.button |= m.padButton;
    // A mapping set to -1 does not count, so trigger emulation still supplies L or R when no
    // gamepad button does.
    if (m.nativeButton != -1) {
      l_mapped |= m.padButton == kMorvikNativeGxPadL;
      r_mapped |= m.padButton == kMorvikNativeGxPadR;
    }
  }
  for (const ExtButton& e : kExtButtonMappings) {
    if (SDL_GetGamepadButton(gamepad, e.button)) status.extButtons |= e.bit;
  }

  const auto v = [&](std::uint16_t id) { return axis_value(controller, id).value; };
  const PADDeadZones& zones = controller.deadZones;
  const bool dz = zones.useDeadzones;
  // Plus and minus mapped to opposite signs of one axis count it twice, hence the halving: at
  // 20000 they read 20000 and -20000, and 40000 / 2 is 20000 again.
  const std::int32_t x = (v(kLeftXPlus) - v(kLeftXMinus)) / 2;
  const std::int32_t y = (v(kLeftYMinus) - v(kLeftYPlus)) / 2;
  const std::int32_t cx = (v(kRightXPlus) - v(kRightXMinus)) / 2;
  const std::int32_t cy = (v(kRightYMinus) - v(kRightYPlus)) / 2;
  stronger(status.stickX, stick_byte_x(x, dz, zones.stickDeadZone));
  stronger(status.stickY, stick_byte_y(y, dz, zones.stickDeadZone));
  stronger(status.substickX, stick_byte_x(cx, dz, zones.substickDeadZone));
  stronger(status.substickY, stick_byte_y(cy, dz, zones.substickDeadZone));

  const Trigger left = trigger(controller, kTriggerL);
  const Trigger right = trigger(controller, kTriggerR);
  // This has to come before the trigger bytes below, which depend on the L and R bits set here. A
  // trigger whose PAD button already has a gamepad button does not press it a second time.
  if (zones.emulateTriggers) {
    if (!l_mapped && left.value > zones.leftTriggerActivationZone) status.button |= kMorvikNativeGxPadL;
    if (!r_mapped && right.value > zones.rightTriggerActivationZone) status.button |= kMorvikNativeGxPadR;
  }
  // The bit may come from a key binding, the gamepad or the emulation; without it the stronger of
  // the gamepad and the keyboard is kept.
  status.triggerL = (status.button & kMorvikNativeGxPadL) ? kDigitalTriggerValue : std::max(left.byte, status.triggerL);
  status.triggerR =
      (status.button & kMorvikNativeGxPadR) ? kDigitalTriggerValue : std::max(right.byte, status.triggerR);

  // A colour change is sent once, on the next read of this gamepad.
  if (controller.hasLed && controller.ledPending) {
    SDL_SetGamepadLED(gamepad, controller.ledRed, controller.ledGreen, controller.ledBlue);
    controller.ledPending = false;
  }
  // Port 0 is the top bit: 0x80000000 for port 0, 0x10000000 for port 3.
  return controller.hasRumble ? 1u << (31 - port) : 0;
}

// Hides buttons held at the first read after an unblock until each is released. If A and B are
// held then, the next read has only B and the one after has A and B again, the reported buttons
// are none, none and A.
void suppress(PadState& pad, std::size_t port, bool start, PADPortStatus& status) {
  const std::uint16_t held = status.button;
  if (start) {
    pad.suppressedButtons[port] = held;
    pad.suppressLeftTrigger[port] = pad.suppressLeftTrigger[port] || status.triggerL > kSuppressedTriggerLevel;
    pad.suppressRightTrigger[port] = pad.suppressRightTrigger[port] || status.triggerR > kSuppressedTriggerLevel;
  }
  // A released button drops out of the set here and cannot come back until the next start.
  pad.suppressedButtons[port] &= held;
  status.button = held & static_cast<std::uint16_t>(~pad.suppressedButtons[port]);
  const auto settle = [](bool& suppressed, std::uint8_t& value) {
    if (!suppressed) return;
    // A suppressed trigger reads 0 until it falls to 30 or less; that reading passes unchanged and
    // ends the suppression. Readings of 200, 25, 200 come out as 0, 25, 200.
    if (value > kSuppressedTriggerLevel) {
      value = 0;
    } else {
      suppressed = false;
    }
  };
  settle(pad.suppressLeftTrigger[port], status.triggerL);
  settle(pad.suppressRightTrigger[port], status.triggerR);
}

void merge_virtual(const PADPortStatus& v, PADPortStatus& status) {
  status.button |= v.button;
  status.extButtons |= v.extButtons;
  stronger(status.stickX, v.stickX);
  stronger(status.stickY, v.stickY);
  stronger(status.substickX, v.substickX);
  stronger(status.substickY, v.substickY);
  status.triggerL = std::max(status.triggerL, v.triggerL);
  status.triggerR = std::max(status.triggerR, v.triggerR);
  status.analogA = std::max(status.analogA, v.analogA);
  status.analogB = std::max(status.analogB, v.analogB);
}

// A line per read on standard error while FERRANT_INPUT_PROBE is set, whenever port 0 or the keys change.
void probe_input(PadState& pad, const Keyboard& kb, const PADPortStatus& port0, bool port0_controller) {
  constexpr std::uint64_t kAlwaysPrinted = 12;
  ProbeState& p = pad.probe;
  // The environment is looked up once; later changes to the variable have no effect.
  if (!p.checked) {
    p.checked = true;
    p.enabled = orlith::environment_text("FERRANT_INPUT_PROBE") != nullptr;
  }
  if (!p.enabled) return;
  ++p.reads;
  int pressed = 0;
  std::array<int, 8> codes{};
  int latched = 0;
  std::array<int, 8> latched_codes{};
  for (int code = 0; code < kLatchKeys; ++code) {
    const bool down = code < kb.count && kb.keys[code];
    // The first eight codes are kept for printing while the count goes on; unused slots print as
    // 0.
    if (down && pressed < 8) codes[static_cast<std::size_t>(pressed)] = code;
    pressed += down;
    if (key_held(pad, kb, code)) {
      if (latched < 8) latched_codes[static_cast<std::size_t>(latched)] = code;
      ++latched;
    }
  }
  const int j = SDL_SCANCODE_J < kb.count && kb.keys[SDL_SCANCODE_J];
  const int ret = SDL_SCANCODE_RETURN < kb.count && kb.keys[SDL_SCANCODE_RETURN];
  // The first 12 reads are printed regardless, and after that only a change gets a line.
  if (p.prints >= kAlwaysPrinted && port0.button == p.lastButtons && pressed == p.lastPressed && j == p.lastJ &&
      ret == p.lastReturn) {
    return;
  }
  p.lastButtons = port0.button;
  p.lastPressed = pressed;
  p.lastJ = j;
  p.lastReturn = ret;
  ++p.prints;
  SDL_Window* keyboard_focus = SDL_GetKeyboardFocus();
  std::fprintf(stderr,
               "[input-probe] print=%llu read=%llu keys=%d kbFocus=%p msFocus=%p flags=0x%llX pressed=%d J=%d "
               "RETURN=%d codes=%d,%d,%d,%d,%d,%d,%d,%d mappingsSet=%d latched=%d "
               "latched_codes=%d,%d,%d,%d,%d,%d,%d,%d port0_button=0x%04X err=%d stick=%d,%d controller=%d\n",
               static_cast<unsigned long long>(p.prints), static_cast<unsigned long long>(p.reads), kb.count,
               static_cast<void*>(keyboard_focus), static_cast<void*>(SDL_GetMouseFocus()),
               static_cast<unsigned long long>(keyboard_focus != nullptr ? SDL_GetWindowFlags(keyboard_focus) : 0),
               pressed, j, ret, codes[0], codes[1], codes[2], codes[3], codes[4], codes[5], codes[6], codes[7],
               pad.keyboard[0].active ? 1 : 0, latched, latched_codes[0], latched_codes[1], latched_codes[2],
               latched_codes[3], latched_codes[4], latched_codes[5], latched_codes[6], latched_codes[7], port0.button,
               port0.err, port0.stickX, port0.stickY, port0_controller ? 1 : 0);
}

}  // namespace
}  // namespace orlith::input

using namespace orlith::input;

// The array must hold kPortCount entries. The result has a bit for each port whose gamepad can
// rumble, and port 0's bit also when the host device can. A null array returns before the latch is
// touched, so pending presses wait for the next read.
std::uint32_t PADRead(PADPortStatus* status) {
  if (status == nullptr) return 0;
  PadState& pad = pad_state();
  if (!pad.keyboardBindingsLoaded) {
    pad.keyboardBindingsLoaded = true;
    load_keyboard_bindings(pad.keyboard);
  }
  int count = 0;
  const bool* keys = SDL_GetKeyboardState(&count);
  const Keyboard kb{keys, keys != nullptr ? count : 0, SDL_GetTicksNS(), SDL_GetMouseState(nullptr, nullptr)};
  // The request is used up by this read even when input has been blocked again in the meantime.
  const bool start_suppressing = pad.suppressHeldOnRead && !pad.blocked;
  pad.suppressHeldOnRead = false;

  std::uint32_t rumble = 0;
  bool port0_controller = false;
  for (std::uint32_t port = 0; port < kPortCount; ++port) {
    PADPortStatus& s = status[port];
    // The sources below merge into the entry with OR and "stronger" rules, so it has to start from
    // zero.
    s = {};
    if (port == 0 && orlith::device::rumble_available()) rumble |= kDeviceRumbleBit;
    GameController* controller = get_controller_for_player(port);
    if (port == 0) port0_controller = controller != nullptr;
    const KeyboardPortBindings& bindings = pad.keyboard[port];
    if (controller == nullptr && !bindings.active) {
      // A port with only a virtual status goes on with a neutral entry and reports no error. One
      // without any source drops its suppression, so it does not carry over to a gamepad connected
      // later.
      if (!pad.virtualActive[port]) {
        s.err = kPadErrNoController;
        pad.suppressedButtons[port] = 0;
        pad.suppressLeftTrigger[port] = false;
        pad.suppressRightTrigger[port] = false;
        continue;
      }
    } else {
      if (bindings.active) read_keyboard(pad, bindings, kb, s);
      if (controller != nullptr) rumble |= read_gamepad(*controller, port, s);
    }
    s.err = kPadErrNone;
    // Blocking comes after the sources are read, so mapping loads, LED changes and rumble bits go
    // on while input is blocked.
    if (pad.blocked) {
      s.button = 0;
      s.stickX = s.stickY = s.substickX = s.substickY = 0;
      s.triggerL = s.triggerR = s.analogA = s.analogB = 0;
    } else {
      suppress(pad, port, start_suppressing, s);
    }
    // Merged last, so virtual input gets past both blocking and suppression.
    if (pad.virtualActive[port]) merge_virtual(pad.virtualStatus[port], s);
  }
  // Has to run before the presses are marked observed, since key_held would otherwise miss taps in
  // the probe's latched list.
  probe_input(pad, kb, status[0], port0_controller);
  // Marked only after the port loop, so a tap reaches every port that binds the key.
  for (std::size_t i = 0; i < kLatchKeys; ++i) {
    if (pad.latchDownAt[i] != 0) pad.latchObserved[i] = true;
  }
  return rumble;
}

void PADLatchKeyEvent(std::int32_t scancode, bool down) {
  if (scancode < 0 || scancode >= kLatchKeys) return;
  PadState& pad = pad_state();
  const auto i = static_cast<std::size_t>(scancode);
  const std::uint64_t now = SDL_GetTicksNS();
  if (down) {
    // 0 stands for "never pressed", so a time of 0 is stored as 1.
    pad.latchDownAt[i] = now != 0 ? now : 1;
    pad.latchUpAt[i] = 0;
    pad.latchObserved[i] = false;
  } else if (pad.latchDownAt[i] != 0) {
    pad.latchUpAt[i] = now;
  }
}
