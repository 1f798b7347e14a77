// The keys and pad buttons of every page and dialog, pressed on the launcher run's real window as a
// person presses them (xdotool keys, an SDL virtual gamepad): Tab from a page's first frame, Enter and
// Space on the focused item, Escape and B closing the dialog on top or going back a page on each press,
// Enter in the file browser's name box, and the keys that leave fullscreen.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/api/settings.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher_host/launcher_host.hpp"
#include "launcher_host/one_feature_mods.hpp"
#include "launcher_screen/builtin_browser.hpp"
#include "launcher_screen/focus_walk.hpp"
#include "launcher_screen/launcher_run_driver.hpp"
#include "launcher_screen/pad_navigator.hpp"
#include "support/scoped_environment.hpp"
#include "support/temporary_folder.hpp"
#include "virtual_gamepads.hpp"

namespace {

using sablon::testing::LauncherTestHost;
using sablon::testing::ScreenItem;
using sablon::testing::TemporaryFolder;

using Step = std::pair<std::function<bool(LauncherModel*)>, std::function<void(LauncherModel*)>>;

class PageKeysRun : public ::testing::Test, protected sablon::testing::LauncherRunDriver {
 protected:
  void SetUp() override {
    // A window, not fullscreen, and one file for the browser to find.
    host.settings.fullscreen = 0;
    std::ofstream(folder.file("chosen.bin"), std::ios::binary) << "x";
  }

  // Runs the steps in turn on the launcher run's frames, then closes the window.
  void steps(std::vector<Step> list) {
    TrelkLauncherCConfig config = sablon::testing::wii_test_descriptor("Keys test", config_path);
    if (prepare != nullptr) {
      // The Wii host's import of a game WAD.
      config.disc_prepare_progress = prepare;
      config.media_name = "Game WAD";
      config.media_label = "Game files";
      config.media_import_button = "Import game WAD";
    }
    if (mods != nullptr) config.mod_provider = mods;
    if (key_block) {
      // The Wii host's common key row on Settings, with no key chosen yet.
      config.media_key_title = "Wii common key";
      config.media_key_help =
          "The Wii common key decrypts your WAD. Select your own 16-byte key file or its 32-digit hexadecimal text.";
      config.media_key_present = 0;
      config.media_key_path = key_path;
      config.media_key_path_size = sizeof key_path;
    }
    run_steps("Keys test", &host.settings, config, std::move(list));
  }

  // Dear ImGui's tooltip window when one shows this frame.
  // Frames in a row that `shown` held, counted on each call.
  int tooltip_frames(bool shown) { return tip_run_ = shown ? tip_run_ + 1 : 0; }
  int gone_frames(bool gone) { return gone_run_ = gone ? gone_run_ + 1 : 0; }
  int tip_run_ = 0, gone_run_ = 0;
  static const ImGuiWindow* tooltip() {
    const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    return tip != nullptr && tip->Active && tip->WasActive ? tip : nullptr;
  }
  // The text a browser opened by `open` delivered: unset until it answered, "(cancel)" for a cancel.
  void open_browser(LauncherModel* m) {
    PickRequest request;
    request.title = "Select a test file";
    request.start_path = folder.path().string();
    request.on_pick = [this](const char* path) { answer = path != nullptr ? path : "(cancel)"; };
    open_builtin_picker(m, std::move(request));
  }

  // A step's condition that presses Tab, one press at a time (each once the last has moved the focus), until
  // `done` holds for the focused item.
  std::function<bool(LauncherModel*)> tab_until(std::function<bool(const ScreenItem*)> done) {
    return [this, done, last = u32{0}, waited = 0](LauncherModel*) mutable {
      const ScreenItem* at = focused();
      if (at != nullptr && done(at)) return true;
      const u32 now = at != nullptr ? at->id : 0;
      if (now == last && waited++ < 30) return false;
      last = now;
      waited = 0;
      key("Tab");
      return false;
    };
  }

  // Walks the dashboard, Settings, the controller page, Mods and the skip dialog, moving by the arrow keys
  // or by the d-pad of a virtual pad.
  void walk_every_page(bool by_pad, sablon::testing::FocusWalk& walk);
  // The start of a run that imports a WAD the host turns down: the WAD's file `wad`, written, and the steps
  // that go into the home page by Tab and on to its import button, where `then` runs.
  std::vector<Step> at_import_of_refused_wad(const std::string& wad, std::function<void(LauncherModel*)> then);
  // Runs the steps of `start`, then those of `rest`.
  void steps(std::vector<Step> start, std::vector<Step> rest) {
    start.insert(start.end(), rest.begin(), rest.end());
    steps(std::move(start));
  }

  TemporaryFolder folder{"page-keys"};
  LauncherTestHost host{"wii"};
  std::string config_path = folder.file("config.ini");
  std::optional<std::string> answer;
  TrelkLauncherCPrepareProgressFn prepare = nullptr;  // the host's import, when a test runs one
  const TrelkLauncherCModProvider* mods = nullptr;    // the game's mods, when a test offers them
  bool key_block = false;                             // Settings shows the common key's row
  char key_path[512] = {};
};

// A person's pad, plugged in as a step asks: its taps, and conditions held only once no tap takes the frame.
struct PadAtHand {
  sablon::testing::VirtualGamepads pads;
  sablon::testing::PadNavigator pad;
  SDL_Joystick* joystick = nullptr;
  void plug_in() {
    joystick = SDL_OpenJoystick(pads.attach("Keys test pad"));
    pad.use(joystick);
  }
  void unplug() {
    SDL_CloseJoystick(joystick);
    pads.clear();
  }
  std::function<bool(LauncherModel*)> settled(std::function<bool(LauncherModel*)> done) {
    return [this, done](LauncherModel* m) { return !pad.tapping() && done(m); };
  }
};

// The game package's one gameplay mod.
struct HomeLockMods : sablon::testing::OneFeatureMods<HomeLockMods> {
  HomeLockMods() {
    id = "disable-home-menu";
    name = "HOME button lock";
  }
  // Its package's name, a second line in the feature's row, and what the feature does, as the game gives.
  static void describe(const HomeLockMods&, TrelkLauncherCModFeature* out) {
    std::snprintf(out->package_name, sizeof out->package_name, "%s", "Gameplay");
    std::snprintf(out->description, sizeof out->description, "%s",
                  "The HOME button no longer opens the HOME Menu during play.");
  }
  TrelkLauncherCModProvider table() { return feature_table(); }
};

// The host's import, turning every WAD down, and how many it was given.
int g_refused = 0;
int refuse_wad(const char*, char*, int, char* error, int error_size, TrelkLauncherCProgressFn, void*) {
  ++g_refused;
  std::snprintf(error, static_cast<std::size_t>(error_size), "%s",
                "The WAD does not open with this common key. Choose the key that belongs to it.");
  return 0;
}

std::vector<Step> PageKeysRun::at_import_of_refused_wad(const std::string& wad,
                                                        std::function<void(LauncherModel*)> then) {
  g_refused = 0;
  std::ofstream(wad, std::ios::binary) << "not a wad";
  return {
      {[this](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings") != nullptr; },
       [this](LauncherModel*) { key("Tab"); }},
      {[this](LauncherModel*) { return tab_to("Import game WAD"); }, std::move(then)},
  };
}

// The pixels of the focus ring's colour in a capture, in the band just around an item.
int ring_pixels(const std::string& picture, const ScreenItem& item) {
  const std::string crop = std::to_string(static_cast<int>(item.x1 - item.x0) + 10) + "x" +
                           std::to_string(static_cast<int>(item.y1 - item.y0) + 10) + "+" +
                           std::to_string(static_cast<int>(item.x0) - 5) + "+" +
                           std::to_string(static_cast<int>(item.y0) - 5);
  const std::string out = sablon::testing::tool_out(
      "/usr/bin/convert", {picture, "-crop", crop, "+repage", "-fuzz", "6%", "-fill", "black", "+opaque", "#38E1E6",
                           "-fill", "white", "-opaque", "#38E1E6", "-format", "%[fx:round(mean*w*h)]", "info:"});
  return std::atoi(out.c_str());
}

// From the dashboard's first frame Tab walks every item the mouse can use, header first, then the page's
// panels, then the footer, and wraps round, also from the greyed-out PLAY that Backspace brought the focus
// to; Enter on Settings opens it while the focus ring shows and while it does not. The page's first focus
// shows its ring from the start, so the first Tab goes on from an item the person saw focused.
TEST_F(PageKeysRun, TabWalksTheWholePageFromItsFirstFrameAndEnterPressesTheFocusedItem) {
  std::vector<std::string> walk;
  std::set<u32> seen;
  bool wrapped = false;
  u32 last = 0;
  int first_at = 0;
  const std::string picture = folder.file("first-frame.png");
  steps({
      // PLAY is greyed out: the page's first frame has its focus on the first item, where the walk starts,
      // its ring showing.
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel*) {
         EXPECT_TRUE(GImGui->NavCursorVisible) << "on " << focus_label();
         first_at = frames;
       }},
      // The window as a person sees it once those frames are on the screen: the ring around Settings only.
      {[&](LauncherModel*) { return frames >= first_at + 2; },
       [&](LauncherModel*) {
         EXPECT_EQ(sablon::testing::display_command("import -window " + std::to_string(window) + " " +
                                                    sablon::testing::shell_word("png:" + picture)),
                   0);
         ASSERT_NE(items.find("Settings"), nullptr);
         ASSERT_NE(items.find("Browse For ROM"), nullptr);
         EXPECT_GT(ring_pixels(picture, *items.find("Settings")), 40);
         EXPECT_EQ(ring_pixels(picture, *items.find("Browse For ROM")), 0);
         if (const char* keep = std::getenv("SABLON_TEST_CAPTURES"); keep != nullptr && keep[0] != '\0')
           std::filesystem::copy_file(picture, std::string(keep) + "/first-frame.png",
                                      std::filesystem::copy_options::overwrite_existing);
         last = focused()->id;
         walk.push_back(focused()->label);
         seen.insert(last);
         key("Tab");
       }},
      // Each Tab moves the focus on, the first one too; the walk ends when it comes back to an item.
      {[&](LauncherModel*) {
         const ScreenItem* at = focused();
         if (at == nullptr || at->id == last) return false;
         last = at->id;
         if (!seen.insert(at->id).second) {
           wrapped = true;
           return true;
         }
         walk.push_back(at->label);
         if (walk.size() > 60) return true;
         key("Tab");
         return false;
       },
       [](LauncherModel*) {}},
  });
  std::string order;
  for (const auto& label : walk) order += label + " | ";
  ASSERT_TRUE(wrapped) << order;
  ASSERT_FALSE(walk.empty());
  // The first Tab goes on from the first item; Tab never stops on the greyed-out PLAY.
  ASSERT_GE(walk.size(), 3u) << order;
  EXPECT_EQ(walk[0], "Settings") << order;
  EXPECT_EQ(walk[1], "Browse For ROM") << order;
  EXPECT_EQ(std::find(walk.begin(), walk.end(), "PLAY##play"), walk.end()) << order;
  // The game panel's buttons, player 1's card in its own panel, and the footer's switch.
  for (const char* label : {"Browse For ROM", "Configure", "Skip launcher on boot"})
    EXPECT_NE(std::find(walk.begin(), walk.end(), label), walk.end()) << label << " in " << order;

