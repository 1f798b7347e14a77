// Weak stand-ins for the screens the launcher window calls that are not part of a test program; any real
// definition linked in takes their place. The footer's stand-in offers Play and its launch notice as
// the footer does, so that a launch can be driven through the window.
#include <SDL3/SDL.h>
#include <imgui.h>

#include "launcher/binds/binds.hpp"
#include "launcher/emoji/emoji.hpp"
#include "launcher/model/model.hpp"
#include "launcher/screens/frame/page_frame.hpp"
#include "launcher/screens/game/game_panels.hpp"
#include "launcher/screens/netplay/netplay_pages.hpp"
#include "launcher/screens/players/player_panels.hpp"
#include "launcher/screens/settings/settings_pages.hpp"
#include "launcher/shell/mod_visibility.hpp"
#include "launcher/shell/script.hpp"
#include "launcher/theme/theme.hpp"

#define PAGE_STAND_IN(name) \
  __attribute__((weak)) void name(LauncherModel*, const LauncherTheme*) {}
PAGE_STAND_IN(draw_settings)
PAGE_STAND_IN(draw_custom_content)
PAGE_STAND_IN(draw_netplay)
PAGE_STAND_IN(draw_lobby)
PAGE_STAND_IN(draw_netplay_mode_page)
PAGE_STAND_IN(draw_netplay_signin_page)
PAGE_STAND_IN(draw_assist_tools)
PAGE_STAND_IN(draw_setup_wizard_modal)
PAGE_STAND_IN(draw_modal_stack)
PAGE_STAND_IN(panel_game_draw)
PAGE_STAND_IN(panel_controller_draw)
PAGE_STAND_IN(panel_identity_draw)
PAGE_STAND_IN(panel_save_draw)
PAGE_STAND_IN(panel_tpak_draw)
PAGE_STAND_IN(panel_video_draw)
PAGE_STAND_IN(panel_audio_draw)
PAGE_STAND_IN(panel_input_draw)
PAGE_STAND_IN(panel_system_draw)
PAGE_STAND_IN(panel_solar_draw)
PAGE_STAND_IN(panel_hotkeys_draw)
PAGE_STAND_IN(panel_controller_config_draw)

// The Mods page shows its status line, so that a test can read it.
__attribute__((weak)) void draw_mods(LauncherModel* m, const LauncherTheme*) { ImGui::TextUnformatted(m->mod_note); }
__attribute__((weak)) void draw_dashboard(LauncherModel*, const LauncherTheme*, float) {}
__attribute__((weak)) void draw_footer(LauncherModel* m, const LauncherTheme*) {
  if (launcher_model_launch_announced(m)) {
    ImGui::Button("Launching...", ImVec2(200, 44));
  } else if (ImGui::Button("PLAY", ImVec2(200, 44))) {
    press_play(m);
  }
}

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
__attribute__((weak)) void launcher_binds_sync_psx_pad_sources(LauncherModel*, const LauncherInputDevice*, int) {}
__attribute__((weak)) void launcher_binds_prepare_psx_launch(LauncherModel*, const LauncherInputDevice*, int) {}
__attribute__((weak)) void launcher_binds_hydrate_snes_pad_names(LauncherModel*, const LauncherInputDevice*, int) {}
__attribute__((weak)) bool trelk_emoji_flags_load(const char*) { return false; }
__attribute__((weak)) bool trelk_emoji_flags_available() { return false; }
__attribute__((weak)) const char* trelk_emoji_backend_name() { return "none"; }
__attribute__((weak)) bool launcher_mod_feature_listed(const TrelkLauncherCModProvider*,
                                                       const TrelkLauncherCModFeature*) {
  return true;
}
__attribute__((weak)) LauncherTheme* launcher_theme_for_game(LauncherTheme* out, const char*) {
  *out = LauncherTheme{};
  out->background = {0.05f, 0.05f, 0.08f, 1};
  out->panel = out->control = {0.12f, 0.12f, 0.16f, 1};
  out->control_hovered = out->border = {0.2f, 0.2f, 0.26f, 1};
  out->text = {0.95f, 0.95f, 0.95f, 1};
  out->text_muted = {0.6f, 0.6f, 0.65f, 1};
  out->accent = out->accent2 = out->focus_ring = {0.2f, 0.8f, 1.0f, 1};
  out->space_sm = 6;
  out->space_md = 10;
  out->space_lg = 14;
  out->radius_sm = 4;
  out->radius_lg = 8;
  out->font_size = 18;
  return out;
}
__attribute__((weak)) const char* trelk_launcher_get_game_version() { return ""; }
// No launcher script runs in these tests.
__attribute__((weak)) bool launcher_debug_active() { return false; }
__attribute__((weak)) void launcher_debug_init_script(const char*) {}
__attribute__((weak)) void launcher_debug_init() {}
__attribute__((weak)) void launcher_debug_note_launch() {}
__attribute__((weak)) void launcher_debug_set_play_handler(LauncherPlayHandler) {}
__attribute__((weak)) void launcher_debug_set_netplay_handler(LauncherNetplayHandler) {}
__attribute__((weak)) bool launcher_debug_step_pending(LauncherPlatform*) { return false; }
__attribute__((weak)) void launcher_debug_step(LauncherPlatform*, LauncherModel*) {}
