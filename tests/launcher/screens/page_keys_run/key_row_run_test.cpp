// Settings' common key row and Restore Defaults on the launcher run's real window, pressed by keys: the key's
// browser answers a name it does not take with the files it takes, its Clear leaves the focus beside it and
// turns a WAD the wrong key refused into one waiting for a key, and the Wii host's Restore Defaults says what
// it keeps, keeps it, and fits its captions to their buttons.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../../../import/wad_fixture.hpp"
#include "import/common_key.hpp"
#include "launch/host_state.hpp"
#include "launch/package.hpp"
#include "launch/wii_descriptor.hpp"
#include "launcher/screens/game/game_panel_text.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "page_run_names.hpp"

namespace {

// The key the host holds now, as the key check below took it, and the WADs its import was given.
std::string g_key_held;
std::vector<std::string> g_wads_imported;

// The host's key check taking every file, and no file, into the key's path.
int take_key(const char* path, char*, int, void* model) {
  auto* m = static_cast<LauncherModel*>(model);
  std::snprintf(m->media_key_path, static_cast<std::size_t>(m->media_key_path_size), "%s", path);
  return 1;
}

// The same, keeping the key for the import to open its WAD with.
int hold_key(const char* path, char* error, int error_size, void* model) {
  g_key_held = path;
  return take_key(path, error, error_size, model);
}

// The host's import, opening a WAD only with the key file "right.bin".
int import_with_held_key(const char* source, char* result, int result_size, char* error, int error_size) {
  g_wads_imported.emplace_back(source);
  if (!g_key_held.ends_with("right.bin")) {
    std::snprintf(error, static_cast<std::size_t>(error_size), "%s",
                  "The WAD does not open with this common key. Choose the key that belongs to it.");
    return kTrelkPrepareKeyRefused;
  }
  std::snprintf(result, static_cast<std::size_t>(result_size), "%s", source);
  return 1;
}

// The Wii host's check of a key file, refusing it in the import's own sentence, which names the file by its
// whole path.
int read_key(const char* path, char* error, int error_size, void*) {
  std::string sentence;
  if (sablon::import::read_common_key(path, sentence)) return 1;
  std::snprintf(error, static_cast<std::size_t>(error_size), "%s", sentence.c_str());
  return 0;
}

// A key file refused, chosen by keys: what is wrong with it is written on the page under "File rejected",
// with the file named by its name, not its path, which stays in the "(?)" beside it.
TEST_F(PageViewRun, ARefusedKeyFileSaysOnThePageWhyWithoutItsPath) {
  key_set = read_key;
  const std::string reason =
      "The common key short.bin holds 10 bytes, neither a 16-byte key nor 32 hexadecimal digits.";
  int refused_at = 0;
  std::vector<Step> list = {
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel* m) {
         items.record_text();
         launcher_model_set_view(m, kViewSettings);
         tabbed_from = 0;
       }},
  };
  for (Step& step : choose_the_short_key_by_keys(refused_at)) list.push_back(std::move(step));
  list.push_back({[&](LauncherModel*) { return frames >= refused_at + 8; },
                  [&](LauncherModel* m) {
                    EXPECT_NE(std::string_view(m->media_key_error).find(short_key), std::string_view::npos)
                        << m->media_key_error;
                    EXPECT_TRUE(items.shows_text("File rejected")) << items.text();
                    EXPECT_TRUE(items.shows_text(reason)) << items.text();
                    EXPECT_FALSE(items.shows_text(short_key)) << items.text();
                    EXPECT_NE(items.find(std::string("(?)##") + m->media_key_error), nullptr);
                  }});
  steps(std::move(list));
}

