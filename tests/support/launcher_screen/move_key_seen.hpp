// A move sent to the launcher's window (an arrow key, a d-pad tap), followed through the window's frames:
// done once the frames have seen a move key go down and every one come up again, and then drawn the
// frames in which the move lands. Only then may a walk say that a move went nowhere: however late the
// display delivers a key, no count of frames stands in for its arrival. A key that no frame sees go down in
// a bound of frames far beyond any display's delay never reached the window: that is a fault of its own,
// named by `lost`, rather than a walk that waits for ever.
#pragma once

#include <imgui.h>

namespace sablon::testing {

class MoveKeySeen {
 public:
  // A move was just sent.
  void sent() {
    down_ = false;
    after_ = 0;
    waited_ = 0;
    lost_ = false;
  }
  // Call once on each frame after the move was sent: true once it came and went and has landed, or once
  // it is lost.
  bool landed() {
    if (lost_) return true;
    if (!down_) {
      down_ = any_down();
      lost_ = !down_ && ++waited_ > kMostFrames;
      return lost_;
    }
    if (any_down()) return false;
    return ++after_ > kLandingFrames;
  }
  // Whether the move last sent never reached the window.
  bool lost() const { return lost_; }

 private:
  static bool any_down() {
    for (const ImGuiKey key :
         {ImGuiKey_UpArrow, ImGuiKey_DownArrow, ImGuiKey_LeftArrow, ImGuiKey_RightArrow, ImGuiKey_GamepadDpadUp,
          ImGuiKey_GamepadDpadDown, ImGuiKey_GamepadDpadLeft, ImGuiKey_GamepadDpadRight})
      if (ImGui::IsKeyDown(key)) return true;
    return false;
  }
  // The key's press is taken on the frame that sees it (or, while the page opens, the next one); the
  // move's new focus shows on the frame after.
  static constexpr int kLandingFrames = 2;
  static constexpr int kMostFrames = 600;
  bool down_ = false;
  bool lost_ = false;
  int after_ = 0;
  int waited_ = 0;
};

}  // namespace sablon::testing
