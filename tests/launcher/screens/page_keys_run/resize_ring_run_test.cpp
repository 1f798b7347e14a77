// The focus ring that keys or a pad put on an item, on the launcher run's real window: it stays on that item,
// in view, when the window is resized or moved under the resting pointer, the focus is on an item after a
// resize on another page, and a pad's shoulder button shows it again once the mouse has hidden it.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "page_run_names.hpp"

namespace {

// The window dragged to a new size on the controller page, then the pad's B (or Escape): back on the
// dashboard, whose layout the size changed, the focus is on an item, its ring shown as it was when the
// person left by keys, and the d-pad and Tab go on from it.
TEST_F(PageKeysRun, BackFromTheControllerPageAfterAResizeLeavesTheFocusOnAnItem) {
  const auto sized = [&](float width, float height) {
    return [&, width, height](LauncherModel*) {
      const ImVec2 shown = ImGui::GetMainViewport()->Size;
      if (shown.x == width && shown.y == height) return true;
      if (frames % 30 == 1)
        (void)sablon::testing::display_command("xdotool windowsize " + std::to_string(window) + " " +
                                               std::to_string(static_cast<int>(width)) + " " +
                                               std::to_string(static_cast<int>(height)));
      return false;
    };
  };
  for (const bool by_pad : {true, false}) {
    SCOPED_TRACE(by_pad ? "pad's B" : "Escape");
    PadAtHand hand;
    sablon::testing::PadNavigator& pad = hand.pad;
    const auto settled = [&](std::function<bool(LauncherModel*)> done) { return hand.settled(std::move(done)); };
    u32 from = 0;
    steps({
        {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
         [&](LauncherModel*) { hand.plug_in(); }},
        {settled(sized(1100, 880)), [](LauncherModel*) {}},
        {settled([&](LauncherModel*) { return pad.reach(items, items.find("Configure")); }),
         [&](LauncherModel*) { pad.tap(SDL_GAMEPAD_BUTTON_SOUTH); }},
        {settled([](LauncherModel* m) { return m->view == kViewController; }), [](LauncherModel*) {}},
        // The window dragged to its new size by the mouse, which leaves the pointer on it.
        {settled(sized(700, 600)), [&](LauncherModel*) { point_at_corner(); }},
        {[&](LauncherModel*) { return ImGui::GetIO().MousePos.x == 2; },
         [&](LauncherModel*) {
           ScreenItem beside;
           beside.x0 = beside.x1 = beside.y0 = beside.y1 = 6;
           point_at(beside);
         }},
        {settled([&](LauncherModel*) { return ImGui::GetIO().MousePos.x == 6; }),
         [&](LauncherModel*) {
           if (by_pad)
             pad.tap(SDL_GAMEPAD_BUTTON_EAST);
           else
             key("Escape");
         }},
        {settled([&](LauncherModel* m) { return m->view == kViewDashboard && frames % 20 == 0; }),
         [&](LauncherModel*) {
           EXPECT_NE(focused(), nullptr) << "back on the dashboard, the focus is on " << focus_label();
           EXPECT_TRUE(GImGui->NavCursorVisible);
           from = focused() != nullptr ? focused()->id : 0;
           pad.tap(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
         }},
        {settled([&](LauncherModel*) { return focused() != nullptr && focused()->id != from; }),
         [&](LauncherModel*) {
           from = focused()->id;
           key("Tab");
         }},
        {[&](LauncherModel*) { return focused() != nullptr && focused()->id != from; },
         [&](LauncherModel*) { hand.unplug(); }},
    });
  }
}

// A shoulder button on the dashboard, once the mouse has hidden the ring, turns the player tab and shows
// the ring where the focus is; the d-pad then goes on from there.
TEST_F(PageKeysRun, AShoulderButtonShowsTheRingWhereTheFocusIs) {
  PadAtHand hand;
  sablon::testing::PadNavigator& pad = hand.pad;
  const auto settled = [&](std::function<bool(LauncherModel*)> done) { return hand.settled(std::move(done)); };
  int attached_at = 0;
  u32 turned_to = 0;
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel*) {
         hand.plug_in();
         attached_at = frames;
         point_at_corner();
       }},
      {[&](LauncherModel*) { return frames >= attached_at + 2; },
       [&](LauncherModel*) {
         ScreenItem beside;
         beside.x0 = beside.x1 = beside.y0 = beside.y1 = 6;
         point_at(beside);
       }},
      // The pad in use a while, as a person's is, before its first press.
      {settled([&](LauncherModel*) { return frames >= attached_at + 12 && ImGui::GetIO().MousePos.x == 6; }),
       [&](LauncherModel*) {
         EXPECT_FALSE(GImGui->NavCursorVisible) << "on " << focus_label();
         pad.tap(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
       }},
      {settled([](LauncherModel*) { return true; }),
       [&](LauncherModel*) {
         EXPECT_TRUE(GImGui->NavCursorVisible) << "on " << focus_label();
         ASSERT_NE(focused(), nullptr);
         turned_to = focused()->id;
         pad.tap(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
       }},
      {settled([&](LauncherModel*) { return focused() != nullptr && focused()->id != turned_to; }),
       [&](LauncherModel*) {
         EXPECT_TRUE(GImGui->NavCursorVisible) << "on " << focus_label();
         hand.unplug();
       }},
  });
}