// The host's optimisation, dim before a WAD is installed: the keys pass a dim button by, so why it is dim
// is written under it on the page, reached by keys; with a game it is lit and the line is gone.
TEST_F(PageViewRun, ADimOptimisationSaysWhyOnThePage) {
  optimize_words = {"Optimize for this computer", "Builds the game again for this computer.", "Builds.", "Waits."};
  const std::string why = "Import the game first.";  // this host names no media
  const auto dim = [&] {
    const ScreenItem* button = items.find("Optimize...");
    return button != nullptr && (button->item_flags & ImGuiItemFlags_Disabled) != 0;
  };
  int lit_at = 0, seen = 0;
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel*) {
         items.record_text();
         tabbed_from = 0;
       }},
      {[&](LauncherModel*) { return tab_to("Settings"); }, [&](LauncherModel*) { key("Return"); }},
      // A few frames of it, the page's boxes at their sizes.
      {[&](LauncherModel* m) {
         seen = m->view == kViewSettings && dim() && items.shows_text(why) ? seen + 1 : 0;
         return seen >= 4;
       },
       [&](LauncherModel* m) {
         m->rom_loaded = true;
         std::snprintf(m->rom_path, sizeof m->rom_path, "%s", folder.file("demo.wad").c_str());
         lit_at = frames;
       }},
      {[&](LauncherModel*) { return frames >= lit_at + 4; },
       [&](LauncherModel*) {
         EXPECT_FALSE(dim());
         EXPECT_FALSE(items.shows_text(why)) << items.text();
       }},
  });
}

// Each name the key's browser does not take (a file of another type, nothing) is answered with
// the sentence naming the files it takes, on every press.
TEST_F(PageViewRun, TheKeysBrowserAnswersANameItDoesNotTakeWithTheFilesItTakes) {
  const std::string wad = folder.file("game.wad");
  std::ofstream(wad, std::ios::binary) << "wad";
  const std::string home = folder.path().string();
  const std::optional<std::string> kept_home = sablon::platform::environment_variable("HOME");
  sablon::platform::set_environment_variable("HOME", home);
  const std::string takes = "Select an existing file matching: ";
  struct Name {
    std::string typed;
    std::string answer;  // the browser's warning begins so (each is the same sentence: it is cleared between)
  };
  const std::vector<Name> names = {
      {wad, takes},
      {folder.file("missing.bin"), takes},
  };
  std::size_t at = 0;
  int phase = 0;
  std::string last_message;
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel* m) {
         std::snprintf(m->rom_path, sizeof m->rom_path, "%s", wad.c_str());
         launcher_model_set_view(m, kViewSettings);
         tabbed_from = 0;
       }},
      {[&](LauncherModel*) { return tab_to("Select key file..."); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel*) { return focus_on("##builtin_picker_selected"); },
       [&](LauncherModel*) {
         key("ctrl+a Delete");
         type(names[at].typed);
         key("Return");
       }},
      // Each answer; then the box clicked, as a person clicks it (the pointer first, the press on a later
      // frame), emptied (Ctrl+A, Delete) and given the next name once it takes the keys.
      {[&](LauncherModel*) {
         const ScreenItem* box = items.find("##builtin_picker_selected");
         if (box == nullptr) return false;
         if (phase == 1) {
           press();
           phase = 2;
         } else if (phase == 2 && GImGui->ActiveId == box->id) {
           key("ctrl+a Delete");
           type(names[at].typed);
           key("Return");
           phase = 0;
         } else if (phase == 0) {
           if (g_picker.message[0] != '\0') last_message = g_picker.message;
           if (!std::string_view(g_picker.message).starts_with(names[at].answer)) return false;
           g_picker.message[0] = '\0';
           if (++at == names.size()) return true;
           point_at(*box);
           phase = 1;
         }
         return false;
       },
       [&](LauncherModel*) { key("Escape"); }},
  });
  sablon::platform::set_environment_variable("HOME", kept_home);
  EXPECT_EQ(at, names.size()) << "the browser said: " << last_message;
}

