// A person reading a page with the arrow keys or the d-pad: from the page's first item, Down one move after
// another until the focus goes no further, then Up back until it stops again; the items the focus reached,
// in turn.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "launcher_screen/focus_walk.hpp"
#include "launcher_screen/item_registry.hpp"
#include "launcher_screen/move_key_seen.hpp"

namespace sablon::testing {

// The focus put on `item`, as keys would leave it there; false when its window is gone.
inline bool focus_as_keys_leave_it(const ScreenItem& item) {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = ImGui::FindWindowByID(item.window);
  if (window == nullptr) return false;
  ImGui::FocusWindow(window);
  ImGui::SetFocusID(item.id, window);
  ImGui::SetNavFocusScope(item.scope);
  window->NavRectRel[ImGuiNavLayer_Main] =
      ImGui::WindowRectAbsToRel(window, ImRect(item.x0, item.y0, item.x1, item.y1));
  ImGui::SetNavCursorVisible(true);
  g.NavHighlightItemUnderNav = true;
  return true;
}

// An item's name as a reading lists it: its label, or "(unnamed)".
inline std::string reading_name(const ScreenItem* item) {
  if (item == nullptr) return "(nothing)";
  return item->label.empty() ? "(unnamed)" : item->label;
}

class ReadingWalk {
 public:
  // The items reached by Down from the first item (it first), and by Up from where Down ended (it first).
  std::vector<std::string> down, up;

  // Starts on the page now shown; `move` sends one move, 0 up or 1 down.
  void start(const ItemRegistry& items) {
    down.clear();
    up.clear();
    phase_ = 0;
    first_ = 0;
    for (const auto& item : items.items())
      if (FocusWalk::usable(item) && (item.item_flags & static_cast<int>(ImGuiItemFlags_Disabled)) == 0 &&
          in_page(item)) {
        first_ = item.id;
        break;
      }
  }
  // One frame of the walk; true once both ways have ended. `moving` is true while a sent move is still
  // being taken in (a pad's tap).
  bool frame(const ItemRegistry& items, const std::function<void(int)>& move, bool moving) {
    ImGuiContext& g = *GImGui;
    const ScreenItem* at = FocusWalk::find(items, g.NavId);
    switch (phase_) {
      case 0: {  // the focus put on the first item
        const ScreenItem* first = FocusWalk::find(items, first_);
        if (first == nullptr || !focus_as_keys_leave_it(*first)) return true;
        phase_ = 1;
        wait_ = 0;
        return false;
      }
      case 1:
        if (++wait_ < 3) return false;
        if (g.NavId != first_) return true;
        down.push_back(reading_name(at));
        seen_.assign(1, g.NavId);
        send(move, 1);
        return false;
      default: {
        std::vector<std::string>& list = phase_ == 2 ? down : up;
        // Where the move went, or that it went nowhere, once the window has seen its key come and go.
        const bool landed = key_.landed();
        if (moving || !landed) return false;
        if (key_.lost()) {
          list.push_back("(a key that never reached the window)");
          return true;
        }
        const bool moved = g.NavId != from_;
        if (moved) {
          const bool again = std::find(seen_.begin(), seen_.end(), g.NavId) != seen_.end();
          seen_.push_back(g.NavId);
          list.push_back(reading_name(at));
          if (!again && at != nullptr && list.size() < kMost) {
            send(move, phase_ == 2 ? 1 : 0);
            return false;
          }
        }
        if (phase_ == 3) return true;
        // Down ended: Up from there.
        phase_ = 3;
        seen_.assign(1, g.NavId);
        up.push_back(reading_name(at));
        send(move, 0);
        return false;
      }
    }
  }

 private:
  static bool in_page(const ScreenItem& item) {
    const ImGuiWindow* window = ImGui::FindWindowByID(item.window);
    return window != nullptr && window->RootWindow != nullptr && std::string(window->RootWindow->Name) == "##launcher";
  }
  void send(const std::function<void(int)>& move, int dir) {
    from_ = GImGui->NavId;
    wait_ = 0;
    if (phase_ < 2) phase_ = 2;
    move(dir);
    key_.sent();
  }
  static constexpr std::size_t kMost = 120;
  int phase_ = 0, wait_ = 0;
  u32 first_ = 0, from_ = 0;
  std::vector<u32> seen_;  // the items this way has reached
  MoveKeySeen key_;
};

}  // namespace sablon::testing
