// Where a page of the launcher run's real window opens, driven by keys and a pad: at its top on every visit,
// on the key's button when the key is missing or the WAD refused it, scrolled only as far as that button
// needs and not against a person's wheel, and a Down pressed just after the press that opened it moves the
// focus on from the item the person saw focused.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "launcher/screens/widgets/page_keys.hpp"
#include "launcher_screen/pad_navigator.hpp"
#include "page_run_names.hpp"
#include "virtual_gamepads.hpp"

namespace {

// Settings without the key, opened by keys, opens on the key's button and brings its row into view once
// it settles: not when the person has turned the wheel on the page first, whose view stays theirs (the focus
// stays where the page opened it).
TEST_F(PageViewRun, APersonsWheelOnTheFirstFramesKeepsTheFocusAndTheScroll) {
  key_present = false;
  int since = 0;
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && small(m) && focused() != nullptr; },
       [&](LauncherModel*) { tabbed_from = 0; }},
      // The pointer rests over the middle of the window, where the page's body will be.
      {[&](LauncherModel*) { return tab_to("Settings"); }, [&](LauncherModel*) { point_at_middle(); }},
      {[&](LauncherModel*) { return ImGui::GetIO().MousePos.y > 0 && focus_on("Settings"); },
       [&](LauncherModel*) { key("Return"); }},
      // The wheel turned on the page's second frame (too early to scroll it: its boxes take their sizes
      // later), taken in by the window before its next frame.
      {[&](LauncherModel* m) { return m->view == kViewSettings; }, [&](LauncherModel*) { since = frames; }},
      {[&](LauncherModel*) { return frames == since + 1; }, [&](LauncherModel*) { wheel_down(); }},
      // Long after the page settled: the view is where the person's wheel left it.
      {[&](LauncherModel*) { return frames >= since + 10; },
       [&](LauncherModel*) {
         EXPECT_TRUE(focus_on("Select key file...")) << focus_label();
         ASSERT_NE(body(), nullptr);
         EXPECT_EQ(body()->Scroll.y, 0.0f);
       }},
  });
}

// Settings opened by keys in the smallest window without a key, or with one the chosen WAD refused: the
// key's button has the focus and is brought into view by scrolling the page only as far as the button
// needs to show whole with its focus ring and the page's item spacing below it, so that the page's first
// items stay in sight as far as they can (the refusal's lines below the button among what may stay out of
// sight); the key's heading above it stays in sight.
TEST_F(PageViewRun, SettingsOpenedOnTheKeysButtonScrollsOnlyAsFarAsTheButtonNeeds) {
  const std::string wad = folder.file("game.wad");
  std::ofstream(wad, std::ios::binary) << "wad";
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "a key the WAD refused" : "no key");
    key_present = refused;
    std::snprintf(key_path, sizeof key_path, "%s", refused ? short_key.c_str() : "");
    prepare = refused ? wad_the_key_does_not_open : nullptr;
    int since = 0;
    steps({
        {[&](LauncherModel* m) { return m->view == kViewDashboard && small(m) && focused() != nullptr; },
         [&](LauncherModel* m) {
           if (refused) launcher_model_start_prepare_disc(m, wad.c_str());
         }},
        {[&](LauncherModel* m) { return !m->job_busy && m->view == kViewDashboard && focused() != nullptr; },
         [&](LauncherModel* m) {
           EXPECT_EQ(m->media_key_refused, refused) << m->error_text;
           tabbed_from = 0;
         }},
        {[&](LauncherModel*) { return tab_to("Settings"); }, [&](LauncherModel*) { key("Return"); }},
        {[&](LauncherModel* m) { return m->view == kViewSettings; }, [&](LauncherModel*) { since = frames; }},
        {[&](LauncherModel*) { return frames >= since + 10; },
         [&](LauncherModel*) {
           ASSERT_TRUE(focus_on("Select key file...")) << focus_label();
           ASSERT_NE(body(), nullptr);
           const ScreenItem& button = *focused();
           const ImRect shown = body()->InnerClipRect;
           const float scroll = body()->Scroll.y;
           // The scroll the button needs: how far its bottom, its ring (drawn 4 pixels out, 2 thick) and
           // the page's spacing would lie below the part of the body that shows, with the page at its top.
           const float room = 5.0f + ImGui::GetStyle().ItemSpacing.y;
           const float needed = std::max(0.0f, button.y1 + room + scroll - shown.Max.y);
           EXPECT_TRUE(seen_in_body(button)) << button.y0 << ".." << button.y1;
           EXPECT_GE(shown.Max.y - button.y1, room - 1.0f) << "the ring and the spacing below the button are cut";
           EXPECT_NEAR(scroll, needed, 1.0f) << "the page scrolled further than the button needs";
           // The help mark on the heading's line, the nearest above the button.
           std::optional<ScreenItem> heading;
           for (const ScreenItem& mark : items.starting_with("(?)"))
             if (in_body(mark) && mark.y1 <= button.y0 && (!heading || mark.y0 > heading->y0)) heading = mark;
           ASSERT_TRUE(heading.has_value());
           EXPECT_TRUE(seen_in_body(*heading)) << "the key's heading at " << heading->y0;
         }},
    });
  }
}

