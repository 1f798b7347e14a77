// What the pages answer to a person using only the keys, on the launcher run's real window: the home page
// says why PLAY is greyed out once the key is cleared, a slider reached by Tab stays a slider (Ctrl+Enter
// types its value), the long rebuild's question opens on Cancel, and Escape in the Mods page's search
// leaves the box, its text kept, before the page.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher_host/launcher_host.hpp"
#include "launcher_host/one_feature_mods.hpp"
#include "launcher_screen/launcher_run_driver.hpp"
#include "support/temporary_folder.hpp"

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::TemporaryFolder;

using Step = std::pair<std::function<bool(LauncherModel*)>, std::function<void(LauncherModel*)>>;

struct GameplayMods : sablon::testing::OneFeatureMods<GameplayMods> {
  GameplayMods() {
    id = "disable-home-menu";
    name = "HOME button lock";
  }
  TrelkLauncherCModProvider table() { return feature_table(); }
};

// The host's rebuild, which must not start.
int g_rebuilds = 0;
int rebuild(const char*, char*, int, char*, int, TrelkLauncherCProgressFn, void*) {
  ++g_rebuilds;
  return 0;
}

class PageAnswersRun : public ::testing::Test, protected sablon::testing::LauncherRunDriver {
 protected:
  void SetUp() override {
    host.settings.fullscreen = 0;
    std::snprintf(key_path, sizeof key_path, "%s", folder.file("wii-common-key.bin").c_str());
  }

  // The game package's descriptor: its game WAD installed and its common key chosen.
  TrelkLauncherCConfig package() {
    TrelkLauncherCConfig config = sablon::testing::wii_test_descriptor("Answers test", config_path);
    config.media_name = "Game WAD";
    config.media_label = "Game files";
    config.media_import_button = "Import game WAD";
    config.media_key_title = "Wii common key";
    config.media_key_path = key_path;
    config.media_key_path_size = sizeof key_path;
    config.media_source_path = "/games/demo.wad";
    return config;
  }

  void steps(const TrelkLauncherCConfig& config, std::vector<Step> list) {
    run_steps("Answers test", &host.settings, config, std::move(list));
  }

  // The steps from the home page's first frame to the controller page, opened by keys, then `rest`.
  std::vector<Step> on_controller_page(std::vector<Step> rest) {
    std::vector<Step> list = {
        {[this](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; }, [](LauncherModel*) {}},
        {tab_until("Configure"), [this](LauncherModel*) { key("Return"); }},
        {[](LauncherModel* m) { return m->view == kViewController; }, [](LauncherModel*) {}},
    };
    list.insert(list.end(), rest.begin(), rest.end());
    return list;
  }

  // Tab, once for each move of the focus, until `label` has it.
  std::function<bool(LauncherModel*)> tab_until(const char* label) {
    return [this, label](LauncherModel*) { return tab_to(label); };
  }
  // Frames in a row for which `held` held, counted on each call.
  bool held_for(bool held, int frames) { return (run_ = held ? run_ + 1 : 0) >= frames; }
  int run_ = 0;

  TemporaryFolder folder{"page-answers"};
  LauncherTestHost host{"wii"};
  std::string config_path = folder.file("config.ini");
  char key_path[512] = {};
};

// The key cleared on Settings after the game was installed: back home, PLAY is greyed out, and the game
// panel says why in words on the page, where Tab, which passes over a greyed-out button, cannot lead.
TEST_F(PageAnswersRun, ClearingTheKeyLeavesTheReasonForAGreyedOutPlayOnThePage) {
  const std::string reason = "Choose the Wii common key in Settings: Play needs it to run the game.";
  steps(package(),
        {
            {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
             [&](LauncherModel*) {
               items.record_text();
               EXPECT_FALSE(items.shows_text(reason)) << "the key is there";
             }},
            {tab_until("Settings"), [&](LauncherModel*) { key("Return"); }},
            {[&](LauncherModel* m) { return m->view == kViewSettings; }, [](LauncherModel*) {}},
            {tab_until("Clear"), [&](LauncherModel*) { key("Return"); }},
            {[&](LauncherModel* m) { return !m->media_key_present; }, [&](LauncherModel*) { key("Escape"); }},
            {[&](LauncherModel* m) { return held_for(m->view == kViewDashboard, 5); },
             [&](LauncherModel*) {
               const sablon::testing::ScreenItem* play = items.find("##play");
               ASSERT_NE(play, nullptr);
               EXPECT_NE(play->item_flags & ImGuiItemFlags_Disabled, 0) << "PLAY is lit";
               EXPECT_TRUE(items.shows_text("demo.wad"));
               EXPECT_TRUE(items.shows_text(reason)) << items.text();
             }},
        });
}

