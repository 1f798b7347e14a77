// The renderer platform's plain-function interface: start-up on the first backend that comes up, the
// per-tick event poll, frame begin and end, the setters, and shutdown in reverse order.
#pragma once

#include <string_view>

#include "renderer/orlith/gpu/surface.hpp"
#include "renderer/orlith/start_config.hpp"
#include "renderer/orlith/window/event_loop.hpp"

struct SDL_Window;

struct OrlithStartInfo {
  OrlithBackend backend;
  const char* configDir;
  const char* cacheDir;
  SDL_Window* window;
  OrlithWindowSize windowSize;
};

extern "C" {
OrlithStartInfo orlith_initialize(int argc, char** argv, const OrlithStartConfig* config);
const OrlithPlatformEvent* orlith_update();
bool orlith_begin_frame();
void orlith_end_frame();
void orlith_shutdown();
void orlith_set_fps_overlay(bool enabled);
void orlith_set_fps_overlay_position(int position);
OrlithBackend orlith_get_backend();
const OrlithBackend* orlith_get_available_backends(std::size_t* count);
void orlith_set_log_level(OrlithLogLevel level);
void orlith_set_pause_on_focus_lost(bool enabled);
void orlith_set_background_input(bool enabled);
void orlith_set_frame_buffer_scale(float scale);
void orlith_set_present_suppressed(bool suppressed);
void orlith_set_resampler(OrlithSampler sampler);
}

namespace orlith {

int fps_overlay_position(std::string_view text);

}  // namespace orlith
