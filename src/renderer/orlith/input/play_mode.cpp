/*
 * Turns one step of keyboard and mouse state into a port's buttons and sticks and into look, move
 * and cycle output. play_step builds a Step for a single call, while the PlayState inside
 * MouseControls carries the lease, mouse capture and earlier key states between calls. Escape and
 * pause are settled first, then a missing keyboard or window; after that a lease of 0 leads to
 * menu navigation and a higher one to play. Each play step uses up one lease, so the caller has to
 * keep renewing it.
 */
#include "renderer/orlith/input/play_mode.hpp"

#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_scancode.h>

#include <cmath>

namespace morvik::keyboard_mouse {
namespace {

constexpr std::uint32_t kLeftButton = 1u << 0;
constexpr std::int32_t kHighestScancode = 511;

bool held(const Binding& b, const bool* keys, std::uint32_t mouse) {
  switch (b.kind) {
    case BindingKind::Key: return keys != nullptr && b.code >= 0 && b.code <= kHighestScancode && keys[b.code];
    // Mouse codes count from 1, so code 1 tests bit 0; the range keeps the shift within 32 bits.
    case BindingKind::Mouse: return b.code >= 1 && b.code <= 32 && (mouse & (1u << (b.code - 1))) != 0;
    default: return false;
  }
}

class Step {
 public:
  Step(MouseControls& controls, MorvikNativeGxPortState& port, const bool* keys, SDL_Window* window,
       std::uint32_t mouse, const MouseCapture& capture)
      : c_(controls),
        p_(controls.play),
        port_(port),
        keys_(keys),
        window_(window),
        mouse_(mouse),
        left_((mouse & kLeftButton) != 0),
        capture_(capture) {}

  void run() {
    if (keys_ != nullptr) {
      // The latch makes one press of Escape toggle the pause once, however long it is held.
      if (!keys_[SDL_SCANCODE_ESCAPE]) {
        p_.escapeLatch = false;
      } else if (!p_.escapeLatch) {
        p_.escapeLatch = true;
        if (p_.lease > 0 || p_.paused) {
          p_.paused = !p_.paused;
          pause_reset();
          return;
        }
      }
    } else {
      p_.escapeLatch = false;
    }
    if (p_.paused) return pause_reset();

    if (keys_ == nullptr) {
      if (window_ == nullptr || !p_.captured) return forget();
      return release();
    }
    const bool confirm = action(kMenuConfirm, mouse_);
    if (window_ == nullptr) return forget();
    if (p_.lease == 0) {
      if (p_.captured) {
        release();
      } else {
        clear_motion();
      }
      return menu_navigation(confirm);
    }
    // A press that toggled the pause has already returned above, so this sees Escape still held on
    // a later step and ends the lease.
    if (keys_[SDL_SCANCODE_ESCAPE]) {
      if (p_.captured) return release();
      clear_motion();
      p_.lease = 0;
      return;
    }
    play(confirm);
  }

 private:
  bool action(Action a, std::uint32_t mouse) const {
    for (const Binding& b : c_.settings.bindings[a]) {
      if (held(b, keys_, mouse)) return true;
    }
    return false;
  }

  void zero_output() {
    p_.output.look_x = 0;
    p_.output.look_y = 0;
    p_.output.move_x = 0;
    p_.output.cycle_step = 0;
  }

  // Look, move, cycle and aiming zeroed; the cycle edges forgotten.
  void clear_motion() {
    zero_output();
    p_.output.aiming = 0;
    p_.previousCyclePrevious = false;
    p_.previousCycleNext = false;
    // A button held now will not pass for a fresh click later.
    p_.lastLeft = left_;
  }

  void forget() {
    p_.captured = false;
    clear_motion();
    p_.lease = 0;
  }

  void release() {
    capture_.set_relative(window_, false);
    forget();
  }

  void neutral() {
    port_ = {};
    // Sticks rest at the centre value, so zeroing the port alone would push them to one end.
    port_.stick_x = port_.stick_y = port_.substick_x = port_.substick_y = kMorvikNativeGxStickCentre;
  }

  void pause_reset() {
    if (p_.captured && window_ != nullptr) capture_.set_relative(window_, false);
    p_.captured = false;
    p_.captureMask = 0;
    p_.previousCyclePrevious = false;
    p_.previousCycleNext = false;
    p_.output.aiming = 0;
    // A confirm key held through the pause must be released before it counts in a menu.
    p_.previousConfirm = true;
    neutral();
    p_.lastLeft = left_;
    zero_output();
    // The lease runs down during a pause too.
    if (p_.lease > 0) --p_.lease;
  }

  void menu_navigation(bool confirm) {
    const bool old = p_.previousConfirm;
    // Stays true only while a confirm carried over from play or a pause is still held. A fresh
    // press leaves it false, so A is reported for as long as the key is down.
    p_.previousConfirm = confirm && old;
    const int dy = action(kForward, mouse_) - action(kBack, mouse_);
    const int dx = action(kStrafeRight, mouse_) - action(kStrafeLeft, mouse_);
    // Gives 228 or 28. Without a direction the port keeps the value it came with.
    if (dy != 0) port_.stick_y = static_cast<std::uint8_t>(128 + 100 * dy);
    if (dx != 0) port_.stick_x = static_cast<std::uint8_t>(128 + 100 * dx);
    if (confirm && !old) port_.buttons |= kMorvikNativeGxPadA;
    if (action(kMenuBack, mouse_)) port_.buttons |= kMorvikNativeGxPadB;
  }

