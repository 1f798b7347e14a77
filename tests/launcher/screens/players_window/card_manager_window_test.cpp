// The memory card manager as a person uses it on a "psx" host with an in-memory card service: opened from
// the save panel, a save dragged from one card to the other, one deleted through the prompt, a stale
// revision refused, the backup folders chosen in the built-in browser over the manager, the export's start
// name, and a close with two unsaved drafts that asks twice before the launcher may quit.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher/screens/players/card_manager.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_host/hosted_model.hpp"
#include "launcher_host/memory_card_service.hpp"
#include "launcher_screen/screen_window.hpp"
#include "players_window.hpp"
#include "support/display_tools.hpp"
#include "support/temporary_folder.hpp"

namespace {

namespace cm = card_manager_ui;
using players_window::settle;
using sablon::testing::HostedModel;
using sablon::testing::MemoryCardService;
using sablon::testing::ScreenItem;
using sablon::testing::ScreenWindow;
using sablon::testing::TemporaryFolder;

class CardManagerWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    launcher_theme_for_game(&theme_, "psx");
    one_ = (folder_.path() / "one.mcd").string();
    two_ = (folder_.path() / "two.mcd").string();
    std::filesystem::create_directories(folder_.path() / "backup-a");
    cards_.cards[one_] = {{"BASLUS-00001", "Game One", 2, 2}, {"BASLUS/../00002", "Game Two", 1, 1}};
    cards_.cards[two_] = {};
    table_ = cards_.table();
    LauncherModel& m = *hosted_.model;
    m.card_service = &table_;
    m.in_game = false;
    std::snprintf(m.settings.memcard_path[0], 512, "%s", one_.c_str());
    std::snprintf(m.settings.memcard_path[1], 512, "%s", two_.c_str());
  }
  void TearDown() override { cm::shutdown(); }

  // The save panel on a page, the manager over it, and its file pick run after the frame, as the
  // launcher window does.
  void draw() {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
    panel_save_draw(hosted_.model.get(), &theme_);
    ImGui::End();
    cm::draw(hosted_.model.get(), &theme_);
  }
  void frame() {
    window_.frame([&] { draw(); });
    cm::run_pending_pick(hosted_.model.get());
  }
  void run(const std::vector<std::function<bool()>>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      bool done = false;
      for (int n = 0; n < 300 && !done; ++n) {
        frame();
        done = steps[i]();
      }
      ASSERT_TRUE(done) << "step " << i;
    }
  }
  // Items by whole label, in drawing order.
  std::vector<ScreenItem> all(const std::string& label) const {
    std::vector<ScreenItem> found;
    for (const auto& item : window_.items().items())
      if (item.label == label) found.push_back(item);
    return found;
  }
  bool click_nth(const std::string& label, std::size_t n) {
    const auto found = all(label);
    if (found.size() <= n) return false;
    window_.click_at(found[n].centre_x(), found[n].centre_y());
    return true;
  }
  // A save row lets the items drawn over it take the pointer first, so it answers a press only once the
  // pointer has rested on it for a frame: the pointer moves there, then presses.
  bool point_at(const std::string& label, std::size_t n) {
    const auto found = all(label);
    if (found.size() <= n) return false;
    mouse(move_to(found[n].centre_x(), found[n].centre_y()));
    return true;
  }
  bool click_here() {
    mouse("click 1");
    return true;
  }
  // Selects save `row` of card 1 (its rows are listed first) by a click on the row.
  void select_save(int row) {
    run({
        [&] { return point_at("##save", static_cast<std::size_t>(row)); },
        settle(),
        [&] { return click_here(); },
        [&] { return cm::state().cards[0].selected == row; },
    });
  }
  bool click_last(const std::string& label) {
    const auto found = all(label);
    if (found.empty()) return false;
    return click_nth(label, found.size() - 1);
  }
  const ScreenItem* body(int pane) const {
    int seen = 0;
    for (const auto& item : window_.items().items())
      if (item.label.find("/card_body_") != std::string::npos &&
          item.label.find('/', item.label.find("/card_body_") + 1) == std::string::npos && seen++ == pane)
        return &item;
    return nullptr;
  }
  void mouse(const std::string& action) {
    ASSERT_EQ(sablon::testing::display_command("xdotool " + action), 0) << action;
  }
  std::string move_to(float x, float y) {
    return "mousemove --window " + std::to_string(window_.x11_window()) + " " + std::to_string(static_cast<int>(x)) +
           " " + std::to_string(static_cast<int>(y));
  }
  void open_manager() {
    run({
        [&] { return click_nth("Open Memory Card Manager", 0); },
        [&] { return cm::state().open && all("##save").size() == 2; },
    });
  }

  players_window::BuiltinBrowserOnly browser_only_;
  TemporaryFolder folder_{"card-manager"};
  std::string one_, two_;
  MemoryCardService cards_;
  TrelkLauncherCCardService table_{};
  HostedModel hosted_{"psx"};
  LauncherTheme theme_{};
  ScreenWindow window_{1100, 800};
};

