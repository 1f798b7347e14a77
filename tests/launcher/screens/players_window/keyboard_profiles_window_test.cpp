// The keyboard profiles block on a "psx" controller page in a temporary profile folder, as a person uses
// it: save the keys as a profile, rename it in another letter case, load it and delete it, with the
// files the folder then holds; "Default" cannot be taken; the folder is read only when the list may
// have changed.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "launcher/binds/binds.hpp"
#include "launcher/model/model.hpp"
#include "launcher/screens/players/keyboard_profiles.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_host/hosted_model.hpp"
#include "launcher_screen/screen_window.hpp"
#include "players_window.hpp"
#include "support/scoped_environment.hpp"
#include "support/temporary_folder.hpp"

namespace {

using players_window::settle;
using sablon::testing::HostedModel;
using sablon::testing::ScreenItem;
using sablon::testing::ScreenWindow;
using sablon::testing::TemporaryFolder;

class KeyboardProfilesWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    sablon::testing::set_environment("TRELK_UI_KEYBOARD_PROFILES_DIR",
                                     sablon::platform::path_to_utf8(folder_.path() / "profiles"));
    launcher_theme_for_game(&theme_, "psx");
    LauncherModel& m = *hosted_.model;
    launcher_binds_load(&m, (folder_.path() / "config.ini").string().c_str(),
                        (folder_.path() / "keybinds.ini").string().c_str());
    m.settings.controller_source[0] = kSourceKeyboard;
    m.config_player = 0;
    kb_profile_reset();
  }
  void TearDown() override {
    kb_profile_reset();
    sablon::testing::unset_environment("TRELK_UI_KEYBOARD_PROFILES_DIR");
  }
  void draw() {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
    panel_controller_config_draw(hosted_.model.get(), &theme_);
    ImGui::End();
  }
  void run(const std::vector<std::function<bool()>>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i)
      ASSERT_TRUE(window_.frames_until([&] { draw(); }, steps[i], 400)) << "step " << i;
  }
  std::vector<ScreenItem> all(const std::string& label) const {
    std::vector<ScreenItem> found;
    for (const auto& item : window_.items().items())
      if (item.label == label) found.push_back(item);
    return found;
  }
  bool click_last(const std::string& label) {
    const auto found = all(label);
    if (found.empty()) return false;
    window_.click_at(found.back().centre_x(), found.back().centre_y());
    return true;
  }
  bool enabled_last(const std::string& label) const {
    const auto found = all(label);
    return !found.empty() && (found.back().item_flags & ImGuiItemFlags_Disabled) == 0;
  }
  // The profile files of the console's folder, by name.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path() / "profiles" / "psx", error))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Types a name into the open dialog's input, replacing what it held.
  std::vector<std::function<bool()>> type_name(const std::string& name) {
    return {
        // Keys become text only once the window takes text input for the focused field.
        [this] { return SDL_TextInputActive(window_.window()); },
        [this] {
          window_.key("ctrl+a");
          window_.key("BackSpace");
          return true;
        },
        [] { return kb_profile_editing()[0] == '\0'; },
        [this, name] {
          window_.type(name);
          return true;
        },
        [name] { return std::string(kb_profile_editing()) == name; },
        settle(),
    };
  }

  players_window::BuiltinBrowserOnly browser_only_;
  TemporaryFolder folder_{"kb-profiles"};
  HostedModel hosted_{"psx"};
  LauncherTheme theme_{};
  ScreenWindow window_{1280, 720};
};

