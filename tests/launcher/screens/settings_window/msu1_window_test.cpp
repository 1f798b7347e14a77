// The MSU-1 rows of the audio section in a window: the pack list and the folder row as the host's packs
// and the chosen pack call for them, "Custom..." asking for a music file, and a host that hides both.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "launcher/api/host_config.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/settings/pages/settings_rows.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher_host/hosted_model.hpp"
#include "launcher_screen/screen_window.hpp"
#include "native_dialogs.hpp"
#include "page_window.hpp"

namespace {

using sablon::testing::Dialogs;

// Each entry is an id and a label. The settings use an empty id for "no pack chosen", so the
// middle entry has an id that cannot stand for a choice.
constexpr TrelkLauncherCMsu1Pack kPacks[] = {{"orchestral", "Orchestral"}, {"", "Broken pack"}, {"chip", "Chiptune"}};

class Msu1Rows : public sablon::testing::WithTestDialogs {
 protected:
  // A Wii host with MSU-1 music and `count` of `packs`, `selected` chosen.
  static std::unique_ptr<sablon::testing::HostedModel> hosted_with(const TrelkLauncherCMsu1Pack* packs, int count,
                                                                   const char* selected, int hide = 0) {
    // The config receives the `packs` pointer itself, so the array must outlive the returned
    // object. The callers pass arrays with static storage.
    auto hosted = std::make_unique<sablon::testing::HostedModel>("wii", [&](sablon::testing::LauncherTestHost& h) {
      h.config.cap_msu1 = 1;
      // A count of 0 also passes a null array, as a host without any packs would.
      h.config.msu1_packs = count > 0 ? packs : nullptr;
      h.config.msu1_pack_count = count;
      h.config.hide_msu1_chooser = hide;
    });
    LauncherModel* m = hosted->model.get();
    // Writes the choice straight into the settings once the model exists, without going through
    // the list. An empty string means no pack is chosen.
    std::snprintf(m->settings.msu1_pack, sizeof m->settings.msu1_pack, "%s", selected);
    return hosted;
  }
};

TEST_F(Msu1Rows, PackListAndFolderRowFollowThePacksTheChoiceAndTheHost) {
  struct Case {
    const char* name;
    int packs;
    const char* selected;
    int hide;
    bool list, folder;
  };
  // The list needs at least one pack, the folder row needs an empty choice, and the host's hide
  // flag removes both. With 3 packs and "orchestral" chosen the list shows alone; with 0 packs the
  // folder row does.
  const Case cases[] = {
      {"a chosen pack: no folder row", 3, "orchestral", 0, true, false},
      {"packs, none chosen: both", 3, "", 0, true, true},
      {"no packs: the folder row", 0, "", 0, false, true},
      {"hidden by the host", 3, "", 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto hosted = hosted_with(kPacks, c.packs, c.selected, c.hide);
    LauncherModel* m = hosted->model.get();
    sablon::testing::ScreenWindow window;
    ImGuiID list = 0;
    const auto draw = sablon::testing::page_window("audio", ImVec2(600, 500), [&] {
      draw_audio_controls(m, nullptr);
      // The list is looked for by id, not by label. An ImGui id depends on the current window and
      // id stack, so it has to be computed inside the page's window, while that is being drawn.
      list = ImGui::GetID("##msu1_pack");
    });
    // This switch is drawn in all four cases, the hidden one included, so it tells that the
    // section is ready even where both rows are expected to be missing.
    ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Enable MSU-1 music") != nullptr; }));
    window.frame(draw);
    bool list_shown = false;
    for (const auto& item : window.items().items()) list_shown = list_shown || item.id == list;
    EXPECT_EQ(list_shown, c.list);
    EXPECT_EQ(window.items().find("Browse##msu1") != nullptr, c.folder);
    EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
  }
}

TEST_F(Msu1Rows, CustomClearsTheChosenPackAndAsksForAMusicFile) {
  const auto hosted = hosted_with(kPacks, 3, "chip");
  LauncherModel* m = hosted->model.get();
  sablon::testing::ScreenWindow window;
  ImGuiID list = 0;
  const auto draw = sablon::testing::page_window("audio", ImVec2(600, 500), [&] {
    draw_audio_controls(m, nullptr);
    list = ImGui::GetID("##msu1_pack");
  });
  // Points into the window's item list for the current frame, so its centre is read right away,
  // before another frame is drawn.
  const sablon::testing::ScreenItem* combo = nullptr;
  ASSERT_TRUE(window.frames_until(draw, [&] {
    for (const auto& item : window.items().items())
      if (item.id == list) combo = &item;
    return combo != nullptr;
  }));
  window.click_at(combo->centre_x(), combo->centre_y());
  // The popup is measured in its first frame and drawn from the next.
  int seen = 0;
  // The counter moves only in frames that show the entry, because `&&` stops early otherwise. It
  // reads 1, 2 and 3 without success and ends the wait at 4, when the popup has its place and can
  // be clicked.
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Custom...") != nullptr && ++seen > 3; }));
  // Queued before the click, as the picker takes its answer while the following frames are drawn.
  Dialogs::answers = {"/music/theme.msu"};
  window.click("Custom...");
  ASSERT_TRUE(window.frames_until(draw, [&] { return m->settings.msu1_dir[0] != 0; }));
  EXPECT_STREQ(m->settings.msu1_pack, "");
  EXPECT_EQ(Dialogs::asked, std::vector<std::string>{"Select MSU-1 music file [*.msu]"});
  // The setting holds the full path of the chosen file, not the folder around it.
  EXPECT_STREQ(m->settings.msu1_dir, "/music/theme.msu");
  // The row was absent while "chip" was chosen, so it has to come back in a later frame once the
  // choice is cleared.
  EXPECT_TRUE(window.frames_until(draw, [&] { return window.items().find("Browse##msu1") != nullptr; }))
      << "with no pack chosen the folder row returns";
  EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
}

TEST_F(Msu1Rows, TheChosenPacksLabelShowsWholeInTheList) {
  // Static because the config keeps the pointer. ImGui hides the part of a widget label from "##"
  // on, so this label passed unchanged would show as "Orchestra ".
  static constexpr TrelkLauncherCMsu1Pack packs[] = {{"live", "Orchestra ##live"}};
  const auto hosted = hosted_with(packs, 1, "live");
  LauncherModel* m = hosted->model.get();
  sablon::testing::ScreenWindow window;
  // Text recording is turned on before the first frame, so that the frames checked below have
  // their drawn text.
  window.record_text();
  const auto draw = sablon::testing::page_window("audio", ImVec2(600, 500), [&] { draw_audio_controls(m, nullptr); });
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Enable MSU-1 music") != nullptr; }));
  window.frame(draw);
  EXPECT_TRUE(window.items().shows_text("Orchestra ##live")) << "the pack's label is cut at its \"##\"";
  EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
}

}  // namespace
