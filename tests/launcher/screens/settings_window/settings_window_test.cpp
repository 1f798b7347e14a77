// The Settings and Mods pages in the launcher run as the game package's host calls it: a real window under the
// virtual display, the page reached and its controls used by xdotool clicks at the rectangles the item
// registry reports, and config.ini read back with Python's configparser after the window is closed.
#include "settings_window.hpp"

#include "page_window.hpp"

namespace {

using sablon::testing::SettingsWindow;
using sablon::testing::tool_out;

::testing::Environment* const kWindowManager = ::testing::AddGlobalTestEnvironment(new sablon::testing::WindowManager);

// The game package's gameplay mods as its provider offers them: one package with one feature, whose
// commit writes the enabled state into a file, or is refused with the provider's own text.
struct GameplayMods {
  int enabled = 0;
  bool refuse = false;
  bool quick = false;
  std::string commit_path;
  std::string committed_game;

  static GameplayMods* of(void* context) { return static_cast<GameplayMods*>(context); }
  static int count(void*) { return 1; }
  static int get(void* context, int index, TrelkLauncherCModFeature* out) {
    if (index != 0) return 0;
    std::snprintf(out->id, sizeof out->id, "%s", "disable-home-menu");
    std::snprintf(out->package_id, sizeof out->package_id, "%s", "wii.gameplay");
    std::snprintf(out->package_name, sizeof out->package_name, "%s", "Gameplay");
    std::snprintf(out->name, sizeof out->name, "%s", "Disable HOME Menu");
    std::snprintf(out->status_text, sizeof out->status_text, "%s", of(context)->enabled ? "Enabled" : "Disabled");
    out->enabled = of(context)->enabled;
    out->show_in_quick_mods = of(context)->quick ? 1 : 0;
    return 1;
  }
  static int set_enabled(void* context, const char* package, const char* feature, int enabled) {
    if (std::string(package) != "wii.gameplay" || std::string(feature) != "disable-home-menu") return 0;
    of(context)->enabled = enabled;
    return 1;
  }
  static int commit(void* context, const char* game_path) {
    GameplayMods* self = of(context);
    if (self->refuse) return 0;
    self->committed_game = game_path != nullptr ? game_path : "";
    std::ofstream(self->commit_path) << "[mods]\ndisable-home-menu = " << self->enabled << "\n";
    return 1;
  }
  static const char* last_error(void*) { return "The game's code could not be patched (50% ##done)."; }

  TrelkLauncherCModProvider table() {
    TrelkLauncherCModProvider p{};
    p.context = this;
    p.feature_count = count;
    p.feature_get = get;
    p.feature_set_enabled = set_enabled;
    p.commit = commit;
    p.last_error = last_error;
    return p;
  }
};

TEST_F(SettingsWindow, ThePagesControlsChangeTheRecordAndConfigIni) {
  bool composed = false, linear_hidden = false, rate_hidden = false;
  // Each step clicks its item once the frame shows what the step waits for.
  struct Step {
    std::function<bool(const LauncherModel*)> ready;
    const char* item;
  };
  const std::vector<Step> steps = {
      {[&](const LauncherModel*) { return shows("Settings"); }, "Settings"},
      {[&](const LauncherModel*) {
         if (!shows("+##volume")) return false;
         composed = shows("##Window scale") && shows("##Fullscreen") && holds_panel("set_r_system");
         linear_hidden = !shows("##Linear filtering");
         rate_hidden = items.starting_with("48000").empty();
         return true;
       },
       "+##volume"},
      {[](const LauncherModel* m) { return m->settings.volume == 85; }, "-##volume"},
      {[](const LauncherModel* m) { return m->settings.volume == 80; }, "+##volume"},
      {[](const LauncherModel* m) { return m->settings.volume == 85; }, "##Window scale"},
      {[&](const LauncherModel*) { return shows("5x"); }, "5x"},
  };
  std::size_t state = 0;
  int since = 0;
  step = [&](LauncherModel* m) {
    ++since;
    if (state < steps.size()) {
      if (steps[state].ready(m)) {
        click(steps[state].item);
        ++state;
      }
    } else if (state == steps.size()) {
      if (m->settings.window_scale == 5) {
        ++state;
        since = 0;
      }
    } else if (since % 60 == 1) {
      close_window();
    }
  };
  EXPECT_EQ(run(), kRunQuit);
  EXPECT_EQ(state, steps.size() + 1) << "stopped at step " << state;
  EXPECT_TRUE(composed) << "system, video and audio panels on the page";
  EXPECT_TRUE(linear_hidden) << "the console's profile hides Linear filtering";
  EXPECT_TRUE(rate_hidden) << "the console's profile hides Sample rate";
  EXPECT_EQ(host.settings.volume, 85);
  EXPECT_EQ(host.settings.window_scale, 5);
  EXPECT_EQ(tool_out("/usr/bin/python3", {"-c",
                                          "import configparser,sys\n"
                                          "c=configparser.ConfigParser(interpolation=None)\n"
                                          "c.read(sys.argv[1])\n"
                                          "print(c['Sound']['Volume'],c['Graphics']['WindowScale'])",
                                          config_path}),
            "85 5\n");
}

}  // namespace

