// The Custom Content page and the audio buffer row in a window, against test hosts: an importer with
// several content types, and a mod provider with the low-latency audio feature.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "launcher/api/custom_content.hpp"
#include "launcher/api/mod_provider.hpp"
#include "launcher/api/view.hpp"
#include "launcher/model/model.hpp"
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

// Two file types and a folder type, one installed pack whose removal fails without an error text. An
// import asks three questions before it installs: a region (a choice), a cover picture (a path) and a
// title (a text); the answers it is given are kept.
struct Importer {
  int removals = 0;
  s32 state = kContentIdle;
  std::string imported;  // type, path and name of the import started
  std::vector<std::string> answers;
  std::string region = "ntsc";  // the stored answer to the region question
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
  static Importer* of(void* context) { return static_cast<Importer*>(context); }
  static int import(void* context, const char* type, const char* path, const char*, const char* name) {
    of(context)->imported = std::string(type) + "|" + path + "|" + name;
    of(context)->state = kContentReview;
    return 1;
  }
  static int poll(void* context, TrelkLauncherCContentStatus* out) {
    out->state = of(context)->state;
    return 1;
  }
  static int review_count(void*) { return 3; }
  static int review_get(void* context, int index, TrelkLauncherCContentReviewItem* out) {
    static constexpr const char* kIds[] = {"region", "cover", "title"};
    static constexpr const char* kLabels[] = {"Region", "Cover art", "Title"};
    static constexpr s32 kKinds[] = {kReviewChoice, kReviewPath, kReviewText};
    if (index < 0 || index > 2) return 0;
    std::snprintf(out->id, sizeof out->id, "%s", kIds[index]);
    std::snprintf(out->label, sizeof out->label, "%s", kLabels[index]);
    std::snprintf(out->value, sizeof out->value, "%s",
                  index == 0   ? of(context)->region.c_str()
                  : index == 2 ? "Neon"
                               : "");
    std::snprintf(out->patterns, sizeof out->patterns, "%s", "*.png,,*.jpg");
    out->kind = kKinds[index];
    out->option_count = index == 0 ? 2 : 0;
    return 1;
  }
  static int option_get(void*, const char* item, int index, TrelkLauncherCContentOption* out) {
    if (std::string(item) != "region" || index < 0 || index > 1) return 0;
    std::snprintf(out->value, sizeof out->value, "%s", index == 0 ? "ntsc" : "pal");
    std::snprintf(out->label, sizeof out->label, "%s", index == 0 ? "NTSC" : "PAL");
    return 1;
  }
  static int review_submit(void* context, const TrelkLauncherCContentReviewAnswer* answers, int count) {
    for (int k = 0; k < count; ++k)
      of(context)->answers.push_back(std::string(answers[k].id) + "=" + answers[k].value + "|" + answers[k].path);
    of(context)->state = kContentImporting;
    return 1;
  }
  static int review_cancel(void* context) {
    of(context)->state = kContentIdle;
    return 1;
  }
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
    c.review_count = review_count;
    c.review_get = review_get;
    c.option_get = option_get;
    c.review_submit = review_submit;
    c.review_cancel = review_cancel;
    return c;
  }
};

// The page in a window as the frame draws it, the import polled first, over the importer above.
class CustomContent : public sablon::testing::WithTestDialogs {
 protected:
  Importer importer;
  const TrelkLauncherCCustomContentCallbacks table = importer.table();
  sablon::testing::HostedModel hosted{
      "wii", [this](sablon::testing::LauncherTestHost& h) { h.config.custom_content = &table; }};
  LauncherModel* m = hosted.model.get();
  sablon::testing::ScreenWindow window;
  const std::function<void()> draw = sablon::testing::page_window("content", ImVec2(900, 700), [this] {
    launcher_model_custom_content_poll(m);
    draw_custom_content(m, nullptr);
  });
};

TEST_F(CustomContent, APickProposesItsNameAndAFailedRemovalSaysSo) {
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

// A folder import in the order a person takes it: the folder picked, the import started under the
// proposed name, then the importer's questions answered by a choice, a picked file and typed text.
TEST_F(CustomContent, AFolderImportAsksItsQuestionsAndSubmitsTheAnswers) {
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("Import folder...") != nullptr; }));
  Dialogs::answers = {"/packs/Neon/"};
  window.click("Import folder...");
  ASSERT_TRUE(window.frames_until(draw, [&] { return m->content_dialog_open; }));
  EXPECT_EQ(Dialogs::asked, std::vector<std::string>{"Import custom content folder [folder]"});
  EXPECT_STREQ(m->content_name, "Neon");
  // The naming dialog's start, as the frame gives it.
  ASSERT_EQ(launcher_model_custom_content_import(m, m->content_pick_type, m->content_pick_path, m->content_name), 1);
  m->content_dialog_open = false;
  EXPECT_EQ(importer.imported, "dir|/packs/Neon/|Neon");

  // The choice's combo reports no label: it is the unnamed item drawn before the path field.
  const auto region = [&]() -> const sablon::testing::ScreenItem* {
    const sablon::testing::ScreenItem* last = nullptr;
    for (const auto& item : window.items().items()) {
      if (item.label == "##path") return last;
      if (item.label.empty()) last = &item;
    }
    return nullptr;
  };
  ASSERT_TRUE(window.frames_until(draw, [&] { return region() != nullptr; }));
  window.click_at(region()->centre_x(), region()->centre_y());
  int seen = 0;
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("PAL") != nullptr && ++seen > 3; }));
  window.click("PAL");
  ASSERT_TRUE(window.frames_until(draw, [&] { return window.items().find("PAL") == nullptr; }));
  Dialogs::answers = {"/art/cover.png"};
  window.click("Browse...");
  ASSERT_TRUE(window.frames_until(draw, [&] { return m->content_review_answers[1].path[0] != 0; }));
  EXPECT_EQ(Dialogs::asked.back(), "Cover art [*.png *.jpg]");
  window.click("##text");
  ASSERT_TRUE(window.frames_until(draw, [] { return ImGui::GetIO().WantTextInput; }));
  window.key("ctrl+a");
  window.type("Neon Nights");
  window.key("Return");
  ASSERT_TRUE(window.frames_until(draw, [] { return !ImGui::GetIO().WantTextInput; }));
  window.click("##review_import");
  ASSERT_TRUE(window.frames_until(draw, [&] { return !importer.answers.empty(); })) << "Import takes the answers";
  EXPECT_EQ(importer.answers, (std::vector<std::string>{"region=pal|", "cover=|/art/cover.png", "title=Neon Nights|"}));
  EXPECT_EQ(m->content_status.state, kContentImporting);
  EXPECT_EQ(window.imgui_errors(), 0) << window.last_imgui_error();
}

// A stored choice answer that names no choice is the combo's preview as it stands, "%" and "##"
// included; before, the preview was cut at its "##".
TEST_F(CustomContent, AReviewChoiceMatchingNoEntryShowsTheStoredTextWhole) {
  importer.region = "50% ##secam";
  window.record_text();
  ASSERT_EQ(launcher_model_custom_content_import(m, "dir", "/packs/Neon/", "Neon"), 1);
  int seen = 0;
  EXPECT_TRUE(window.frames_until(draw, [&] { return window.items().find("##path") != nullptr && ++seen > 3; }));
  EXPECT_TRUE(window.items().shows_text("50% ##secam")) << window.items().text();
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
