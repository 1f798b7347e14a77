// The Settings and Mods pages in the launcher run as the game package's host calls it: a real window under the
// virtual display, the page reached and its controls used by xdotool clicks at the rectangles the item
// registry reports, and config.ini read back with Python's configparser after the window is closed.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "launcher/api/mod_provider.hpp"
#include "launcher/api/settings.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/run/run.hpp"
#include "launcher/screens/frame/host_controls.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher/shell/platform.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_host/hosted_model.hpp"
#include "launcher_host/launcher_host.hpp"
#include "launcher_screen/item_registry.hpp"
#include "launcher_screen/launcher_run_driver.hpp"
#include "launcher_screen/screen_window.hpp"
#include "loaded_libraries.hpp"
#include "platform/process.hpp"
#include "support/temporary_folder.hpp"
#include "window_manager.hpp"

namespace {

using sablon::testing::ItemRegistry;
using sablon::testing::LauncherTestHost;
using sablon::testing::TemporaryFolder;

using sablon::testing::tool_out;

// The descriptor the game package gives its launcher run: the console, its players, its bindings and
// config.ini, and no display or sound capability beyond the common rows.
TrelkLauncherCConfig wii_descriptor(const std::string& settings_path) {
  TrelkLauncherCConfig c{};
  c.title = "Settings test";
  c.console_name = "NINTENDO WII";
  c.settings_path = settings_path.c_str();
  c.players = 4;
  c.cap_keyboard_mouse = 1;
  c.cap_host_bindings = 1;
  c.media_key_required = 1;
  c.media_key_present = 1;
  return c;
}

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

// One run driven from the host's frame hook: `step` runs after each drawn frame with that frame's items.
class SettingsWindow : public ::testing::Test, protected sablon::testing::LauncherRunDriver {
 protected:
  void SetUp() override {
    std::ofstream(config_path, std::ios::binary) << "[Sound]\nVolume=80\n";
    host.settings.window_scale = 2;
    host.settings.fullscreen = 0;
    host.settings.volume = 80;
    host.settings.audio_freq = 48000;
  }

  int run(const TrelkLauncherCModProvider* mods = nullptr, const char* game = nullptr) {
    TrelkLauncherCConfig config = wii_descriptor(config_path);
    config.mod_provider = mods;
    return run_window("Settings test", &host.settings, config, game);
  }

  // Combos report no label to the registry: they are found by the id they get in the display section's
  // child window, whose name the registry holds.
  const sablon::testing::ScreenItem* combo(const char* label) const {
    for (const auto& child : items.items()) {
      if (child.label.find("/disp_") == std::string::npos) continue;
      const ImGuiWindow* section = ImGui::FindWindowByName(child.label.c_str());
      if (section == nullptr) continue;
      const ImGuiID id = ImHashStr(label, 0, section->ID);
      for (const auto& item : items.items())
        if (item.id == id) return &item;
    }
    return nullptr;
  }
  // A panel's own region on the page, found by its child window's name.
  bool holds_panel(const char* region) const {
    for (const auto& item : items.items())
      if (item.label.find(std::string("/") + region + "_") != std::string::npos) return true;
    return false;
  }
  bool shows(const char* label) const { return items.find(label) != nullptr || combo(label) != nullptr; }
  void click(const char* label) {
    const sablon::testing::ScreenItem* item = items.find(label);
    if (item == nullptr) item = combo(label);
    std::string shown;
    for (const auto& i : items.items()) shown += " [" + i.label + "]";
    ASSERT_NE(item, nullptr) << label << " among" << shown;
    click_item(*item);
  }

  TemporaryFolder folder{"settings-window"};
  LauncherTestHost host{"wii"};
  std::string config_path = folder.file("config.ini");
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
  sablon::testing::HostedModel hosted("wii", [&](LauncherTestHost& h) { h.config.mod_provider = &table; });
  LauncherModel* m = hosted.model.get();
  sablon::testing::ScreenWindow window;
  const auto draw = [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 300));
    ImGui::Begin("save panel", nullptr, ImGuiWindowFlags_NoDecoration);
    draw_quick_mods(m);
    ImGui::End();
  };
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