// The Wii host's Restore Defaults, pressed in the smallest window as a person presses it: the question
// says what a Wii user keeps (the common key, the installed game and its saves), not a cartridge
// console's ROM, SRAM and save states, and each of its buttons' captions stands clear of the button's
// border by the frame's padding, in the fonts the launcher draws in. Cancelled it changes nothing; taken,
// a changed setting is back at its default while the key stays chosen and the panel still names the game.
TEST_F(PageViewRun, TheWiiHostsRestoreDefaultsSaysWhatItKeepsAndItsCaptionsFitTheirButtons) {
  SABLON_SKIP_CAPTURE_UNDER_WINE("the dialog's buttons are probed in a capture of the window");
  namespace wad = sablon::import::testing;
  sablon::launch::TitlePackage package;
  package.boot_title = wad::kGameTitle;
  package.uid = wad::kGameUser;
  package.gid = wad::kGameGroup;
  package.name = "Demo";
  package.import_wad = true;
  const std::string user = folder.file("user");
  std::filesystem::create_directories(user);
  sablon::launch::open_host_state(package, user);
  const sablon::launch::WiiDescriptor wii{package, user};
  // The key and the game, chosen and installed before Settings is opened.
  const sablon::import::AesKey common = wad::random_key();
  const std::string key_file = folder.file("key.bin"), game = folder.file("game.wad");
  std::ofstream(key_file, std::ios::binary) << std::string(common.begin(), common.end());
  const std::vector<u8> bytes = sablon::import::write_wad(wad::game_title(), common, wad::random_key());
  std::ofstream(game, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const auto keeps = [&](LauncherModel* m) {
    EXPECT_EQ(std::string(m->media_key_path), key_file) << "the key stays chosen";
    EXPECT_TRUE(m->media_key_present);
    EXPECT_EQ(launcher_game_panel::game_file_line(*m).text, "game.wad") << "the panel still names the game";
    EXPECT_TRUE(launcher_model_can_launch(m));
  };
  int opened_at = -1, settled_at = -1, turned = -1;
  std::size_t state = 0;
  step_through(
      std::vector<Step>{
          {[&](LauncherModel* m) { return m->view == kViewDashboard && small(m) && items.find("Settings"); },
           [&](LauncherModel* m) {
             ASSERT_TRUE(launcher_model_set_system_media_key_path(m, key_file.c_str()));
             launcher_model_start_prepare_disc(m, game.c_str());
           }},
          {[](LauncherModel* m) { return !m->job_busy; },
           [&](LauncherModel* m) {
             ASSERT_STREQ(m->error_text, "");
             keeps(m);
             items.record_text();
             click_item(*items.find("Settings"));
           }},
          // A setting changed from its default: the volume turned down a step.
          {[&](LauncherModel* m) {
             if (m->view != kViewSettings || !items.find("-##volume")) return false;
             if (settled_at < 0) settled_at = frames;
             return frames >= settled_at + 8;  // the page laid out where the pointer goes
           },
           [&](LauncherModel* m) {
             turned = m->settings.volume - 5;
             ASSERT_NE(turned, m->defaults.volume);
             click_item(*items.find("-##volume"));
           }},
          {[&](LauncherModel* m) { return m->settings.volume == turned && items.find("Restore Defaults"); },
           [&](LauncherModel*) { click_item(*items.find("Restore Defaults")); }},
          {[&](LauncherModel* m) {
             if (!m->restore_defaults_confirm || items.starting_with("Restore Defaults").size() != 2) return false;
             if (opened_at < 0) opened_at = frames;
             return frames >= opened_at + 8;  // the dialog sized and centred
           },
           [&](LauncherModel*) {
             EXPECT_TRUE(items.shows_text("Your Wii common key, the installed game and its saves are not changed."));
             EXPECT_FALSE(items.shows_text("SRAM"));
             const auto shot = window_shot(folder, "restore-defaults");
             const float pad = ImGui::GetStyle().FramePadding.x;
             for (const char* caption : {"Cancel", "Restore Defaults"}) {
               const std::vector<ScreenItem> found = items.starting_with(caption);
               ASSERT_FALSE(found.empty()) << caption;
               const ScreenItem& b = found.back();  // the dialog's, drawn after the page's
               // The strips between each side's border and where the padding ends: no caption there.
               const ImRect left(b.x0 + 2, b.y0 + 2, b.x0 + pad - 2, b.y1 - 2);
               const ImRect right(b.x1 - pad + 2, b.y0 + 2, b.x1 - 2, b.y1 - 2);
               EXPECT_EQ(light_pixels(shot, left), 0) << caption << " touches its left border";
               EXPECT_EQ(light_pixels(shot, right), 0) << caption << " touches its right border";
               EXPECT_GT(light_pixels(shot, ImRect(b.x0, b.y0, b.x1, b.y1)), 0) << caption << " is drawn";
             }
             key("Escape");
           }},
          {[](LauncherModel* m) { return !m->restore_defaults_confirm; },
           [&](LauncherModel* m) {
             EXPECT_EQ(m->settings.volume, turned) << "Cancel restores nothing";
             click_item(*items.find("Restore Defaults"));
           }},
          // The dialog's own Restore Defaults, pressed as the sentence above it promises.
          {[&](LauncherModel* m) {
             return m->restore_defaults_confirm && items.starting_with("Restore Defaults").size() == 2;
           },
           [&](LauncherModel*) { click_item(items.starting_with("Restore Defaults").back()); }},
          {[](LauncherModel* m) { return !m->restore_defaults_confirm; },
           [&](LauncherModel* m) {
             EXPECT_EQ(m->settings.volume, m->defaults.volume) << "the changed setting is back at its default";
             keeps(m);
           }},
      },
      state);
  EXPECT_EQ(run_window("Demo", &host.settings, wii.config()), kRunQuit);
  EXPECT_EQ(state, 8u) << "stopped at step " << state;
  sablon::launch::reset_host_state();
}

// A button that goes away under the focus leaves the focus, with its ring, on the item beside it: Clear
// pressed by keys on the key's row leaves it on "Select key file...", and Tab goes on from there.
TEST_F(PageViewRun, AButtonThatGoesAwayUnderTheFocusLeavesItOnTheItemBeside) {
  std::snprintf(key_path, sizeof key_path, "%s", "wii-common-key.bin");
  key_set = take_key;
  u32 from = 0;
  int gone_at = 0;
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel*) { tabbed_from = 0; }},
      {[&](LauncherModel*) { return tab_to("Settings"); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel* m) { return m->view == kViewSettings && focused() != nullptr; },
       [&](LauncherModel*) { tabbed_from = 0; }},
      {[&](LauncherModel*) { return tab_to("Clear") && GImGui->NavCursorVisible; },
       [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel*) { return items.find("Clear") == nullptr; }, [&](LauncherModel*) { gone_at = frames; }},
      // The frame after the one without it.
      {[&](LauncherModel*) { return frames >= gone_at + 2; },
       [&](LauncherModel*) {
         EXPECT_TRUE(focus_on("Select key file...")) << focus_label();
         EXPECT_TRUE(GImGui->NavCursorVisible);
         from = focused() != nullptr ? focused()->id : 0;
         key("Tab");
       }},
      {[&](LauncherModel*) { return focused() != nullptr && focused()->id != from && GImGui->NavCursorVisible; },
       [](LauncherModel*) {}},
  });
}

