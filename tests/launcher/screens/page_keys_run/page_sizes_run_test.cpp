// Every page and dialog of the Wii host's launcher at the smallest window it allows and at 1920 x 1080:
// each control inside the window and clear of the others, each dialog inside the window. The window
// refuses to shrink below its smallest size. Pictures of each go to SABLON_TEST_CAPTURES when it names a
// folder.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/api/settings.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher_host/launcher_host.hpp"
#include "launcher_screen/launcher_run_driver.hpp"
#include "launcher_screen/page_whole.hpp"
#include "support/display_tools.hpp"
#include "support/temporary_folder.hpp"
#include "support/window_capture.hpp"

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::ScreenItem;
using sablon::testing::TemporaryFolder;

SDL_Window* launcher_window() {
  int count = 0;
  SDL_Window** windows = SDL_GetWindows(&count);
  SDL_Window* window = count > 0 ? windows[0] : nullptr;
  SDL_free(windows);
  return window;
}

// A window the manager maximised keeps its size until it is restored.
void resize(int width, int height) {
  SDL_Window* window = launcher_window();
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0) SDL_RestoreWindow(window);
  SDL_SetWindowSize(window, width, height);
}

// The window as the display shows it, as a PNG file (a display smaller than the window cuts it: the
// display's size can be chosen, see scripts/with-display).
void keep_picture(const std::string& name) {
  const char* keep = std::getenv("SABLON_TEST_CAPTURES");
  if (keep == nullptr || keep[0] == '\0') return;
  EXPECT_EQ(sablon::testing::display_command(
                "import -window " + std::to_string(sablon::testing::x11_window(launcher_window())) + " " +
                sablon::testing::shell_word("png:" + std::string(keep) + "/" + name + ".png")),
            0);
}

// What a person would call cut or overlapping, each fault a failure.
void expect_whole(const sablon::testing::ItemRegistry& items, const std::string& where) {
  for (const std::string& fault : sablon::testing::page_faults(items)) ADD_FAILURE() << fault << " on " << where;
}

// A game name longer than the header has room for beside its buttons in the smallest window.
constexpr const char* kLongTitle = "Sablon Launcher Demo: The Long Road to the Twelve Towers";

class PageSizesRun : public ::testing::Test, protected sablon::testing::LauncherRunDriver {
 protected:
  void SetUp() override { host.settings.fullscreen = 0; }

  // The header's title as the page drew it; null when it was not drawn.
  const ScreenItem* title() const { return items.find("##title"); }

