// The PlayStation settings tabs in a window: "Best" on the Display tab makes the provider's calls and
// names the preset, and an option changed at the provider turns the name back to "Custom".
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "launcher/model/model_record.hpp"
#include "launcher/screens/settings/psx_presets.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher_host/hosted_model.hpp"
#include "launcher_host/psx_mods.hpp"
#include "launcher_screen/screen_window.hpp"
#include "page_window.hpp"

namespace {

// The Settings page of a PlayStation target with a loaded, checked disc, over the test's provider.
class PsxPages : public ::testing::Test {
 protected:
  // Tabs report no label: a tab is found by its id in the page's tab bar.
  const sablon::testing::ScreenItem* tab(const char* label) const {
    const ImGuiWindow* page = ImGui::FindWindowByName("settings");
    if (page == nullptr) return nullptr;
    const ImGuiID id = ImHashStr(label, 0, ImHashStr("Settings tabs", 0, page->ID));
    for (const auto& item : window.items().items())
      if (item.id == id && item.x1 > item.x0) return &item;
    return nullptr;
  }
  void open_tab(const char* label) {
    ASSERT_TRUE(window.frames_until(draw, [&] { return tab(label) != nullptr; }));
    // A tab is chosen on the press, so the pointer must have arrived in an earlier frame: the first click
    // brings it, the second chooses.
    const float x = tab(label)->centre_x(), y = tab(label)->centre_y();
    window.click_at(x, y);
    for (int k = 0; k < 3; ++k) window.frame(draw);
    window.click_at(x, y);
  }
  // The items named `label`, in drawing order.
  std::vector<sablon::testing::ScreenItem> all(const std::string& label) const {
    std::vector<sablon::testing::ScreenItem> found;
    for (const auto& item : window.items().items())
      if (item.label == label) found.push_back(item);
    return found;
  }
  bool called(const std::string& call) const {
    return std::find(mods.calls.begin(), mods.calls.end(), call) != mods.calls.end();
  }

  sablon::testing::PsxMods mods;
  const TrelkLauncherCModProvider table = mods.table();
  sablon::testing::HostedModel hosted{"psx", [this](sablon::testing::LauncherTestHost& h) {
                                        h.config.mod_provider = &table;
                                        h.config.cap_renderer = 1;
                                        h.config.cap_interp_fps = 1;
                                        h.config.cap_internal_resolution = 0;
                                      }};
  LauncherModel* m = [this] {
    LauncherModel* model = hosted.model.get();
    model->rom_loaded = true;
    std::snprintf(model->rom_path, sizeof model->rom_path, "%s", "/games/game.cue");
    model->disc_verdict = 1;
    return model;
  }();
  sablon::testing::ScreenWindow window{1280, 720};
  const std::function<void()> draw =
      sablon::testing::page_window("settings", ImVec2(1280, 720), [this] { draw_settings(m, nullptr); });
};

TEST_F(PsxPages, BestOnTheDisplayTabSetsThePresetAndNamesIt) {
  ASSERT_TRUE(window.frames_until(draw, [&] { return tab("Display") != nullptr; }));
  EXPECT_EQ(tab("PGXP"), nullptr) << "no PGXP page in the runtime settings";
  open_tab("Display");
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

// The Display tab's cards as a person uses them: the picture switch of the runtime settings, the switch
// of an enhancement package's group, and its header folding the group away.
TEST_F(PsxPages, TheDisplayCardsSwitchesReachTheProviderAndAGroupFolds) {
  open_tab("Display");
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("##boolean") != nullptr; }));
  window.click("##boolean");
  ASSERT_TRUE(window.frames_until(draw, [&] { return called("option display video.geometry_correction=true"); }));
  // The groups in drawing order: the resolution and the PGXP add-on in the Display card, then the image
  // filtering of the Image card.
  ASSERT_TRUE(window.frames_until(draw, [&] { return all("##enabled").size() == 3; }));
  const sablon::testing::ScreenItem filtering = all("##enabled")[2];
  window.click_at(filtering.centre_x(), filtering.centre_y());
  ASSERT_TRUE(window.frames_until(draw, [&] { return called("switch image-filtering=0"); }));
  EXPECT_EQ(mods.find("psx.enhancement.image-filtering", "image-filtering")->enabled, 0);
  const sablon::testing::ScreenItem header = all("##group")[2];
  window.click_at(header.centre_x(), header.centre_y());
  EXPECT_TRUE(window.frames_until(draw, [&] { return all("##enabled").size() == 2; })) << "the folded group";
  EXPECT_EQ(mods.calls.size(), 2u);
  EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
}

}  // namespace
