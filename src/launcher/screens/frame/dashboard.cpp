// The home page: the console's dashboard panels in one column on a narrow window, else the game panel
// on the left and the player, pak, identity and save panels on the right.
#include <imgui.h>

#include <algorithm>
#include <initializer_list>

#include "launcher/model/model.hpp"
#include "launcher/screens/frame/page_frame.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/theme/theme.hpp"

// Chooses a page layout from the width, the panels the console offers and the player count, then
// lets the panels draw themselves. draw_dashboard looks the panels up by name on each call, so an
// absent one is a null pointer that the layouts test for or step over. The globals hand layout
// hints out of this function: they are written before the panel draws that follow, so moving an
// assignment below its draw would show the previous value for a frame.
float g_game_visible_h = 0;
bool g_game_fill_h = false;
bool g_save_fill_h = false;

namespace {

constexpr float kGameColumnWidth = 400;
constexpr float kTabbedRightMaxWidth = 608;

struct DashboardPanels {
  const LauncherPanel* game;
  const LauncherPanel* controller;
  const LauncherPanel* save;
  const LauncherPanel* tpak;
  const LauncherPanel* identity;
};

void draw_panel(const LauncherPanel* panel, LauncherModel* m, const LauncherTheme* theme) {
  if (panel != nullptr && panel->draw != nullptr) panel->draw(m, theme);
}

// Draws the panels in order with a vertical gap of `gap` between two that are drawn.
void draw_stacked(std::initializer_list<const LauncherPanel*> panels, LauncherModel* m, const LauncherTheme* theme,
                  float gap, bool gap_before_first) {
  bool drawn = !gap_before_first;
  for (const LauncherPanel* panel : panels) {
    if (panel == nullptr) continue;
    if (drawn) ImGui::Dummy(ImVec2(0, gap));
    draw_panel(panel, m, theme);
    drawn = true;
  }
}

// The left column, as tall as the game panel.
void draw_game_column(const LauncherPanel* game, LauncherModel* m, const LauncherTheme* theme) {
  begin_container("dash_l", ImVec2(kGameColumnWidth, 0));
  draw_panel(game, m, theme);
  ImGui::EndChild();
}

}  // namespace

void draw_dashboard(LauncherModel* m, const LauncherTheme* theme, float width) {
  // Read before a container is opened: inside a child window the same call would return the
  // child's height.
  g_game_visible_h = ImGui::GetWindowHeight();
  const char* const* list =
      m != nullptr && m->system_profile != nullptr ? m->system_profile->dashboard_panels : nullptr;
  const DashboardPanels p{find_composed(list, "game", m), find_composed(list, "controller", m),
                          find_composed(list, "save", m), find_composed(list, "tpak", m),
                          find_composed(list, "identity", m)};
  const float gap = theme != nullptr ? theme->space_md : ImGui::GetStyle().ItemSpacing.x;

  // Below 820 the 400-wide game column would leave under 420 for the right side, even before the
  // gap.
  if (width < 820) {
    g_game_fill_h = false;
    bool first = true;
    for (const LauncherPanel* panel : {p.game, p.controller, p.tpak, p.identity, p.save}) {
      if (panel == nullptr) continue;
      if (!first) ImGui::Spacing();
      draw_panel(panel, m, theme);
      first = false;
    }
    return;
  }

  if (p.save != nullptr && launcher_model_dashboard_tabbed(m)) {
    if (p.game != nullptr) {
      // Cleared here because the layout without a save panel leaves it true when it returns.
      g_game_fill_h = false;
      draw_game_column(p.game, m, theme);
      ImGui::SameLine(0, gap);
    }
    // Measured after SameLine, so it is what remains beside the game column. With 1100 in all and
    // a gap of 12, 688 remain and the cap gives 608; with 900, all 488 are used.
    const float right = std::min(ImGui::GetContentRegionAvail().x, kTabbedRightMaxWidth);
    begin_container("dash_r", ImVec2(right, 0));
    // A null entry is stepped over by draw_stacked, so hiding the player tabs needs no second
    // panel list.
    const LauncherPanel* controller = m != nullptr && m->hide_player_tabs ? nullptr : p.controller;
    draw_stacked({controller, p.tpak, p.identity, p.save}, m, theme, gap, false);
    ImGui::EndChild();
    return;
  }

  if (p.save != nullptr) {
    const float h = ImGui::GetContentRegionAvail().y;
    const int players = launcher_model_visible_player_count(m);
    if (p.game != nullptr) {
      g_game_fill_h = false;
      draw_game_column(p.game, m, theme);
      if (p.controller == nullptr) return;
      ImGui::SameLine(0, gap);
    } else if (p.controller == nullptr) {
      return;
    }
    if (players <= 2) {
      begin_container("dash_r", ImVec2(0, 0));
      draw_panel(p.controller, m, theme);
      draw_stacked({p.tpak, p.identity, p.save}, m, theme, gap, true);
      ImGui::EndChild();
      return;
    }
    // With three or more players the column gets a fixed height, and the controllers scroll in a
    // child of their own instead of pushing the save panel down.
    begin_container("dash_r", ImVec2(0, h > 80 ? h : 80), 0, ImGuiWindowFlags_NoScrollbar);
    // Keeps 300 and a gap for what follows the controllers: 700 of height with a gap of 12 leaves
    // them 388, while 350 would leave 38 and is raised to 100.
    const float ctrl_h = std::max(100.0f, ImGui::GetContentRegionAvail().y - 300 - gap);
    begin_container("dash_ctrl", ImVec2(0, ctrl_h), 0, 0);
    draw_panel(p.controller, m, theme);
    ImGui::EndChild();
    draw_stacked({p.tpak, p.identity}, m, theme, gap, true);
    ImGui::Dummy(ImVec2(0, gap));
    // Raised for this one draw only. Anything that returns before the line clearing it would leave
    // it set for the other layouts.
    g_save_fill_h = true;
    draw_panel(p.save, m, theme);
    g_save_fill_h = false;
    ImGui::EndChild();
    return;
  }

  if (p.game != nullptr) {
    g_game_fill_h = true;
    begin_container("dash_l", ImVec2(kGameColumnWidth, 0), 0, 0);
    draw_panel(p.game, m, theme);
    ImGui::EndChild();
    if (p.controller == nullptr) return;
    ImGui::SameLine(0, gap);
  } else if (p.controller == nullptr) {
    return;
  }
  begin_container("dash_r", ImVec2(0, 0), 0, 0);
  draw_panel(p.controller, m, theme);
  draw_stacked({p.tpak, p.identity}, m, theme, gap, true);
  ImGui::EndChild();
}
