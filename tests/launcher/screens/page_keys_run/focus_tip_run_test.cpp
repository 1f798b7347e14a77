// A tip shown for the keyboard focus on the launcher run's real window, driven by xdotool keys: it leaves in
// sight the items a person goes to next from the focused one.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "launcher/api/settings.hpp"
#include "launcher/model/model.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/widgets/reading_order.hpp"
#include "launcher_host/launcher_host.hpp"
#include "launcher_screen/capture_change.hpp"
#include "launcher_screen/launcher_run_driver.hpp"
#include "support/temporary_folder.hpp"

namespace {

using sablon::testing::ScreenItem;

using Step = std::pair<std::function<bool(LauncherModel*)>, std::function<void(LauncherModel*)>>;

// The Wii host's import of a game WAD, which the test never starts.
int no_import(const char*, char*, int, char*, int, TrelkLauncherCProgressFn, void*) { return 0; }

class FocusTipRun : public ::testing::Test, protected sablon::testing::LauncherRunDriver {
 protected:
  void SetUp() override { host.settings.fullscreen = 0; }
  void borderless_tip_shows_whole();

  void steps(std::vector<Step> list) {
    TrelkLauncherCConfig config = sablon::testing::wii_test_descriptor("Tip test", config_path);
    config.disc_prepare_progress = no_import;
    config.media_name = "Game WAD";
    config.media_label = "Game files";
    config.media_import_button = "Import game WAD";
    if (keyless) {
      // The Wii host's common key row on Settings, with no key chosen yet.
      config.media_key_title = "Wii common key";
      config.media_key_help = kKeyHelp;
      config.media_key_present = 0;
      config.media_key_path = key_path;
      config.media_key_path_size = sizeof key_path;
    }
    run_steps("Tip test", &host.settings, config, std::move(list));
  }
  static constexpr const char* kKeyHelp =
      "The Wii common key decrypts your WAD. Select your own 16-byte key file or its 32-digit hexadecimal text.";

  // `done`, as a step's condition, with a guard against a hang: what has not come after kHangFrames frames
  // fails the test, named, and ends the run. The bound only stops a hang; it never decides an outcome.
  bool came(bool done, int& waited, const std::string& what) {
    if (done) return true;
    if (++waited == kHangFrames) {
      ADD_FAILURE() << what << " (the focus on " << focus_label() << ")";
      limit = frames;
    }
    return false;
  }
  static constexpr int kHangFrames = 600;

  static const ImGuiWindow* tooltip() {
    const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    return tip != nullptr && tip->Active && tip->WasActive ? tip : nullptr;
  }

  // A press of `keys` once the last has moved the focus (never twice on the same item), until the item with
  // the whole label `label` has it; true once it has. Fails the test, named, when a press moves no focus.
  bool press_to(const char* keys, const std::string& label, u32& pressed_on, int& waited) {
    const ScreenItem* at = focused();
    if (at != nullptr && at->label == label) return true;
    if (at != nullptr && at->id != pressed_on) {
      pressed_on = at->id;
      waited = 0;
      key(keys);
    }
    return came(false, waited, std::string(keys) + " never reached " + label);
  }

  // Keeps this frame's tips undrawn, and the timer that shows a tip at nought: what the window shows is the
  // page without its tips.
  static void hold_tips_back() {
    GImGui->HoverItemDelayTimer = -1000.0f;
    for (ImGuiWindow* w : GImGui->Windows)
      if ((w->Flags & ImGuiWindowFlags_Tooltip) != 0) w->HiddenFramesCannotSkipItems = 2;
  }
  void capture(const std::string& file) const {
    EXPECT_EQ(sablon::testing::display_command("import -window " + std::to_string(window) + " " +
                                               sablon::testing::shell_word("png:" + file)),
              0);
  }

