// Events that a slow frame of the launcher run's real window takes in one batch: each pointer motion judged by
// the place it carries, whatever the order of the window's moves around it, and Tab and Shift moving the focus
// as they do one per frame.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "page_run_names.hpp"

namespace {

// The pointer's motions and the window's moves in one batch of events, in each order a window system sends
// them: a motion that carries the pointer to another spot of the screen is the person's (the keys' ring then
// hides), one that only tells the pointer's new place in the moved window is not (the ring stays round
// Settings), wherever the pointer is on the screen while the batch is taken: resting where it was, or moved
// on already by the person, whose motion comes in a later batch.
TEST_F(PageKeysRun, EachMotionOfABatchIsJudgedByThePlaceItCarries) {
  struct Case {
    const char* order;
    bool moved_before;  // the person's move comes before the window's
    bool moved_after;   // the person's move comes after the window's motion
    bool on_its_way;    // the person moved the pointer meanwhile; that motion comes in the next batch
  };
  for (const Case& c : {Case{"the window's move and its motion", false, false, false},
                        Case{"the window's move, its motion, the person's move", false, true, false},
                        Case{"the person's move, the window's move, its motion", true, false, false},
                        Case{"the window's move and its motion, the person's move next", false, false, true}}) {
    SCOPED_TRACE(c.order);
    // Where the pointer rests: the middle of the screen, where the window opens.
    ASSERT_EQ(sablon::testing::display_command("xdotool mousemove 640 512"), 0);
    SDL_Window* shown = nullptr;
    int told_at = 0;
    // A motion to `screen`, in the window at its place `left`, `top`.
    const auto motion_to = [&](ImVec2 screen, int left, int top) {
      SDL_Event motion{};
      motion.type = SDL_EVENT_MOUSE_MOTION;
      motion.motion.windowID = SDL_GetWindowID(shown);
      motion.motion.x = screen.x - static_cast<float>(left);
      motion.motion.y = screen.y - static_cast<float>(top);
      ASSERT_TRUE(SDL_PushEvent(&motion));
    };
    // Pumps SDL's queue until it holds an event of `type`, for up to five seconds.
    const auto until_queued = [](SDL_EventType type) {
      for (int tries = 0; tries < 5000; ++tries) {
        SDL_PumpEvents();
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, type, type) > 0) return true;
        SDL_Delay(1);
      }
      return false;
    };
    const ImVec2 resting(640, 512), elsewhere(670, 530);
    int left = 0, top = 0;
    tabbed_from = 0;
    std::vector<Step> list = {
        {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
         [&](LauncherModel*) {
           shown = SDL_GetKeyboardFocus();
           ASSERT_NE(shown, nullptr);
           // The window system tells the window where the resting pointer is.
           SDL_GetWindowPosition(shown, &left, &top);
           motion_to(resting, left, top);
           told_at = frames;
         }},
        {[&](LauncherModel*) { return frames >= told_at + 3 && tab_to("Settings"); },
         [&](LauncherModel*) {
           ASSERT_TRUE(GImGui->NavCursorVisible) << "the pointer resting where it was told hid the ring";
           SDL_GetWindowPosition(shown, &left, &top);
           if (c.moved_before) motion_to(elsewhere, left, top);
           if (c.on_its_way) {
             // The pointer goes on; its motion is kept back for the next batch.
             EXPECT_EQ(
                 sablon::testing::display_command("xdotool mousemove " + std::to_string(static_cast<int>(elsewhere.x)) +
                                                  " " + std::to_string(static_cast<int>(elsewhere.y))),
                 0);
             ASSERT_TRUE(until_queued(SDL_EVENT_MOUSE_MOTION)) << "the pointer's motion never came";
             SDL_FlushEvent(SDL_EVENT_MOUSE_MOTION);
           }
           // The window moves under the pointer: its move reaches SDL's queue after what was pushed so far.
           EXPECT_EQ(sablon::testing::display_command("xdotool windowmove --sync " + std::to_string(window) + " " +
                                                      std::to_string(left + 40) + " " + std::to_string(top + 30)),
                     0);
           ASSERT_TRUE(until_queued(SDL_EVENT_WINDOW_MOVED)) << "the window's move never came";
           SDL_GetWindowPosition(shown, &left, &top);
           motion_to(c.moved_before ? elsewhere : resting, left, top);
           if (c.moved_after) motion_to(elsewhere, left, top);
           told_at = frames;
         }},
        {[&](LauncherModel*) { return frames >= told_at + 5; },
         [&](LauncherModel*) {
           EXPECT_TRUE(focus_on("Settings")) << focus_label();
           EXPECT_EQ(GImGui->NavCursorVisible, !c.moved_before && !c.moved_after)
               << (GImGui->NavCursorVisible ? "the person's move was not taken as the mouse's use"
                                            : "the window's move was taken as the mouse's use");
           if (c.on_its_way) motion_to(elsewhere, left, top);
           told_at = frames;
         }},
    };
    if (c.on_its_way)
      list.push_back({[&](LauncherModel*) { return frames >= told_at + 5; },
                      [&](LauncherModel*) {
                        EXPECT_FALSE(GImGui->NavCursorVisible) << "the person's move, come late, was not taken";
                      }});
    steps(std::move(list));
  }
}