// A key the chosen WAD refused is one to choose again: after the WAD's import failed for want of the right
// key, Settings, opened by keys, gives the key's button the focus as it does with no key.
TEST_F(PageViewRun, AKeyTheWadRefusedGivesTheKeysButtonTheFocus) {
  int since = 0;
  const std::string wad = folder.file("game.wad");
  std::ofstream(wad, std::ios::binary) << "wad";
  std::snprintf(key_path, sizeof key_path, "%s", short_key.c_str());
  prepare = wad_the_key_does_not_open;
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && small(m) && focused() != nullptr; },
       [&](LauncherModel* m) { launcher_model_start_prepare_disc(m, wad.c_str()); }},
      {[&](LauncherModel* m) { return !m->job_busy && m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel* m) {
         ASSERT_TRUE(m->media_key_refused) << m->error_text;
         tabbed_from = 0;
       }},
      {[&](LauncherModel*) { return tab_to("Settings"); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel* m) { return m->view == kViewSettings; }, [&](LauncherModel*) { since = frames; }},
      {[&](LauncherModel*) { return frames >= since + 10; },
       [&](LauncherModel*) { EXPECT_TRUE(focus_on("Select key file...")) << focus_label(); }},
  });
}

// Settings, left scrolled down to the key's row, opens at its top on the next visit.
TEST_F(PageViewRun, APageOpensAtItsTopOnEveryVisit) {
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && small(m) && focused() != nullptr; },
       [&](LauncherModel*) { tabbed_from = 0; }},
      {[&](LauncherModel*) { return tab_to("Settings"); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel* m) { return m->view == kViewSettings && focused() != nullptr; },
       [&](LauncherModel*) {
         ASSERT_NE(body(), nullptr);
         EXPECT_EQ(body()->Scroll.y, 0.0f) << "the first visit";
         tabbed_from = 0;
       }},
      // Tab down to the key's button at the page's end scrolls the page to it.
      {[&](LauncherModel*) { return tab_to("Select key file..."); }, [](LauncherModel*) {}},
      {[&](LauncherModel*) { return body() != nullptr && body()->Scroll.y > 0 && seen_in_body(*focused()); },
       [&](LauncherModel*) { key("Escape"); }},
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel*) { tabbed_from = 0; }},
      {[&](LauncherModel*) { return tab_to("Settings"); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel* m) { return m->view == kViewSettings && items.find("< Back") != nullptr; },
       [&](LauncherModel*) {
         ASSERT_NE(body(), nullptr);
         EXPECT_EQ(body()->Scroll.y, 0.0f) << "the second visit";
       }},
  });
}

