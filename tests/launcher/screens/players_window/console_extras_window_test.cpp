// The solar sensor and Transfer Pak panels as a person uses them on a "gba" and an "n64" host.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "launcher/model/model.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/screens/widgets/pickers.hpp"
#include "launcher/theme/theme.hpp"
#include "launcher_host/hosted_model.hpp"
#include "launcher_screen/screen_window.hpp"
#include "players_window.hpp"
#include "support/temporary_folder.hpp"

namespace {

using players_window::settle;
using sablon::testing::HostedModel;
using sablon::testing::ScreenItem;
using sablon::testing::ScreenWindow;
using sablon::testing::TemporaryFolder;

class ConsoleExtrasWindow : public ::testing::Test {
 protected:
  void run(const std::function<void()>& body, const std::vector<std::function<bool()>>& steps) {
    players_window::run_steps(window_, [&] { players_window::page(body); }, steps);
  }
  bool click(const char* label) {
    if (window_.items().find(label) == nullptr) return false;
    window_.click(label);
    return true;
  }

  LauncherTheme theme_{};
  ScreenWindow window_{960, 720};
};

TEST_F(ConsoleExtrasWindow, TheSolarSourceSwitchesAndAPostalCodeIsSavedByEnter) {
  HostedModel hosted("gba", [](sablon::testing::LauncherTestHost& host) { host.config.cap_solar = 1; });
  LauncherModel& m = *hosted.model;
  launcher_theme_for_game(&theme_, "gba");
  m.settings.solar_source = 0;
  m.settings.solar_zip[0] = '\0';
  m.settings.solar_full_sun = 0;
  const auto panel = [&] { panel_solar_draw(&m, &theme_); };
  run(panel, {
                 [&] { return click("Fixed"); },
                 [&] { return m.settings.solar_source == 1 && window_.items().find("##solarlevel") != nullptr; },
                 [&] { return click("Live"); },
                 [&] { return m.settings.solar_source == 0 && window_.items().find("##solarfullsun") != nullptr; },
                 // A stored 0 shows the slider at 900 and is left alone until the slider moves.
                 [&] { return m.settings.solar_full_sun == 0; },
                 [&] { return click("Edit"); },
                 [&] { return window_.items().find("##solarzip") != nullptr; },
                 settle(),
                 [&] {
                   window_.click("##solarzip");
                   return true;
                 },
                 // Keys become text only once the window takes text input for the focused field.
                 [&] { return SDL_TextInputActive(window_.window()); },
                 [&] {
                   window_.type("10115");
                   window_.key("Return");
                   return true;
                 },
                 [&] { return std::string(m.settings.solar_zip) == "10115"; },
             });
  EXPECT_EQ(m.settings.solar_full_sun, 0);
}

}  // namespace

namespace {

// The left edge of each Transfer Pak card the last frame drew, in port order.
std::vector<float> card_edges(const ScreenWindow& window) {
  std::vector<float> edges;
  for (const auto& item : window.items().items()) {
    const auto at = item.label.rfind("/pk");
    if (at != std::string::npos && item.label.find('/', at + 1) == std::string::npos) edges.push_back(item.x0);
  }
  return edges;
}

TEST_F(ConsoleExtrasWindow, TransferPakCardsSitSideBySideOnlyWhereTwoFit) {
  HostedModel hosted("n64");
  LauncherModel& m = *hosted.model;
  launcher_theme_for_game(&theme_, "n64");
  theme_.space_md = 16;
  ASSERT_GE(launcher_model_pak_ports(&m), 2);
  for (int port = 0; port < launcher_model_pak_ports(&m); ++port) launcher_model_set_n64_pak_kind(&m, port, 1);
  ASSERT_EQ(launcher_model_n64_pak_kind(&m, 1), 1);
  for (const float width : {616.0f, 615.0f}) {
    const auto panel = [&] {
      ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
      if (ImGui::BeginChild("column", ImVec2(width, 600))) panel_tpak_draw(&m, &theme_);
      ImGui::EndChild();
      ImGui::PopStyleVar();
    };
    run(panel, {settle()});
    const std::vector<float> edges = card_edges(window_);
    ASSERT_GE(edges.size(), 2u) << width;
    EXPECT_LE(edges.size(), 4u) << "at most four cards";
    if (width >= 616)
      EXPECT_GT(edges[1], edges[0]) << "two 300-pixel cards and the gap fit in " << width;
    else
      EXPECT_EQ(edges[1], edges[0]) << "the cards stack in " << width;
  }
}

// A host that offers paks but does not have their files tested: a chosen cartridge is usable as it is,
// so its name reads plainly and its battery save can be browsed for.
TEST_F(ConsoleExtrasWindow, ACartridgeIsUsableWhereTheHostDoesNotTestItsFiles) {
  HostedModel hosted("n64", [](sablon::testing::LauncherTestHost& host) { host.config.cap_tpak = 0; });
  LauncherModel& m = *hosted.model;
  launcher_theme_for_game(&theme_, "n64");
  players_window::BuiltinBrowserOnly browser_only;
  TemporaryFolder folder("tpak-untested");
  const std::string rom = (folder.path() / "pocket.gbc").string();
  std::ofstream(rom, std::ios::binary) << std::string(32768, '\x01');
  launcher_model_set_tpak_rom(&m, 0, rom.c_str());
  ASSERT_EQ(launcher_model_n64_pak_kind(&m, 0), 1);
  const auto panel = [&] { panel_tpak_draw(&m, &theme_); };
  window_.record_text();
  const auto battery_browse = [&]() -> const ScreenItem* {
    const ScreenItem* last = nullptr;
    for (const auto& item : window_.items().items())
      if (item.label == "Browse") last = &item;
    return last;
  };
  run(panel, {
                 [&] { return window_.items().shows_text("pocket.gbc"); },
                 settle(),
             });
  EXPECT_FALSE(window_.items().shows_text("Cartridge file unavailable"));
  ASSERT_NE(battery_browse(), nullptr);
  EXPECT_EQ(battery_browse()->item_flags & ImGuiItemFlags_Disabled, 0);
  run(panel, {
                 [&] {
                   window_.click_at(battery_browse()->centre_x(), battery_browse()->centre_y());
                   return true;
                 },
                 [&] { return g_picker.open; },
             });
  EXPECT_STREQ(g_picker.title, "Select battery save");
}

}  // namespace

