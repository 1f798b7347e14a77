// A person's gamepad on a launcher window: an SDL virtual pad whose buttons are tapped one at a time
// and whose navigation focus is walked to an item of the registry. A tap holds its button for two
// frames and lets it go for two, so that SDL reports both edges; each frame of a tap belongs to it.
#pragma once

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_joystick.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstddef>

#include "launcher_screen/item_registry.hpp"

namespace sablon::testing {

class PadNavigator {
 public:
  void use(SDL_Joystick* pad) { pad_ = pad; }
  // Call first on every frame: true while a tap takes the frame.
  bool tapping() {
    if (button_ < 0 && axis_ < 0) return false;
    if (++held_ == 2) {
      if (button_ >= 0) SDL_SetJoystickVirtualButton(pad_, button_, false);
      if (axis_ >= 0) SDL_SetJoystickVirtualAxis(pad_, axis_, 0);
    }
    if (held_ < 4) return true;
    button_ = axis_ = -1;
    return false;
  }
  void tap(SDL_GamepadButton button) {
    SDL_SetJoystickVirtualButton(pad_, button, true);
    button_ = button;
    held_ = 0;
    ++taps_;
  }
  // The same for a stick or trigger pushed all the way one way, then let back to the middle.
  void push(SDL_GamepadAxis axis, bool positive) {
    SDL_SetJoystickVirtualAxis(pad_, axis, positive ? SDL_JOYSTICK_AXIS_MAX : SDL_JOYSTICK_AXIS_MIN);
    axis_ = axis;
    held_ = 0;
    ++taps_;
  }
  // One tap towards `target`: true, with no tap, once the navigation focus is on it. The d-pad moves
  // towards it (across on its row, else down or up), A enters the panel that holds it, B
  // leaves a panel that does not (unless the panel shares the page's focus); with the focus on nothing the d-pad is
  // tried all round.
  bool reach(const ItemRegistry& items, const ScreenItem* target) {
    if (target == nullptr) return false;
    const ImGuiContext& g = *GImGui;
    if (g.NavId != 0 && g.NavId == target->id) return true;
    const ScreenItem* at = nullptr;
    for (const auto& item : items.items())
      if (item.id == g.NavId) at = &item;
    const ImVec2 aim(target->centre_x(), target->centre_y());
    if (at == nullptr) {
      static constexpr SDL_GamepadButton kAround[4] = {SDL_GAMEPAD_BUTTON_DPAD_DOWN, SDL_GAMEPAD_BUTTON_DPAD_UP,
                                                       SDL_GAMEPAD_BUTTON_DPAD_LEFT, SDL_GAMEPAD_BUTTON_DPAD_RIGHT};
      tap(kAround[lost_++ % 4]);
      return false;
    }
    for (const ImGuiWindow* w : g.Windows)
      if (w->ChildId == g.NavId && w->Rect().Contains(aim)) {
        tap(SDL_GAMEPAD_BUTTON_SOUTH);
        return false;
      }
    // A panel that shares its page's focus is no panel to leave: the d-pad crosses its border.
    if (g.NavWindow != nullptr && (g.NavWindow->Flags & ImGuiWindowFlags_ChildWindow) != 0 &&
        (g.NavWindow->ChildFlags & ImGuiChildFlags_NavFlattened) == 0 && !g.NavWindow->Rect().Contains(aim)) {
      tap(SDL_GAMEPAD_BUTTON_EAST);
      return false;
    }
    // Beside it, across; else down towards an item below, up towards one above: the d-pad goes down a
    // column to its end and on to the footer, and up from there to the column over it and on to the header.
    // Where the last tap that way left the focus where it was (a header's button with nothing under it that
    // way), across instead.
    const SDL_GamepadButton across =
        aim.x < at->centre_x() ? SDL_GAMEPAD_BUTTON_DPAD_LEFT : SDL_GAMEPAD_BUTTON_DPAD_RIGHT;
    SDL_GamepadButton way = across;
    if (target->y0 >= at->y1 || at->y0 >= target->y1) {
      way = aim.y < at->centre_y() ? SDL_GAMEPAD_BUTTON_DPAD_UP : SDL_GAMEPAD_BUTTON_DPAD_DOWN;
      if (g.NavId == tapped_from_ && way == tapped_) way = across;
    }
    tapped_from_ = g.NavId;
    tapped_ = way;
    tap(way);
    return false;
  }
  int taps() const { return taps_; }

 private:
  SDL_Joystick* pad_ = nullptr;
  int button_ = -1;
  int axis_ = -1;
  int held_ = 0;
  int taps_ = 0;
  int lost_ = 0;
  ImGuiID tapped_from_ = 0;  // the focus when `reach` last tapped, and the way it tapped
  SDL_GamepadButton tapped_ = SDL_GAMEPAD_BUTTON_INVALID;
};

}  // namespace sablon::testing