  // Which mouse buttons the bindings see, and whether look runs; a fresh left click captures the mouse.
  std::uint32_t capture_mouse(bool& look) {
    if (p_.captured) {
      p_.lastLeft = left_;
      // The click that captured the mouse stays hidden from the bindings until the button is
      // released, so it does not also trigger an action.
      if (!left_) p_.captureMask = 0;
      look = true;
      return mouse_ & ~std::uint32_t{p_.captureMask};
    }
    look = false;
    if (!left_) {
      p_.lastLeft = false;
      p_.captureMask = 0;
      return 0;
    }
    if (p_.lastLeft) return 0;
    if (capture_.set_relative(window_, true)) {
      p_.captured = true;
      p_.captureMask = kLeftButton;
      float dx = 0, dy = 0;
      // Throws away motion gathered before the capture, which would otherwise turn the view at
      // once.
      capture_.take_motion(dx, dy);
    }
    // Set even when the capture failed, so another try needs a new click.
    p_.lastLeft = true;
    if (!p_.captured) return 0;
    look = true;
    return mouse_ & ~std::uint32_t{p_.captureMask};
  }

  void play(bool confirm) {
    p_.previousConfirm = confirm;
    --p_.lease;
    bool look = false;
    const std::uint32_t mouse = capture_mouse(look);
    const auto is = [&](Action a) { return action(a, mouse); };

    const int dy = is(kForward) - is(kBack);
    const int dx = is(kStrafeRight) - is(kStrafeLeft);
    // The diagonal factor applies only when both axes have a direction; opposite keys cancel. One
    // axis alone reaches 1 or 255.
    const float f = (is(kForward) == is(kBack) || is(kStrafeLeft) == is(kStrafeRight)) ? 1.0f : kDiagonal;
    port_ = {};
    port_.stick_x = static_cast<std::uint8_t>(128 + std::lroundf(127.0f * f * static_cast<float>(dx)));
    port_.stick_y = static_cast<std::uint8_t>(128 + std::lroundf(127.0f * f * static_cast<float>(dy)));
    port_.substick_x = port_.substick_y = kMorvikNativeGxStickCentre;
    p_.output.move_x = f * static_cast<float>(dx);

    const bool alternate = p_.alternate;
    if (alternate ? is(kAlternateB) : is(kJump)) port_.buttons |= kMorvikNativeGxPadB;
    if (is(kFire)) port_.buttons |= kMorvikNativeGxPadA;
    if (alternate ? is(kAlternateY) : is(kMissile)) port_.buttons |= kMorvikNativeGxPadY;
    if (is(kTransform)) port_.buttons |= kMorvikNativeGxPadX;
    p_.output.aiming = 0;
    if (alternate) {
      if (is(kAlternateHold)) {
        port_.buttons |= kMorvikNativeGxPadR;
        port_.trigger_r = 255;
      }
    } else if (is(kLockOn)) {
      p_.output.aiming = 1;
      port_.buttons |= kMorvikNativeGxPadL;
      port_.trigger_l = 255;
    }

    // One direction at a time: up goes before right, left and down.
    if (is(kSelectUp)) {
      port_.substick_y = 255;
    } else if (is(kSelectRight)) {
      port_.substick_x = 255;
    } else if (is(kSelectLeft)) {
      port_.substick_x = 1;
    } else if (is(kSelectDown)) {
      port_.substick_y = 1;
    }
    if (is(kMap)) port_.buttons |= kMorvikNativeGxPadZ;
    if (is(kPause)) port_.buttons |= kMorvikNativeGxPadStart;

    // In alternate mode the edges are forgotten, so a cycle key still held afterwards counts as a
    // new press.
    if (alternate) {
      p_.previousCyclePrevious = false;
      p_.previousCycleNext = false;
    } else {
      const bool next_held = is(kCycleNext);
      const bool back_held = is(kCyclePrevious);
      const bool next = next_held && !p_.previousCycleNext;
      const bool back = back_held && !p_.previousCyclePrevious;
      // Next and previous pressed in the same step cancel out. Without a new press an earlier step
      // value is left in place.
      if (next != back) p_.output.cycle_step = static_cast<std::int32_t>(next) - static_cast<std::int32_t>(back);
      p_.previousCycleNext = next_held;
      p_.previousCyclePrevious = back_held;
    }

    if (look) {
      float mx = 0, my = 0;
      // Motion is taken in alternate mode as well and dropped, so it does not pile up into a jump
      // of the view later.
      capture_.take_motion(mx, my);
      if (!alternate) {
        // Sensitivity is a percentage: 50 halves the angle per mouse count.
        const float s = static_cast<float>(c_.settings.sensitivity) / 100.0f * kLookRadiansPerCount;
        p_.output.look_x -= mx * s;
        p_.output.look_y += my * s * (c_.settings.invert ? 1.0f : -1.0f);
      }
    }
  }

  MouseControls& c_;
  PlayState& p_;
  MorvikNativeGxPortState& port_;
  const bool* keys_;
  SDL_Window* window_;
  std::uint32_t mouse_;
  bool left_;
  const MouseCapture& capture_;
};

}  // namespace

const MouseCapture& sdl_mouse_capture() {
  static constexpr MouseCapture capture{
      [](SDL_Window* window, bool on) { return SDL_SetWindowRelativeMouseMode(window, on); },
      [](float& dx, float& dy) { SDL_GetRelativeMouseState(&dx, &dy); },
  };
  return capture;
}

void play_step(MouseControls& controls, MorvikNativeGxPortState& port, const bool* keys, SDL_Window* window,
               std::uint32_t mouse, const MouseCapture& capture) {
  Step(controls, port, keys, window, mouse, capture).run();
}

}  // namespace morvik::keyboard_mouse