TEST_F(CardManagerWindow, ASaveDraggedToTheOtherCardIsCopiedAndOneDeletedThroughThePrompt) {
  open_manager();
  run({settle()});
  // The screen shows card 1's three used blocks in the used-block colour, and the saves' icons.
  const auto shot = window_.capture();
  std::size_t used = 0, icon = 0;
  for (const auto& p : shot.pixels) {
    used += p.r == 60 && p.g == 160 && p.b == 130 ? 1 : 0;
    icon += p.r == 40 && p.b == 200 ? 1 : 0;
  }
  EXPECT_GT(used, 3u * 100) << "three blocks of at least 10 x 10 pixels";
  EXPECT_GT(icon, 0u);
  ScreenItem row;
  run({
      settle(),
      [&] {
        row = all("##save").at(0);
        mouse(move_to(row.centre_x(), row.centre_y()));
        return true;
      },
      settle(),
      [&] {
        mouse("mousedown 1");
        return true;
      },
      settle(),
      [&] {
        mouse(move_to(row.centre_x() + 30, row.centre_y() + 10));
        return true;
      },
      settle(),
      [&] {
        const ScreenItem* target = body(1);
        if (target == nullptr) return false;
        mouse(move_to(target->centre_x(), target->centre_y()));
        return true;
      },
      settle(),
      [&] {
        mouse("mouseup 1");
        return true;
      },
      [&] { return cm::state().cards[1].content.saves.size() == 1; },
  });
  EXPECT_EQ(cards_.draft(1).at(0).title, "Game One");
  EXPECT_TRUE(cards_.dirty(1));
  EXPECT_EQ(cm::state().notice, "Save copied to the other card draft. Use Save Card to write it.");

  // Delete the second save of card 1: select it, ask, confirm in the prompt.
  select_save(1);
  run({
      [&] { return click_nth("Delete", 0); },
      [&] { return cm::state().delete_prompt.open && all("Delete").size() == 3; },
      [&] { return click_last("Delete"); },
      [&] { return !cm::state().delete_prompt.open; },
  });
  ASSERT_EQ(cards_.draft(0).size(), 1u);
  EXPECT_EQ(cards_.draft(0)[0].title, "Game One");
  EXPECT_EQ(cm::state().notice, "Save removed from the draft. Use Save Card to write changes.");

  // A prompt whose card moved on elsewhere is refused with the service's sentence; nothing is deleted.
  select_save(0);
  run({
      [&] { return click_nth("Delete", 0); },
      [&] { return cm::state().delete_prompt.open && all("Delete").size() == 3; },
      [&] {
        cards_.touch(0);
        return click_last("Delete");
      },
      [&] { return !cm::state().delete_prompt.open; },
  });
  EXPECT_EQ(cards_.draft(0).size(), 1u);
  EXPECT_EQ(cm::state().notice, "The card changed since the save was chosen; nothing was deleted.");
}

TEST_F(CardManagerWindow, BackupFoldersAreChosenInTheBrowserOverTheManagerAndTheExportNameStaysInTheFolder) {
  // The browser starts beside the game image, in the card folder.
  std::snprintf(hosted_.model->rom_path, sizeof hosted_.model->rom_path, "%s", one_.c_str());
  std::ofstream(one_) << "card";
  open_manager();
  const std::string folder = (folder_.path() / "backup-a").string();
  run({
      [&] { return click_nth("Backup locations (required before Save)", 0); },
      [&] { return click_nth("Choose backup folder", 0); },
      [&] { return g_picker.open && all("[Folder] backup-a##row").size() == 1; },
      settle(),
      [&] { return click_nth("[Folder] backup-a##row", 0); },
      [&] { return std::string(g_picker.dir) == folder; },
      settle(),
      [&] { return click_nth("Use this folder", 0); },
      [&] { return !g_picker.open && cards_.backup[0] == folder; },
      settle(),
  });
  // The manager stayed open under the browser and is still there.
  EXPECT_TRUE(cm::state().open);
  EXPECT_EQ(all("##save").size(), 2u);
  EXPECT_TRUE(cards_.backup[1].empty());

  select_save(1);
  run({
      [&] { return click_nth("Export", 0); },
      [&] { return g_picker.open && g_picker.in_card_manager; },
      settle(),
  });
  EXPECT_EQ(std::string(g_picker.name), (folder_.path() / "BASLUS_.._00002.mcs").string());
  EXPECT_EQ(std::string(g_picker.dir), folder_.path().string());
  EXPECT_STREQ(g_picker.title, "Export PS1 save");
  run({
      [&] { return click_last("Cancel"); },
      [&] { return !g_picker.open; },
  });
  EXPECT_TRUE(cards_.single_saves.empty());
}