// The window moved and resized under a pointer resting on it (no move of the person's) is no use of the
// mouse: the focus ring that keys put on an item stays drawn.
TEST_F(PageKeysRun, TheRingStaysWhenTheWindowMovesOrResizesUnderTheRestingPointer) {
  const std::string picture = folder.file("after-resize.png");
  int resized_at = 0, told_at = 0;
  ImVec2 size;
  // The pointer rests in the middle of the screen, where the window opens.
  ASSERT_EQ(sablon::testing::display_command("xdotool mousemove 640 512"), 0);
  steps({
      {[&](LauncherModel* m) {
         return m->view == kViewDashboard && focused() != nullptr && ImGui::GetIO().MousePos.x > 0;
       },
       [&](LauncherModel*) {
         EXPECT_TRUE(GImGui->NavCursorVisible) << "the window opening under the pointer hid the ring";
         tabbed_from = 0;
       }},
      {[&](LauncherModel*) { return tab_to("Settings"); },
       [&](LauncherModel*) {
         size = ImGui::GetMainViewport()->Size;
         EXPECT_EQ(sablon::testing::display_command("xdotool windowmove " + std::to_string(window) +
                                                    " 40 60 windowsize " + std::to_string(window) + " " +
                                                    std::to_string(static_cast<int>(size.x) + 60) + " " +
                                                    std::to_string(static_cast<int>(size.y) + 40)),
                   0);
       }},
      {[&](LauncherModel*) {
         if (resized_at == 0 && ImGui::GetMainViewport()->Size.x != size.x) resized_at = frames;
         return resized_at != 0 && frames >= resized_at + 10;
       },
       [&](LauncherModel*) {
         // Where the platform then puts the resting pointer in the window, as some window systems tell the
         // window by a motion of its own.
         SDL_Window* shown = SDL_GetKeyboardFocus();
         ASSERT_NE(shown, nullptr);
         float screen_x = 0.0f, screen_y = 0.0f;
         int left = 0, top = 0;
         SDL_GetGlobalMouseState(&screen_x, &screen_y);
         SDL_GetWindowPosition(shown, &left, &top);
         SDL_Event motion{};
         motion.type = SDL_EVENT_MOUSE_MOTION;
         motion.motion.windowID = SDL_GetWindowID(shown);
         motion.motion.x = screen_x - static_cast<float>(left);
         motion.motion.y = screen_y - static_cast<float>(top);
         ASSERT_TRUE(SDL_PushEvent(&motion));
         told_at = frames;
       }},
      {[&](LauncherModel*) { return frames >= told_at + 5; },
       [&](LauncherModel*) {
         EXPECT_TRUE(focus_on("Settings")) << focus_label();
         EXPECT_TRUE(GImGui->NavCursorVisible);
         EXPECT_EQ(sablon::testing::display_command("import -window " + std::to_string(window) + " " +
                                                    sablon::testing::shell_word("png:" + picture)),
                   0);
         ASSERT_NE(focused(), nullptr);
         EXPECT_GT(ring_pixels(picture, *focused()), 40) << "no focus ring round Settings";
         // The pointer goes back out of the way of the next window, which opens where this one was.
         point_at_corner();
       }},
  });
}

