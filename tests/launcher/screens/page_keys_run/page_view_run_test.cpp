// What a person sees of a page in the smallest window, on the launcher run's real window driven by keys:
// a page opens at its top, and a row whose state the person changed is scrolled into view.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/api/settings.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher_host/launcher_host.hpp"
#include "launcher_screen/launcher_run_driver.hpp"
#include "platform/environment.hpp"
#include "support/temporary_folder.hpp"

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::ScreenItem;
using sablon::testing::TemporaryFolder;

using Step = std::pair<std::function<bool(LauncherModel*)>, std::function<void(LauncherModel*)>>;

// The region every page's body scrolls in.
ImGuiWindow* body() {
  for (ImGuiWindow* window : GImGui->Windows)
    if (std::string_view(window->Name).starts_with("##launcher/body_") && window->Active) return window;
  return nullptr;
}

// Whether an item lies whole in the visible part of the page's body.
bool seen_in_body(const ScreenItem& item) {
  const ImGuiWindow* region = body();
  if (region == nullptr) return false;
  const ImRect shown = region->InnerClipRect;
  return item.y0 >= shown.Min.y - 1 && item.y1 <= shown.Max.y + 1;
}

// The host's key check, refusing every file as a person's too short file is refused.
constexpr const char* kRefusal = "The key file holds 10 bytes; a common key holds 16.";
int refuse_key(const char*, char* error, int error_size, void*) {
  std::snprintf(error, static_cast<std::size_t>(error_size), "%s", kRefusal);
  return 0;
}

class PageViewRun : public ::testing::Test, protected sablon::testing::LauncherRunDriver {
 protected:
  void SetUp() override {
    host.settings.fullscreen = 0;
    // No desktop file dialog: the launcher's own browser answers, as on a desktop without one.
    sablon::platform::set_environment_variable("DBUS_SESSION_BUS_ADDRESS",
                                               "unix:path=" + folder.file("no-bus"));
    std::ofstream(short_key, std::ios::binary) << "0123456789";
  }

  void steps(std::vector<Step> list) {
    std::size_t state = 0;
    const std::size_t count = list.size();
    step_through(std::move(list), state);
    TrelkLauncherCConfig config = sablon::testing::wii_test_descriptor("View test", config_path);
    config.media_key_path = key_path;
    config.media_key_path_size = sizeof key_path;
    config.media_key_set = refuse_key;
    EXPECT_EQ(run_window("View test", &host.settings, config), kRunQuit);
    EXPECT_EQ(state, count) << "stopped at step " << state;
  }

  const ScreenItem* focused() const {
    for (const auto& item : items.items())
      if (item.id != 0 && item.id == GImGui->NavId) return &item;
    return nullptr;
  }
  bool focus_on(std::string_view label) const {
    const ScreenItem* item = focused();
    return item != nullptr && item->named(label);
  }
  // The window at the smallest size, as a person drags it there, asked again until it has the size.
  bool small(LauncherModel*) const {
    const ImVec2 shown = ImGui::GetMainViewport()->Size;
    if (shown.x == 640.0f && shown.y == 600.0f) return true;
    if (frames % 30 == 1)
      (void)sablon::testing::display_command("xdotool windowsize " + std::to_string(window) + " 640 600");
    return false;
  }
  // Tab until `label` has the focus; true once it has.
  bool tab_to(std::string_view label) {
    if (focus_on(label)) return true;
    if (focused() != nullptr && focused()->id != tabbed_from) {
      tabbed_from = focused()->id;
      key("Tab");
    }
    return false;
  }

  TemporaryFolder folder{"page-view"};
  LauncherTestHost host{"wii"};
  std::string config_path = folder.file("config.ini");
  std::string short_key = folder.file("short.bin");
  char key_path[512] = "";
  u32 tabbed_from = 0;
};

// Settings, left scrolled down to the key's row, opens at its top on the next visit.
TEST_F(PageViewRun, APageOpensAtItsTopOnEveryVisit) {
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && small(m) && focused() != nullptr; },
       [&](LauncherModel*) { tabbed_from = 0; }},
      {[&](LauncherModel*) { return tab_to("Settings"); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel* m) { return m->view == kViewSettings && focused() != nullptr; },
       [&](LauncherModel*) {
         ASSERT_NE(body(), nullptr);
         EXPECT_EQ(body()->Scroll.y, 0.0f) << "the first visit";
         tabbed_from = 0;
       }},
      // Tab down to the key's button at the page's end scrolls the page to it.
      {[&](LauncherModel*) { return tab_to("Select key file..."); }, [](LauncherModel*) {}},
      {[&](LauncherModel*) { return body() != nullptr && body()->Scroll.y > 0 && seen_in_body(*focused()); },
       [&](LauncherModel*) { key("Escape"); }},
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel*) { tabbed_from = 0; }},
      {[&](LauncherModel*) { return tab_to("Settings"); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel* m) { return m->view == kViewSettings && items.find("< Back") != nullptr; },
       [&](LauncherModel*) {
         ASSERT_NE(body(), nullptr);
         EXPECT_EQ(body()->Scroll.y, 0.0f) << "the second visit";
       }},
  });
}

// A key file refused in the smallest window: the refusal, below the key's buttons at the page's end, is
// scrolled into view as the browser closes.
TEST_F(PageViewRun, AKeyRefusedInTheSmallestWindowShowsItsRefusal) {
  const std::string refusal = std::string("(?)##") + kRefusal;
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && small(m); },
       [&](LauncherModel* m) { launcher_model_set_view(m, kViewSettings); }},
      {[&](LauncherModel* m) { return m->view == kViewSettings && focused() != nullptr; },
       [&](LauncherModel*) { tabbed_from = 0; }},
      {[&](LauncherModel*) { return tab_to("Select key file..."); }, [&](LauncherModel*) { key("Return"); }},
      // The file's name typed into the browser's name box and accepted with Enter, which come in order.
      {[&](LauncherModel*) { return focus_on("##builtin_picker_selected"); },
       [&](LauncherModel*) {
         type(short_key);
         key("Return");
       }},
      {[&](LauncherModel* m) { return m->media_key_error[0] != '\0' && GImGui->OpenPopupStack.Size == 0; },
       [](LauncherModel*) {}},
      // A few frames for the page to scroll.
      {[&](LauncherModel*) { return frames % 8 == 0; },
       [&](LauncherModel*) {
         const ScreenItem* shown = items.find(refusal);
         ASSERT_NE(shown, nullptr);
         EXPECT_TRUE(seen_in_body(*shown)) << "the refusal at " << shown->y0 << ".." << shown->y1 << ", the page to "
                                           << body()->InnerClipRect.Max.y;
       }},
  });
}

}  // namespace
