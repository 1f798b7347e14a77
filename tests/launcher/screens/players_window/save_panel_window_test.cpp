// The save panel as a person sees it: the console's own memory card cells laid out by the width, and the
// host's card slots, which a launcher opened from a running game shows but does not let change.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_host/hosted_model.hpp"
#include "launcher_screen/screen_window.hpp"
#include "players_window.hpp"

namespace {

using players_window::settle;
using sablon::testing::HostedModel;
using sablon::testing::ScreenItem;
using sablon::testing::ScreenWindow;

bool disabled(const ScreenWindow& window, const char* label) {
  const ScreenItem* item = window.items().find(label);
  return item != nullptr && (item->item_flags & ImGuiItemFlags_Disabled) != 0;
}

// The outer cell children the grid drew ("mcc0", "mcc1", ...), in drawing order.
std::vector<ScreenItem> cells(const ScreenWindow& window) {
  std::vector<ScreenItem> found;
  for (const auto& item : window.items().items()) {
    const auto at = item.label.rfind("/mcc");
    if (at != std::string::npos && item.label.find('/', at + 1) == std::string::npos) found.push_back(item);
  }
  return found;
}

TEST(SavePanelWindow, MemoryCardCellsFillRowsByTheWidthWithTheQuickModsTileLast) {
  HostedModel hosted("psx");
  LauncherModel& m = *hosted.model;
  LauncherSystemProfile grid = *m.system_profile;  // the card grid rather than tabs
  grid.dashboard_tabbed = 0;
  m.system_profile = &grid;
  ASSERT_EQ(launcher_model_card_tabs(&m), 0);
  const u16 masks[2] = {0x4003, 0x8001};
  for (int slot = 0; slot < 2; ++slot) {
    m.memcard_info_valid[slot] = true;
    m.memcard_blocks_mask[slot] = masks[slot];
  }
  LauncherTheme theme{};
  launcher_theme_for_game(&theme, "psx");
  ScreenWindow window(960, 720);
  window.record_text();
  struct Case {
    float width;
    int first_row;  // cells on the first row
    float cell;     // width of each cell
  };
  // Two card slots and the quick-mods tile: at 700 pixels two 300-pixel cells fit a row; at 200 the one
  // column is the panel's width.
  for (const Case& c : {Case{700, 2, 300}, Case{200, 1, 200}}) {
    const auto panel = [&] {
      players_window::page([&] {
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        if (ImGui::BeginChild("column", ImVec2(c.width, 680))) panel_save_draw(&m, &theme);
        ImGui::EndChild();
        ImGui::PopStyleVar();
      });
    };
    ASSERT_TRUE(window.frames_until(panel, [&] { return cells(window).size() == 3; })) << c.width;
    ASSERT_TRUE(window.frames_until(panel, settle()));
    const std::vector<ScreenItem> drawn = cells(window);
    ASSERT_EQ(drawn.size(), 3u);
    int first_row = 0;
    for (const ScreenItem& cell : drawn) {
      first_row += cell.y0 == drawn[0].y0 ? 1 : 0;
      EXPECT_NEAR(cell.x1 - cell.x0, c.cell, 1.0f) << c.width;
    }
    EXPECT_EQ(first_row, c.first_row) << c.width;
    EXPECT_GT(drawn[2].y0, drawn[0].y0) << "the quick-mods tile starts a row of its own at " << c.width;
  }
  // The cards' usage as read from them: blocks 0, 1 and 14 of the first, block 0 and the unused bit 15
  // of the second.
  EXPECT_TRUE(window.items().shows_text("3 / 15"));
  EXPECT_TRUE(window.items().shows_text("1 / 15")) << "bit 15 is no block";
  // Nothing that changes a card is offered to a launcher opened from a running game: not the manager,
  // nor the cells' switches and buttons.
  const auto page = [&] { players_window::page([&] { panel_save_draw(&m, &theme); }); };
  const char* const changes[] = {"Open Memory Card Manager", "Enabled", "Browse", "New"};
  const auto all_shown = [&] {
    for (const char* label : changes)
      if (window.items().find(label) == nullptr) return false;
    return true;
  };
  ASSERT_TRUE(window.frames_until(page, all_shown));
  for (const char* label : changes) EXPECT_FALSE(disabled(window, label)) << label;
  m.in_game = true;
  ASSERT_TRUE(window.frames_until(page, [&] { return disabled(window, "Open Memory Card Manager"); }));
  ASSERT_TRUE(window.frames_until(page, all_shown));
  for (const char* label : changes) EXPECT_TRUE(disabled(window, label)) << label << " in game";
}

TEST(SavePanelWindow, HostCardSlotsChangeNothingFromARunningGame) {
  HostedModel hosted("gamecube");
  LauncherModel& m = *hosted.model;
  ASSERT_EQ(launcher_model_host_card_slot_count(&m), 2);
  ASSERT_TRUE(launcher_model_host_card_has_switch(&m));
  players_window::BuiltinBrowserOnly browser_only;
  LauncherTheme theme{};
  launcher_theme_for_game(&theme, "gamecube");
  ScreenWindow window(960, 720);
  window.record_text();
  std::snprintf(m.host_card_error[0], sizeof m.host_card_error[0], "%s", "The host rejected this memory card.");
  const auto panel = [&] { players_window::page([&] { panel_save_draw(&m, &theme); }); };
  m.in_game = true;
  ASSERT_TRUE(window.frames_until(panel, [&] { return window.items().find("Browse") != nullptr; }));
  ASSERT_TRUE(window.frames_until(panel, settle()));
  for (const char* label : {"Browse", "New", "Enabled"}) EXPECT_TRUE(disabled(window, label)) << label;
  EXPECT_EQ(window.items().find("Eject"), nullptr) << "a host with the switch offers no Eject";
  EXPECT_EQ(window.items().find("Open Memory Card Manager"), nullptr);
  EXPECT_TRUE(window.items().shows_text("Close the game before changing memory cards."));
  EXPECT_TRUE(window.items().shows_text("The host rejected this memory card."));

  m.in_game = false;
  ASSERT_TRUE(window.frames_until(panel, [&] { return !disabled(window, "Browse"); }));
  EXPECT_FALSE(window.items().shows_text("Close the game before changing memory cards."));
  window.click("Browse");
  ASSERT_TRUE(window.frames_until(panel, [&] { return g_picker.open; }));
  EXPECT_STREQ(g_picker.title, "Slot A");
}

}  // namespace