// The window resized by the person while keys had put the focus on an item, the item's region cut off or
// scrolled out of sight by the new layout: after each resize the focus is still on that item, drawn in
// view with its ring, and Tab and Shift+Tab go on from it.
TEST_F(PageKeysRun, AfterAResizeTheFocusedItemIsInViewWithItsRingAndTabGoesOnFromIt) {
  prepare = refuse_wad;
  struct Case {
    const char* item;
    ImVec2 start;
    std::vector<ImVec2> sizes;  // the sizes the window is given in turn
  };
  for (const Case& c : {Case{"Import game WAD", {900, 700}, {{640, 600}}},
                        Case{"Import game WAD", {1100, 880}, {{640, 600}, {1100, 880}}},
                        Case{"Settings", {1100, 880}, {{640, 600}, {1250, 1000}, {1100, 880}}},
                        // Two columns to one: the player panel, stacked under the game's, lies below the fold.
                        Case{"##src", {kLargestWidth, kLargestHeight}, {{640, 600}}},
                        Case{"Configure", {kLargestWidth, kLargestHeight}, {{640, 600}}},
                        // One column to two, on a run that has not drawn two yet: the item's new region is
                        // hidden on its first frame. (Last: a run after one that ended at this size did not
                        // get the size it asked for.)
                        Case{"Configure", {640, 600}, {{kLargestWidth, kLargestHeight}}}}) {
    SCOPED_TRACE(std::string(c.item) + " from " + std::to_string(static_cast<int>(c.start.x)));
    const std::string picture = folder.file("resized.png");
    std::size_t next = 0;
    int settled_at = 0;
    u32 first = 0, after = 0;
    bool left = false;
    const auto sized = [&](ImVec2 want) { return LauncherRunDriver::sized(want, settled_at, 20); };
    std::vector<Step> list = {
        {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
         [&](LauncherModel*) {
           tabbed_from = 0;
           point_at_corner();
         }},
        // Tab, from the first press on, to the item: the ring shows on it.
        {sized(c.start),
         [&](LauncherModel*) {
           first = tabbed_from = focused()->id;
           key("Tab");
         }},
        {[&](LauncherModel*) {
           left = left || (focused() != nullptr && focused()->id != first);
           return left && tab_to(c.item);
         },
         [](LauncherModel*) {}},
    };
    for (const ImVec2& size : c.sizes) {
      list.push_back({sized(size), [&, size](LauncherModel*) {
                        const std::string at =
                            std::to_string(static_cast<int>(size.x)) + " x " + std::to_string(static_cast<int>(size.y));
                        const ScreenItem* now = focused();
                        ASSERT_NE(now, nullptr) << "at " << at << " the focused item is not drawn";
                        // (The page laid out anew draws the item in another region, under another id.)
                        EXPECT_TRUE(now->named(c.item)) << "at " << at << " the focus is on " << now->label;
                        EXPECT_TRUE(GImGui->NavCursorVisible) << "at " << at;
                        EXPECT_GE(now->y0, 0.0f) << "at " << at;
                        EXPECT_LE(now->y1, size.y) << "at " << at << " the item is below the window's foot";
                        EXPECT_EQ(sablon::testing::display_command("import -window " + std::to_string(window) + " " +
                                                                   sablon::testing::shell_word("png:" + picture)),
                                  0);
                        EXPECT_GT(ring_pixels(picture, *now), 40) << "at " << at << " no ring round " << now->label;
                        ++next;
                      }});
    }
    list.push_back({[&](LauncherModel*) { return next == c.sizes.size(); },
                    [&](LauncherModel*) {
                      first = focused()->id;
                      key("Tab");
                    }});
    list.push_back({[&](LauncherModel*) { return focused() != nullptr && focused()->id != first; },
                    [&](LauncherModel*) {
                      after = focused()->id;
                      key("shift+Tab");
                    }});
    list.push_back({[&](LauncherModel*) { return focused() != nullptr && focused()->id != after; },
                    [&](LauncherModel*) { EXPECT_TRUE(focus_on(c.item)) << "Shift+Tab went to " << focus_label(); }});
    steps(std::move(list));
  }
}

}  // namespace