TEST_F(CardManagerWindow, ClosingWithTwoUnsavedDraftsAsksForEachCardThenLetsTheLauncherQuit) {
  open_manager();
  cm::state().cards[0].selected = 0;
  cm::copy_selected(hosted_.model.get(), 0);
  cm::command(TRELK_CARD_DELETE_SAVE, 0, 1, 0, {}, true, cm::kCurrentRevision);
  ASSERT_TRUE(cards_.dirty(0) && cards_.dirty(1));
  // The launcher window asks to close.
  ASSERT_TRUE(cm::unsaved_changes());
  cm::guard_close(hosted_.model.get());
  run({
      [&] { return all("Discard Changes").size() == 1 && cm::state().guard.card == 0; },
      [&] { return click_nth("Discard Changes", 0); },
      [&] { return !cards_.dirty(0) && cm::state().guard.card == 1; },
      settle(),
      [&] { return all("Discard Changes").size() == 1; },
      [&] { return click_nth("Discard Changes", 0); },
      [&] { return !cm::state().open; },
  });
  EXPECT_TRUE(cm::exit_ready());
  EXPECT_FALSE(cards_.dirty(1));
  EXPECT_EQ(cards_.cards[one_].size(), 2u);  // nothing was written to the card files
}

// A service that cannot be created leaves the manager closed, so its reason is shown on the save panel
// under the button that was pressed.
TEST_F(CardManagerWindow, AServiceThatCannotBeCreatedSaysSoUnderTheOpenButton) {
  table_.create = []() -> void* { return nullptr; };
  window_.record_text();
  run({
      [&] { return click_nth("Open Memory Card Manager", 0); },
      [&] { return !cm::state().notice.empty(); },
      settle(),
  });
  EXPECT_FALSE(cm::state().open);
  EXPECT_TRUE(window_.items().shows_text("Cannot create card service"));
  EXPECT_TRUE(all("##save").empty());
  // The next press tries again and says the same.
  cm::state().notice.clear();
  run({
      [&] { return click_nth("Open Memory Card Manager", 0); },
      [&] { return window_.items().shows_text("Cannot create card service"); },
  });
}

// An export typed without its extension: the browser asked about the name as typed, so a name that only
// with ".mcs" names an existing file is refused rather than replaced unasked; a new name exports.
TEST_F(CardManagerWindow, AnExportNameTypedWithoutItsExtensionNeverReplacesAFileUnasked) {
  const std::string kept = (folder_.path() / "old.mcs").string();
  std::ofstream(kept) << "an earlier export";
  open_manager();
  const auto export_as = [&](const std::string& name) {
    select_save(0);
    run({
        [&] { return click_nth("Export", 0); },
        [&] { return g_picker.open && all("##builtin_picker_selected").size() == 1; },
        settle(),
        [&] { return click_nth("##builtin_picker_selected", 0); },
        settle(),
        [&] {
          window_.key("ctrl+a");
          window_.type((folder_.path() / name).string());
          return true;
        },
        [&] { return std::string(g_picker.name) == (folder_.path() / name).string(); },
        [&] { return click_nth("Save here", 0); },
        [&] { return !g_picker.open; },
        settle(),
    });
  };
  export_as("old");
  EXPECT_EQ(cm::state().notice,
            "A file named old.mcs already exists. Choose it by that name to replace it. No card was changed.");
  EXPECT_TRUE(cards_.single_saves.empty());
  export_as("fresh");
  EXPECT_EQ(cm::state().notice, "MCS exported. No card changed and no backup created.");
  EXPECT_EQ(cards_.single_saves.count((folder_.path() / "fresh.mcs").string()), 1u);
  std::ifstream in(kept);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an earlier export");
}

// Cards are kept under other names too: the card picker lists every file besides its own kinds, and a
// card chosen by another name opens in the pane.
TEST_F(CardManagerWindow, ACardFileOfAnotherNameCanBeChosenAndOpened) {
  const std::string other = (folder_.path() / "other.gme").string();
  std::ofstream(two_) << "card";  // the browser starts beside the pane's card
  std::ofstream(other) << "card";
  cards_.cards[other] = {{"BASLUS-00003", "Game Three", 1, 1}};
  open_manager();
  run({
      [&] { return click_nth("Open Card", 1); },
      [&] { return g_picker.open && std::string(g_picker.title) == "Open Card"; },
      [&] { return click_nth("other.gme##row", 0); },
      [&] { return std::string(g_picker.name) == other; },
      [&] { return click_nth("Use selected file", 0); },
      [&] { return !g_picker.open && cm::state().cards[1].content.saves.size() == 1; },
  });
  EXPECT_EQ(cm::state().cards[1].path, std::filesystem::path(other));
  EXPECT_EQ(cm::state().cards[1].content.saves[0].title, "Game Three");
}

