// The launcher screens that this build does not have yet, as empty fallbacks: the library is linked after
// every screen library, so a real screen, once written, takes the place of its fallback. The
// netplay fallbacks answer as a host without netplay does.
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
PENDING_SCREEN(draw_settings)
PENDING_SCREEN(draw_custom_content)
PENDING_SCREEN(draw_netplay)
PENDING_SCREEN(draw_lobby)
PENDING_SCREEN(draw_netplay_mode_page)
PENDING_SCREEN(draw_netplay_signin_page)
PENDING_SCREEN(draw_assist_tools)
PENDING_SCREEN(panel_identity_draw)
PENDING_SCREEN(panel_save_draw)
PENDING_SCREEN(panel_tpak_draw)
PENDING_SCREEN(panel_video_draw)
PENDING_SCREEN(panel_audio_draw)
PENDING_SCREEN(panel_input_draw)
PENDING_SCREEN(panel_solar_draw)
PENDING_SCREEN(panel_hotkeys_draw)

// The job modal draws nothing yet, but sees the job through to its end as the modal does.
__attribute__((weak)) void draw_setup_wizard_modal(LauncherModel* m, const LauncherTheme*) {
  launcher_model_poll_prepare_disc(m);
}
// The Mods page shows its status line.
__attribute__((weak)) void draw_mods(LauncherModel* m, const LauncherTheme*) { ImGui::TextUnformatted(m->mod_note); }
__attribute__((weak)) bool g_lobby_settings_synced = false;
__attribute__((weak)) void cover_show(LauncherModel*) {}
namespace card_manager_ui {
__attribute__((weak)) void draw(LauncherModel*, const LauncherTheme*) {}
__attribute__((weak)) void shutdown() {}
__attribute__((weak)) bool unsaved_changes() { return false; }
__attribute__((weak)) void guard_close(LauncherModel*) {}
__attribute__((weak)) bool exit_ready() { return false; }
__attribute__((weak)) void run_pending_pick(LauncherModel*) {}
}  // namespace card_manager_ui
__attribute__((weak)) int np_debug_lan_command(LauncherModel*, const char*) { return -1; }
__attribute__((weak)) const char* np_effective_name(const LauncherModel*) { return ""; }
__attribute__((weak)) void np_open_name_modal(LauncherModel*) {}
__attribute__((weak)) bool s_lobby_rom_dismissed = false;
__attribute__((weak)) void np_lobby_snapshot(const LauncherModel*, const TrelkLauncherCNetplayCallbacks*,
                                             LobbySnapshot* out) {
  *out = LobbySnapshot{};
}
__attribute__((weak)) bool np_lobby_start(LauncherModel*, const TrelkLauncherCNetplayCallbacks*) { return false; }
__attribute__((weak)) void lobby_pick_game_rom(LauncherModel*) {}
__attribute__((weak)) void footer_host_lobby(LauncherModel*) {}
__attribute__((weak)) void np_automatch_queue(LauncherModel*, const char*) {}
__attribute__((weak)) void np_connect_and_list(LauncherModel*) {}
__attribute__((weak)) void np_save_network_settings(LauncherModel*) {}
PENDING_SCREEN(draw_netplay_player_modal)
PENDING_SCREEN(draw_netplay_host_modal)
PENDING_SCREEN(draw_netplay_automatch_modal)
PENDING_SCREEN(draw_netplay_report_modal)
// The game-image picker of the game screens; without them nothing is asked.
__attribute__((weak)) void request_rom_picker(LauncherModel*, const char*, const char* const*, int, const char*, int) {}