  // Backspace brings the focus to the greyed-out PLAY, and Tab goes round from it to the page's first item.
  // Back on the dashboard from Settings, the focus starts again on the page's own items: Tab goes on
  // from there, not from the item the last page had focused.
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focus_on("Settings"); },
       [&](LauncherModel*) { key("BackSpace"); }},
      {[&](LauncherModel*) { return focus_on("PLAY##play"); }, [&](LauncherModel*) { key("Tab"); }},
      {[&](LauncherModel*) { return focus_on("Settings"); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel* m) { return m->view == kViewSettings && items.find("< Back") != nullptr; },
       [&](LauncherModel*) { key("Escape"); }},
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel*) {
         last = focused()->id;
         key("Tab");
       }},
      {[&](LauncherModel*) { return focused() != nullptr && focused()->id != last; }, [](LauncherModel*) {}},
  });
}

// After an import that failed, the focus is where the person left it, on the import button with its ring:
// not on the greyed-out PLAY, whose tooltip would show over the failure; and Tab goes on from there.
TEST_F(PageKeysRun, AFailedImportLeavesTheFocusWhereThePersonWas) {
  prepare = refuse_wad;
  u32 tabbed_from = 0;
  const std::string wad = folder.file("game.wad");
  steps(
      at_import_of_refused_wad(wad, [&](LauncherModel* m) { launcher_model_start_prepare_disc(m, wad.c_str()); }),
      {
          {[&](LauncherModel* m) { return g_refused == 1 && !m->job_busy && items.find("Import game WAD") != nullptr; },
           [&](LauncherModel*) {
             EXPECT_TRUE(focus_on("Import game WAD")) << (focused() != nullptr ? focused()->label : "no focus");
             EXPECT_TRUE(GImGui->NavCursorVisible);
             EXPECT_EQ(tooltip(), nullptr);
             EXPECT_FALSE(focus_on("PLAY##play"));
             tabbed_from = focused() != nullptr ? focused()->id : 0;
             key("Tab");
           }},
          // Tab goes on in reading order from the item given back: to the failure's help mark beside it, not
          // round to the page's first item.
          {[&](LauncherModel*) { return focused() != nullptr && focused()->id != tabbed_from; },
           [&](LauncherModel*) {
             EXPECT_EQ(focused()->label,
                       "(?)##The WAD does not open with this common key. Choose the key that belongs to it.");
           }},
      });
}

// The host's import, turning every WAD down once the test lets it end.
std::atomic<bool> g_import_may_end{false};
int refuse_wad_when_let(const char* source, char* result, int result_size, char* error, int error_size,
                        TrelkLauncherCProgressFn progress, void* context) {
  while (!g_import_may_end.load()) SDL_Delay(1);
  return refuse_wad(source, result, result_size, error, error_size, progress, context);
}

// Keys held back for the next frame (Ctrl let go in the batch in which Ctrl+X went down, and Down after it)
// in the frame an import starts go in on the next frame, to the import's window, in their order: not after
// the import, where Down would move the focus off the import button it comes back to.
TEST_F(PageKeysRun, KeysHeldBackAsAnImportStartsGoInOnTheNextFrame) {
  prepare = refuse_wad_when_let;
  through_jobs = true;
  g_import_may_end = false;
  int job_frames = 0, ended_at = 0;
  const std::string wad = folder.file("game.wad");
  steps(at_import_of_refused_wad(wad,
                                 [&](LauncherModel*) {
                                   key("keydown Control_L keydown x keyup Control_L keyup x key Down");
                                   wait_for_keys(3);
                                   // The window's next frame takes the batch in; the import starts before
                                   // that frame draws.
                                   before_next_frame = [&](LauncherModel* m) {
                                     launcher_model_start_prepare_disc(m, wad.c_str());
                                   };
                                 }),
        {
            {[&](LauncherModel* m) {
               if (m->job_busy) ++job_frames;
               return job_frames >= 10;
             },
             [&](LauncherModel*) { g_import_may_end = true; }},
            {[&](LauncherModel* m) {
               if (ended_at == 0 && g_refused == 1 && !m->job_busy && items.find("Import game WAD") != nullptr)
                 ended_at = frames;
               return ended_at != 0 && frames >= ended_at + 20;
             },
             [&](LauncherModel*) { EXPECT_TRUE(focus_on("Import game WAD")) << focus_label(); }},
        });
}

// The host's import, taking every WAD as the game it installs, and how many it was given.
int g_installed = 0;
int install_wad(const char* source, char* result, int result_size, char*, int, TrelkLauncherCProgressFn, void*) {
  ++g_installed;
  std::snprintf(result, static_cast<std::size_t>(result_size), "%s", source);
  return 1;
}

