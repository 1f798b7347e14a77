// A walk of every arrow or d-pad move on the page a launcher window shows: from each control of the page,
// scrolled into sight and focused as keys would leave it, one move in each of the four directions, and
// where it landed. A move lands on nothing usable when the focus ends on no item, on a panel rather than an
// item in it, or on an item out of sight.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "launcher_screen/item_registry.hpp"
#include "launcher_screen/move_key_seen.hpp"

namespace sablon::testing {

class FocusWalk {
 public:
  // Where each move went: "FROM -dir-> TO" for each that landed on nothing usable.
  std::vector<std::string> faults;
  int moves = 0;
  // Where each move went, by "PAGE: FROM -DIR->".
  std::map<std::string, std::string> went;

  // An item that a move may land on: a control of the frame, not a panel or a window's title, drawn
  // whole inside its window and the window's frame.
  static bool usable(const ScreenItem& item) {
    if (!control(item)) return false;
    const ImGuiWindow* window = ImGui::FindWindowByID(item.window);
    const ImRect clip = window->InnerClipRect;
    const ImVec2 size = ImGui::GetMainViewport()->Size;
    return item.x1 > item.x0 && item.y1 > item.y0 && item.x0 >= 0 && item.y0 >= 0 && item.x1 <= size.x &&
           item.y1 <= size.y && clip.Contains(ImVec2(item.centre_x(), item.centre_y()));
  }
  // A control a move may start from, in sight or not.
  static bool control(const ScreenItem& item) {
    if (item.id == 0 || (item.item_flags & static_cast<int>(ImGuiItemFlags_NoNav)) != 0) return false;
    if (ImGui::FindWindowByID(item.id) != nullptr) return false;  // a window's own item: its title bar
    for (const ImGuiWindow* w : GImGui->Windows)
      if (w->ChildId == item.id) return false;  // a panel, not an item in it
    const ImGuiWindow* window = ImGui::FindWindowByID(item.window);
    return window != nullptr && window->WasActive;
  }
  static const ScreenItem* find(const ItemRegistry& items, u32 id) {
    const ScreenItem* found = nullptr;
    for (const auto& item : items.items())
      if (item.id != 0 && item.id == id) found = &item;
    return found;
  }
  static std::string name(const ScreenItem& item) {
    return item.label.empty() ? "(unnamed " + std::to_string(item.id) + ")" : item.label;
  }

