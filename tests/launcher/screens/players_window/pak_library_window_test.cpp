// The Transfer Pak's cartridge library as a person uses it on an "n64" host: a listed cartridge chosen
// in the combo, one whose file must be located in the built-in browser (a wrong file refused with the
// library's text, the right one taken), and a plain cartridge that is not in the library taken off.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "launcher/api/host_records.hpp"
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

struct Library {
  std::string red_path;
  int located = -1;
};

// Two items: "POKEMON RED" at a known path and "TETRIS", whose file the user locates.
int library_entry(void* context, int index, char* name, int name_size, char* path, int path_size, int* known) {
  const auto* library = static_cast<Library*>(context);
  if (index == 0) {
    std::snprintf(name, static_cast<std::size_t>(name_size), "%s", "POKEMON RED (USA)");
    std::snprintf(path, static_cast<std::size_t>(path_size), "%s", library->red_path.c_str());
    *known = 1;
    return 1;
  }
  if (index == 1) {
    std::snprintf(name, static_cast<std::size_t>(name_size), "%s", "TETRIS");
    // No terminator within the buffer: the launcher must not read past it.
    std::memset(path, 'x', static_cast<std::size_t>(path_size));
    *known = 0;
    return 1;
  }
  return 0;
}

int library_locate(void* context, int index, const char* path) {
  static_cast<Library*>(context)->located = index;
  return sablon::platform::path_from_utf8(path).filename() == "tetris.gb" ? 1 : 0;
}

const char* library_error(void*) { return "Wrong cartridge."; }

// The cartridge header's title, as a host's inspection reads it.
int inspect(const char* cartridge, const char*, TrelkLauncherCTpakInfo* out) {
  const std::string path(cartridge);
  const char* title = path.ends_with("red.gb") ? "POKEMON RED" : path.ends_with("tetris.gb") ? "TETRIS" : "ZELDA";
  std::snprintf(out->title, sizeof out->title, "%s", title);
  out->host_value = 1;
  return 1;
}

class PakLibraryWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    launcher_theme_for_game(&theme_, "n64");
    for (const char* name : {"red.gb", "tetris.gb", "other.gb", "zelda.gb"})
      std::ofstream(folder_.path() / name, std::ios::binary) << std::string(32768, '\x01');
    library_.red_path = (folder_.path() / "red.gb").string();
    record_.context = &library_;
    record_.entry_count = 2;
    record_.entry = library_entry;
    record_.locate = library_locate;
    record_.locate_error = library_error;
    record_.transfer_pak = 1;
    ext_.cartridges = &record_;
    LauncherModel& m = *hosted_.model;
    m.save_panel_hook = &ext_;
    m.tpak_inspect = inspect;
    launcher_model_set_n64_pak_kind(&m, 0, 1);
  }
  void draw() {
    players_window::page([&] {
      pak_body_transfer(hosted_.model.get(), &theme_, 0);
      players_window::builtin_browser_modal(hosted_.model.get(), theme_);
    });
  }
  void run(const std::vector<std::function<bool()>>& steps) {
    players_window::run_steps(window_, [&] { draw(); }, steps);
  }
  // Combos report no label: the cartridge combo is found by its id on the page.
  const ScreenItem* combo() const {
    const ImGuiID id = ImHashStr("##cartridge", 0, ImHashStr("page"));
    for (const auto& item : window_.items().items())
      if (item.id == id) return &item;
    return nullptr;
  }
  std::function<bool()> open_combo() {
    return [this] {
      if (combo() == nullptr) return false;
      window_.click_at(combo()->centre_x(), combo()->centre_y());
      return true;
    };
  }
  std::function<bool()> click(const char* label) {
    return [this, label] {
      if (window_.items().find(label) == nullptr) return false;
      window_.click(label);
      return true;
    };
  }
  // Picks `file` of the test folder in the open built-in browser.
  std::vector<std::function<bool()>> pick(const std::string& file) {
    return {
        [this] { return g_picker.open && window_.items().find("##builtin_picker_directory") != nullptr; },
        click("##builtin_picker_directory"),
        [this] { return SDL_TextInputActive(window_.window()); },
        [this] {
          window_.key("ctrl+a");
          window_.type(folder_.path().string());
          window_.key("Return");
          return true;
        },
        [this, file] {
          const std::string row = file + "##row";
          if (window_.items().find(row) == nullptr) return false;
          window_.click(row);
          return true;
        },
        click("Use selected file"),
        [] { return !g_picker.open; },
    };
  }
  std::string rom() const { return hosted_.model->settings.tpak_rom_path[0]; }

  players_window::BuiltinBrowserOnly browser_only_;
  TemporaryFolder folder_{"pak-library"};
  Library library_;
  TrelkLauncherCCartridgeLibrary record_{};
  TrelkLauncherCHostExt ext_{};
  HostedModel hosted_{"n64"};
  LauncherTheme theme_{};
  ScreenWindow window_{960, 720};
};

TEST_F(PakLibraryWindow, ListedCartridgesAreChosenOrLocatedAndOthersAreTakenOff) {
  window_.record_text();
  std::vector<std::function<bool()>> steps = {
      // Nothing chosen: no battery section yet.
      [&] { return combo() != nullptr && window_.items().shows_text("No Cartridge"); },
      [&] { return !window_.items().shows_text("Battery save"); },
      open_combo(),
      click("POKEMON RED (USA)"),
      [&] { return rom() == library_.red_path && window_.items().shows_text("Battery save"); },
      // The located item: a wrong file is refused with the library's text.
      open_combo(),
      click("TETRIS"),
  };
  for (auto& step : pick("other.gb")) steps.push_back(step);
  steps.push_back([&] { return rom().empty() && window_.items().shows_text("Wrong cartridge."); });
  steps.push_back([&] { return !window_.items().shows_text("Battery save"); });
  steps.push_back(open_combo());
  steps.push_back(click("TETRIS"));
  for (auto& step : pick("tetris.gb")) steps.push_back(step);
  steps.push_back([&] {
    return sablon::platform::path_from_utf8(rom()).filename() == "tetris.gb" &&
           window_.items().shows_text("Battery save");
  });
  run(steps);
  EXPECT_EQ(library_.located, 1);
  EXPECT_FALSE(window_.items().shows_text("Wrong cartridge."));

  // A cartridge set by a plain file whose title no item begins with is taken off on the next frame.
  launcher_model_set_tpak_rom(hosted_.model.get(), 0, (folder_.path() / "zelda.gb").string().c_str());
  ASSERT_FALSE(rom().empty());
  run({[&] { return rom().empty() && window_.items().shows_text("No Cartridge"); }});
}

}  // namespace
