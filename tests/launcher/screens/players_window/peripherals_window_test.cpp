// The peripheral rows under the controller panel as a person uses them: a real window, clicks on the
// rows' combos, an image chosen in the built-in browser, the read-only switch and Eject, and a host
// that refuses a device.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_host/hosted_model.hpp"
#include "launcher_screen/screen_window.hpp"
#include "platform/path_text.hpp"
#include "players_window.hpp"
#include "support/temporary_folder.hpp"

namespace {

using sablon::testing::HostedModel;
using sablon::testing::ScreenItem;
using sablon::testing::ScreenWindow;
using sablon::testing::TemporaryFolder;

class PeripheralsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    launcher_theme_for_game(&theme_, "wii");
    std::ofstream(folder_.path() / "disk.img", std::ios::binary) << std::string(4096, '\0');
  }

  // The page: the block in a full-window page, and the built-in browser as the modal stack draws it.
  void draw() {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
    draw_peripherals(hosted_.model.get(), &theme_);
    players_window::builtin_browser_modal(hosted_.model.get(), theme_);
    ImGui::End();
  }
  // Runs each step on a frame until it answers true; a step that never does fails the test.
  void run(const std::vector<std::function<bool()>>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i)
      ASSERT_TRUE(window_.frames_until([&] { draw(); }, steps[i], 300)) << "step " << i;
  }
  // The kind combo of row `row`. Combos report no label, so it is found by the id the block gives it:
  // "##kind" under the row's index, inside the block's child window.
  const ScreenItem* combo(int row) const {
    const ScreenItem* child = nullptr;
    for (const auto& item : window_.items().items())
      if (item.label.rfind("page/peripherals_", 0) == 0) child = &item;
    if (child == nullptr) return nullptr;
    const ImGuiID block = ImHashStr(child->label.c_str());
    const ImGuiID id = ImHashStr("##kind", 0, ImHashData(&row, sizeof row, block));
    for (const auto& item : window_.items().items())
      if (item.id == id) return &item;
    return nullptr;
  }
  bool click(const char* label) {
    if (window_.items().find(label) == nullptr) return false;
    window_.click(label);
    return true;
  }
  bool open_combo(int row) {
    const ScreenItem* item = combo(row);
    if (item == nullptr) return false;
    window_.click_at(item->centre_x(), item->centre_y());
    return true;
  }
  TrelkLauncherCPeripheralRow& row(int i) { return hosted_.model->peripherals[i]; }

  players_window::BuiltinBrowserOnly browser_only_;
  TemporaryFolder folder_{"peripherals"};
  HostedModel hosted_{"wii"};
  LauncherTheme theme_{};
  ScreenWindow window_{960, 720};
};

TEST_F(PeripheralsWindow, AnImageFromTheBrowserMountsReadOnlyUntilClearedAndEjectRestoresTheFirstChoice) {
  hosted_.host->answer("host.peripheral_attach", 1);
  const std::string image = (folder_.path() / "disk.img").string();
  run({
      [&] { return combo(2) != nullptr; },
      [&] { return open_combo(2); },
      [&] { return click("Storage image"); },
      [&] { return g_picker.open && window_.items().find("##builtin_picker_directory") != nullptr; },
      [&] {
        window_.click("##builtin_picker_directory");
        return true;
      },
      [&] { return SDL_TextInputActive(window_.window()); },
      [&] {
        window_.key("ctrl+a");
        window_.type(folder_.path().string());
        window_.key("Return");
        return true;
      },
      [&] { return click("disk.img##row"); },
      [&] { return click("Use selected file"); },
      [&] { return !g_picker.open && row(2).config.choice == 2; },
  });
  // Nothing was applied while the browser was open; the chosen image went to the host read only.
  EXPECT_EQ(hosted_.host->count("host.peripheral_attach"), 1u);
  EXPECT_EQ(std::string(row(2).config.path), image);
  EXPECT_EQ(row(2).config.read_only, 1);
  EXPECT_EQ(row(2).applied, 1);
  run({
      [&] { return click("Read only"); },
      [&] { return row(2).config.read_only == 0; },
      [&] { return click("Eject"); },
      [&] { return row(2).config.choice == 0; },
  });
  EXPECT_EQ(row(2).config.path[0], '\0');
  EXPECT_EQ(hosted_.host->count("host.peripheral_attach"), 3u);
}

TEST_F(PeripheralsWindow, CancellingTheBrowserAppliesNothingAndARefusingHostKeepsTheRowWithItsText) {
  run({
      [&] { return open_combo(0); },
      [&] { return click("Storage image"); },
      [&] { return g_picker.open && window_.items().find("Cancel") != nullptr; },
      [&] { return click("Cancel"); },
      [&] { return !g_picker.open; },
  });
  EXPECT_EQ(hosted_.host->count("host.peripheral_attach"), 0u);
  EXPECT_EQ(row(0).config.choice, 0);

  hosted_.host->answer("host.peripheral_attach", 0);
  hosted_.host->out_text("host.peripheral_attach", 0, "USB 2 is in use by another program.");
  run({
      [&] { return open_combo(1); },
      [&] { return click("Keyboard"); },
      [&] { return hosted_.host->count("host.peripheral_attach") == 1; },
  });
  EXPECT_EQ(row(1).config.choice, 0);
  EXPECT_EQ(row(1).applied, 0);
  EXPECT_STREQ(row(1).error, "USB 2 is in use by another program.");
  window_.record_text();
  run({[&] { return window_.items().shows_text("USB 2 is in use by another program."); }});
}

TEST_F(PeripheralsWindow, AHostWithoutAnApplyCallbackShowsNoBlock) {
  hosted_.model->peripheral_attach = nullptr;
  window_.frame([&] { draw(); });
  window_.frame([&] { draw(); });
  EXPECT_EQ(combo(0), nullptr);
}

// On the Wii host the rows sit on one line and a note that the device only connects at launch is left
// out; other notes show once something is attached. A host without game files shows every note.
TEST_F(PeripheralsWindow, NotesShowByTheHostsLayoutAndTheRowsChoice) {
  const auto set_note = [&](int i, int choice, const char* note) {
    row(i).config.choice = choice;
    std::snprintf(row(i).note, sizeof row(i).note, "%s", note);
  };
  std::snprintf(row(2).config.path, sizeof row(2).config.path, "%s",
                sablon::platform::path_to_utf8(folder_.path() / "disk.img").c_str());
  set_note(0, 0, "USB 1 is free");
  set_note(1, 1, "Keyboard connects at launch");
  set_note(2, 2, "Mounted disk.img read only");
  window_.record_text();
  run({[&] { return combo(2) != nullptr; }, players_window::settle()});
  EXPECT_FALSE(window_.items().shows_text("USB 1 is free")) << "nothing attached";
  EXPECT_FALSE(window_.items().shows_text("connects at launch"));
  EXPECT_TRUE(window_.items().shows_text("Mounted disk.img read only"));

  hosted_.model->media_label = nullptr;
  run({players_window::settle()});
  EXPECT_TRUE(window_.items().shows_text("USB 1 is free"));
  EXPECT_TRUE(window_.items().shows_text("Keyboard connects at launch"));
}

}  // namespace
