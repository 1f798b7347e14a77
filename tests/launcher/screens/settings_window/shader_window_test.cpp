// The Shader row of the Settings page in the launcher run: presets from a folder tree below the assets
// folder are listed in byte order of their names, and a chosen one is saved as [Graphics] Shader.
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <set>

#include "settings_window.hpp"
#include "support/links.hpp"

namespace {

using sablon::testing::configparser_out;
using sablon::testing::SettingsWindow;
using sablon::testing::tool_out;

TEST_F(SettingsWindow, ShaderPresetsAreListedInByteOrderAndTheChosenOneIsSaved) {
  namespace fs = std::filesystem;
  const fs::path shaders = fs::path(folder.file("assets")) / "shaders";
  // Listed: a.GLSLP, b-two.glsl, BZ.glsl, Ba.glsl, crt/crt-royale.glslp. Left out: hidden folders and
  // files, other extensions, and a linked folder (never entered).
  const std::vector<std::string> files = {
      "a.GLSLP",         "b-two.glsl",      "BZ.glsl",      "Ba.glsl",  "crt/crt-royale.glslp",
      "crt/_base.glslp", "_shared/x.glslp", ".git/y.glslp", "c.slangp", "d.glslp.txt"};
  for (const std::string& f : files) {
    fs::create_directories((shaders / f).parent_path());
    std::ofstream(shaders / f) << "// shader\n";
  }
  fs::create_directories(folder.file("elsewhere"));
  std::ofstream(fs::path(folder.file("elsewhere")) / "linked.glsl") << "// shader\n";
  SABLON_MAKE_LINK(folder.file("elsewhere"), shaders / "link");
  assets = (shaders.parent_path()).string();

  const std::set<std::string> names = {"A", "B Two", "BZ", "Ba", "Crt Crt Royale"};
  std::vector<std::string> listed;
  bool opened = false;
  int state = 0, since = 0;
  step = [&](LauncherModel* m) {
    ++since;
    switch (state) {
      case 0:
        if (!shows("Settings")) break;
        click("Settings");
        ++state;
        since = 0;
        break;
      case 1:
        // The page settles its columns over its first frames.
        if (!shows("##shader") || since < 10) break;
        click("##shader");
        ++state;
        since = 0;
        break;
      case 2:
        // The popup is measured in its first frame and drawn from the next.
        if (!shows("Crt Crt Royale") || since < 4) break;
        for (const auto& item : items.items())
          if (names.count(item.shown()) != 0 || item.shown() == "Linked") listed.push_back(item.shown());
        opened = true;
        click("Crt Crt Royale");
        ++state;
        break;
      case 3:
        if (m->settings.shader[0] == 0) break;
        ++state;
        since = 0;
        break;
      default:
        if (since % 60 == 1) close_window();
        break;
    }
  };
  EXPECT_EQ(run_with([](TrelkLauncherCConfig& c) { c.cap_shader = 1; }), kRunQuit);
  ASSERT_TRUE(opened);
  const std::string sorted =
      tool_out("/bin/sh", {"-c", "printf '%s\\n' 'Crt Crt Royale' Ba BZ 'B Two' A | LC_ALL=C sort"});
  std::string shown;
  for (const std::string& name : listed) shown += name + "\n";
  EXPECT_EQ(shown, sorted);
  const std::string expected = fs::relative(shaders / "crt/crt-royale.glslp", fs::current_path()).generic_string();
  EXPECT_EQ(configparser_out(config_path, "print(c['Graphics']['Shader'])"), expected + "\n");
}

// The Folder button's tooltip waits for the pointer to rest, as the other control tooltips do: it is
// not drawn in the first frame the button is hovered, and is drawn once the pointer has stayed.
TEST_F(SettingsWindow, TheFolderTooltipWaitsForTheNormalHoverDelay) {
  bool pointed = false, first_hover_tip = true, later_tip = false;
  int hovered_frames = 0;
  follow({click_when_shown("Settings"),
          {[&, seen = 0](const LauncherModel*) mutable { return shows("Folder") && ++seen > 10; },
           [&] {
             point_at(*items.find("Folder"));
             pointed = true;
           }},
          {[&](const LauncherModel*) {
             const sablon::testing::ScreenItem* folder = items.find("Folder");
             if (folder == nullptr || GImGui->HoveredId != folder->id) return false;
             const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
             const bool shown = tip != nullptr && tip->Active;
             if (hovered_frames++ == 0) first_hover_tip = shown;
             later_tip = shown;
             return shown || hovered_frames > 600;
           },
           [] {}}},
         true);
  EXPECT_EQ(run_with([](TrelkLauncherCConfig& c) { c.cap_shader = 1; }), kRunQuit);
  ASSERT_TRUE(pointed);
  ASSERT_GT(hovered_frames, 0);
  EXPECT_FALSE(first_hover_tip) << "the tooltip came at once";
  EXPECT_TRUE(later_tip) << "the tooltip never came";
}

}  // namespace