// Tab onto the Deadzone slider: it stays a slider showing its "%", no text box with the value selected
// opens over it, Right moves it one step, and a digit typed then changes nothing.
TEST_F(PageAnswersRun, ASliderReachedByTabStaysASliderThatTheArrowsMove) {
  int before = -1;
  steps(package(), on_controller_page({
                       {tab_until("##dz"),
                        [&](LauncherModel* m) {
                          before = m->settings.gamepad_deadzone[0];
                          ASSERT_LT(before, 50);
                        }},
                       {[&](LauncherModel*) { return held_for(focus_on("##dz"), 5); },
                        [&](LauncherModel*) {
                          EXPECT_FALSE(ImGui::TempInputIsActive(focused()->id)) << "the slider turned into a text box";
                          EXPECT_FALSE(ImGui::GetIO().WantTextInput);
                          key("Right");
                        }},
                       {[&](LauncherModel* m) { return held_for(m->settings.gamepad_deadzone[0] != before, 3); },
                        [&](LauncherModel* m) {
                          EXPECT_EQ(m->settings.gamepad_deadzone[0], before + 1);
                          type("7");
                        }},
                       {[&](LauncherModel*) { return held_for(true, 10); },
                        [&](LauncherModel* m) {
                          EXPECT_EQ(m->settings.gamepad_deadzone[0], before + 1) << "a typed digit replaced the value";
                          EXPECT_FALSE(ImGui::TempInputIsActive(GImGui->ActiveId));
                        }},
                   }));
}

// The same slider takes a typed value from the keys on purpose, as its focus tip says: Enter presses it as a
// slider, Ctrl+Enter opens its text box, where the value typed and Enter set it exactly.
TEST_F(PageAnswersRun, CtrlEnterOnASliderTypesItsValue) {
  steps(package(), on_controller_page({
                       {tab_until("##dz"), [&](LauncherModel*) { items.record_text(); }},
                       {[&](LauncherModel*) { return held_for(focus_on("##dz"), 5); },
                        [&](LauncherModel*) {
                          EXPECT_TRUE(items.shows_text("Ctrl+Enter types a value.")) << "the tip, reached by Tab";
                          key("Return");
                        }},
                       {[&](LauncherModel*) { return held_for(focus_on("##dz"), 5); },
                        [&](LauncherModel*) {
                          EXPECT_FALSE(ImGui::TempInputIsActive(focused()->id)) << "Enter opened a text box";
                          EXPECT_TRUE(items.shows_text("Ctrl+Enter types a value.")) << "the tip, after Enter";
                          key("ctrl+Return");
                        }},
                       {[&](LauncherModel*) { return held_for(ImGui::TempInputIsActive(GImGui->NavId), 3); },
                        [&](LauncherModel*) {
                          // The box opens with the value selected, for the typing to replace.
                          type("37");
                          key("Return");
                        }},
                       {[&](LauncherModel*) { return held_for(!ImGui::TempInputIsActive(GImGui->NavId), 3); },
                        [&](LauncherModel* m) {
                          EXPECT_EQ(m->settings.gamepad_deadzone[0], 37);
                          EXPECT_TRUE(focus_on("##dz")) << focus_label();
                        }},
                   }));
}

