// The Custom Content page and the audio buffer row in a window, against test hosts: an importer with
// several content types, and a mod provider with the low-latency audio feature.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdio>
#include <string>
#include <vector>

#include "launcher/api/custom_content.hpp"
#include "launcher/api/mod_provider.hpp"
#include "launcher/api/view.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/settings/pages/settings_rows.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher_host/hosted_model.hpp"
#include "launcher_host/one_feature_mods.hpp"
#include "launcher_screen/screen_window.hpp"
#include "native_dialogs.hpp"
#include "page_window.hpp"

namespace {

using sablon::testing::Dialogs;

// Two file types and a folder type, one installed pack whose removal fails without an error text.
struct Importer {
  int removals = 0;
  static int type_count(void*) { return 3; }
  static int type_get(void*, int index, TrelkLauncherCCustomContentType* out) {
    static constexpr const char* kIds[] = {"pack", "other", "dir"};
    if (index < 0 || index > 2) return 0;
    std::snprintf(out->id, sizeof out->id, "%s", kIds[index]);
    std::snprintf(out->patterns, sizeof out->patterns, "%s", index == 0 ? " *.pak ,, *.zip\t" : "*.bin");
    out->folder = index == 2 ? 1 : 0;
    return 1;
  }
  static int entry_count(void*) { return 1; }
  static int entry_get(void*, int index, TrelkLauncherCContentEntry* out) {
    if (index != 0) return 0;
    std::snprintf(out->id, sizeof out->id, "%s", "neon");
    std::snprintf(out->name, sizeof out->name, "%s", "Neon");
    out->removable = 1;
    return 1;
  }
  static int import(void*, const char*, const char*, const char*, const char*) { return 1; }
  static int poll(void*, TrelkLauncherCContentStatus*) { return 1; }
  static int remove(void* context, const TrelkLauncherCContentEntry*) {
    ++static_cast<Importer*>(context)->removals;
    return 0;
  }
  static const char* last_error(void*) { return ""; }
  TrelkLauncherCCustomContentCallbacks table() {
    TrelkLauncherCCustomContentCallbacks c{};
    c.context = this;
    c.type_count = type_count;
    c.type_get = type_get;
    c.entry_count = entry_count;
    c.entry_get = entry_get;
    c.import = import;
    c.poll = poll;
    c.remove = remove;
    c.last_error = last_error;
    return c;
  }
};

class CustomContent : public sablon::testing::WithTestDialogs {};

TEST_F(CustomContent, APickProposesItsNameAndAFailedRemovalSaysSo) {
  Importer importer;
  const TrelkLauncherCCustomContentCallbacks table = importer.table();
  sablon::testing::HostedModel hosted("wii",
                                      [&](sablon::testing::LauncherTestHost& h) { h.config.custom_content = &table; });
  LauncherModel* m = hosted.model.get();
  sablon::testing::ScreenWindow window;
  const auto draw = sablon::testing::page_window("content", ImVec2(900, 600), [&] { draw_custom_content(m, nullptr); });
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Import...") != nullptr; }));
  EXPECT_EQ(window.items().starting_with("Import").size(), 2u) << "the first file type and the folder type";
  Dialogs::answers = {"/packs/song.pak"};
  window.click("Import...");
  ASSERT_TRUE(window.frames_until(draw, [&] { return m->content_dialog_open; }));
  EXPECT_EQ(Dialogs::asked, std::vector<std::string>{"Import custom content [*.pak *.zip]"});
  EXPECT_STREQ(m->content_pick_type, "pack");
  EXPECT_STREQ(m->content_name, "song");
  m->content_dialog_open = false;

  window.click("Remove...");
  // The modal is measured in its first frame and drawn from the next.
  int seen = 0;
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Remove") != nullptr && ++seen > 3; }));
  window.click("Remove");
  ASSERT_TRUE(window.frames_until(draw, [&] { return importer.removals == 1 && m->content_error[0] != 0; }));
  EXPECT_STREQ(m->content_error, "Could not remove this pack.");
  EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
}

// The host's low-latency audio feature with its buffer target.
struct LowLatency : sablon::testing::OneFeatureMods<LowLatency> {
  std::string target = "72";
  LowLatency() {
    package = "psx.audio.low-latency";
    id = "low-latency-audio";
    enabled = 1;
    option_count = 1;
  }
  static int option_get(void* context, const char*, const char*, int index, TrelkLauncherCModOption* out) {
    if (index != 0) return 0;
    std::snprintf(out->id, sizeof out->id, "%s", "target_ms");
    std::snprintf(out->value, sizeof out->value, "%s", of(context)->target.c_str());
    out->min = 20;
    out->max = 180;
    out->step = 5;
    out->kind = kModOptionNumber;
    return 1;
  }
  static int set_option(void* context, const char*, const char*, const char*, const char* value) {
    of(context)->target = value;
    return 1;
  }
  TrelkLauncherCModProvider table() {
    TrelkLauncherCModProvider p = feature_table();
    p.feature_option_get = option_get;
    p.feature_set_option = set_option;
    return p;
  }
};

TEST(AudioBufferRow, ResetStoresSeventyOnlyWhileTheFeatureIsOn) {
  for (const int enabled : {1, 0}) {
    LowLatency mods;
    mods.enabled = enabled;
    const TrelkLauncherCModProvider table = mods.table();
    sablon::testing::HostedModel hosted("wii",
                                        [&](sablon::testing::LauncherTestHost& h) { h.config.mod_provider = &table; });
    LauncherModel* m = hosted.model.get();
    sablon::testing::ScreenWindow window;
    const auto draw = sablon::testing::page_window("audio", ImVec2(600, 500), [&] { draw_audio_controls(m, nullptr); });
    ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Reset to Defaults") != nullptr; }));
    EXPECT_NE(window.items().find("##slider"), nullptr);
    window.click("Reset to Defaults");
    for (int k = 0; k < 5; ++k) window.frame(draw);
    EXPECT_EQ(mods.target, enabled ? "70" : "72") << "feature enabled " << enabled;
    EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
  }
}

}  // namespace