  // Two steps: once `reached` has held for six frames with the tips held back, the window's picture without
  // a tip goes to `before`; once the tip shows `text` for the keys' focus on `label` for six frames, the
  // picture with it goes to `after` and `then` runs. `waited` guards the wait for the tip.
  std::vector<Step> tip_pictures(std::function<bool(LauncherModel*)> reached, std::string text, std::string label,
                                 std::string before, std::string after, int& waited, std::function<void()> then) {
    steady_ = 0;
    return {{[this, reached](LauncherModel* m) {
               hold_tips_back();
               if (!reached(m)) return false;
               return ++steady_ > 5;
             },
             [this, before](LauncherModel*) {
               capture(before);
               GImGui->HoverItemDelayTimer = 0.0f;
               steady_ = 0;
             }},
            {[this, text, label, &waited](LauncherModel*) {
               steady_ = tooltip() != nullptr && GImGui->HoveredId == 0 && items.shows_text(text) &&
                                 focused() != nullptr && focused()->label == label
                             ? steady_ + 1
                             : 0;
               return came(steady_ > 5, waited, "the tip of " + label + " never showed");
             },
             [this, after, then](LauncherModel*) {
               capture(after);
               then();
             }}};
  }
  int steady_ = 0;

  bool keyless = false;  // Settings shows the common key's row, with no key chosen
  char key_path[512] = {};
  sablon::testing::TemporaryFolder folder{"focus-tip"};
  sablon::testing::LauncherTestHost host{"wii"};
  std::string config_path = folder.file("config.ini");
};

// A help marker's tip, its marker come to by Tab with the pointer resting in a corner, or on the marker
// itself (put there before the keys were taken up, and not moved since): it covers neither the marker nor
// any item that Tab, Shift+Tab or an arrow key takes the focus to from it. Each move is pressed from the
// marker, the focus put back on it between. The game panel's "(?)": at 1100 x 880 the player's input
// source, to the right, lay under its tip; a pointer resting on the marker made the tip the pointer's,
// beside it. The common key's "(?)", heading the right-hand column of Settings: Up goes back to the start
// of the left-hand column's last row, which lies nowhere above the marker.
TEST_F(FocusTipRun, AHelpsTipLeavesTheItemsTheKeysGoToNextInSight) {
  struct Move {
    const char* keys;
    ImGuiKey key;
  };
  const Move kMoves[] = {{"Tab", ImGuiKey_Tab},        {"shift+Tab", ImGuiKey_Tab},  {"Up", ImGuiKey_UpArrow},
                         {"Down", ImGuiKey_DownArrow}, {"Left", ImGuiKey_LeftArrow}, {"Right", ImGuiKey_RightArrow}};
  struct Case {
    LauncherView view;
    const char* tip_text;
    int width, height;
    bool pointer_on_help, keyless;
    // Whether each move goes anywhere. The game panel is the home page's first column, and nothing on the
    // "(?)"'s row lies before it, so Left keeps the focus where it is; Right goes to the next column, which
    // the narrow window, showing its panels in one column, has not. Nothing lies right of the key's "(?)".
    std::array<bool, 6> goes;
  };
  const std::array<bool, 6> kHomeWide = {true, true, true, true, false, true};
  const std::array<bool, 6> kHomeNarrow = {true, true, true, true, false, false};
  for (const Case& c : {Case{kViewDashboard, "Select your original game file.", 1100, 880, false, false, kHomeWide},
                        Case{kViewDashboard, "Select your original game file.", 640, 600, false, false, kHomeNarrow},
                        Case{kViewDashboard, "Select your original game file.", 1100, 880, true, false, kHomeWide},
                        Case{kViewSettings, kKeyHelp, 1100, 880, false, true, {true, true, true, true, true, false}}}) {
    const std::string help_label = std::string("(?)##") + c.tip_text;
    const char* const kHelp = help_label.c_str();
    const auto goes = [&](std::size_t i) { return c.goes[i]; };
    keyless = c.keyless;
    SCOPED_TRACE(std::string(c.tip_text).substr(0, 20) + ", " + std::to_string(c.width) + " x " +
                 std::to_string(c.height) + (c.pointer_on_help ? ", the pointer on the help" : ""));
    std::ofstream(folder.file("launcher-window.ini"))
        << "logical_width=" << c.width << "\nlogical_height=" << c.height << "\n";
    ImRect tip;
    u32 help = 0, pressed_on = 0;
    int shown_for = 0, waited = 0, tip_waited = 0, key_seen = 0, drawn = 0;
    std::size_t move = 0;
    std::vector<Step> list = {
        {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
         [&](LauncherModel* m) { launcher_model_set_view(m, c.view); }},
        {[&](LauncherModel* m) {
           // The help stands where it stays once the page's boxes have their sizes, some frames on.
           return m->view == c.view && focused() != nullptr &&
                  (!c.pointer_on_help || (items.find(kHelp) != nullptr && ++drawn > 10));
         },
         [&](LauncherModel*) {
           items.record_text();
           if (c.pointer_on_help) {
             point_at(*items.find(kHelp));
           } else {
             point_at_corner();
           }
         }},
        // Tab until the "(?)" has the focus; then its tip, once it stands where it stays.
        {[&](LauncherModel*) {
           if (!press_to("Tab", help_label, pressed_on, waited)) return false;
           shown_for = tooltip() != nullptr && items.shows_text(c.tip_text) ? shown_for + 1 : 0;
           return came(shown_for > 4, tip_waited, "the tip of the \"(?)\" never showed");
         },
         [&](LauncherModel*) {
           tip = tooltip()->Rect();
           help = focused()->id;
         }},
    };
    for (std::size_t i = 0; i < std::size(kMoves); ++i) {
      // The move, pressed on the "(?)" with its ring showing.
      list.push_back(
          {[&](LauncherModel*) { return focused() != nullptr && focused()->id == help && GImGui->NavCursorVisible; },
           [&, i](LauncherModel*) {
             move = i;
             waited = key_seen = 0;
             key(kMoves[i].keys);
           }});
      // A move that goes somewhere: once the focus has left the "(?)". One that goes nowhere: two frames
      // after the frame that took the key in, by when any move it made has landed.
      list.push_back({[&](LauncherModel*) {
                        const Move& at = kMoves[move];
                        if (goes(move))
                          return came(focused() != nullptr && focused()->id != help, waited,
                                      std::string(at.keys) + " from the \"(?)\" moved no focus");
                        if (key_seen == 0 && ImGui::IsKeyDown(at.key)) key_seen = frames;
                        return came(key_seen != 0 && frames >= key_seen + 2, waited,
                                    std::string(at.keys) + " never reached the window");
                      },
                      [&](LauncherModel*) {
                        const ScreenItem* to = focused();
                        ASSERT_NE(to, nullptr);
                        if (!goes(move)) {
                          EXPECT_EQ(to->id, help) << kMoves[move].keys << " from the \"(?)\" went to " << to->label;
                          return;
                        }
                        EXPECT_FALSE(tip.Overlaps(ImRect(to->x0 + 1, to->y0 + 1, to->x1 - 1, to->y1 - 1)))
                            << "the tip at " << tip.Min.x << "," << tip.Min.y << " " << tip.Max.x << "," << tip.Max.y
                            << " covers " << to->label << " at " << to->x0 << "," << to->y0 << " " << to->x1 << ","
                            << to->y1 << ", where " << kMoves[move].keys << " goes";
                        reading_order_focus_item(help);
                      }});
    }
    steps(std::move(list));
    EXPECT_GT(tip.GetArea(), 0.0f);
    const ScreenItem* shown = items.find(kHelp);
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(tip.Overlaps(ImRect(shown->x0, shown->y0, shown->x1, shown->y1)));
  }
}

// In the smallest window a tip beside its item leaves the page's header and footer in sight: while it shows,
// the pixels of Play and of every other item outside the page's body are those of the page without it. The
// help beside a game WAD chosen before the common key, come to by Up from the footer (the body then shows it
// at its top; its tip goes just below the sentence the page writes under it), and the key's help on
// Settings, come to by Tab (a tip nearly as wide as the window), each lay over Play.
TEST_F(FocusTipRun, ATipBesideItsItemLeavesTheHeaderAndFooterInSight) {
  keyless = true;
  struct Case {
    LauncherView view;
    const char* help;   // the help's text
    const char* start;  // the item the keys start from, reached by Tab; null for none
    const char* keys;   // the key pressed, a press for each move, until the help has the focus
    int lines_under;    // the lines the page writes under the help, which the tip leaves in sight below them
  };
  for (const Case& c : {Case{kViewDashboard, "Select the common key in Settings to finish importing this WAD.",
                             "Skip launcher on boot", "Up", 2},
                        Case{kViewSettings, kKeyHelp, nullptr, "Tab", 0}}) {
    SCOPED_TRACE(c.help);
    std::ofstream(folder.file("launcher-window.ini")) << "logical_width=640\nlogical_height=600\n";
    const std::string help = std::string("(?)##") + c.help;
    const std::string before = folder.file("before-tip.png"), after = folder.file("with-tip.png");
    std::vector<ImRect> frame;  // the items outside the page's body: the header's and the footer's
    ImRect item, tip, play;
    float spacing = 0, line = 0;
    u32 pressed_on = 0;
    int waited = 0;
    std::vector<Step> list = {
        {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
         [&](LauncherModel* m) {
           point_at_corner();
           items.record_text();
           // On the home page, the WAD a person chose before any key: it waits for the key.
           if (c.view == kViewDashboard) launcher_model_start_prepare_disc(m, folder.file("demo.wad").c_str());
           launcher_model_set_view(m, c.view);
         }},
        {[&](LauncherModel* m) {
           hold_tips_back();
           return m->view == c.view && (c.start == nullptr || press_to("Tab", c.start, pressed_on, waited));
         },
         [&](LauncherModel*) { pressed_on = 0; }},
    };
    // The help reached, and the page steady round it (a move may scroll it over a few frames).
    const std::vector<Step> pictures = tip_pictures(
        [&](LauncherModel*) { return press_to(c.keys, help, pressed_on, waited); }, c.help, help, before, after, waited,
        [&] {
          tip = tooltip()->Rect();
          item = ImRect(focused()->x0, focused()->y0, focused()->x1, focused()->y1);
          spacing = ImGui::GetStyle().ItemSpacing.y;
          line = ImGui::GetTextLineHeightWithSpacing();
          // The items outside the page's body: the header's and the footer's.
          const ScreenItem* body = items.child_window("body");
          ASSERT_NE(body, nullptr);
          const ImRect inside(body->x0, body->y0, body->x1, body->y1);
          for (const ScreenItem& at : items.items())
            if (!at.label.empty() && at.label != "##launcher" && at.label.find('/') == std::string::npos &&
                !inside.Overlaps(ImRect(at.x0, at.y0, at.x1, at.y1)))
              frame.emplace_back(at.x0, at.y0, at.x1, at.y1);
          EXPECT_GE(frame.size(), 3u);
          if (const ScreenItem* p = items.find("##play"); p != nullptr) play = ImRect(p->x0, p->y0, p->x1, p->y1);
          if (const char* keep = std::getenv("SABLON_TEST_CAPTURES"); keep != nullptr && keep[0] != '\0')
            std::filesystem::copy_file(after, std::string(keep) + "/tip-footer-" + std::to_string(c.view) + ".png",
                                       std::filesystem::copy_options::overwrite_existing);
        });
    list.insert(list.end(), pictures.begin(), pictures.end());
    steps(std::move(list));
    ASSERT_GT(tip.GetArea(), 0.0f);
    ASSERT_GT(play.GetArea(), 0.0f) << "no Play";
    EXPECT_GT(sablon::testing::changed_box(before, after).GetArea(), 0.0f) << "the captures show no tip";
    EXPECT_EQ(sablon::testing::changed_share(before, after, play), 0.0)
        << "the tip at " << tip.Min.x << "," << tip.Min.y << " " << tip.Max.x << "," << tip.Max.y << " hides Play";
    for (const ImRect& r : frame)
      EXPECT_EQ(sablon::testing::changed_share(before, after, r), 0.0)
          << "the tip hides the page's item at " << r.Min.x << "," << r.Min.y;
    const float dx = std::max({0.0f, item.Min.x - tip.Max.x, tip.Min.x - item.Max.x});
    const float dy = std::max({0.0f, item.Min.y - tip.Max.y, tip.Min.y - item.Max.y});
    EXPECT_LE(dx + dy, 2 * spacing + 1 + c.lines_under * line)
        << "the tip is " << dx << " across and " << dy << " down from the help";
  }
}

// Borderless chosen on Settings by keys changes only the game's window: the Fullscreen combo, come to by
// Tab and with Borderless chosen by Enter, Down and Enter, says so in its tip, whole, at the launcher's
// own size and in the smallest window, where its one line is wider than the window and wraps.
void FocusTipRun::borderless_tip_shows_whole() {
  const std::string says = "The game's window: applies when the game starts.";
  int waited = 0, shown_for = 0;
  steps({
      {[&](LauncherModel* m) { return m->view == kViewDashboard && focused() != nullptr; },
       [&](LauncherModel* m) {
         items.record_text();
         launcher_model_set_view(m, kViewSettings);
       }},
      {[&](LauncherModel* m) { return m->view == kViewSettings && focused() != nullptr; },
       [&](LauncherModel*) { tabbed_from = 0; }},
      {[&](LauncherModel*) { return tab_to("##Fullscreen"); }, [&](LauncherModel*) { key("Return"); }},
      {[&](LauncherModel*) { return came(GImGui->OpenPopupStack.Size > 0, waited, "the combo's list"); },
       [&](LauncherModel*) { key("Down Return"); }},
      // The tip measures itself unseen first, then stands where it stays: a few frames of it.
      {[&](LauncherModel* m) {
         const bool tip = m->settings.fullscreen == 1 && GImGui->OpenPopupStack.Size == 0 && tooltip() != nullptr &&
                          items.shows_text(says);
         shown_for = tip ? shown_for + 1 : 0;
         return came(shown_for >= 4, waited, "the tip on the combo, Borderless chosen");
       },
       [&](LauncherModel*) {
         EXPECT_TRUE(focus_on("##Fullscreen")) << focus_label();
         const ImGuiWindow* shown = tooltip();
         const ImRect tip = shown->Rect();
         const ImVec2 size = ImGui::GetMainViewport()->Size;
         EXPECT_TRUE(tip.Min.x >= 0 && tip.Min.y >= 0 && tip.Max.x <= size.x && tip.Max.y <= size.y)
             << "the tip at " << tip.Min.x << "," << tip.Min.y << ".." << tip.Max.x << "," << tip.Max.y;
         // Its text fits inside it: none is cut at its edge.
         const ImVec2 padding = ImGui::GetStyle().WindowPadding;
         EXPECT_LE(shown->ContentSizeIdeal.x + 2 * padding.x, shown->Size.x + 0.5f)
             << "the tip's text is " << shown->ContentSizeIdeal.x << " wide in a tip " << shown->Size.x << " wide";
       }},
  });
}

// Both volume buttons on Settings, come to by Tab with the pointer resting in a corner, show the volume's help:
// "-" showed none while "+" did. The tip is read from the window's text and seen in its captures.
TEST_F(FocusTipRun, EachVolumeButtonShowsTheVolumesHelpForTheKeys) {
  const std::string says = "Adjust the game's output volume.";
  for (const char* button : {"-##volume", "+##volume"}) {
    SCOPED_TRACE(button);
    const std::string before = folder.file("volume-before.png"), after = folder.file("volume-tip.png");
    int waited = 0;
    ImRect tip;
    std::vector<Step> list = {rest_pointer_then_open(kViewSettings)};
    const std::vector<Step> pictures =
        tip_pictures([&](LauncherModel* m) { return m->view == kViewSettings && tab_to(button); }, says, button, before,
                     after, waited, [&] { tip = tooltip()->Rect(); });
    list.insert(list.end(), pictures.begin(), pictures.end());
    steps(std::move(list));
    const ImRect changed = sablon::testing::changed_box(before, after);
    EXPECT_GT(changed.GetArea(), 0.0f) << "the captures show no tip";
    EXPECT_TRUE(changed.Overlaps(tip)) << "what changed is not where the tip stands";
  }
}

TEST_F(FocusTipRun, TheFullscreenSettingSaysItIsTheGamesWindow) { borderless_tip_shows_whole(); }

TEST_F(FocusTipRun, TheFullscreenSettingsTipWrapsInTheSmallestWindow) {
  std::ofstream(folder.file("launcher-window.ini")) << "logical_width=640\nlogical_height=600\n";
  borderless_tip_shows_whole();
}

}  // namespace
