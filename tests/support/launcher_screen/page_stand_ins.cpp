// Weak stand-ins for the footer, the dashboard, the modal stack and the shell, theme and binding entries
// the launcher window calls, for test programs that leave them out; any real definition linked in takes
// their place. The footer's stand-in offers Play and its launch notice as the footer does, so that a
// launch can be driven through the window. The screens not written yet come from the pending-screens
// library.
#include <SDL3/SDL.h>
#include <imgui.h>

#include "launcher/binds/binds.hpp"
#include "launcher/emoji/emoji.hpp"
#include "launcher/model/model.hpp"
#include "launcher/screens/frame/page_frame.hpp"
#include "launcher/shell/mod_visibility.hpp"
#include "launcher/shell/script.hpp"
#include "launcher/theme/theme.hpp"

__attribute__((weak)) void draw_modal_stack(LauncherModel*, const LauncherTheme*) {}
__attribute__((weak)) void draw_dashboard(LauncherModel*, const LauncherTheme*, float) {}
// The dashboard's layout state, which the panels read, stands in with it.
__attribute__((weak)) float g_game_visible_h = 0;
__attribute__((weak)) bool g_game_fill_h = false;
__attribute__((weak)) bool g_save_fill_h = false;
__attribute__((weak)) void draw_footer(LauncherModel* m, const LauncherTheme*) {
  if (launcher_model_launch_announced(m)) {
    ImGui::Button("Launching...", ImVec2(200, 44));
  } else if (ImGui::Button("PLAY", ImVec2(200, 44))) {
    press_play(m);
  }
}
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
  out->accent_text = {1, 1, 1, 1};
  out->good = {0.3f, 0.9f, 0.6f, 1};
  out->warn = {0.96f, 0.7f, 0.24f, 1};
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