// Settings opened by a Return (or a pad's A) on the home page's Settings button, and Down (or the d-pad's
// down) pressed from one to six frames after it (by keys also with the Return itself): the person's move goes
// from the item they last saw focused to the next one in reading order. It is not lost while the press that
// opened the page is still down. Without the key the page opens on the key's button, and a Down that comes
// before the page showed its focus goes on from there, as one that comes after.
TEST_F(PageViewRun, ADownJustAfterThePressThatOpenedThePageMovesTheFocus) {
  // Where a Down from each item of the page a person can see focused then goes (the key's button is the
  // page's last). One pressed while the home page's Settings still showed the focus goes from the item the
  // page opens on.
  const std::vector<std::pair<std::string, std::string>> next = {{"< Back", "+##volume"},
                                                                 {"Select key file...", "Select key file..."}};
  sablon::testing::VirtualGamepads pads;
  for (const bool by_pad : {false, true})
    for (const bool with_key : {true, false})
      for (int delay = by_pad ? 1 : 0; delay <= 6; ++delay) {
        SCOPED_TRACE(std::string(by_pad ? "by the pad, " : "by keys, ") + (with_key ? "with the key" : "without it") +
                     ", Down " + std::to_string(delay) + " frames after the press");
        key_present = with_key;
        int sent_at = 0;
        std::string seen, went;
        SDL_Joystick* joystick = nullptr;
        sablon::testing::PadNavigator pad;
        // The pad's buttons go down and come up by the test's own frames, each seen on the frame after.
        const auto button = [&](SDL_GamepadButton which, bool down) {
          SDL_SetJoystickVirtualButton(joystick, which, down);
        };
        steps({
            {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
             [&](LauncherModel*) {
               tabbed_from = 0;
               if (!by_pad) return;
               joystick = SDL_OpenJoystick(pads.attach("Keys test pad"));
               pad.use(joystick);
             }},
            {[&](LauncherModel*) {
               if (!by_pad) return tab_to("Settings");
               return !pad.tapping() && pad.reach(items, items.find("Settings"));
             },
             [&](LauncherModel*) {
               seen = focus_label();
               if (by_pad) {
                 button(SDL_GAMEPAD_BUTTON_SOUTH, true);
               } else {
                 key(delay == 0 ? "Return Down" : "Return");
                 wait_for_keys(delay == 0 ? 2 : 1);
               }
               sent_at = frames;
             }},
            {[&](LauncherModel*) {
               if (by_pad && frames == sent_at + 2) button(SDL_GAMEPAD_BUTTON_SOUTH, false);
               return delay == 0 || frames == sent_at + delay;
             },
             [&](LauncherModel*) {
               if (delay == 0) return;
               seen = focus_label();
               if (by_pad) {
                 button(SDL_GAMEPAD_BUTTON_DPAD_DOWN, true);
               } else {
                 key("Down");
                 wait_for_keys(1);
               }
             }},
            {[&](LauncherModel*) {
               if (by_pad && frames == sent_at + 2) button(SDL_GAMEPAD_BUTTON_SOUTH, false);
               if (by_pad && frames == sent_at + delay + 2) button(SDL_GAMEPAD_BUTTON_DPAD_DOWN, false);
               return frames >= sent_at + 20;
             },
             [&](LauncherModel*) {
               went = focus_label();
               if (by_pad) {
                 SDL_CloseJoystick(joystick);
                 pads.clear();
               }
             }},
        });
        // The page opens on "< Back" with the key (Down goes to Volume's "+" under it), on the key's button
        // without it.
        std::string expected = with_key ? "+##volume" : "Select key file...";
        for (const auto& [from, to] : next)
          if (seen == from) expected = to;
        EXPECT_TRUE(went.starts_with(expected)) << "the focus, seen on " << seen << ", went to " << went;
      }
}

#ifndef NDEBUG
// The visit keeps the state of one part of the page: a second part asking in the same frame would make each
// see the other's state as a change, so a build with assertions stops at it.
TEST(PageVisitState, ASecondPartAskingInOneFrameIsAFault) {
  page_keys_reset(false);
  EXPECT_FALSE(page_visit_state_changed("key missing"));
  EXPECT_DEATH(page_visit_state_changed("key ready"), "second part of the page");
}
#endif

}  // namespace
