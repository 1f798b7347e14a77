// The Settings and Mods pages in the launcher run as the game package's host calls it: a real window under the
// virtual display, the page reached and its controls used by xdotool clicks at the rectangles the item
// registry reports, and config.ini read back with Python's configparser after the window is closed.
#include "settings_window.hpp"

#include "launcher/screens/frame/window.hpp"
#include "launcher_host/one_feature_mods.hpp"
#include "launcher_screen/pad_navigator.hpp"
#include "page_window.hpp"
#include "virtual_gamepads.hpp"

namespace {

using sablon::testing::configparser_out;
using sablon::testing::SettingsWindow;

// The game package's gameplay mods as its provider offers them: one package with one feature, whose
// commit writes the enabled state into a file, or is refused with the provider's own text.
struct GameplayMods : sablon::testing::OneFeatureMods<GameplayMods> {
  bool refuse = false;
  bool quick = false;

  GameplayMods() {
    id = "disable-home-menu";
    name = "Disable HOME Menu";
  }
  static void describe(const GameplayMods& self, TrelkLauncherCModFeature* out) {
    std::snprintf(out->package_name, sizeof out->package_name, "%s", "Gameplay");
    std::snprintf(out->status_text, sizeof out->status_text, "%s", self.enabled ? "Enabled" : "Disabled");
    out->show_in_quick_mods = self.quick ? 1 : 0;
  }
  static int commit(void* context, const char* game_path) {
    GameplayMods* self = of(context);
    if (self->refuse) return 0;
    self->record_commit(game_path) << "[mods]\ndisable-home-menu = " << self->enabled << "\n";
    return 1;
  }
  static const char* last_error(void*) { return "The game's code could not be patched (50% ##done)."; }

  TrelkLauncherCModProvider table() {
    TrelkLauncherCModProvider p = feature_table();
    p.commit = commit;
    p.last_error = last_error;
    return p;
  }
};

TEST_F(SettingsWindow, ThePagesControlsChangeTheRecordAndConfigIni) {
  bool composed = false, linear_hidden = false, rate_hidden = false;
  const auto then_click = [this](std::function<bool(const LauncherModel*)> ready, const char* item) {
    return Step{std::move(ready), [this, item] { click(item); }};
  };
  follow({click_when_shown("Settings"),
          then_click(
              [&](const LauncherModel*) {
                if (!shows("+##volume")) return false;
                composed = shows("##Window scale") && shows("##Fullscreen") && holds_panel("set_r_system");
                linear_hidden = !shows("##Linear filtering");
                rate_hidden = items.starting_with("48000").empty();
                return true;
              },
              "+##volume"),
          then_click([](const LauncherModel* m) { return m->settings.volume == 85; }, "-##volume"),
          then_click([](const LauncherModel* m) { return m->settings.volume == 80; }, "+##volume"),
          then_click([](const LauncherModel* m) { return m->settings.volume == 85; }, "##Window scale"),
          click_when_shown("5x"),
          {[](const LauncherModel* m) { return m->settings.window_scale == 5; }, [] {}}},
         true);
  EXPECT_EQ(run(), kRunQuit);
  EXPECT_EQ(reached, 7u) << "stopped at step " << reached;
  EXPECT_TRUE(composed) << "system, video and audio panels on the page";
  EXPECT_TRUE(linear_hidden) << "the console's profile hides Linear filtering";
  EXPECT_TRUE(rate_hidden) << "the console's profile hides Sample rate";
  EXPECT_EQ(host.settings.volume, 85);
  EXPECT_EQ(host.settings.window_scale, 5);
  EXPECT_EQ(configparser_out(config_path, "print(c['Sound']['Volume'],c['Graphics']['WindowScale'])"), "85 5\n");
}

}  // namespace

namespace {

TEST_F(SettingsWindow, SwitchingAFeatureByClickReachesTheProvidersCommitOnPlay) {
  GameplayMods mods;
  mods.commit_path = folder.file("mods-commit.ini");
  const TrelkLauncherCModProvider table = mods.table();
  const std::string game = game_file();
  bool named = false;
  follow({click_when_shown("Mods"),
          {[&](const LauncherModel* m) { return m->view == kViewMods && shows("##enabled"); },
           [&] {
             named = items.starting_with("Disable HOME Menu").size() == 1;
             click("##enabled");
           }},
          {[&](const LauncherModel*) { return mods.enabled == 1 && shows("##play"); }, [&] { click("##play"); }}},
         false);
  EXPECT_EQ(run(&table, game.c_str()), kRunLaunch);
  EXPECT_EQ(reached, 3u);
  EXPECT_TRUE(named) << "the feature's row shows its name";
  EXPECT_EQ(mods.committed_game, game);
  EXPECT_EQ(std::string(out), game);
  EXPECT_EQ(configparser_out(mods.commit_path, "print(c['mods']['disable-home-menu'])"), "1\n");
}

// The launcher run on a gamepad alone: a virtual pad plugged in while the window is up becomes player 1's
// source, and a plan of steps, one at most a frame between taps, walks its navigation focus.
class SettingsPadWindow : public SettingsWindow {
 protected:
  using Plan = std::vector<std::function<bool(LauncherModel*)>>;

