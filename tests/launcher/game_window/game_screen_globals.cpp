// What the launcher window and the dashboard own for the game screens; these test programs have neither.
#include <string>

#include "launcher/shell/platform.hpp"

__attribute__((weak)) LauncherTexture g_boxart{}, g_source_boxart{};
__attribute__((weak)) std::string g_source_boxart_path;
__attribute__((weak)) float g_game_visible_h = 720;
__attribute__((weak)) bool g_game_fill_h = false;
__attribute__((weak)) LauncherTexture g_verdict_ok{}, g_verdict_warn{}, g_verdict_bad{}, g_verdict_none{};
__attribute__((weak)) bool g_disc_note_reveal = false, g_disc_note_whole = false;
__attribute__((weak)) float g_disc_note_top = 0, g_disc_note_bottom = 0, g_disc_note_label = 0;
// The save panel's card picture and its fill flag, for the native save row of the panel's tail.
__attribute__((weak)) LauncherTexture g_memcard{};
__attribute__((weak)) bool g_save_fill_h = false;

// The host record the frame keeps; these programs keep it here.
#include "launcher/screens/frame/host_controls.hpp"

namespace {
const TrelkLauncherCHostControls* g_test_host_controls = nullptr;
}

__attribute__((weak)) void trelk_launcher_set_host_controls(const TrelkLauncherCHostControls* controls) {
  g_test_host_controls = controls;
}
__attribute__((weak)) const TrelkLauncherCHostControls* launcher_host_controls() { return g_test_host_controls; }
