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
  const char* const kMoves[] = {"Tab", "shift+Tab", "Up", "Down", "Left", "Right"};
  struct Case {
    int width, height;
    bool pointer_on_help;
  };
  for (const Case& c : {Case{1100, 880, false}, Case{640, 600, false}, Case{1100, 880, true}}) {
    const int width = c.width, height = c.height;
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) +
                 (c.pointer_on_help ? ", the pointer on the help" : ""));
    std::ofstream(folder.file("launcher-window.ini"))
        << "logical_width=" << width << "\nlogical_height=" << height << "\n";
    ImRect tip;
    u32 help = 0, last = 0;
    int shown_for = 0, rested = 0, waited = 0, drawn = 0;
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
        // Tab, one press once the last has moved the focus, until the "(?)" has it; then its tip, once it
        // stands where it stays.
        {[&](LauncherModel*) {
           const ScreenItem* at = focused();
           if (at == nullptr) return false;
           if (!focus_on(kHelp)) {
             if (at->id != last || ++rested > 30) {
               last = at->id;
               rested = 0;
               key("Tab");
             }
             return false;
           }
           shown_for = tooltip() != nullptr && items.shows_text("Select your original game file.") ? shown_for + 1 : 0;
           return shown_for > 4;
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
             waited = 0;
             key(kMoves[i]);
           }});
      list.push_back({[&](LauncherModel*) { return (focused() != nullptr && focused()->id != help) || ++waited > 30; },
                      [&](LauncherModel*) {
                        const ScreenItem* to = focused();
                        if (to != nullptr && to->id != help) {
                          EXPECT_FALSE(tip.Overlaps(ImRect(to->x0 + 1, to->y0 + 1, to->x1 - 1, to->y1 - 1)))
                              << "the tip at " << tip.Min.x << "," << tip.Min.y << " " << tip.Max.x << "," << tip.Max.y
                              << " covers " << to->label << " at " << to->x0 << "," << to->y0 << " " << to->x1 << ","
                              << to->y1 << ", where " << kMoves[move] << " goes";
                        }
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