// The WAD chosen from the home page's "Import game WAD" by keys (Return, the file's path typed into the
// browser's name box, Enter) or by the pad (A, the d-pad onto the browser's row of the file, A): once the
// import has installed the game, the home page comes back with the focus on PLAY, the next step, its ring
// showing; after an import that failed (the game installed before still lit on PLAY) the focus stays on
// "Import game WAD", where the person left it.
TEST_F(PageKeysRun, AnImportThatInstalledTheGameLeavesTheFocusOnPlay) {
  struct Road {
    const char* name;
    bool by_pad;
    TrelkLauncherCPrepareProgressFn import;
    const char* focus;  // once the home page is back
  };
  const Road kRoads[] = {
      {"keys, installed", false, install_wad, "PLAY##play"},
      {"pad, installed", true, install_wad, "PLAY##play"},
      {"pad, refused", true, refuse_wad, "Import game WAD"},
  };
  // Every pick opens the built-in browser, on the home folder, which holds the WAD.
  sablon::testing::BuiltinBrowserOnly builtin_only;
  const std::string wad = folder.file("game.wad");
  std::ofstream(wad, std::ios::binary) << "wad";
  const sablon::testing::ScopedEnvironment home("HOME", folder.path().string());
  for (const Road& road : kRoads) {
    SCOPED_TRACE(road.name);
    prepare = road.import;
    g_installed = g_refused = 0;
    PadAtHand hand;
    int back_at = -1;
    const auto reach = [&](const char* label) {
      return hand.settled([&, label](LauncherModel*) { return hand.pad.reach(items, items.find(label)); });
    };
    const auto press_a = [&](LauncherModel*) { hand.pad.tap(SDL_GAMEPAD_BUTTON_SOUTH); };
    std::vector<Step> list{
        {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Import game WAD") != nullptr; },
         [&](LauncherModel*) {
           if (road.by_pad) hand.plug_in();
         }}};
    if (road.by_pad) {
      list.insert(list.end(), {{reach("Import game WAD"), press_a}, {reach("game.wad##row"), press_a}});
    } else {
      list.insert(list.end(), {{tab_until([](const ScreenItem* at) { return at->label == "Import game WAD"; }),
                                [&](LauncherModel*) { key("Return"); }},
                               {[&](LauncherModel*) { return focus_on("##builtin_picker_selected"); },
                                [&](LauncherModel*) {
                                  type(wad);
                                  key("Return");
                                }}});
    }
    list.insert(list.end(),
                {// The import's window came and went; a few frames of the home page again.
                 {[&](LauncherModel* m) {
                    if (g_installed + g_refused == 0 || m->job_busy || g_picker.open ||
                        items.find("Import game WAD") == nullptr)
                      back_at = -1;
                    else if (back_at < 0)
                      back_at = frames;
                    return back_at >= 0 && frames >= back_at + 4;
                  },
                  [&](LauncherModel* m) {
                    EXPECT_TRUE(launcher_model_can_launch(m));
                    EXPECT_EQ(focus_label(), road.focus);
                    EXPECT_TRUE(GImGui->NavCursorVisible);
                    if (road.by_pad) hand.unplug();
                  }}});
    steps(std::move(list));
  }
}

// The greyed-out PLAY, given the focus by Backspace and pressed with Enter while the pointer rests
// elsewhere: the reason it gives for staying grey shows above it, inside the window, covering neither the
// button nor the page's words.
TEST_F(PageKeysRun, TheReasonOfAFocusedGreyedOutPlayHidesNothing) {
  steps({
      // The pointer rests in a corner, away from PLAY, whose tooltip would otherwise follow it.
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel*) {
         ScreenItem corner;
         corner.x0 = corner.x1 = corner.y0 = corner.y1 = 2;
         point_at(corner);
       }},
      {[&](LauncherModel*) { return ImGui::GetIO().MousePos.x < 10 && ImGui::GetIO().MousePos.y < 10; },
       [&](LauncherModel*) { key("BackSpace"); }},
      {[&](LauncherModel*) { return focus_on("PLAY##play"); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel*) { return tooltip() != nullptr; },
       [&](LauncherModel*) {
         const ImRect tip = tooltip()->Rect();
         const ScreenItem* play = items.find("PLAY##play");
         ASSERT_NE(play, nullptr);
         EXPECT_FALSE(tip.Overlaps(ImRect(play->x0, play->y0, play->x1, play->y1)))
             << tip.Min.x << "," << tip.Min.y << " " << tip.Max.x << "," << tip.Max.y;
         const ImVec2 size = ImGui::GetIO().DisplaySize;
         EXPECT_TRUE(tip.Min.x >= 0 && tip.Min.y >= 0 && tip.Max.x <= size.x && tip.Max.y <= size.y);
         // Nothing the page says lies under it: no text item of the page's panels meets it.
         for (const ScreenItem& item : items.items()) {
           if (item.label.empty() || item.named("PLAY##play") || item.label.starts_with("##")) continue;
           EXPECT_FALSE(tip.Overlaps(ImRect(item.x0, item.y0, item.x1, item.y1))) << item.label;
         }
       }},
  });
}

// A click on the greyed-out PLAY puts the keyboard focus on it, as a click does on a lit button, whether the
// focus was on an item of the page's panels or of the footer: Tab then goes on from PLAY, round to the page's
// first item, and Shift+Tab back to the item before PLAY.
TEST_F(PageKeysRun, AClickOnTheGreyedOutPlayTakesTheFocus) {
  struct Case {
    const char* before;  // the item focused before the click
    const char* keys;    // pressed once PLAY has the focus
    const char* after;   // the item they bring the focus to
  };
  for (const Case& c : {Case{"Browse For ROM", "Tab", "Settings"}, Case{"Skip launcher on boot", "Tab", "Settings"},
                        Case{"Browse For ROM", "shift+Tab", "Skip launcher on boot"}}) {
    SCOPED_TRACE(std::string(c.before) + ", " + c.keys);
    bool clicked = false;
    steps({
        {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; }, [](LauncherModel*) {}},
        {tab_until([&](const ScreenItem* at) { return at->named(c.before); }),
         [&](LauncherModel*) { click_item(*items.find("PLAY##play")); }},
        // Once the click has come and gone.
        {[&](LauncherModel*) {
           clicked = clicked || ImGui::IsMouseClicked(ImGuiMouseButton_Left);
           return clicked && !ImGui::IsMouseDown(ImGuiMouseButton_Left);
         },
         [&](LauncherModel* m) {
           EXPECT_TRUE(focus_on("PLAY##play")) << focus_label();
           EXPECT_FALSE(m->setup_open) << "the Wii host has no first-run setup";
           key(c.keys);
         }},
        {[&](LauncherModel*) { return focused() != nullptr && !focus_on("PLAY##play"); },
         [&](LauncherModel*) { EXPECT_TRUE(focus_on(c.after)) << focus_label(); }},
    });
  }
}

// Escape closes the dialog on top with one press, then goes back one page with the next; on the
// dashboard it does nothing. The file browser closes too, answering a cancel.
TEST_F(PageKeysRun, EachEscapeClosesTheDialogOnTopElseGoesBackOnePage) {
  int settings_frames = 0;
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Skip launcher on boot") != nullptr; },
       [&](LauncherModel*) { click_item(*items.find("Skip launcher on boot")); }},
      {[&](LauncherModel* m) { return m->skip_confirm_open && GImGui->OpenPopupStack.Size == 1; },
       [&](LauncherModel*) { key("Escape"); }},
      {[&](LauncherModel* m) { return GImGui->OpenPopupStack.Size == 0 && !m->skip_confirm_open; },
       [&](LauncherModel* m) {
         EXPECT_EQ(m->settings.skip_launcher, 0) << "Escape answers as Cancel does";
         launcher_model_set_view(m, kViewSettings);
       }},
      {[&](LauncherModel* m) { return m->view == kViewSettings && items.find("Settings") == nullptr; },
       [&](LauncherModel* m) { open_browser(m); }},
      {[&](LauncherModel*) { return g_picker.open && items.find("Use selected file") != nullptr; },
       [&](LauncherModel*) { key("Escape"); }},
      {[&](LauncherModel* m) { return !g_picker.open && answer.has_value() && m->view == kViewSettings; },
       [&](LauncherModel*) {
         EXPECT_EQ(*answer, "(cancel)");
         key("Escape");
       }},
      {[&](LauncherModel* m) { return m->view == kViewDashboard; }, [&](LauncherModel*) { key("Escape"); }},
      // A press on the dashboard goes nowhere; the page stays.
      {[&](LauncherModel* m) { return m->view == kViewDashboard && ++settings_frames > 20; }, [](LauncherModel*) {}},
  });
}

// Enter in the browser's name box answers as "Use selected file" does; Tab there reaches the listed
// files and Space picks one.
TEST_F(PageKeysRun, EnterInTheBrowsersNameBoxAcceptsTheFile) {
  const std::string chosen = folder.file("chosen.bin");
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings") != nullptr; },
       [&](LauncherModel* m) { open_browser(m); }},
      {[&](LauncherModel*) { return items.find("chosen.bin##row") != nullptr && GImGui->ActiveId != 0; },
       [&](LauncherModel*) { type(chosen); }},
      {[&](LauncherModel*) { return std::string(g_picker.name) == chosen; }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel*) { return answer.has_value(); }, [&](LauncherModel*) {}},
  });
  EXPECT_EQ(answer.value_or(""), chosen);
}

