// The launcher run under the virtual display as the game package's host calls it, driven from the host's
// frame hook: items found in the registry, clicked and typed at by xdotool.
#pragma once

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
#include "launcher_screen/screen_window.hpp"
#include "loaded_libraries.hpp"
#include "platform/process.hpp"
#include "support/temporary_folder.hpp"
#include "window_manager.hpp"

namespace sablon::testing {

inline std::string tool_out(const std::string& program, const std::vector<std::string>& args) {
  std::error_code error;
  const auto result = sablon::platform::run_process(program, args, {}, error);
  EXPECT_TRUE(result.has_value()) << program << ": " << error.message();
  return result ? result->out : std::string();
}

// The descriptor the game package gives its launcher run: the console, its players, its bindings and
// config.ini, and no display or sound capability beyond the common rows.
inline TrelkLauncherCConfig wii_descriptor(const std::string& settings_path) {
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

// One run driven from the host's frame hook: `step` runs after each drawn frame with that frame's items.
class SettingsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("ZAV_SCRIPT");
    unsetenv("ZAV_SMOKE_FRAMES");
    std::ofstream(config_path, std::ios::binary) << "[Sound]\nVolume=80\n";
    host.settings.window_scale = 2;
    host.settings.fullscreen = 0;
    host.settings.volume = 80;
    host.settings.audio_freq = 48000;
  }

  static void hook(void* context, LauncherModel* m, LauncherPlatform* platform, s32 stage) {
    auto* self = static_cast<SettingsWindow*>(context);
    if (stage != 1) return;
    if (self->items.context() != ImGui::GetCurrentContext()) self->items.install(ImGui::GetCurrentContext());
    self->items.next_frame();
    self->window = static_cast<unsigned long>(
        SDL_GetNumberProperty(SDL_GetWindowProperties(platform->window), SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
    ++self->frames;
    // The GL driver stays loaded, so that the blocks it keeps are not taken for leaks.
    if (self->frames == 1) sablon::testing::keep_loaded_libraries();
    self->step(m);
    if (self->frames > 2400) platform->quit_requested = true;
  }

  int run(const TrelkLauncherCModProvider* mods = nullptr, const char* game = nullptr) {
    return run_with([&](TrelkLauncherCConfig& config) { config.mod_provider = mods; }, game);
  }
  int run_with(const std::function<void(TrelkLauncherCConfig&)>& adjust, const char* game = nullptr) {
    trelk_launcher_set_host_frame_hook(&SettingsWindow::hook, this);
    TrelkLauncherCConfig config = wii_descriptor(config_path);
    adjust(config);
    const int result = trelk_launcher_run_window("Settings test", &host.settings, &config,
                                                 assets.empty() ? nullptr : assets.c_str(), game, out, sizeof out);
    items.detach();
    trelk_launcher_set_host_frame_hook(nullptr, nullptr);
    EXPECT_LE(frames, 2400) << "the run did not end by itself";
    return result;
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
    ASSERT_EQ(std::system(("xdotool mousemove --window " + std::to_string(window) + " " +
                           std::to_string(static_cast<int>(item->centre_x())) + " " +
                           std::to_string(static_cast<int>(item->centre_y())) + " click 1")
                              .c_str()),
              0);
  }
  // The `k`-th item (from 0) whose whole label is `label`, in drawing order.
  const ScreenItem* nth(const std::string& label, int k) const {
    for (const auto& item : items.items())
      if (item.label == label && k-- == 0) return &item;
    return nullptr;
  }
  void click_item(const ScreenItem& item, int button = 1) {
    ASSERT_EQ(std::system(("xdotool mousemove --window " + std::to_string(window) + " " +
                           std::to_string(static_cast<int>(item.centre_x())) + " " +
                           std::to_string(static_cast<int>(item.centre_y())) + " click " + std::to_string(button))
                              .c_str()),
              0);
  }
  // The pointer moved onto an item, and a button pressed where it is, as two steps: a text field takes
  // the keyboard on the press, which must come in a frame after the pointer has arrived.
  void point_at(const ScreenItem& item) {
    ASSERT_EQ(std::system(("xdotool mousemove --window " + std::to_string(window) + " " +
                           std::to_string(static_cast<int>(item.centre_x())) + " " +
                           std::to_string(static_cast<int>(item.centre_y())))
                              .c_str()),
              0);
  }
  void press(int button = 1) { ASSERT_EQ(std::system(("xdotool click " + std::to_string(button)).c_str()), 0); }
  // Keys by X keysym names, and typed text, to the launcher window.
  void keys(const std::string& names) {
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + std::to_string(window) + " key " + names).c_str()), 0);
  }
  void type(const std::string& text) {
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + std::to_string(window) + " type -- '" + text + "'").c_str()),
              0);
  }
  void close_window() {
    (void)std::system(("timeout 5 xdotool windowactivate --sync " + std::to_string(window) +
                       " key --clearmodifiers alt+F4 2>/dev/null")
                          .c_str());
  }

  TemporaryFolder folder{"settings-window"};
  LauncherTestHost host{"wii"};
  std::string config_path = folder.file("config.ini");
  std::string assets;  // the launcher's assets folder; empty for none
  char out[1024] = {};
  ItemRegistry items;
  unsigned long window = 0;
  int frames = 0;
  std::function<void(LauncherModel*)> step;
};

}  // namespace sablon::testing
