// The arrow keys and a pad's d-pad pressed from every item of every page and of the skip dialog, on the
// launcher run's real window: each move lands on an item that shows.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "launcher_screen/focus_walk.hpp"
#include "page_run_names.hpp"

namespace sablon::testing {

// Builds a list of steps, hands it to step_through and then runs the launcher window, so the
// lambdas below run during run_window. They hold this function's locals by reference, which works
// because run_window returns before those locals go. What the walk finds is left in `walk` for the
// caller to judge.
void PageKeysRun::walk_every_page(bool by_pad, sablon::testing::FocusWalk& walk) {
  sablon::testing::VirtualGamepads pads;
  sablon::testing::PadNavigator pad;
  SDL_Joystick* joystick = nullptr;
  static constexpr const char* kKeys[4] = {"Up", "Down", "Left", "Right"};
  static constexpr SDL_GamepadButton kPad[4] = {SDL_GAMEPAD_BUTTON_DPAD_UP, SDL_GAMEPAD_BUTTON_DPAD_DOWN,
                                                SDL_GAMEPAD_BUTTON_DPAD_LEFT, SDL_GAMEPAD_BUTTON_DPAD_RIGHT};
  // `dir` indexes both tables, so their orders must match: 1 is "Down" on the keyboard and
  // DPAD_DOWN on the pad.
  const auto move = [&](int dir) {
    if (by_pad)
      pad.tap(kPad[dir]);
    else
      key(kKeys[dir]);
  };
  // Shared by the steps that `walked` makes, so each sets it back to 0 as its walk starts and the
  // next page counts afresh.
  int settled = 0;
  // The page shown and steady for a few frames, then walked whole.
  const auto walked = [&](std::string page, std::function<bool(LauncherModel*)> shown) {
    // `page` and `shown` are copied because they are parameters of `walked`, gone by the time the
    // step runs. `started` belongs to the one step, hence the mutable lambda.
    return [&, page, shown, started = false](LauncherModel* m) mutable {
      const bool tapping = by_pad && pad.tapping();
      if (!started) {
        // One frame that fails the test, or a pad tap still under way, drops the count to 0; the
        // walk starts on the fifth good frame in a row.
        settled = shown(m) && !tapping ? settled + 1 : 0;
        if (settled <= 4) return false;
        settled = 0;
        started = true;
        walk.start(items, page);
        return false;
      }
      return walk.frame(items, move, tapping);
    };
  };
  // An open popup fails this test, so a page is not taken as shown while a dialog lies over it.
  const auto view_is = [](int view) {
    return [view](LauncherModel* m) { return m->view == view && GImGui->OpenPopupStack.Size == 0; };
  };
  std::vector<Step> list = {
      {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings") != nullptr; },
       [&](LauncherModel*) {
         if (!by_pad) return;
         joystick = SDL_OpenJoystick(pads.attach("Walk pad"));
         pad.use(joystick);
       }},
      {walked("dashboard", view_is(kViewDashboard)),
       [](LauncherModel* m) { launcher_model_set_view(m, kViewSettings); }},
      {walked("settings", view_is(kViewSettings)),
       [](LauncherModel* m) { launcher_model_set_view(m, kViewController); }},
      {walked("controller", view_is(kViewController)), [](LauncherModel* m) { launcher_model_set_view(m, kViewMods); }},
      {walked("mods", view_is(kViewMods)),
       [](LauncherModel* m) {
         // The dialog is walked over the dashboard, and its own test wants exactly one popup open.
         launcher_model_set_view(m, kViewDashboard);
         m->skip_confirm_open = true;
       }},
      {walked("skip dialog", [](LauncherModel* m) { return m->skip_confirm_open && GImGui->OpenPopupStack.Size == 1; }),
       [&](LauncherModel* m) {
         m->skip_confirm_open = false;
         // In the keyboard run no pad was attached, so `joystick` is still null here.
         if (joystick != nullptr) SDL_CloseJoystick(joystick);
         pads.clear();
       }},
  };
  std::size_t done = 0;
  // Taken before the list is moved away on the next line.
  const std::size_t count = list.size();
  step_through(std::move(list), done);
  TrelkLauncherCConfig config = sablon::testing::wii_test_descriptor("Walk test", config_path);
  // A key chosen, so that its row has its Clear button.
  char key_path[64] = "wii-common-key.bin";
  // The config points into this local buffer, which has to outlive run_window.
  config.media_key_path = key_path;
  config.media_key_path_size = sizeof key_path;
  config.media_key_title = "Wii common key";
  config.media_key_help = "The common key file that opens the game WAD.";
  static const TrelkLauncherCModProvider kNoFeatures{};
  config.mod_provider = &kNoFeatures;
  limit = 20000;
  EXPECT_EQ(run_window("Walk test", &host.settings, config), kRunQuit);
  EXPECT_EQ(done, count) << "stopped at step " << done;
}

}  // namespace sablon::testing

namespace {

void expect_every_move_lands(const sablon::testing::FocusWalk& walk) {
  // A walk that made hardly any moves would have no faults either, so an empty list alone proves
  // little.
  EXPECT_GT(walk.moves, 100);
  std::string all;
  for (const std::string& fault : walk.faults) all += fault + "\n";
  EXPECT_TRUE(walk.faults.empty()) << walk.faults.size() << " of " << walk.moves << " moves landed on nothing:\n"
                                   << all;
  // From the key heading's "(?)", down is the row under it, from its start.
  bool seen = false;
  // The help text matched here comes from media_key_help in walk_every_page; change the two
  // together.
  for (const auto& [from, to] : walk.went)
    if (from.starts_with("settings: (?)##") && from.find("opens the game WAD") != std::string::npos &&
        from.ends_with("-down->")) {
      seen = true;
      EXPECT_EQ(to, "Select key file...") << from;
    }
  // Without this, a heading that was never reached would pass unnoticed, as the loop would compare
  // nothing.
  EXPECT_TRUE(seen);
}

TEST_F(PageKeysRun, EveryArrowMoveLandsOnAnItemThatShows) {
  sablon::testing::FocusWalk walk;
  walk_every_page(false, walk);
  expect_every_move_lands(walk);
}

TEST_F(PageKeysRun, EveryDpadMoveLandsOnAnItemThatShows) {
  sablon::testing::FocusWalk walk;
  walk_every_page(true, walk);
  expect_every_move_lands(walk);
}

}  // namespace