// "Skip launcher on boot" is offered only while Play can run the game that a skipped launcher would boot:
// with no game file read, Play is greyed out; the box, dim, asks nothing when clicked or pressed, and its
// tip says when it is offered.
TEST_F(PageAnswersRun, SkippingTheLauncherIsOfferedOnlyWhilePlayCanRun) {
  steps(package(),
        {
            {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
             [&](LauncherModel*) { items.record_text(); }},
            {[&](LauncherModel* m) {
               return held_for(items.find("Skip launcher on boot") != nullptr && !launcher_model_play_enabled(m), 3);
             },
             [&](LauncherModel*) { click_item(*items.find("Skip launcher on boot")); }},
            {[&](LauncherModel* m) { return m->skip_confirm_open || items.shows_text("Offered once Play can run"); },
             [&](LauncherModel* m) {
               EXPECT_FALSE(m->skip_confirm_open) << "the click asked to skip the launcher";
               point_at_corner();
             }},
            {tab_until("Skip launcher on boot"), [&](LauncherModel*) { key("Return"); }},
            {[&](LauncherModel* m) { return held_for(!m->skip_confirm_open, 10) || m->skip_confirm_open; },
             [&](LauncherModel* m) {
               EXPECT_FALSE(m->skip_confirm_open) << "Enter asked to skip the launcher";
               EXPECT_EQ(m->settings.skip_launcher, 0);
             }},
        });
}

// The rebuild's question, asked on Settings, reached by keys: it opens with the focus on Cancel, so that one
// Enter too many answers no and starts nothing.
TEST_F(PageAnswersRun, TheRebuildsQuestionOpensOnCancel) {
  TrelkLauncherCConfig config = package();
  config.pgo_optimize = rebuild;
  config.pgo_words.title = "Optimize for this computer";
  config.pgo_words.note = "Builds the game again, guided by how its code runs here.";
  config.pgo_words.confirm_text = "This builds a training copy of the game, then builds the game again.";
  g_rebuilds = 0;
  steps(config, {
                    {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
                     [&](LauncherModel*) { key("Return"); }},
                    // The question as its button asks it; the button wants an image the test host has not read.
                    {[&](LauncherModel* m) { return m->view == kViewSettings && held_for(focused() != nullptr, 3); },
                     [&](LauncherModel* m) { launcher_model_request_pgo_optimize(m); }},
                    {[&](LauncherModel* m) { return m->pgo_confirm_open && held_for(focused() != nullptr, 3); },
                     [&](LauncherModel*) {
                       EXPECT_TRUE(focus_on("Cancel")) << focus_label();
                       key("Return");
                     }},
                    {[&](LauncherModel* m) { return held_for(!m->pgo_confirm_open, 10); },
                     [&](LauncherModel* m) {
                       EXPECT_FALSE(m->job_busy);
                       EXPECT_STREQ(m->error_text, "") << "Enter answered the question with yes";
                     }},
                });
  EXPECT_EQ(g_rebuilds, 0);
}

// Escape while typing in the Mods page's search leaves the box with what was typed in it, and keeps the
// page; the next Escape goes back home.
TEST_F(PageAnswersRun, EscapeInTheModsSearchLeavesTheBoxBeforeThePage) {
  GameplayMods mods;
  const TrelkLauncherCModProvider table = mods.table();
  TrelkLauncherCConfig config = package();
  config.mod_provider = &table;
  steps(
      config,
      {
          {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; }, [](LauncherModel*) {}},
          {tab_until("Mods"), [&](LauncherModel*) { key("Return"); }},
          {[&](LauncherModel* m) { return m->view == kViewMods; }, [](LauncherModel*) {}},
          {tab_until("##mod_search"), [](LauncherModel*) {}},
          {[&](LauncherModel*) { return held_for(ImGui::GetIO().WantTextInput, 3); },
           [&](LauncherModel*) { type("zzz"); }},
          {[&](LauncherModel* m) { return std::string(m->mod_search) == "zzz"; },
           [&](LauncherModel*) { key("Escape"); }},
          {[&](LauncherModel* m) { return held_for(!ImGui::GetIO().WantTextInput || m->view != kViewMods, 5); },
           [&](LauncherModel* m) {
             EXPECT_EQ(m->view, kViewMods) << "the first Escape left the page";
             EXPECT_STREQ(m->mod_search, "zzz") << "Escape threw away what was typed";
             EXPECT_TRUE(focus_on("##mod_search")) << "the focus left the box for " << focus_label();
             EXPECT_EQ(GImGui->ActiveId, 0u) << "the box still takes the keys";
             key("Escape");
           }},
          {[&](LauncherModel* m) { return m->view == kViewDashboard; }, [](LauncherModel*) {}},
      });
}

}  // namespace