  // Visits every page and dialog at `width` x `height` logical units.
  void visit_at(int width, int height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    int settled = 0;
    const auto steady = [&](const std::function<bool(LauncherModel*)>& shown) {
      return [&, shown](LauncherModel* m) {
        settled = shown(m) ? settled + 1 : 0;
        if (settled <= 4) return false;
        settled = 0;
        return true;
      };
    };
    const auto check = [&](const std::string& page) {
      return [&, page](LauncherModel*) {
        expect_whole(items, page + " at " + size);
        keep_picture(page + "-" + size);
      };
    };
    // The window manager may answer a resize late, or not the first time: it is asked again until the
    // window has the size.
    const auto view_is = [&](int view) {
      return [&, view](LauncherModel* m) {
        const ImVec2 shown = ImGui::GetMainViewport()->Size;
        const bool sized = shown.x == static_cast<float>(width) && shown.y == static_cast<float>(height);
        if (!sized && frames % 30 == 0) resize(width, height);
        return m->view == view && GImGui->OpenPopupStack.Size == 0 && sized;
      };
    };
    using Step = std::pair<std::function<bool(LauncherModel*)>, std::function<void(LauncherModel*)>>;
    std::vector<Step> list = {
        {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings") != nullptr; },
         [&](LauncherModel*) { resize(width, height); }},
        {steady(view_is(kViewDashboard)),
         [&](LauncherModel* m) {
           check("dashboard")(m);
           // The Wii host's header, Settings and Mods beside its game's name: the name is whole where
           // there is room for it, else cut short with its end marked, and clear of the buttons either way.
           ASSERT_NE(items.find("Mods"), nullptr);
           ASSERT_NE(title(), nullptr);
           const std::string shown = title()->shown();
           if (width >= 1920) {
             EXPECT_EQ(shown, kLongTitle);
           } else {
             EXPECT_TRUE(shown.ends_with("\xE2\x80\xA6")) << shown;
             EXPECT_TRUE(std::string(kLongTitle).starts_with(shown.substr(0, shown.size() - 3))) << shown;
           }
         }},
        // Settings with the longest state of the key's row: a key that did not open the chosen WAD.
        {[](LauncherModel*) { return true; },
         [&](LauncherModel* m) {
           m->media_key_refused = true;
           launcher_model_set_view(m, kViewSettings);
         }},
        {steady(view_is(kViewSettings)), check("settings")},
        // Scrolled to its end, where the key's row is.
        {[](LauncherModel*) { return true; },
         [](LauncherModel*) {
           for (ImGuiWindow* window : GImGui->Windows)
             if (std::string_view(window->Name).starts_with("##launcher/body_")) ImGui::SetScrollY(window, 1e6f);
         }},
        {steady(view_is(kViewSettings)),
         [&](LauncherModel* m) {
           EXPECT_NE(items.find("(?)##Choose the key that belongs to it."), nullptr) << "the key's state at " << size;
           check("settings-end")(m);
         }},
        {[](LauncherModel*) { return true; }, [&](LauncherModel* m) { launcher_model_set_view(m, kViewController); }},
        {steady(view_is(kViewController)), check("controller")},
        {[](LauncherModel*) { return true; },
         [&](LauncherModel* m) {
           PickRequest request;
           request.title = "Select the game WAD";
           request.start_path = folder.path().string();
           open_builtin_picker(m, std::move(request));
         }},
        {steady([](LauncherModel*) { return GImGui->OpenPopupStack.Size == 1; }),
         [&](LauncherModel* m) {
           check("browser")(m);
           builtin_picker_finish(nullptr);
           m->skip_confirm_open = true;
         }},
        {steady([](LauncherModel* m) { return m->skip_confirm_open && GImGui->OpenPopupStack.Size == 1; }),
         [&](LauncherModel* m) {
           check("skip-dialog")(m);
           m->skip_confirm_open = false;
         }},
    };
    std::size_t done = 0;
    const std::size_t count = list.size();
    step_through(std::move(list), done);
    const std::string config_path = folder.file("config.ini");
    TrelkLauncherCConfig config = sablon::testing::wii_test_descriptor(kLongTitle, config_path);
    // The key's row, with a key chosen.
    char key_path[64] = "wii-common-key.bin";
    config.media_key_path = key_path;
    config.media_key_path_size = sizeof key_path;
    // The Wii host offers its gameplay features on the Mods page.
    static const TrelkLauncherCModProvider kNoFeatures{};
    config.mod_provider = &kNoFeatures;
    EXPECT_EQ(run_window(kLongTitle, &host.settings, config), kRunQuit);
    EXPECT_EQ(done, count) << "stopped at step " << done << " at " << size;
  }

  TemporaryFolder folder{"page-sizes"};
  LauncherTestHost host{"wii"};
};

TEST_F(PageSizesRun, EveryPageAndDialogIsWholeAtTheSmallestWindowAndAtFullHd) {
  visit_at(640, 600);
  visit_at(1920, 1080);
}

TEST_F(PageSizesRun, TheWindowDoesNotShrinkBelowTheSizeAtWhichThePagesFit) {
  int width = 0, height = 0;
  std::size_t done = 0;
  step_through(
      std::vector<std::pair<std::function<bool(LauncherModel*)>, std::function<void()>>>{
          {[&](LauncherModel*) { return items.find("Settings") != nullptr; }, [&] { resize(400, 300); }},
          {[&](LauncherModel*) {
             SDL_GetWindowSize(launcher_window(), &width, &height);
             return frames > 30;
           },
           [] {}},
      },
      done);
  const std::string config_path = folder.file("config.ini");
  const TrelkLauncherCConfig config = sablon::testing::wii_test_descriptor("Sizes test", config_path);
  EXPECT_EQ(run_window("Sizes test", &host.settings, config), kRunQuit);
  EXPECT_GE(width, 640);
  EXPECT_GE(height, 600);
}

}  // namespace