// The launcher's window, the one window of the run.
bool launcher_fullscreen() {
  int count = 0;
  SDL_Window** windows = SDL_GetWindows(&count);
  const bool on = count > 0 && (SDL_GetWindowFlags(windows[0]) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_free(windows);
  return on;
}

// F11 and Alt+Enter switch fullscreen on and off; Escape on the dashboard leaves it.
TEST_F(PageKeysRun, F11AltEnterAndEscapeLeaveFullscreen) {
  const auto shown = [&](bool on) {
    return [&, on](LauncherModel* m) {
      return m->view == kViewDashboard && items.find("Settings") != nullptr && launcher_fullscreen() == on;
    };
  };
  steps({
      {shown(false), [&](LauncherModel*) { key("F11"); }},
      {shown(true), [&](LauncherModel*) { key("F11"); }},
      {shown(false), [&](LauncherModel*) { key("alt+Return"); }},
      {shown(true), [&](LauncherModel*) { key("Escape"); }},
      {shown(false), [](LauncherModel*) {}},
  });
}

// On the controller page a binding listens on Enter and takes the next key; the binding keeps the focus
// though its caption changed, so that Tab goes on from it to the next row's binding.
TEST_F(PageKeysRun, ABindingTakenByKeysKeepsTheFocusForTheNextTab) {
  host.settings.controller_source[0] = kSourceKeyboard;
  host.settings.keyboard_mouse = 0;
  const auto binding = [&](int row) -> const ScreenItem* {
    const std::string tail = "##bind" + std::to_string(row) + "_0";
    for (const auto& item : items.items())
      if (item.label.ends_with(tail)) return &item;
    return nullptr;
  };
  const auto enter = [&](LauncherModel*) { key("Return"); };
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Configure") != nullptr; },
       [](LauncherModel*) {}},
      {tab_until([](const ScreenItem* at) { return at->named("Configure"); }), enter},
      {[&](LauncherModel* m) { return m->view == kViewController && binding(1) != nullptr; }, [](LauncherModel*) {}},
      {tab_until([](const ScreenItem* at) { return at->label.ends_with("##bind0_0"); }), enter},
      {[](LauncherModel* m) { return m->capturing; }, [&](LauncherModel*) { key("q"); }},
      {[&](LauncherModel* m) { return !m->capturing && binding(0) != nullptr && binding(0)->shown() == "Q"; },
       [&](LauncherModel*) {
         const ScreenItem* at = focused();
         EXPECT_TRUE(at != nullptr && at->label.ends_with("##bind0_0")) << (at != nullptr ? at->label : "no focus");
         key("Tab");
       }},
      {[&](LauncherModel*) {
         const ScreenItem* at = focused();
         return at != nullptr && at->label.ends_with("##bind1_0");
       },
       [](LauncherModel*) {}},
  });
}

// A pad alone: the d-pad moves the focus, A presses the focused item, B closes the dialog on top and
// then goes back one page.
TEST_F(PageKeysRun, APadsAPressesTheFocusedItemAndBClosesTheDialogThenGoesBack) {
  sablon::testing::VirtualGamepads pads;
  sablon::testing::PadNavigator pad;
  SDL_Joystick* joystick = nullptr;
  const auto reach = [&](const char* label) {
    return [&, label](LauncherModel*) { return !pad.tapping() && pad.reach(items, items.find(label)); };
  };
  const auto tap = [&](SDL_GamepadButton button) { return [&, button](LauncherModel*) { pad.tap(button); }; };
  const auto settled = [&](const std::function<bool(LauncherModel*)>& done) {
    return [&, done](LauncherModel* m) { return !pad.tapping() && done(m); };
  };
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings") != nullptr; },
       [&](LauncherModel*) {
         joystick = SDL_OpenJoystick(pads.attach("Keys test pad"));
         pad.use(joystick);
       }},
      {reach("Settings"), tap(SDL_GAMEPAD_BUTTON_SOUTH)},
      {settled([](LauncherModel* m) { return m->view == kViewSettings; }), [&](LauncherModel* m) { open_browser(m); }},
      {settled([&](LauncherModel*) { return g_picker.open && items.find("Use selected file") != nullptr; }),
       tap(SDL_GAMEPAD_BUTTON_EAST)},
      {settled([&](LauncherModel* m) { return !g_picker.open && m->view == kViewSettings; }),
       [&](LauncherModel*) {
         EXPECT_EQ(answer.value_or(""), "(cancel)");
         pad.tap(SDL_GAMEPAD_BUTTON_EAST);
       }},
      // Back on the dashboard, the item that opened the page has the focus again, whichever page it was.
      {settled([](LauncherModel* m) { return m->view == kViewDashboard; }),
       [&](LauncherModel*) { EXPECT_TRUE(focus_on("Settings")) << "back from Settings"; }},
      // The player's configuration, opened from the dashboard's "Configure".
      {reach("Configure"), tap(SDL_GAMEPAD_BUTTON_SOUTH)},
      {settled([](LauncherModel* m) { return m->view == kViewController; }), tap(SDL_GAMEPAD_BUTTON_EAST)},
      {settled([](LauncherModel* m) { return m->view == kViewDashboard; }),
       [&](LauncherModel*) {
         EXPECT_TRUE(focus_on("Configure"))
             << "back from the player's configuration, the focus is on " << focus_label();
         SDL_CloseJoystick(joystick);
         pads.clear();
       }},
  });
}

// The window dragged to a new size on the controller page, then the pad's B (or Escape): back on the
// dashboard, whose layout the size changed, the focus is on an item, its ring shown as it was when the
// person left by keys, and the d-pad and Tab go on from it.
TEST_F(PageKeysRun, BackFromTheControllerPageAfterAResizeLeavesTheFocusOnAnItem) {
  const auto sized = [&](float width, float height) {
    return [&, width, height](LauncherModel*) {
      const ImVec2 shown = ImGui::GetMainViewport()->Size;
      if (shown.x == width && shown.y == height) return true;
      if (frames % 30 == 1)
        (void)sablon::testing::display_command("xdotool windowsize " + std::to_string(window) + " " +
                                               std::to_string(static_cast<int>(width)) + " " +
                                               std::to_string(static_cast<int>(height)));
      return false;
    };
  };
  for (const bool by_pad : {true, false}) {
    SCOPED_TRACE(by_pad ? "pad's B" : "Escape");
    PadAtHand hand;
    sablon::testing::PadNavigator& pad = hand.pad;
    const auto settled = [&](std::function<bool(LauncherModel*)> done) { return hand.settled(std::move(done)); };
    u32 from = 0;
    steps({
        {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
         [&](LauncherModel*) { hand.plug_in(); }},
        {settled(sized(1100, 880)), [](LauncherModel*) {}},
        {settled([&](LauncherModel*) { return pad.reach(items, items.find("Configure")); }),
         [&](LauncherModel*) { pad.tap(SDL_GAMEPAD_BUTTON_SOUTH); }},
        {settled([](LauncherModel* m) { return m->view == kViewController; }), [](LauncherModel*) {}},
        // The window dragged to its new size by the mouse, which leaves the pointer on it.
        {settled(sized(700, 600)),
         [&](LauncherModel*) {
           ScreenItem corner;
           corner.x0 = corner.x1 = corner.y0 = corner.y1 = 2;
           point_at(corner);
         }},
        {[&](LauncherModel*) { return ImGui::GetIO().MousePos.x == 2; },
         [&](LauncherModel*) {
           ScreenItem beside;
           beside.x0 = beside.x1 = beside.y0 = beside.y1 = 6;
           point_at(beside);
         }},
        {settled([&](LauncherModel*) { return ImGui::GetIO().MousePos.x == 6; }),
         [&](LauncherModel*) {
           if (by_pad)
             pad.tap(SDL_GAMEPAD_BUTTON_EAST);
           else
             key("Escape");
         }},
        {settled([&](LauncherModel* m) { return m->view == kViewDashboard && frames % 20 == 0; }),
         [&](LauncherModel*) {
           EXPECT_NE(focused(), nullptr) << "back on the dashboard, the focus is on " << focus_label();
           EXPECT_TRUE(GImGui->NavCursorVisible);
           from = focused() != nullptr ? focused()->id : 0;
           pad.tap(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
         }},
        {settled([&](LauncherModel*) { return focused() != nullptr && focused()->id != from; }),
         [&](LauncherModel*) {
           from = focused()->id;
           key("Tab");
         }},
        {[&](LauncherModel*) { return focused() != nullptr && focused()->id != from; },
         [&](LauncherModel*) { hand.unplug(); }},
    });
  }
}

// A shoulder button on the dashboard, once the mouse has hidden the ring, turns the player tab and shows
// the ring where the focus is; the d-pad then goes on from there.
TEST_F(PageKeysRun, AShoulderButtonShowsTheRingWhereTheFocusIs) {
  PadAtHand hand;
  sablon::testing::PadNavigator& pad = hand.pad;
  const auto settled = [&](std::function<bool(LauncherModel*)> done) { return hand.settled(std::move(done)); };
  int attached_at = 0;
  u32 turned_to = 0;
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel*) {
         hand.plug_in();
         attached_at = frames;
         ScreenItem corner;
         corner.x0 = corner.x1 = corner.y0 = corner.y1 = 2;
         point_at(corner);
       }},
      {[&](LauncherModel*) { return frames >= attached_at + 2; },
       [&](LauncherModel*) {
         ScreenItem beside;
         beside.x0 = beside.x1 = beside.y0 = beside.y1 = 6;
         point_at(beside);
       }},
      // The pad in use a while, as a person's is, before its first press.
      {settled([&](LauncherModel*) { return frames >= attached_at + 12 && ImGui::GetIO().MousePos.x == 6; }),
       [&](LauncherModel*) {
         EXPECT_FALSE(GImGui->NavCursorVisible) << "on " << focus_label();
         pad.tap(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
       }},
      {settled([](LauncherModel*) { return true; }),
       [&](LauncherModel*) {
         EXPECT_TRUE(GImGui->NavCursorVisible) << "on " << focus_label();
         ASSERT_NE(focused(), nullptr);
         turned_to = focused()->id;
         pad.tap(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
       }},
      {settled([&](LauncherModel*) { return focused() != nullptr && focused()->id != turned_to; }),
       [&](LauncherModel*) {
         EXPECT_TRUE(GImGui->NavCursorVisible) << "on " << focus_label();
         hand.unplug();
       }},
  });
}