// The key events of `keys`, as a keyboard sends them to the launcher's window: "T" Tab, "S" the left Shift,
// each followed by "+" (down) or "-" (up), in order; every event carries the Shift state it comes with.
std::vector<SDL_Event> key_events(std::string_view keys) {
  int count = 0;
  SDL_Window** windows = SDL_GetWindows(&count);
  const SDL_WindowID window = count > 0 ? SDL_GetWindowID(windows[0]) : 0;
  SDL_free(windows);
  std::vector<SDL_Event> events;
  bool shift = false;
  for (std::size_t at = 0; at + 1 < keys.size(); at += 3) {
    const bool is_shift = keys[at] == 'S', down = keys[at + 1] == '+';
    if (is_shift) shift = down;
    SDL_Event event{};
    event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    event.key.timestamp = SDL_GetTicksNS();
    event.key.windowID = window;
    event.key.scancode = is_shift ? SDL_SCANCODE_LSHIFT : SDL_SCANCODE_TAB;
    event.key.key = is_shift ? SDLK_LSHIFT : SDLK_TAB;
    event.key.mod = shift ? SDL_KMOD_LSHIFT : SDL_KMOD_NONE;
    event.key.down = down;
    events.push_back(event);
  }
  return events;
}

// Tab and Shift as a slow frame takes them in, every press and release since the last frame in one batch,
// move the focus as the same keys do one per frame: no press lost or taken twice, and each Tab with the
// Shift state it was pressed in (Shift let go, or pressed, in the batch of the Tab).
TEST_F(PageKeysRun, TabAndShiftInOneSlowFrameMoveTheFocusAsTheyDoOnePerFrame) {
  const char* const kBatches[] = {
      "T+ T-",                    // a Tab and its release
      "S+ T+ T- S-",              // Shift+Tab, Shift let go last
      "S+ T+ S- T-",              // Shift let go before the Tab
      "T+ S+ T- S-",              // Shift pressed while the Tab is down
      "T+ T- S+ T+ T- S-",        // a Tab, then Shift+Tab
      "S+ T+ T- S- T+ T- T+ T-",  // Shift+Tab, then two Tabs
  };
  const std::string start = "Skip launcher on boot";
  for (const char* batch : kBatches) {
    SCOPED_TRACE(batch);
    std::vector<SDL_Event> events;  // made once the run's window is up
    std::string one_per_frame, one_batch;
    std::size_t sent = 0;
    int still = 0;
    // The focus once every key has been taken in, SDL's queue and Dear ImGui's empty, and a few frames drawn.
    const auto settled = [&](std::string& at) {
      return [&, last = std::string()](LauncherModel*) mutable {
        const std::string now = focus_label();
        SDL_PumpEvents();
        const bool queued = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_EVENT_KEY_DOWN, SDL_EVENT_KEY_UP) > 0 ||
                            GImGui->InputEventsQueue.Size > 0;
        still = now == last && !queued ? still + 1 : 0;
        last = now;
        if (still < 4) return false;
        at = now;
        return true;
      };
    };
    steps({
        {[&](LauncherModel*) { return tab_to(start); },
         [&](LauncherModel*) {
           events = key_events(batch);
           sent = 0;
         }},
        {[&](LauncherModel*) {
           if (sent < events.size()) SDL_PushEvent(const_cast<SDL_Event*>(&events[sent++]));
           return sent == events.size();
         },
         [&](LauncherModel*) { still = 0; }},
        {settled(one_per_frame), [&](LauncherModel*) { tabbed_from = 0; }},
        {[&](LauncherModel*) { return tab_to(start); },
         [&](LauncherModel*) {
           for (const SDL_Event& event : events) SDL_PushEvent(const_cast<SDL_Event*>(&event));
           still = 0;
         }},
        {settled(one_batch), [](LauncherModel*) {}},
    });
    EXPECT_NE(one_per_frame, "");
    EXPECT_EQ(one_batch, one_per_frame);
  }
}

}  // namespace