  // The first steps of every plan: the pad is plugged in and its d-pad and A open the Mods page.
  Plan to_mods() {
    return {[this](LauncherModel* m) {
              if (id == 0) id = pads.attach("Navigation pad");
              const LauncherInputDevice* listed = nullptr;
              for (int i = 0; i < g_pad_count; ++i)
                if (g_pads[i].instance_id == id) listed = &g_pads[i];
              if (listed == nullptr || (ImGui::GetIO().BackendFlags & ImGuiBackendFlags_HasGamepad) == 0) return false;
              launcher_model_set_physical_source(m, 0, listed);
              pad.use(SDL_GetJoystickFromID(id));
              return true;
            },
            [this](LauncherModel* m) {
              if (m->view == kViewMods) return true;
              if (pad.reach(items, items.find("Mods"))) pad.tap(SDL_GAMEPAD_BUTTON_SOUTH);
              return false;
            }};
  }
  // Runs the window through `plan` and unplugs the pad; the run's result.
  int run_plan(Plan plan, const TrelkLauncherCModProvider* mods, const std::string& game) {
    step = [this, &plan](LauncherModel* m) {
      if (frames < 2 || pad.tapping() || pad.taps() > 300) return;
      if (taken < plan.size() && plan[taken](m)) ++taken;
    };
    const int result = run(mods, game.c_str());
    pads.clear();
    EXPECT_EQ(taken, plan.size()) << "stopped at step " << taken << " after " << pad.taps() << " taps";
    return result;
  }

  sablon::testing::VirtualGamepads pads;
  sablon::testing::PadNavigator pad;
  SDL_JoystickID id = 0;
  std::size_t taken = 0;
};

// The click flow on a gamepad alone: the d-pad walks the focus into the feature list, A switches the
// feature, and from there the d-pad and B bring the focus out to Play, where A launches.
TEST_F(SettingsPadWindow, AGamepadSwitchesAFeatureOnTheModsPageAndLaunches) {
  GameplayMods mods;
  mods.commit_path = folder.file("mods-commit.ini");
  const TrelkLauncherCModProvider table = mods.table();
  const std::string game = game_file();
  Plan plan = to_mods();
  plan.push_back([&](LauncherModel*) {
    if (mods.enabled == 1) return true;
    if (pad.reach(items, items.find("##enabled"))) pad.tap(SDL_GAMEPAD_BUTTON_SOUTH);
    return false;
  });
  plan.push_back([&](LauncherModel*) {
    if (!pad.reach(items, items.find("##play"))) return false;
    pad.tap(SDL_GAMEPAD_BUTTON_SOUTH);
    return true;
  });
  EXPECT_EQ(run_plan(std::move(plan), &table, game), kRunLaunch);
  EXPECT_EQ(mods.committed_game, game);
  EXPECT_EQ(configparser_out(mods.commit_path, "print(c['mods']['disable-home-menu'])"), "1\n");
}

// Start, pressed with the focus on a switch inside the feature list, brings the focus to Play at once
// (within the frames a press takes to arrive), and A launches from there.
TEST_F(SettingsPadWindow, StartTakesTheFocusFromTheFeatureListToPlay) {
  GameplayMods mods;
  const TrelkLauncherCModProvider table = mods.table();
  const std::string game = game_file();
  int pressed = 0;
  Plan plan = to_mods();
  plan.push_back([&](LauncherModel*) { return pad.reach(items, items.find("##enabled")); });
  plan.push_back([&](LauncherModel*) {
    pad.tap(SDL_GAMEPAD_BUTTON_START);
    pressed = frames;
    return true;
  });
  plan.push_back([&](LauncherModel*) {
    const sablon::testing::ScreenItem* play = items.find("##play");
    if (play != nullptr && GImGui->NavId == play->id) {
      pad.tap(SDL_GAMEPAD_BUTTON_SOUTH);
      return true;
    }
    if (frames > pressed + 20) close_window();
    return false;
  });
  EXPECT_EQ(run_plan(std::move(plan), &table, game), kRunLaunch);
  EXPECT_EQ(mods.enabled, 0) << "Start only moves the focus";
  EXPECT_EQ(mods.committed_game, game);
}

TEST_F(SettingsWindow, ARefusedCommitKeepsTheModsPageWithTheProvidersText) {
  GameplayMods mods;
  mods.refuse = true;
  mods.enabled = 1;
  const TrelkLauncherCModProvider table = mods.table();
  const std::string game = game_file();
  bool kept = false;
  follow({click_when_shown("Mods"),
          {[&](const LauncherModel* m) { return m->view == kViewMods && shows("##play"); }, [&] { click("##play"); }},
          {[&](const LauncherModel* m) {
             kept = m->view == kViewMods && std::string(m->mod_note) == GameplayMods::last_error(nullptr);
             return m->mod_note[0] != 0;
           },
           [] {}}},
         true);
  EXPECT_EQ(run(&table, game.c_str()), kRunQuit);
  EXPECT_EQ(reached, 3u);
  EXPECT_TRUE(kept) << "the window stays on the Mods page with the provider's text as its status";
}

}  // namespace

namespace {

TEST(QuickMods, TheNameAndTheBoxBothSwitchAMarkedFeature) {
  GameplayMods mods;
  const TrelkLauncherCModProvider table = mods.table();
  sablon::testing::HostedModel hosted("wii",
                                      [&](sablon::testing::LauncherTestHost& h) { h.config.mod_provider = &table; });
  LauncherModel* m = hosted.model.get();
  sablon::testing::ScreenWindow window;
  const auto draw = sablon::testing::page_window("save panel", ImVec2(400, 300), [&] { draw_quick_mods(m); });
  // Unmarked: the caption only.
  window.frame(draw);
  window.frame(draw);
  EXPECT_EQ(window.items().find("##enabled"), nullptr);
  mods.quick = true;
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Disable HOME Menu##name") != nullptr; }));
  window.click("Disable HOME Menu##name");
  ASSERT_TRUE(window.frames_until(draw, [&] { return mods.enabled == 1; })) << "a click on the name switches it on";
  window.click("##enabled");
  ASSERT_TRUE(window.frames_until(draw, [&] { return mods.enabled == 0; })) << "the box switches it off";
  EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
}

}  // namespace
