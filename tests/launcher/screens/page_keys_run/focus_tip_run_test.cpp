// A tip shown for the keyboard focus on the launcher run's real window, driven by xdotool keys: it leaves in
// sight the items a person goes to next from the focused one.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "launcher/api/settings.hpp"
#include "launcher/model/model_record.hpp"
#include "launcher/screens/widgets/reading_order.hpp"
#include "launcher_host/launcher_host.hpp"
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

  void steps(std::vector<Step> list) {
    TrelkLauncherCConfig config = sablon::testing::wii_test_descriptor("Tip test", config_path);
    config.disc_prepare_progress = no_import;
    config.media_name = "Game WAD";
    config.media_label = "Game files";
    config.media_import_button = "Import game WAD";
    run_steps("Tip test", &host.settings, config, std::move(list));
  }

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

  sablon::testing::TemporaryFolder folder{"focus-tip"};
  sablon::testing::LauncherTestHost host{"wii"};
  std::string config_path = folder.file("config.ini");
};

// The game panel's "(?)", come to by Tab with the pointer resting in a corner, or on the "(?)" itself (put
// there before the keys were taken up, and not moved since): its tip covers neither the "(?)" nor any item
// that Tab, Shift+Tab or an arrow key takes the focus to from it (at 1100 x 880 the player's input source,
// to the right, lay under it; a pointer resting on the item made the tip the pointer's, beside it). Each
// move is pressed from the "(?)", the focus put back on it between.
TEST_F(FocusTipRun, TheGameHelpsTipLeavesTheItemsTheKeysGoToNextInSight) {
  const char* const kHelp = "(?)##Select your original game file.";
  // Each move and whether it goes anywhere: the game panel is the page's first column, and nothing on the
  // "(?)"'s row lies before it, so Left keeps the focus where it is; Right goes to the next column, which
  // the narrow window, showing its panels in one column, has not.
  struct Move {
    const char* keys;
    ImGuiKey key;
    bool goes, goes_narrow;
  };
  const Move kMoves[] = {{"Tab", ImGuiKey_Tab, true, true},          {"shift+Tab", ImGuiKey_Tab, true, true},
                         {"Up", ImGuiKey_UpArrow, true, true},       {"Down", ImGuiKey_DownArrow, true, true},
                         {"Left", ImGuiKey_LeftArrow, false, false}, {"Right", ImGuiKey_RightArrow, true, false}};
  struct Case {
    int width, height;
    bool pointer_on_help;
  };
  for (const Case& c : {Case{1100, 880, false}, Case{640, 600, false}, Case{1100, 880, true}}) {
    const int width = c.width, height = c.height;
    const bool narrow = width < 800;
    const auto goes = [&](const Move& at) { return narrow ? at.goes_narrow : at.goes; };
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) +
                 (c.pointer_on_help ? ", the pointer on the help" : ""));
    std::ofstream(folder.file("launcher-window.ini"))
        << "logical_width=" << width << "\nlogical_height=" << height << "\n";
    ImRect tip;
    u32 help = 0;
    int shown_for = 0, waited = 0, tip_waited = 0, key_seen = 0, drawn = 0;
    tabbed_from = 0;
    std::size_t move = 0;
    std::vector<Step> list = {
        {[&](LauncherModel* m) {
           // The help stands where it stays once the page's boxes have their sizes, some frames on.
           return m->view == kViewDashboard && focused() != nullptr &&
                  (!c.pointer_on_help || (items.find(kHelp) != nullptr && ++drawn > 10));
         },
         [&](LauncherModel*) {
           items.record_text();
           ScreenItem corner;
           corner.x0 = corner.x1 = corner.y0 = corner.y1 = 2;
           point_at(c.pointer_on_help ? *items.find(kHelp) : corner);
         }},
        // Tab, one press once the last has moved the focus (never pressed again on the same item), until
        // the "(?)" has it; then its tip, once it stands where it stays.
        {[&](LauncherModel*) {
           const u32 pressed_on = tabbed_from;
           if (!tab_to(kHelp)) {
             if (tabbed_from != pressed_on) waited = 0;
             return came(false, waited, "Tab moved no focus");
           }
           shown_for = tooltip() != nullptr && items.shows_text("Select your original game file.") ? shown_for + 1 : 0;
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
                        if (goes(at))
                          return came(focused() != nullptr && focused()->id != help, waited,
                                      std::string(at.keys) + " from the \"(?)\" moved no focus");
                        if (key_seen == 0 && ImGui::IsKeyDown(at.key)) key_seen = frames;
                        return came(key_seen != 0 && frames >= key_seen + 2, waited,
                                    std::string(at.keys) + " never reached the window");
                      },
                      [&](LauncherModel*) {
                        const ScreenItem* to = focused();
                        ASSERT_NE(to, nullptr);
                        if (!goes(kMoves[move])) {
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

}  // namespace
