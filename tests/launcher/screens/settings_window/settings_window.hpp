// The launcher run under the virtual display as the game package's host calls it, driven from the host's
// frame hook: items found in the registry, clicked and typed at by xdotool, with the run's settings file
// in a temporary folder.
#pragma once

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "launcher/api/mod_provider.hpp"
#include "launcher/api/settings.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_host/hosted_model.hpp"
#include "launcher_host/launcher_host.hpp"
#include "launcher_screen/item_registry.hpp"
#include "launcher_screen/launcher_run_driver.hpp"
#include "launcher_screen/screen_window.hpp"
#include "support/temporary_folder.hpp"

namespace sablon::testing {

// One run driven from the host's frame hook: `step` runs after each drawn frame with that frame's items.
class SettingsWindow : public ::testing::Test, protected LauncherRunDriver {
 protected:
  void SetUp() override {
    std::ofstream(config_path, std::ios::binary) << "[Sound]\nVolume=80\n";
    host.settings.window_scale = 2;
    host.settings.fullscreen = 0;
    host.settings.volume = 80;
    host.settings.audio_freq = 48000;
  }

  int run(const TrelkLauncherCModProvider* mods = nullptr, const char* game = nullptr) {
    return run_with([&](TrelkLauncherCConfig& config) { config.mod_provider = mods; }, game);
  }
  int run_with(const std::function<void(TrelkLauncherCConfig&)>& adjust, const char* game = nullptr) {
    TrelkLauncherCConfig config = wii_test_descriptor("Settings test", config_path);
    adjust(config);
    return run_window("Settings test", &host.settings, config, game);
  }

  // A game file in the run's folder, for Play to launch.
  std::string game_file() {
    const std::string game = folder.file("game.wad");
    std::ofstream(game) << "wad";
    return game;
  }

  // One step of a run: `act` once a frame shows what `ready` waits for.
  struct Step {
    std::function<bool(const LauncherModel*)> ready;
    std::function<void()> act;
  };
  // Takes the steps in turn, one at most a frame; with `close_after`, asks the window to close once a
  // second after the last. `reached` counts the steps taken.
  void follow(std::vector<Step> steps, bool close_after) {
    reached = 0;
    step = [this, steps = std::move(steps), close_after, since = 0](LauncherModel* m) mutable {
      ++since;
      if (reached < steps.size()) {
        if (steps[reached].ready(m)) {
          steps[reached++].act();
          since = 0;
        }
      } else if (close_after && since % 60 == 1) {
        close_window();
      }
    };
  }
  // The step that clicks the item `label` once the frame shows it.
  Step click_when_shown(const char* label) {
    return {[this, label](const LauncherModel*) { return shows(label); }, [this, label] { click(label); }};
  }

  // Combos report no label to the registry: they are found by the id they get in the display section's
  // child window, whose name the registry holds.
  const ScreenItem* combo(const char* label) const {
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
    const ScreenItem* item = items.find(label);
    if (item == nullptr) item = combo(label);
    std::string shown;
    for (const auto& i : items.items()) shown += " [" + i.label + "]";
    ASSERT_NE(item, nullptr) << label << " among" << shown;
    click_item(*item);
  }
  // The `k`-th item (from 0) whose whole label is `label`, in drawing order.
  const ScreenItem* nth(const std::string& label, int k) const {
    for (const auto& item : items.items())
      if (item.label == label && k-- == 0) return &item;
    return nullptr;
  }

  TemporaryFolder folder{"settings-window"};
  LauncherTestHost host{"wii"};
  std::string config_path = folder.file("config.ini");
  std::size_t reached = 0;
};

}  // namespace sablon::testing