  // Starts a walk of the page now shown; `move` sends one move in direction 0..3 (up, down, left, right).
  void start(const ItemRegistry& items, std::string page_name) {
    page = std::move(page_name);
    starts.clear();
    for (const auto& item : items.items())
      if (control(item) && (item.item_flags & static_cast<int>(ImGuiItemFlags_Disabled)) == 0) starts.push_back(item);
    // The page's default focus, disabled or not (PLAY before a game is installed).
    if (const ScreenItem* at = find(items, GImGui->NavId);
        at != nullptr && control(*at) && (at->item_flags & static_cast<int>(ImGuiItemFlags_Disabled)) != 0)
      starts.push_back(*at);
    next = 0;
    phase = 0;
    roamed = 0;
    roam_wait = -1;
  }
  // After the walk, a person's wander: moves one after another from where the last one landed, in a fixed
  // mixed order, so that what the focus remembers of the moves before (the column it came down) counts.
  bool roam(const ItemRegistry& items, const std::function<void(int)>& move, bool moving) {
    static constexpr const char* kDir[4] = {"up", "down", "left", "right"};
    static constexpr int kOrder[16] = {1, 1, 3, 1, 0, 2, 1, 1, 3, 3, 0, 0, 1, 2, 1, 0};
    if (roamed >= kRoamMoves) return true;
    if (roam_wait >= 0) {
      // Where the move went, once the window has seen its key come and go.
      const bool landed = key_.landed();
      if (moving || !landed) return false;
      const ScreenItem* to = find(items, GImGui->NavId);
      if (key_.lost())
        faults.push_back(page + ": a move from " + roam_from + " never reached the window (wandering)");
      else if (to == nullptr || !usable(*to))
        faults.push_back(page + ": " + roam_from + " -" + kDir[kOrder[(roamed - 1) % 16]] + "-> " +
                         (to == nullptr ? std::string("nothing") : name(*to)) + " (wandering)");
      roam_wait = -1;
      return false;
    }
    const ScreenItem* at = find(items, GImGui->NavId);
    roam_from = at != nullptr ? name(*at) : "nothing";
    move(kOrder[roamed % 16]);
    key_.sent();
    ++roamed;
    ++moves;
    roam_wait = 0;
    return false;
  }
  // One frame of the walk; true once every move has been tried. `moving` is true while a sent move is
  // still being taken in (a pad's tap).
  bool frame(const ItemRegistry& items, const std::function<void(int)>& move, bool moving) {
    ImGuiContext& g = *GImGui;
    static constexpr const char* kDir[4] = {"up", "down", "left", "right"};
    if (next >= starts.size() * 4) return roam(items, move, moving);
    const ScreenItem& from = starts[next / 4];
    switch (phase) {
      case 0: {  // the item scrolled into sight, as a walk to it would bring it
        ImGuiWindow* window = ImGui::FindWindowByID(from.window);
        if (const ScreenItem* now = find(items, from.id); now != nullptr && window != nullptr)
          ImGui::ScrollToRectEx(window, ImRect(now->x0, now->y0, now->x1, now->y1), ImGuiScrollFlags_None);
        phase = 1;
        wait = 0;
        return false;
      }
      case 1: {  // the focus put on it, as keys would leave it there
        if (++wait < 3) return false;
        ImGuiWindow* window = ImGui::FindWindowByID(from.window);
        const ScreenItem* now = find(items, from.id);
        if (window == nullptr || now == nullptr || !usable(*now)) {  // gone, or never in sight: not a start
          next = (next / 4 + 1) * 4;
          phase = 0;
          return false;
        }
        ImGui::FocusWindow(window);
        ImGui::SetFocusID(now->id, window);
        ImGui::SetNavFocusScope(now->scope);
        // The move starts from the item's own rectangle, as after a move that landed on it.
        window->NavRectRel[ImGuiNavLayer_Main] =
            ImGui::WindowRectAbsToRel(window, ImRect(now->x0, now->y0, now->x1, now->y1));
        ImGui::SetNavCursorVisible(true);
        g.NavHighlightItemUnderNav = true;
        phase = 2;
        return false;
      }
      case 2:
        if (g.NavId != from.id) {  // the item went (a page that changed): not a move
          ++next;
          phase = 0;
          return false;
        }
        move(static_cast<int>(next % 4));
        key_.sent();
        ++moves;
        phase = 3;
        return false;
      default: {
        const bool landed = key_.landed();
        if (moving || !landed) return false;
        const ScreenItem* to = find(items, g.NavId);
        went[page + ": " + name(from) + " -" + kDir[next % 4] + "->"] = to != nullptr ? name(*to) : "";
        if (key_.lost())
          faults.push_back(page + ": " + name(from) + " -" + kDir[next % 4] + "-> never reached the window");
        else if (to == nullptr || !usable(*to))
          faults.push_back(page + ": " + name(from) + " -" + kDir[next % 4] + "-> " +
                           (to == nullptr ? std::string(g.NavId == 0 ? "nothing" : "an item not drawn") : name(*to)));
        ++next;
        phase = 0;
        return false;
      }
    }
  }

 private:
  std::string page;
  std::vector<ScreenItem> starts;
  std::size_t next = 0;
  int phase = 0, wait = 0;
  static constexpr int kRoamMoves = 48;
  int roamed = 0, roam_wait = -1;
  MoveKeySeen key_;
  std::string roam_from;
};

}  // namespace sablon::testing