// The window moved and resized under a pointer resting on it (no move of the person's) is no use of the
// mouse: the focus ring that keys put on an item stays drawn.
TEST_F(PageKeysRun, TheRingStaysWhenTheWindowMovesOrResizesUnderTheRestingPointer) {
  const std::string picture = folder.file("after-resize.png");
  int resized_at = 0, told_at = 0;
  ImVec2 size;
  // The pointer rests in the middle of the screen, where the window opens.
  ASSERT_EQ(sablon::testing::display_command("xdotool mousemove 640 512"), 0);
  steps({
      {[&](LauncherModel* m) {
         return m->view == kViewDashboard && focused() != nullptr && ImGui::GetIO().MousePos.x > 0;
       },
       [&](LauncherModel*) {
         EXPECT_TRUE(GImGui->NavCursorVisible) << "the window opening under the pointer hid the ring";
         tabbed_from = 0;
       }},
      {[&](LauncherModel*) { return tab_to("Settings"); },
       [&](LauncherModel*) {
         size = ImGui::GetMainViewport()->Size;
         EXPECT_EQ(sablon::testing::display_command("xdotool windowmove " + std::to_string(window) +
                                                    " 40 60 windowsize " + std::to_string(window) + " " +
                                                    std::to_string(static_cast<int>(size.x) + 60) + " " +
                                                    std::to_string(static_cast<int>(size.y) + 40)),
                   0);
       }},
      {[&](LauncherModel*) {
         if (resized_at == 0 && ImGui::GetMainViewport()->Size.x != size.x) resized_at = frames;
         return resized_at != 0 && frames >= resized_at + 10;
       },
       [&](LauncherModel*) {
         // Where the platform then puts the resting pointer in the window, as some window systems tell the
         // window by a motion of its own.
         SDL_Window* shown = SDL_GetKeyboardFocus();
         ASSERT_NE(shown, nullptr);
         float screen_x = 0.0f, screen_y = 0.0f;
         int left = 0, top = 0;
         SDL_GetGlobalMouseState(&screen_x, &screen_y);
         SDL_GetWindowPosition(shown, &left, &top);
         SDL_Event motion{};
         motion.type = SDL_EVENT_MOUSE_MOTION;
         motion.motion.windowID = SDL_GetWindowID(shown);
         motion.motion.x = screen_x - static_cast<float>(left);
         motion.motion.y = screen_y - static_cast<float>(top);
         ASSERT_TRUE(SDL_PushEvent(&motion));
         told_at = frames;
       }},
      {[&](LauncherModel*) { return frames >= told_at + 5; },
       [&](LauncherModel*) {
         EXPECT_TRUE(focus_on("Settings")) << focus_label();
         EXPECT_TRUE(GImGui->NavCursorVisible);
         EXPECT_EQ(sablon::testing::display_command("import -window " + std::to_string(window) + " " +
                                                    sablon::testing::shell_word("png:" + picture)),
                   0);
         ASSERT_NE(focused(), nullptr);
         EXPECT_GT(ring_pixels(picture, *focused()), 40) << "no focus ring round Settings";
         // The pointer goes back out of the way of the next window, which opens where this one was.
         ScreenItem corner;
         corner.x0 = corner.x1 = corner.y0 = corner.y1 = 2;
         point_at(corner);
       }},
  });
}

// The window resized by the person while keys had put the focus on an item, the item's region cut off or
// scrolled out of sight by the new layout: after each resize the focus is still on that item, drawn in
// view with its ring, and Tab and Shift+Tab go on from it.
TEST_F(PageKeysRun, AfterAResizeTheFocusedItemIsInViewWithItsRingAndTabGoesOnFromIt) {
  prepare = refuse_wad;
  struct Case {
    const char* item;
    ImVec2 start;
    std::vector<ImVec2> sizes;  // the sizes the window is given in turn
  };
  for (const Case& c : {Case{"Import game WAD", {900, 700}, {{640, 600}}},
                        Case{"Import game WAD", {1100, 880}, {{640, 600}, {1100, 880}}},
                        Case{"Settings", {1100, 880}, {{640, 600}, {1250, 1000}, {1100, 880}}}}) {
    SCOPED_TRACE(std::string(c.item) + " from " + std::to_string(static_cast<int>(c.start.x)));
    const std::string picture = folder.file("resized.png");
    std::size_t next = 0;
    int settled_at = 0;
    u32 first = 0, after = 0;
    bool left = false;
    // Asks the window for a size until it has it, then counts frames from then.
    const auto sized = [&](ImVec2 want) {
      return [&, want](LauncherModel*) {
        const ImVec2 shown = ImGui::GetMainViewport()->Size;
        if (shown.x != want.x || shown.y != want.y) {
          settled_at = 0;
          if (frames % 30 == 1)
            (void)sablon::testing::display_command("xdotool windowsize " + std::to_string(window) + " " +
                                                   std::to_string(static_cast<int>(want.x)) + " " +
                                                   std::to_string(static_cast<int>(want.y)));
          return false;
        }
        if (settled_at == 0) settled_at = frames;
        return frames >= settled_at + 20;
      };
    };
    std::vector<Step> list = {
        {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
         [&](LauncherModel*) {
           tabbed_from = 0;
           ScreenItem corner;
           corner.x0 = corner.x1 = corner.y0 = corner.y1 = 2;
           point_at(corner);
         }},
        // Tab, from the first press on, to the item: the ring shows on it.
        {sized(c.start),
         [&](LauncherModel*) {
           first = tabbed_from = focused()->id;
           key("Tab");
         }},
        {[&](LauncherModel*) {
           left = left || (focused() != nullptr && focused()->id != first);
           return left && tab_to(c.item);
         },
         [](LauncherModel*) {}},
    };
    for (const ImVec2& size : c.sizes) {
      list.push_back({sized(size), [&, size](LauncherModel*) {
                        const std::string at =
                            std::to_string(static_cast<int>(size.x)) + " x " + std::to_string(static_cast<int>(size.y));
                        const ScreenItem* now = focused();
                        ASSERT_NE(now, nullptr) << "at " << at << " the focused item is not drawn";
                        // (The page laid out anew draws the item in another region, under another id.)
                        EXPECT_TRUE(now->named(c.item)) << "at " << at << " the focus is on " << now->label;
                        EXPECT_TRUE(GImGui->NavCursorVisible) << "at " << at;
                        EXPECT_GE(now->y0, 0.0f) << "at " << at;
                        EXPECT_LE(now->y1, size.y) << "at " << at << " the item is below the window's foot";
                        EXPECT_EQ(sablon::testing::display_command("import -window " + std::to_string(window) + " " +
                                                                   sablon::testing::shell_word("png:" + picture)),
                                  0);
                        EXPECT_GT(ring_pixels(picture, *now), 40) << "at " << at << " no ring round " << now->label;
                        ++next;
                      }});
    }
    list.push_back({[&](LauncherModel*) { return next == c.sizes.size(); },
                    [&](LauncherModel*) {
                      first = focused()->id;
                      key("Tab");
                    }});
    list.push_back({[&](LauncherModel*) { return focused() != nullptr && focused()->id != first; },
                    [&](LauncherModel*) {
                      after = focused()->id;
                      key("shift+Tab");
                    }});
    list.push_back({[&](LauncherModel*) { return focused() != nullptr && focused()->id != after; },
                    [&](LauncherModel*) { EXPECT_TRUE(focus_on(c.item)) << "Shift+Tab went to " << focus_label(); }});
    steps(std::move(list));
  }
}

