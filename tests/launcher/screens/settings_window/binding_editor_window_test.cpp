// The key-binding editor in a window: a right click clears a slot, a capture left undrawn is dropped,
// and Reset stores the default while another option captures.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdio>
#include <map>
#include <string>

#include "launcher/api/mod_provider.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/settings/pages/mod_options.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher_host/hosted_model.hpp"
#include "launcher_screen/screen_window.hpp"
#include "page_window.hpp"

namespace {

struct Bindings {
  std::map<std::string, std::string> stored;
  static int set_option(void* context, const char*, const char*, const char* option, const char* value) {
    static_cast<Bindings*>(context)->stored[option] = value;
    return 1;
  }
};

TrelkLauncherCModOption binding(const char* id, const char* value) {
  TrelkLauncherCModOption o{};
  std::snprintf(o.id, sizeof o.id, "%s", id);
  std::snprintf(o.label, sizeof o.label, "%s", id);
  std::snprintf(o.value, sizeof o.value, "%s", value);
  std::snprintf(o.default_value, sizeof o.default_value, "%s", "key:44");
  o.kind = kModOptionKey;
  return o;
}

TEST(BindingEditor, SlotsClearByRightClickCapturesLapseAndResetStoresTheDefault) {
  Bindings bindings;
  TrelkLauncherCModProvider table{};
  table.context = &bindings;
  table.feature_set_option = Bindings::set_option;
  sablon::testing::HostedModel hosted("wii",
                                      [&](sablon::testing::LauncherTestHost& h) { h.config.mod_provider = &table; });
  LauncherModel* m = hosted.model.get();
  TrelkLauncherCModFeature feature{};
  std::snprintf(feature.id, sizeof feature.id, "%s", "camera");
  std::snprintf(feature.package_id, sizeof feature.package_id, "%s", "wii.gameplay");
  const TrelkLauncherCModOption first = binding("first", "key:4,none,mouse:3");
  const TrelkLauncherCModOption second = binding("second", "wheel:up");
  bool show_first = true;
  sablon::testing::ScreenWindow window;
  const auto draw = sablon::testing::page_window("bindings", ImVec2(900, 400), [&] {
    if (show_first) draw_mod_feature_option(m, feature, first);
    draw_mod_feature_option(m, feature, second);
  });
  s_mod_binding_capture = {};
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Right mouse##slot") != nullptr; }));
  EXPECT_NE(window.items().find("Add...##slot"), nullptr) << "the empty middle slot";
  EXPECT_NE(window.items().find("Wheel up##slot"), nullptr);
  // A capture lasts only while a window of the program has the keyboard.
  window.key("shift");
  ASSERT_TRUE(window.frames_until(draw, [] { return SDL_GetKeyboardFocus() != nullptr; }));

  // Clearing the third slot leaves the first alone.
  window.click("Right mouse##slot", 3);
  ASSERT_TRUE(window.frames_until(draw, [&] { return bindings.stored.count("first") == 1; }));
  EXPECT_EQ(bindings.stored["first"], "key:4");

  // A capture whose editor is not drawn for two frames is dropped, and nothing is stored.
  bindings.stored.clear();
  window.click("Add...##slot");
  ASSERT_TRUE(window.frames_until(draw, [&] { return s_mod_binding_capture.active != 0; }));
  show_first = false;
  window.frame(draw);
  window.frame(draw);
  window.frame(draw);
  EXPECT_EQ(s_mod_binding_capture.active, 0u);
  std::snprintf(s_mod_binding_capture.result, sizeof s_mod_binding_capture.result, "%s", "key:7");
  show_first = true;
  for (int k = 0; k < 3; ++k) window.frame(draw);
  EXPECT_TRUE(bindings.stored.empty());

  // Reset on one option while the other captures: the default is stored and the capture ends.
  s_mod_binding_capture = {};
  window.click("Add...##slot");
  ASSERT_TRUE(window.frames_until(draw, [&] { return s_mod_binding_capture.active != 0; }));
  const ImGuiID capturing = s_mod_binding_capture.active;
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Press...##slot") != nullptr; }));
  const auto resets = window.items().starting_with("Reset");
  ASSERT_EQ(resets.size(), 2u);
  window.click_at(resets[1].centre_x(), resets[1].centre_y());
  ASSERT_TRUE(window.frames_until(draw, [&] { return bindings.stored.count("second") == 1; }));
  EXPECT_EQ(bindings.stored["second"], "key:44");
  EXPECT_NE(s_mod_binding_capture.active, capturing);
  EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
}

}  // namespace
