/*
 * Runs a bare event, launch and draw loop over one LauncherModel and keeps a record of the run for
 * tests to read. The setters only store file-level values, which launcher_backend_run reads as it
 * goes. The loop leaves through the model's exit_request, which a window event, the hook or a due
 * launch can set. The assets folder is copied into the record when a run starts, and clearing it
 * later is noted there as well.
 */
#include "launcher_frame/stand_in_frame.hpp"

#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>

#include <atomic>
#include <string>

#include "launcher/model/model.hpp"
#include "launcher/screens/frame/window.hpp"
#include "launcher/shell/boot_timing.hpp"
#include "launcher/shell/platform.hpp"
#include "launcher/shell/script.hpp"
#include "launcher/theme/theme.hpp"
#include "support/loaded_libraries.hpp"

namespace sablon::testing {
namespace {

StandInFrameHook s_hook = nullptr;
void* s_user = nullptr;
std::string s_assets;
bool s_assets_set = false;
StandInFrameRecord s_record;
bool s_end_while_busy = false;
std::atomic<bool> s_loop_ended{false};

// The normal Play action: accepted when it moved the launch sequence on.
bool play(LauncherModel* m) {
  // The request's outcome is read from the state itself: a request that leaves launch_state as it
  // was counts as refused.
  const s32 before = m->launch_state;
  launcher_model_launch_request(m);
  return m->launch_state != before;
}

void poll_events(LauncherPlatform* platform, LauncherModel* m) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_EVENT_QUIT:
      case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
        platform->quit_requested = true;
        // An exit already asked for keeps its reason, so closing the window during a pending exit
        // does not turn it into a quit.
        if (m->exit_request == kExitNone) m->exit_request = kExitQuit;
        break;
      case SDL_EVENT_WINDOW_RESIZED:
      case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
      case SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED: launcher_platform_refresh_metrics(platform); break;
      default: break;
    }
  }
}

void draw(const LauncherPlatform* platform, const LauncherTheme* theme) {
  const int w = platform->pixel_width, h = platform->pixel_height;
  glViewport(0, 0, w, h);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(theme->background.r, theme->background.g, theme->background.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  // The scissor box confines the second clear to the bar. At 1280x720 it starts at (160, 90) from
  // the bottom left and measures 320x45.
  glScissor(w / 8, h / 8, w / 4, h / 16);
  glClearColor(theme->accent.r, theme->accent.g, theme->accent.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace

void stand_in_frame_set_hook(StandInFrameHook hook, void* user) {
  s_hook = hook;
  s_user = user;
}

const StandInFrameRecord& stand_in_frame_record() { return s_record; }

void stand_in_frame_end_while_busy(bool end) { s_end_while_busy = end; }

bool stand_in_frame_loop_ended() { return s_loop_ended.load(); }

}  // namespace sablon::testing

using namespace sablon::testing;

void launcher_backend_set_assets_directory(const char* folder) {
  s_assets_set = folder != nullptr && folder[0] != '\0';
  s_assets = s_assets_set ? folder : "";
  // Clearing the folder counts only once a run has begun; each run resets the flag.
  if (s_record.runs > 0 && !s_assets_set) s_record.assets_cleared = true;
}

int launcher_backend_run(LauncherPlatform* platform, LauncherModel* m, const LauncherTheme* theme) {
  launcher_boot_timing_mark("tkui:backend_run:begin");
  s_loop_ended = false;
  // The GL driver stays loaded after the run closes the window, or its lasting blocks would look leaked.
  keep_loaded_libraries();
  ++s_record.runs;
  s_record.frames = 0;
  s_record.assets_folder = s_assets;
  s_record.assets_cleared = false;
  GLint profile = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &s_record.gl_major);
  glGetIntegerv(GL_MINOR_VERSION, &s_record.gl_minor);
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  s_record.gl_core = (profile & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
  launcher_debug_init();
  launcher_debug_set_play_handler(play);
  launcher_debug_set_netplay_handler(nullptr);
  for (int frame = 0;; ++frame) {
    poll_events(platform, m);
    launcher_model_start_pending_mod_import(m);
    launcher_model_poll_prepare_disc(m);
    // The hook runs before the launch check, so a launch it makes due is taken in the same frame.
    if (s_hook != nullptr) s_hook(m, frame, s_user);
    if (launcher_model_launch_due(m)) {
      m->exit_request = kExitLaunch;
      launcher_model_launch_finish(m, true);
      launcher_debug_note_launch();
    }
    draw(platform, theme);
    launcher_debug_step(platform, m);
    launcher_platform_present(platform);
    s_record.frames = frame + 1;
    // A busy job keeps the loop turning after an exit is requested, unless the test asked for an
    // early end.
    if (m->exit_request != kExitNone && (!m->job_busy || s_end_while_busy)) break;
  }
  s_record.logical_width = platform->logical_width;
  s_record.logical_height = platform->logical_height;
  launcher_boot_timing_mark("tkui:backend_closed");
  // Stored after the record's last fields, so a thread that reads true also sees their final
  // values.
  s_loop_ended = true;
  return m->exit_request;
}