// The share of light pixels (text, headings, pictures' light parts) in a rectangle of a capture.
double light_share(const std::string& picture, const ImRect& r) {
  const std::string crop = std::to_string(static_cast<int>(r.GetWidth())) + "x" +
                           std::to_string(static_cast<int>(r.GetHeight())) + "+" +
                           std::to_string(static_cast<int>(r.Min.x)) + "+" + std::to_string(static_cast<int>(r.Min.y));
  const std::string out =
      sablon::testing::tool_out("/usr/bin/convert", {picture, "-crop", crop, "+repage", "-colorspace", "Gray",
                                                     "-threshold", "45%", "-format", "%[fx:mean]", "info:"});
  return std::atof(out.c_str());
}

// A tip shown for the keyboard focus covers none of the texts, headings and pictures around its item: the
// window's picture under the tip, taken once the tip has gone, is as empty of light pixels as the panel's
// plain background. Window scale's tip under Settings' DISPLAY heading, the game panel's "(?)" by the
// game's art and the PLAYER 1 heading, Mods' "Disable all" above the list's General heading, a feature's
// checkbox beside its row's two lines. In the smallest window no place beside the key's "(?)" at the foot
// of Settings is clear of texts (the Volume row above it, the key's row and the footer below it): its tip
// stays next to it, over a sliver of the Volume row, rather than going off to lie over Play.
TEST_F(PageKeysRun, AFocusTooltipLeavesTheTextsAroundItsItemInSight) {
  prepare = refuse_wad;
  key_block = true;
  HomeLockMods offered;
  const TrelkLauncherCModProvider table = offered.table();
  mods = &table;
  struct Case {
    LauncherView view;
    const char* tip_text;
    int width = 0, height = 0;  // the window's size; 0 for the launcher's own
    bool clear_beside = true;   // a place next to the item leaves every text in sight
  };
  for (const auto& [view, tip_text, width, height, clear_beside] :
       {Case{kViewSettings, "Window scale applies to windowed mode only."},
        Case{kViewDashboard, "Select your original game file."}, Case{kViewMods, "Disable every installed mod feature"},
        Case{kViewMods, "Enable HOME button lock", 640, 600},
        Case{kViewSettings, "The Wii common key decrypts your WAD.", 640, 600, false}}) {
    const std::string size_file = folder.file("launcher-window.ini");
    std::filesystem::remove(size_file);
    if (width != 0) std::ofstream(size_file) << "logical_width=" << width << "\nlogical_height=" << height << "\n";
    ImRect tip, item;
    float spacing = 0;
    u32 last = 0;
    int tabs = 0, on_item = 0;
    // The page round the focused item, as it stands: the item's place and every region's scroll and size.
    std::vector<float> place;
    int steady = 0;
    bool captured = false;
    const auto place_now = [&](const ScreenItem& at) {
      std::vector<float> now = {at.x0, at.y0, at.x1, at.y1};
      for (const ImGuiWindow* w : GImGui->Windows)
        if (w->Active) now.insert(now.end(), {w->Scroll.x, w->Scroll.y, w->Pos.x, w->Pos.y, w->Size.x, w->Size.y});
      return now;
    };
    const std::string picture = folder.file("under-tip.png");
    // The focus's tip: the pointer, put in the window's corner, rests on no item. (Left where the test before
    // put it, it may rest on an item whose own tip shows once it has been still for long enough, which the
    // frames of a loaded machine reach sooner.)
    const auto tip_shows = [&](LauncherModel*) {
      return tooltip() != nullptr && GImGui->HoveredId == 0 && items.shows_text(tip_text);
    };
    steps({
        {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
         [&](LauncherModel* m) {
           items.record_text();
           ScreenItem corner;
           corner.x0 = corner.x1 = corner.y0 = corner.y1 = 2;
           point_at(corner);
           launcher_model_set_view(m, view);
         }},
        // Tab, as a person does, until the tip shows.
        {[&](LauncherModel* m) {
           // Only a tip shown after the page's picture counts.
           const bool shown = captured && tip_shows(m);
           if (m->view != view || tooltip_frames(shown) > 3) return shown;
           // Each item is given the time its tip takes to show, as Dear ImGui's own hover timer counts it
           // (an item that asks for no tip leaves the timer at nought).
           const ScreenItem* at = focused();
           if (at == nullptr || tabs >= 80) return false;
           if (at->id != last) {
             last = at->id;
             on_item = 0;
             steady = 0;
             captured = false;
             place.clear();
           }
           // The page as the focus found it once it has stopped moving (a Tab may scroll it over a few
           // frames), before any tip of the item shows: what the tip will lie on. Until then the tip is held
           // back (its timer, and a tip shown at once for the focus is left undrawn), so that however slowly
           // the frames come no tip is in the picture.
           if (!captured) {
             GImGui->HoverItemDelayTimer = -1000.0f;
             for (ImGuiWindow* w : GImGui->Windows)
               if ((w->Flags & ImGuiWindowFlags_Tooltip) != 0) w->HiddenFramesCannotSkipItems = 2;
             std::vector<float> now = place_now(*at);
             steady = now == place ? steady + 1 : 0;
             place = std::move(now);
             if (steady < 4) return false;
             EXPECT_EQ(sablon::testing::display_command("import -window " + std::to_string(window) + " " +
                                                        sablon::testing::shell_word("png:" + picture)),
                       0);
             captured = true;
             GImGui->HoverItemDelayTimer = 0.0f;
             return false;
           }
           if (tip_shows(m)) return false;
           const float timer = GImGui->HoverItemDelayTimer;
           if ((++on_item > 5 && timer == 0.0f) || timer > ImGui::GetStyle().HoverDelayNormal * 2) {
             ++tabs;
             last = 0;
             key("Tab");
           }
           return false;
         },
         [&](LauncherModel*) {
           tip = tooltip()->Rect();
           item = ImRect(focused()->x0, focused()->y0, focused()->x1, focused()->y1);
           spacing = ImGui::GetStyle().ItemSpacing.y;
         }},
    });
    ASSERT_GT(tip.GetArea(), 0.0f) << tip_text;
    if (clear_beside) {
      EXPECT_LT(light_share(picture, tip), 0.0005)
          << tip_text << " at " << tip.Min.x << "," << tip.Min.y << " " << tip.Max.x << "," << tip.Max.y;
    } else {
      const float dx = std::max({0.0f, item.Min.x - tip.Max.x, tip.Min.x - item.Max.x});
      const float dy = std::max({0.0f, item.Min.y - tip.Max.y, tip.Min.y - item.Max.y});
      EXPECT_FALSE(tip.Overlaps(item)) << tip_text;
      EXPECT_LE(dx + dy, 2 * spacing + 1) << tip_text << " is " << dx << " across and " << dy << " down from its item";
    }
    if (const char* keep = std::getenv("SABLON_TEST_CAPTURES"); keep != nullptr && keep[0] != '\0')
      std::filesystem::copy_file(
          picture,
          std::string(keep) + "/under-tip-" + std::to_string(view) + "-" + std::string(tip_text).substr(0, 12) + ".png",
          std::filesystem::copy_options::overwrite_existing);
  }
}