namespace {

// The N64 player panel offers its port's pak; a Transfer Pak chosen there puts the pak's card beside the
// panel in a wide row, and below it in a narrow one.
TEST_F(ConsoleExtrasWindow, APakChosenOnThePlayerPanelBringsItsCardBeside) {
  HostedModel hosted("n64");
  LauncherModel& m = *hosted.model;
  launcher_theme_for_game(&theme_, "n64");
  ASSERT_FALSE(launcher_model_dashboard_tabbed(&m));
  ASSERT_GE(launcher_model_pak_ports(&m), 1);
  launcher_model_set_n64_pak_kind(&m, 0, 0);
  float width = 900;
  const auto panel = [&] {
    if (ImGui::BeginChild("column", ImVec2(width, 700))) panel_controller_draw(&m, &theme_);
    ImGui::EndChild();
  };
  // A child region by the last part of its window name ("page/column_.../pc_...").
  const auto edge = [&](const char* name) -> const ScreenItem* {
    for (const auto& item : window_.items().items()) {
      const auto at = item.label.rfind('/');
      if (at != std::string::npos && item.label.compare(at, std::strlen(name), name) == 0 &&
          item.label.find('/', at + 1) == std::string::npos && item.label[at + std::strlen(name)] == '_')
        return &item;
    }
    return nullptr;
  };
  // Combos report no label: the kind combo is found by its id inside player 1's panel.
  const auto pak_combo = [&]() -> const ScreenItem* {
    for (ImGuiWindow* child : ImGui::GetCurrentContext()->Windows) {
      if (std::string(child->Name).find("/player0_") == std::string::npos) continue;
      const int player = 0;
      const ImGuiID id = ImHashStr("##pakkind", 0, ImHashStr("pak", 0, ImHashData(&player, sizeof player, child->ID)));
      for (const auto& found : window_.items().items())
        if (found.id == id) return &found;
    }
    return nullptr;
  };
  run(panel, {
                 [&] { return pak_combo() != nullptr && edge("/pk0") == nullptr; },
                 [&] {
                   window_.click_at(pak_combo()->centre_x(), pak_combo()->centre_y());
                   return true;
                 },
                 [&] { return click("Transfer Pak"); },
                 [&] { return launcher_model_n64_pak_kind(&m, 0) == 1 && edge("/pk0") != nullptr; },
             });
  const ScreenItem* player = edge("/pc");
  ASSERT_NE(player, nullptr);
  EXPECT_LT(player->x1 - player->x0, width * 0.6f) << "the panel takes half the row";
  EXPECT_GT(edge("/pk0")->x0, player->x1) << "the pak card sits beside the panel";
  EXPECT_LT(std::abs(edge("/pk0")->y0 - player->y0), 2.0f);
  width = 560;
  run(panel, {settle()});
  EXPECT_GT(edge("/pk0")->y0, edge("/pc")->y1) << "a narrow row puts the card below";
  EXPECT_LT(std::abs(edge("/pk0")->x0 - edge("/pc")->x0), 2.0f);
}

}  // namespace