TEST_F(KeyboardProfilesWindow, SaveRenameLoadAndDeleteLeaveTheExpectedFiles) {
  std::vector<std::function<bool()>> steps = {
      [&] { return !all("Save as...").empty(); },
      [&] { return click_last("Save as..."); },
      [&] { return !all("##kb_profile_save").empty(); },
  };
  for (auto& step : type_name("Racing")) steps.push_back(step);
  steps.push_back([&] { return enabled_last("Save") && click_last("Save"); });
  steps.push_back([&] { return files() == std::vector<std::string>{"Racing.ini"}; });
  // Rename it in another letter case: not taken by itself.
  steps.push_back(settle());
  steps.push_back([&] { return enabled_last("Rename") && click_last("Rename"); });
  steps.push_back([&] { return !all("##kb_profile_rename").empty(); });
  for (auto& step : type_name("RACING")) steps.push_back(step);
  steps.push_back([&] { return all("Rename").size() == 2 && enabled_last("Rename") && click_last("Rename"); });
  steps.push_back([&] { return files() == std::vector<std::string>{"RACING.ini"}; });
  steps.push_back(settle());
  steps.push_back([&] { return click_last("Load"); });
  steps.push_back(settle());
  steps.push_back([&] { return enabled_last("Delete") && click_last("Delete"); });
  steps.push_back([&] { return all("Delete").size() == 2; });
  steps.push_back([&] { return click_last("Delete"); });
  steps.push_back([&] { return files().empty(); });
  run(steps);
}

TEST_F(KeyboardProfilesWindow, DefaultIsRefusedInAnyLetterCaseAndTheFolderIsReadOnlyWhenStale) {
  std::vector<std::function<bool()>> steps = {
      [&] { return !all("Save as...").empty(); },
      settle(),
  };
  run(steps);
  // Frames with nothing changed read the folder no more.
  const u64 reads = kb_profile_reads();
  for (int i = 0; i < 30; ++i) window_.frame([&] { draw(); });
  EXPECT_EQ(kb_profile_reads(), reads);
  // Rename and Delete stay off for the built-in profile.
  EXPECT_FALSE(enabled_last("Rename"));
  EXPECT_FALSE(enabled_last("Delete"));

  steps = {
      [&] { return click_last("Save as..."); },
      [&] { return !all("##kb_profile_save").empty(); },
  };
  for (auto& step : type_name("default")) steps.push_back(step);
  run(steps);
  EXPECT_FALSE(enabled_last("Save"));
  click_last("Save");
  for (int i = 0; i < 10; ++i) window_.frame([&] { draw(); });
  EXPECT_TRUE(files().empty());
}

}  // namespace

namespace {

// The profile row and its "Keys in use" line go on after the grid's buttons only where they fit in
// what is left of that line; otherwise each starts a line of its own, inside the page.
TEST_F(KeyboardProfilesWindow, TheRowAndItsStatusStartANewLineWhereTheyDoNotFit) {
  SDL_SetWindowSize(window_.window(), 700, 720);
  window_.record_text();
  const auto line_of = [&](const std::string& part) {
    const std::string& text = window_.items().text();
    const auto at = text.find(part);
    if (at == std::string::npos) return std::string();
    const auto begin = text.rfind('\n', at);
    const auto end = text.find('\n', at);
    return text.substr(begin == std::string::npos ? 0 : begin + 1, end == std::string::npos ? end : end - begin - 1);
  };
  run({[&] { return ImGui::GetIO().DisplaySize.x == 700; }, settle()});
  for (const char* label : {"Load", "Save as...", "Rename", "Delete"}) {
    ASSERT_FALSE(all(label).empty()) << label << " is not drawn on the page";
    EXPECT_LE(all(label).back().x1, 700) << label << " is inside the page";
  }
  EXPECT_EQ(line_of("[ Delete ]").find("[ Reset to Defaults ]"), std::string::npos) << line_of("[ Delete ]");
  EXPECT_EQ(line_of("Keys in use").find("[ Delete ]"), std::string::npos) << line_of("Keys in use");
  // In a wide page both follow on the same line.
  SDL_SetWindowSize(window_.window(), 1600, 720);
  run({[&] { return ImGui::GetIO().DisplaySize.x == 1600; }, settle()});
  EXPECT_NE(line_of("[ Delete ]").find("[ Reset to Defaults ]"), std::string::npos) << line_of("[ Delete ]");
  EXPECT_NE(line_of("Keys in use").find("[ Delete ]"), std::string::npos) << line_of("Keys in use");
}

}  // namespace