void PageKeysRun::walk_every_page(bool by_pad, sablon::testing::FocusWalk& walk) {
  sablon::testing::VirtualGamepads pads;
  sablon::testing::PadNavigator pad;
  SDL_Joystick* joystick = nullptr;
  static constexpr const char* kKeys[4] = {"Up", "Down", "Left", "Right"};
  static constexpr SDL_GamepadButton kPad[4] = {SDL_GAMEPAD_BUTTON_DPAD_UP, SDL_GAMEPAD_BUTTON_DPAD_DOWN,
                                                SDL_GAMEPAD_BUTTON_DPAD_LEFT, SDL_GAMEPAD_BUTTON_DPAD_RIGHT};
  const auto move = [&](int dir) {
    if (by_pad)
      pad.tap(kPad[dir]);
    else
      key(kKeys[dir]);
  };
  int settled = 0;
  // The page shown and steady for a few frames, then walked whole.
  const auto walked = [&](std::string page, std::function<bool(LauncherModel*)> shown) {
    return [&, page, shown, started = false](LauncherModel* m) mutable {
      const bool tapping = by_pad && pad.tapping();
      if (!started) {
        settled = shown(m) && !tapping ? settled + 1 : 0;
        if (settled <= 4) return false;
        settled = 0;
        started = true;
        walk.start(items, page);
        return false;
      }
      return walk.frame(items, move, tapping);
    };
  };
  const auto view_is = [](int view) {
    return [view](LauncherModel* m) { return m->view == view && GImGui->OpenPopupStack.Size == 0; };
  };
  std::vector<Step> list = {
      {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings") != nullptr; },
       [&](LauncherModel*) {
         if (!by_pad) return;
         joystick = SDL_OpenJoystick(pads.attach("Walk pad"));
         pad.use(joystick);
       }},
      {walked("dashboard", view_is(kViewDashboard)),
       [](LauncherModel* m) { launcher_model_set_view(m, kViewSettings); }},
      {walked("settings", view_is(kViewSettings)),
       [](LauncherModel* m) { launcher_model_set_view(m, kViewController); }},
      {walked("controller", view_is(kViewController)), [](LauncherModel* m) { launcher_model_set_view(m, kViewMods); }},
      {walked("mods", view_is(kViewMods)),
       [](LauncherModel* m) {
         launcher_model_set_view(m, kViewDashboard);
         m->skip_confirm_open = true;
       }},
      {walked("skip dialog", [](LauncherModel* m) { return m->skip_confirm_open && GImGui->OpenPopupStack.Size == 1; }),
       [&](LauncherModel* m) {
         m->skip_confirm_open = false;
         if (joystick != nullptr) SDL_CloseJoystick(joystick);
         pads.clear();
       }},
  };
  std::size_t done = 0;
  const std::size_t count = list.size();
  step_through(std::move(list), done);
  TrelkLauncherCConfig config = sablon::testing::wii_test_descriptor("Walk test", config_path);
  // A key chosen, so that its row has its Clear button.
  char key_path[64] = "wii-common-key.bin";
  config.media_key_path = key_path;
  config.media_key_path_size = sizeof key_path;
  config.media_key_title = "Wii common key";
  config.media_key_help = "The common key file that opens the game WAD.";
  static const TrelkLauncherCModProvider kNoFeatures{};
  config.mod_provider = &kNoFeatures;
  limit = 20000;
  EXPECT_EQ(run_window("Walk test", &host.settings, config), kRunQuit);
  EXPECT_EQ(done, count) << "stopped at step " << done;
}

void expect_every_move_lands(const sablon::testing::FocusWalk& walk) {
  EXPECT_GT(walk.moves, 100);
  std::string all;
  for (const std::string& fault : walk.faults) all += fault + "\n";
  EXPECT_TRUE(walk.faults.empty()) << walk.faults.size() << " of " << walk.moves << " moves landed on nothing:\n"
                                   << all;
  // From the key heading's "(?)", down is the row under it, from its start.
  bool seen = false;
  for (const auto& [from, to] : walk.went)
    if (from.starts_with("settings: (?)##") && from.find("opens the game WAD") != std::string::npos &&
        from.ends_with("-down->")) {
      seen = true;
      EXPECT_EQ(to, "Select key file...") << from;
    }
  EXPECT_TRUE(seen);
}

TEST_F(PageKeysRun, EveryArrowMoveLandsOnAnItemThatShows) {
  sablon::testing::FocusWalk walk;
  walk_every_page(false, walk);
  expect_every_move_lands(walk);
}

TEST_F(PageKeysRun, EveryDpadMoveLandsOnAnItemThatShows) {
  sablon::testing::FocusWalk walk;
  walk_every_page(true, walk);
  expect_every_move_lands(walk);
}

// The pointer's motions and the window's moves in one batch of events, in each order a window system sends
// them: a motion that carries the pointer to another spot of the screen is the person's (the keys' ring then
// hides), one that only tells the pointer's new place in the moved window is not (the ring stays round
// Settings), wherever the pointer is on the screen while the batch is taken: resting where it was, or moved
// on already by the person, whose motion comes in a later batch.
TEST_F(PageKeysRun, EachMotionOfABatchIsJudgedByThePlaceItCarries) {
  struct Case {
    const char* order;
    bool moved_before;  // the person's move comes before the window's
    bool moved_after;   // the person's move comes after the window's motion
    bool on_its_way;    // the person moved the pointer meanwhile; that motion comes in the next batch
  };
  for (const Case& c : {Case{"the window's move and its motion", false, false, false},
                        Case{"the window's move, its motion, the person's move", false, true, false},
                        Case{"the person's move, the window's move, its motion", true, false, false},
                        Case{"the window's move and its motion, the person's move next", false, false, true}}) {
    SCOPED_TRACE(c.order);
    // Where the pointer rests: the middle of the screen, where the window opens.
    ASSERT_EQ(sablon::testing::display_command("xdotool mousemove 640 512"), 0);
    SDL_Window* shown = nullptr;
    int told_at = 0;
    // A motion to `screen`, in the window at its place `left`, `top`.
    const auto motion_to = [&](ImVec2 screen, int left, int top) {
      SDL_Event motion{};
      motion.type = SDL_EVENT_MOUSE_MOTION;
      motion.motion.windowID = SDL_GetWindowID(shown);
      motion.motion.x = screen.x - static_cast<float>(left);
      motion.motion.y = screen.y - static_cast<float>(top);
      ASSERT_TRUE(SDL_PushEvent(&motion));
    };
    // Pumps SDL's queue until it holds an event of `type`, for up to five seconds.
    const auto until_queued = [](SDL_EventType type) {
      for (int tries = 0; tries < 5000; ++tries) {
        SDL_PumpEvents();
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, type, type) > 0) return true;
        SDL_Delay(1);
      }
      return false;
    };
    const ImVec2 resting(640, 512), elsewhere(670, 530);
    int left = 0, top = 0;
    tabbed_from = 0;
    std::vector<Step> list = {
        {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
         [&](LauncherModel*) {
           shown = SDL_GetKeyboardFocus();
           ASSERT_NE(shown, nullptr);
           // The window system tells the window where the resting pointer is.
           SDL_GetWindowPosition(shown, &left, &top);
           motion_to(resting, left, top);
           told_at = frames;
         }},
        {[&](LauncherModel*) { return frames >= told_at + 3 && tab_to("Settings"); },
         [&](LauncherModel*) {
           ASSERT_TRUE(GImGui->NavCursorVisible) << "the pointer resting where it was told hid the ring";
           SDL_GetWindowPosition(shown, &left, &top);
           if (c.moved_before) motion_to(elsewhere, left, top);
           if (c.on_its_way) {
             // The pointer goes on; its motion is kept back for the next batch.
             EXPECT_EQ(
                 sablon::testing::display_command("xdotool mousemove " + std::to_string(static_cast<int>(elsewhere.x)) +
                                                  " " + std::to_string(static_cast<int>(elsewhere.y))),
                 0);
             ASSERT_TRUE(until_queued(SDL_EVENT_MOUSE_MOTION)) << "the pointer's motion never came";
             SDL_FlushEvent(SDL_EVENT_MOUSE_MOTION);
           }
           // The window moves under the pointer: its move reaches SDL's queue after what was pushed so far.
           EXPECT_EQ(sablon::testing::display_command("xdotool windowmove --sync " + std::to_string(window) + " " +
                                                      std::to_string(left + 40) + " " + std::to_string(top + 30)),
                     0);
           ASSERT_TRUE(until_queued(SDL_EVENT_WINDOW_MOVED)) << "the window's move never came";
           SDL_GetWindowPosition(shown, &left, &top);
           motion_to(c.moved_before ? elsewhere : resting, left, top);
           if (c.moved_after) motion_to(elsewhere, left, top);
           told_at = frames;
         }},
        {[&](LauncherModel*) { return frames >= told_at + 5; },
         [&](LauncherModel*) {
           EXPECT_TRUE(focus_on("Settings")) << focus_label();
           EXPECT_EQ(GImGui->NavCursorVisible, !c.moved_before && !c.moved_after)
               << (GImGui->NavCursorVisible ? "the person's move was not taken as the mouse's use"
                                            : "the window's move was taken as the mouse's use");
           if (c.on_its_way) motion_to(elsewhere, left, top);
           told_at = frames;
         }},
    };
    if (c.on_its_way)
      list.push_back({[&](LauncherModel*) { return frames >= told_at + 5; },
                      [&](LauncherModel*) {
                        EXPECT_FALSE(GImGui->NavCursorVisible) << "the person's move, come late, was not taken";
                      }});
    steps(std::move(list));
  }
}

