// The launcher screens that this build does not have yet, as empty fallbacks: the library is linked after
// every screen library, so a real screen, once written, takes the place of its fallback.
#include <SDL3/SDL.h>
#include <imgui.h>

#include "launcher/model/model.hpp"
#include "launcher/screens/frame/page_frame.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher/screens/netplay/netplay_pages.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher/theme/theme.hpp"

#define PENDING_SCREEN(name) \
  __attribute__((weak)) void name(LauncherModel*, const LauncherTheme*) {}
PENDING_SCREEN(draw_assist_tools)
PENDING_SCREEN(panel_save_draw)
PENDING_SCREEN(panel_tpak_draw)
PENDING_SCREEN(panel_input_draw)
PENDING_SCREEN(panel_solar_draw)
PENDING_SCREEN(panel_hotkeys_draw)
PENDING_SCREEN(draw_input_controls)

namespace card_manager_ui {
__attribute__((weak)) void draw(LauncherModel*, const LauncherTheme*) {}
__attribute__((weak)) void shutdown() {}
__attribute__((weak)) bool unsaved_changes() { return false; }
__attribute__((weak)) void guard_close(LauncherModel*) {}
__attribute__((weak)) bool exit_ready() { return false; }
__attribute__((weak)) void run_pending_pick(LauncherModel*) {}
}  // namespace card_manager_ui
