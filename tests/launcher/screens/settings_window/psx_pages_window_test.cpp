// The PlayStation settings tabs in a window: "Best" on the Display tab makes the provider's calls and
// names the preset, and an option changed at the provider turns the name back to "Custom".
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <string>

#include "launcher/model/model_record.hpp"
#include "launcher/screens/settings/psx_presets.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher_host/hosted_model.hpp"
#include "launcher_host/psx_mods.hpp"
#include "launcher_screen/screen_window.hpp"
#include "page_window.hpp"

namespace {

TEST(PsxPages, BestOnTheDisplayTabSetsThePresetAndNamesIt) {
  sablon::testing::PsxMods mods;
  const TrelkLauncherCModProvider table = mods.table();
  sablon::testing::HostedModel hosted("psx", [&](sablon::testing::LauncherTestHost& h) {
    h.config.mod_provider = &table;
    h.config.cap_renderer = 1;
    h.config.cap_interp_fps = 1;
    h.config.cap_internal_resolution = 0;
  });
  LauncherModel* m = hosted.model.get();
  m->rom_loaded = true;
  std::snprintf(m->rom_path, sizeof m->rom_path, "%s", "/games/game.cue");
  m->disc_verdict = 1;
  sablon::testing::ScreenWindow window(1280, 720);
  const auto draw = sablon::testing::page_window("settings", ImVec2(1280, 720), [&] { draw_settings(m, nullptr); });
  // Tabs report no label: the Display tab is found by its id in the page's tab bar.
  const auto tab = [&](const char* label) -> const sablon::testing::ScreenItem* {
    const ImGuiWindow* page = ImGui::FindWindowByName("settings");
    if (page == nullptr) return nullptr;
    const ImGuiID id = ImHashStr(label, 0, ImHashStr("Settings tabs", 0, page->ID));
    for (const auto& item : window.items().items())
      if (item.id == id && item.x1 > item.x0) return &item;
    return nullptr;
  };
  ASSERT_TRUE(window.frames_until(draw, [&] { return tab("Display") != nullptr; }));
  EXPECT_EQ(tab("PGXP"), nullptr) << "no PGXP page in the runtime settings";
  // A tab is chosen on the press, so the pointer must have arrived in an earlier frame: the first click
  // brings it, the second chooses.
  const float x = tab("Display")->centre_x(), y = tab("Display")->centre_y();
  window.click_at(x, y);
  for (int k = 0; k < 3; ++k) window.frame(draw);
  window.click_at(x, y);
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Best") != nullptr; }));
  EXPECT_STREQ(psx_current_preset(m), "Custom");
  window.click("Best");
  ASSERT_TRUE(window.frames_until(draw, [&] { return !mods.calls.empty(); }));
  EXPECT_EQ(mods.calls.front(), "option image-filtering smoothing=smooth");
  EXPECT_EQ(mods.calls.back(), "switch internal-resolution=1");
  EXPECT_EQ(mods.calls.size(), 9u);
  EXPECT_STREQ(psx_current_preset(m), "Best");
  mods.find("psx.runtime.settings", "display")->options[0].value = "false";
  EXPECT_STREQ(psx_current_preset(m), "Custom");
  EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
}

}  // namespace