namespace {

TEST_F(SettingsWindow, SwitchingAFeatureByClickReachesTheProvidersCommitOnPlay) {
  GameplayMods mods;
  mods.commit_path = folder.file("mods-commit.ini");
  const TrelkLauncherCModProvider table = mods.table();
  const std::string game = folder.file("game.wad");
  std::ofstream(game) << "wad";
  int state = 0;
  bool named = false;
  step = [&](LauncherModel* m) {
    switch (state) {
      case 0:
        if (!shows("Mods")) break;
        click("Mods");
        ++state;
        break;
      case 1:
        if (m->view != kViewMods || !shows("##enabled")) break;
        named = items.starting_with("Disable HOME Menu").size() == 1;
        click("##enabled");
        ++state;
        break;
      case 2:
        if (mods.enabled != 1 || !shows("PLAY")) break;
        click("PLAY");
        ++state;
        break;
      default: break;
    }
  };
  EXPECT_EQ(run(&table, game.c_str()), kRunLaunch);
  EXPECT_EQ(state, 3);
  EXPECT_TRUE(named) << "the feature's row shows its name";
  EXPECT_EQ(mods.committed_game, game);
  EXPECT_EQ(std::string(out), game);
  EXPECT_EQ(tool_out("/usr/bin/python3", {"-c",
                                          "import configparser,sys\n"
                                          "c=configparser.ConfigParser(interpolation=None)\n"
                                          "c.read(sys.argv[1])\n"
                                          "print(c['mods']['disable-home-menu'])",
                                          mods.commit_path}),
            "1\n");
}

TEST_F(SettingsWindow, ARefusedCommitKeepsTheModsPageWithTheProvidersText) {
  GameplayMods mods;
  mods.refuse = true;
  mods.enabled = 1;
  const TrelkLauncherCModProvider table = mods.table();
  const std::string game = folder.file("game.wad");
  std::ofstream(game) << "wad";
  int state = 0;
  int since = 0;
  bool kept = false;
  step = [&](LauncherModel* m) {
    ++since;
    switch (state) {
      case 0:
        if (!shows("Mods")) break;
        click("Mods");
        ++state;
        break;
      case 1:
        if (m->view != kViewMods || !shows("PLAY")) break;
        click("PLAY");
        ++state;
        since = 0;
        break;
      case 2:
        if (m->mod_note[0] == 0) break;
        kept = m->view == kViewMods && std::string(m->mod_note) == GameplayMods::last_error(nullptr);
        ++state;
        since = 0;
        break;
      default:
        if (since % 60 == 1) close_window();
        break;
    }
  };
  EXPECT_EQ(run(&table, game.c_str()), kRunQuit);
  EXPECT_EQ(state, 3);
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