// While an import's window is up, F11 and Alt+Enter still enter and leave fullscreen; Escape there neither
// goes back a page nor cancels the import, which ends as it would have.
TEST_F(PageKeysRun, TheFullscreenKeysWorkWhileAnImportsWindowIsUp) {
  prepare = refuse_wad_when_let;
  through_jobs = true;
  g_refused = 0;
  g_import_may_end = false;
  const std::string wad = folder.file("game.wad");
  std::ofstream(wad, std::ios::binary) << "not a wad";
  const auto importing = [&](bool on) {
    return [&, on](LauncherModel* m) {
      // A key that never took leaves the import to end before the run's last frame, which closes the window.
      if (frames >= limit - 60) g_import_may_end = true;
      return m->job_busy && launcher_fullscreen() == on;
    };
  };
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && items.find("Settings") != nullptr; },
       [&](LauncherModel* m) { launcher_model_start_prepare_disc(m, wad.c_str()); }},
      {importing(false), [&](LauncherModel*) { key("F11"); }},
      {importing(true), [&](LauncherModel*) { key("F11"); }},
      {importing(false), [&](LauncherModel*) { key("alt+Return"); }},
      {importing(true), [&](LauncherModel*) { key("Escape alt+Return"); }},
      {importing(false), [&](LauncherModel*) { g_import_may_end = true; }},
      {[&](LauncherModel* m) { return !m->job_busy && g_refused == 1 && items.find("Settings") != nullptr; },
       [&](LauncherModel* m) {
         EXPECT_EQ(m->view, kViewDashboard);
         EXPECT_FALSE(launcher_fullscreen());
       }},
  });
}

// A window closed in fullscreen is remembered by the size it had before F11, and the next run opens at it.
TEST_F(PageKeysRun, AWindowClosedInFullscreenOpensAgainAtItsWindowedSize) {
  const std::string size_file = folder.file("launcher-window.ini");
  std::ofstream(size_file) << "logical_width=900\nlogical_height=700\n";
  const auto window_size = [] {
    const ImVec2 size = ImGui::GetMainViewport()->Size;
    return std::pair{static_cast<int>(size.x), static_cast<int>(size.y)};
  };
  const auto on_dashboard = [&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; };
  steps({
      {on_dashboard,
       [&](LauncherModel*) {
         EXPECT_EQ(window_size(), (std::pair{900, 700}));
         key("F11");
       }},
      {[&](LauncherModel*) { return launcher_fullscreen() && window_size() != std::pair{900, 700}; },
       [](LauncherModel*) {}},
  });
  EXPECT_EQ(sablon::testing::read_text(size_file),
            "# Launcher dimensions in logical UI units.\nlogical_width=900\nlogical_height=700\n");
  steps({
      {on_dashboard,
       [&](LauncherModel*) {
         EXPECT_FALSE(launcher_fullscreen());
         EXPECT_EQ(window_size(), (std::pair{900, 700}));
       }},
  });
}

// Space presses the focused item as Enter does, each reached by Tab: a checkbox (the skip toggle, which asks
// first), its dialog's Cancel, a header button and a file of the browser's list, which it takes.
TEST_F(PageKeysRun, SpaceAndEnterPressTheFocusedCheckboxButtonAndBrowserRow) {
  const std::string chosen = folder.file("chosen.bin");
  const auto labelled = [](std::string_view label) {
    return [label](const ScreenItem* at) { return at->label == label; };
  };
  for (const char* press : {"space", "Return"}) {
    SCOPED_TRACE(press);
    answer.reset();
    steps({
        {tab_until(labelled("Skip launcher on boot")), [&](LauncherModel*) { key(press); }},
        {[&](LauncherModel* m) { return m->skip_confirm_open && GImGui->OpenPopupStack.Size == 1; },
         [](LauncherModel*) {}},
        {tab_until(labelled("Cancel")), [&](LauncherModel*) { key(press); }},
        {[&](LauncherModel* m) { return GImGui->OpenPopupStack.Size == 0 && !m->skip_confirm_open; },
         [&](LauncherModel* m) { EXPECT_EQ(m->settings.skip_launcher, 0); }},
        {tab_until(labelled("Settings")), [&](LauncherModel*) { key(press); }},
        {[&](LauncherModel* m) { return m->view == kViewSettings; }, [&](LauncherModel* m) { open_browser(m); }},
        {tab_until(labelled("chosen.bin##row")), [&](LauncherModel*) { key(press); }},
        {[&](LauncherModel*) { return answer.has_value(); }, [&](LauncherModel*) { EXPECT_EQ(*answer, chosen); }},
    });
  }
}

// The key events of `keys`, as a keyboard sends them to the launcher's window: "T" Tab, "S" the left Shift,
// each followed by "+" (down) or "-" (up), in order; every event carries the Shift state it comes with.
std::vector<SDL_Event> key_events(std::string_view keys) {
  int count = 0;
  SDL_Window** windows = SDL_GetWindows(&count);
  const SDL_WindowID window = count > 0 ? SDL_GetWindowID(windows[0]) : 0;
  SDL_free(windows);
  std::vector<SDL_Event> events;
  bool shift = false;
  for (std::size_t at = 0; at + 1 < keys.size(); at += 3) {
    const bool is_shift = keys[at] == 'S', down = keys[at + 1] == '+';
    if (is_shift) shift = down;
    SDL_Event event{};
    event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    event.key.timestamp = SDL_GetTicksNS();
    event.key.windowID = window;
    event.key.scancode = is_shift ? SDL_SCANCODE_LSHIFT : SDL_SCANCODE_TAB;
    event.key.key = is_shift ? SDLK_LSHIFT : SDLK_TAB;
    event.key.mod = shift ? SDL_KMOD_LSHIFT : SDL_KMOD_NONE;
    event.key.down = down;
    events.push_back(event);
  }
  return events;
}

// Tab and Shift as a slow frame takes them in, every press and release since the last frame in one batch,
// move the focus as the same keys do one per frame: no press lost or taken twice, and each Tab with the
// Shift state it was pressed in (Shift let go, or pressed, in the batch of the Tab).
TEST_F(PageKeysRun, TabAndShiftInOneSlowFrameMoveTheFocusAsTheyDoOnePerFrame) {
  const char* const kBatches[] = {
      "T+ T-",                    // a Tab and its release
      "S+ T+ T- S-",              // Shift+Tab, Shift let go last
      "S+ T+ S- T-",              // Shift let go before the Tab
      "T+ S+ T- S-",              // Shift pressed while the Tab is down
      "T+ T- S+ T+ T- S-",        // a Tab, then Shift+Tab
      "S+ T+ T- S- T+ T- T+ T-",  // Shift+Tab, then two Tabs
  };
  const std::string start = "Skip launcher on boot";
  for (const char* batch : kBatches) {
    SCOPED_TRACE(batch);
    std::vector<SDL_Event> events;  // made once the run's window is up
    std::string one_per_frame, one_batch;
    std::size_t sent = 0;
    int still = 0;
    // The focus once every key has been taken in, SDL's queue and Dear ImGui's empty, and a few frames drawn.
    const auto settled = [&](std::string& at) {
      return [&, last = std::string()](LauncherModel*) mutable {
        const std::string now = focus_label();
        SDL_PumpEvents();
        const bool queued = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_EVENT_KEY_DOWN, SDL_EVENT_KEY_UP) > 0 ||
                            GImGui->InputEventsQueue.Size > 0;
        still = now == last && !queued ? still + 1 : 0;
        last = now;
        if (still < 4) return false;
        at = now;
        return true;
      };
    };
    steps({
        {[&](LauncherModel*) { return tab_to(start); },
         [&](LauncherModel*) {
           events = key_events(batch);
           sent = 0;
         }},
        {[&](LauncherModel*) {
           if (sent < events.size()) SDL_PushEvent(const_cast<SDL_Event*>(&events[sent++]));
           return sent == events.size();
         },
         [&](LauncherModel*) { still = 0; }},
        {settled(one_per_frame), [&](LauncherModel*) { tabbed_from = 0; }},
        {[&](LauncherModel*) { return tab_to(start); },
         [&](LauncherModel*) {
           for (const SDL_Event& event : events) SDL_PushEvent(const_cast<SDL_Event*>(&event));
           still = 0;
         }},
        {settled(one_batch), [](LauncherModel*) {}},
    });
    EXPECT_NE(one_per_frame, "");
    EXPECT_EQ(one_batch, one_per_frame);
  }
}

}  // namespace