// The wrong key's road by keys, with the key cleared between: the WAD the wrong key refused waits for a
// key once the key is cleared (the home page names it and says to choose the key, no longer that the key
// refused it), and the right key chosen afterwards imports it.
TEST_F(PageViewRun, AWadTheKeyRefusedWaitsForAKeyOnceTheKeyIsCleared) {
  key_present = false;
  media_name = "Game WAD";
  key_title = "Wii common key";
  key_set = hold_key;
  prepare = import_with_held_key;
  g_key_held.clear();
  g_wads_imported.clear();
  const std::string wad = folder.file("demo.wad"), wrong = folder.file("wrong.bin"), right = folder.file("right.bin");
  for (const std::string& file : {wad, wrong, right}) std::ofstream(file, std::ios::binary) << "x";
  const std::string refusal = "The WAD does not open with this common key. Choose the key that belongs to it.";
  const std::string waiting = launcher_game_panel::waiting_help();
  int shown = 0;
  const auto home_for = [&](int count) {
    return [&, count](LauncherModel* m) {
      shown = m->view == kViewDashboard && !m->job_busy && GImGui->OpenPopupStack.Size == 0 && focused() != nullptr
                  ? shown + 1
                  : 0;
      return shown >= count;
    };
  };
  // From the home page: Settings by Tab, the key file typed into its browser, and Escape back home once the
  // host has taken the key.
  const auto choose_key = [&](const std::string& file) -> std::vector<Step> {
    return {
        {home_for(3), [&](LauncherModel*) { tabbed_from = 0; }},
        {[&](LauncherModel*) { return tab_to("Settings"); }, [&](LauncherModel*) { key("Return"); }},
        {[&](LauncherModel* m) { return m->view == kViewSettings && focused() != nullptr; },
         [&](LauncherModel*) { tabbed_from = 0; }},
        {[&](LauncherModel*) { return tab_to("Select key file..."); }, [&](LauncherModel*) { key("Return"); }},
        {[&](LauncherModel*) { return focus_on("##builtin_picker_selected"); },
         [&, file](LauncherModel*) {
           type(file);
           key("Return");
         }},
        {[&, file](LauncherModel* m) {
           return g_key_held == file && !m->job_busy && GImGui->OpenPopupStack.Size == 0 && m->view == kViewSettings;
         },
         [&](LauncherModel*) { key("Escape"); }},
    };
  };
  std::vector<Step> list = {
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel*) { items.record_text(); }},
  };
  const auto add = [&](std::vector<Step> more) {
    for (Step& step : more) list.push_back(std::move(step));
  };
  add(choose_key(wrong));
  add({
      // The WAD imported from the home page by keys: the wrong key refuses it.
      {home_for(3), [&](LauncherModel*) { tabbed_from = 0; }},
      {[&](LauncherModel*) { return tab_to("Import game WAD"); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel*) { return focus_on("##builtin_picker_selected"); },
       [&](LauncherModel*) {
         type(wad);
         key("Return");
       }},
      {[&](LauncherModel* m) { return !g_wads_imported.empty() && m->media_key_refused && home_for(5)(m); },
       [&](LauncherModel*) {
         EXPECT_TRUE(items.shows_text(refusal)) << items.text();
         EXPECT_FALSE(items.shows_text(waiting)) << items.text();
       }},
      // Clear on the key's row, by keys.
      {home_for(1), [&](LauncherModel*) { tabbed_from = 0; }},
      {[&](LauncherModel*) { return tab_to("Settings"); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel* m) { return m->view == kViewSettings && focused() != nullptr; },
       [&](LauncherModel*) { tabbed_from = 0; }},
      {[&](LauncherModel*) { return tab_to("Clear"); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel* m) { return !m->media_key_present && m->view == kViewSettings; },
       [&](LauncherModel*) { key("Escape"); }},
      // Home: the WAD waits for a key, said in words a person acts on; the refusal of a key no longer there
      // is gone.
      {home_for(5),
       [&](LauncherModel* m) {
         EXPECT_TRUE(items.shows_text("demo.wad")) << items.text();
         EXPECT_TRUE(items.shows_text(waiting)) << items.text();
         EXPECT_FALSE(items.shows_text(refusal)) << items.text();
         EXPECT_FALSE(launcher_model_play_enabled(m));
       }},
  });
  add(choose_key(right));
  add({
      // The right key imported the waiting WAD by itself: home names it, with no failure and no waiting.
      {home_for(5),
       [&](LauncherModel* m) {
         EXPECT_EQ(g_wads_imported, (std::vector<std::string>{wad, wad}));
         EXPECT_STREQ(sablon::testing::g_installed, wad.c_str());
         EXPECT_TRUE(items.shows_text("demo.wad")) << items.text();
         EXPECT_FALSE(items.shows_text(waiting)) << items.text();
         EXPECT_FALSE(items.shows_text(refusal)) << items.text();
         EXPECT_TRUE(launcher_model_play_enabled(m));
       }},
  });
  steps(std::move(list));
}

}  // namespace