// The manager's own close button: clean drafts close it at once; a dirty draft brings the question for
// that card, where Keep Editing drops the close and Discard Changes closes without letting the launcher
// quit.
TEST_F(CardManagerWindow, TheCloseButtonAsksAboutADirtyDraftAndKeepEditingDropsTheClose) {
  // The title bar's close button has no label; it is found by the id Dear ImGui gives it in the window.
  const ImGuiID close_id = ImHashStr("#CLOSE", 0, ImHashStr("Memory Card Manager"));
  const auto close_button = [&]() -> bool {
    for (const auto& item : window_.items().items())
      if (item.id == close_id) {
        window_.click_at(item.centre_x(), item.centre_y());
        return true;
      }
    return false;
  };
  open_manager();
  run({close_button, [&] { return !cm::state().open; }});
  open_manager();
  cm::command(TRELK_CARD_DELETE_SAVE, 0, 1, 0, {}, true, cm::kCurrentRevision);
  ASSERT_TRUE(cards_.dirty(0));
  run({
      settle(),
      close_button,
      [&] { return all("Keep Editing").size() == 1; },
      settle(),
      [&] { return click_nth("Keep Editing", 0); },
      [&] { return all("Keep Editing").empty(); },
      settle(),
  });
  EXPECT_TRUE(cm::state().open);
  EXPECT_EQ(cm::state().guard.kind, cm::kGuardNone);
  EXPECT_EQ(all("##save").size(), 1u);
  run({
      close_button,
      [&] { return all("Discard Changes").size() == 1; },
      settle(),
      [&] { return click_nth("Discard Changes", 0); },
      [&] { return !cm::state().open; },
  });
  EXPECT_FALSE(cm::exit_ready());
  EXPECT_FALSE(cards_.dirty(0));
}

// Save Card asks first; a confirmation left open while the draft moved on writes nothing and says so, a
// fresh one writes the draft. Details shows the selected save's record.
TEST_F(CardManagerWindow, SaveCardConfirmsAgainstTheDraftItWasOpenedForAndDetailsShowTheSave) {
  cards_.backup[0] = "/backup/a";
  cards_.backup[1] = "/backup/b";
  open_manager();
  window_.record_text();
  select_save(1);
  run({
      [&] { return click_nth("Details", 0); },
      [&] { return window_.items().shows_text("PS1 file: BASLUS/../00002"); },
  });
  EXPECT_TRUE(window_.items().shows_text("Memory Card: 1"));
  EXPECT_TRUE(window_.items().shows_text("| 1 blocks | 1 icon frames"));
  EXPECT_TRUE(window_.items().shows_text("Structure: Valid chain and directory"));
  run({
      [&] { return click_last("Close"); },
      [&] { return !cm::state().details; },
      settle(),
  });

  cm::command(TRELK_CARD_DELETE_SAVE, 0, 1, 0, {}, true, cm::kCurrentRevision);
  const auto ask_to_save = [&] {
    run({
        [&] { return click_nth("Save Card", 0); },
        [&] { return all("Save").size() == 1 && window_.items().shows_text("Save Memory Card 1?"); },
        settle(),
    });
  };
  ask_to_save();
  // The draft changes while the question is open.
  cm::command(TRELK_CARD_COPY_SAVE, 0, 0, 0, {}, false, cm::kCurrentRevision);
  run({
      [&] { return click_nth("Save", 0); },
      [&] { return !cm::state().save_prompt.open; },
  });
  EXPECT_EQ(cm::state().notice, "Draft changed after confirmation was opened; review and save again.");
  ASSERT_EQ(cards_.cards[one_].size(), 2u);
  EXPECT_EQ(cards_.cards[one_][1].title, "Game Two") << "the file is as it was";
  EXPECT_TRUE(cards_.dirty(0));

  ask_to_save();
  run({
      [&] { return click_nth("Save", 0); },
      [&] { return !cm::state().save_prompt.open; },
  });
  EXPECT_EQ(cm::state().notice, "Memory Card 1 saved. Backups verified.");
  EXPECT_FALSE(cards_.dirty(0));
  ASSERT_EQ(cards_.cards[one_].size(), 2u);
  EXPECT_EQ(cards_.cards[one_][1].title, "Game One") << "the draft: Game Two deleted, Game One copied";
}

}  // namespace
