/*
 * Joins the window, GPU, frame and ImGui modules behind the C interface. Start-up settles on a
 * backend and writes it back into g_config, which several setters also change. After that,
 * orlith_update polls events, while orlith_begin_frame and orlith_end_frame bracket a frame: the
 * overlay is built, frozen into draw data and handed over inside an end-of-frame closure. The
 * first picture takes a longer path that waits for the render worker, and shutdown waits for it
 * too before taking the modules down.
 */
#include "renderer/orlith/platform.hpp"

#include <SDL3/SDL.h>
#include <imgui.h>

#include <atomic>
#include <cstdlib>
#include <utility>
#include <vector>

#include "renderer/orlith/end_of_frame.hpp"
#include "renderer/orlith/environment_text.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/frame/readback.hpp"
#include "renderer/orlith/frame/render_worker.hpp"
#include "renderer/orlith/gpu/device.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/overlay/imgui.hpp"
#include "renderer/orlith/system_info.hpp"
#include "renderer/orlith/window/first_picture_background.hpp"
#include "renderer/orlith/window/window.hpp"

namespace orlith {

namespace {

constexpr Module Log{"orlith"};
constexpr float kOverlayMargin = 12;
constexpr std::uint64_t kOverlayRefreshMs = 1000;

// Unset, empty or starting with 0 means off. The first character alone decides, so "01" is off
// while "no" is on.
bool show_fps_from_environment() {
  const char* value = orlith::environment_text("TAZEL_ORLITH_SHOW_FPS");
  return value != nullptr && value[0] != '\0' && value[0] != '0';
}

bool g_showFps = show_fps_from_environment();
int g_fpsPosition = 0;
bool g_initialFrame = false;
std::uint64_t g_overlayRefreshMs = 0;
// Totals at the last refresh; the next one subtracts them to get the counts of that interval
// alone.
OrlithFrameInterpTotals g_overlayTotals{};
bool g_interpolationPaused = false;

// A device that fails takes its window down again, so the next candidate starts without one. On
// success both stay up.
bool bring_up(OrlithBackend backend) {
  if (!window::create_window(backend)) return false;
  const bool allow_cpu = g_config.allowCpuAdapter != 0 || SDL_GetHintBoolean("MORVIK_ALLOW_CPU_ADAPTER", false);
  if (webgpu::initialize(backend, allow_cpu)) return true;
  window::destroy_window();
  return false;
}

void draw_fps_overlay() {
  const float fps = gfx::calculate_fps();
  const float game_fps = gfx::calculate_game_fps();
  const std::uint64_t now = SDL_GetTicks();
  // The paused verdict is renewed at most once a second, from the counts gained since the last
  // refresh; in between, the old verdict stands.
  if (now - g_overlayRefreshMs >= kOverlayRefreshMs) {
    OrlithFrameInterpTotals totals{};
    const gfx::Neighbours& n = gfx::neighbours();
    if (n.interp_totals != nullptr) n.interp_totals(&totals);
    const std::uint64_t seen = totals.frames - g_overlayTotals.frames;
    const std::uint64_t interpolated = totals.interpolated - g_overlayTotals.interpolated;
    const bool on = n.interp_enabled != nullptr && n.interp_enabled();
    // Paused means that interpolation is on but under nine tenths of the interval's frames were
    // interpolated. With 60 seen, 50 gives 500 < 540 and counts as paused, while 54 gives 540 <
    // 540 and does not. An interval without frames is not paused.
    g_interpolationPaused = on && seen != 0 && interpolated * 10 < seen * 9;
    g_overlayRefreshMs = now;
    g_overlayTotals = totals;
  }
  struct Placement {
    float x, y, px, py;
  };
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // Each entry is a point and the pivot of the window laid on it, so the text can change width
  // without leaving its corner. On a display 1280 wide, position 2 puts the window's right edge at
  // 1268.
  const Placement placements[] = {
      {display.x * 0.5f, kOverlayMargin, 0.5f, 0},
      {kOverlayMargin, kOverlayMargin, 0, 0},
      {display.x - kOverlayMargin, kOverlayMargin, 1, 0},
      {kOverlayMargin, display.y - kOverlayMargin, 0, 1},
      {display.x - kOverlayMargin, display.y - kOverlayMargin, 1, 1},
  };
  // The setter stores the position unchecked, so the range is checked here: a value outside 0 to 4
  // lands top left.
  const Placement& place = g_fpsPosition >= 0 && g_fpsPosition <= 4 ? placements[g_fpsPosition] : placements[1];
  ImGui::SetNextWindowPos(ImVec2(place.x, place.y), ImGuiCond_Always, ImVec2(place.px, place.py));
  ImGui::SetNextWindowBgAlpha(0.6f);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                 ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
  if (ImGui::Begin("##orlith-fps", nullptr, flags)) {
    ImGui::SetWindowFontScale(1.5f);
    // While paused, the game's own rate is shown if it is above zero. Otherwise the gap must
    // exceed 5 for both rates to appear: with the game at 60, a rate of 120 prints "120 FPS (game
    // 60)", but 64 prints "64 FPS".
    if (g_interpolationPaused && game_fps > 0) {
      ImGui::Text("%.0f FPS (Smooth Motion paused)", game_fps);
    } else if (g_interpolationPaused) {
      ImGui::Text("%.0f FPS", fps);
    } else if (game_fps > 0 && fps > game_fps + 5) {
      ImGui::Text("%.0f FPS (game %.0f)", fps, game_fps);
    } else {
      ImGui::Text("%.0f FPS", fps);
    }
  }
  // ImGui requires End after Begin even when Begin returned false.
  ImGui::End();
}

}  // namespace

// Matches whole lower-case names. Other text, such as "Top-Left", gives 0, which draw_fps_overlay
// places at the top centre.
int fps_overlay_position(std::string_view text) {
  static constexpr std::pair<std::string_view, int> kPositions[] = {
      {"top-left", 1}, {"top-right", 2}, {"bottom-left", 3}, {"bottom-right", 4}};
  for (const auto& [name, position] : kPositions) {
    if (text == name) return position;
  }
  return 0;
}

}  // namespace orlith

using namespace orlith;

extern "C" {

OrlithStartInfo orlith_initialize(int, char**, const OrlithStartConfig* config) {
  g_config = *config;
  Log.info("Orlith initializing");
  log_system_information();
  apply_start_config_defaults(g_config);
  if (!window::initialize()) Log.fatal("Error initializing window");
  // Reserves two event numbers in a row and keeps the first; SDL returns 0 when it cannot.
  g_sdlCustomEventsStart = SDL_RegisterEvents(2);
  if (g_sdlCustomEventsStart == 0) Log.fatal("Failed to allocate user events: {}", SDL_GetError());
  if (!window::initialize_event_watch()) Log.fatal("Error initializing SDL event watch");

  // A named backend is tried first, and the preferred order follows if it fails. The variable used
  // follows the attempts, so it ends on the backend that came up.
  bool up = g_config.backend != kOrlithBackendAuto && bring_up(g_config.backend);
  OrlithBackend used = g_config.backend;
  for (const OrlithBackend candidate : PreferredBackendOrder) {
    if (up) break;
    up = bring_up(candidate);
    used = candidate;
  }
  if (!up) Log.fatal("Error creating window: {}", SDL_GetError());
  // With the Null backend the overlay is drawn by the window's SDL renderer, so that is created
  // before ImGui is initialised.
  if (webgpu::g_backendType == static_cast<std::uint32_t>(wgpu::BackendType::Null) && !window::create_renderer()) {
    Log.fatal("Failed to initialize SDL renderer: {}", SDL_GetError());
  }
  gfx::initialize();
  imgui::create_context();
  if (const char* position = orlith::environment_text("TAZEL_ORLITH_FPS_POSITION"))
    g_fpsPosition = fps_overlay_position(position);
  const OrlithWindowSize size = window::get_window_size();
  Log.info("Using framebuffer size {}x{} scale {}", size.frameBufferWidth, size.frameBufferHeight, size.displayScale);
  if (g_config.windowSizeCallback != nullptr) g_config.windowSizeCallback(&size);
  imgui::initialize();
  // From here on orlith_get_backend reports the backend in use, even when Auto was asked for.
  g_config.backend = used;
  g_initialFrame = true;
  return OrlithStartInfo{used, g_config.configDir, g_config.cacheDir, window::get_sdl_window(), size};
}

const OrlithPlatformEvent* orlith_update() {
  // The input start hook waits for the first update after start-up and runs before events are
  // polled.
  if (g_initialFrame) {
    g_initialFrame = false;
    if (const auto start = window::input_hooks().initialize) start();
  }
  return window::poll_events();
}

// A window that cannot present gives up its surface, and a later call makes a new one; a paused
// window keeps its surface. If gfx::begin_frame refuses, the ImGui frame is already open, and the
// next new_frame ends it.
bool orlith_begin_frame() {
  if (!window::is_presentable()) {
    webgpu::release_surface();
    return false;
  }
  if (window::is_paused()) return false;
  if (!webgpu::g_surface && !webgpu::refresh_surface(true)) return false;
  imgui::new_frame(window::get_window_size());
  return gfx::begin_frame(false);
}

void orlith_end_frame() {
  if (const auto drain = gfx::neighbours().gx_fifo_drain) drain();
  gfx::finish();
  // Has to come before freeze, or the overlay's widgets would miss this frame's draw data.
  if (g_showFps && imgui::active()) draw_fps_overlay();
  imgui::DrawData overlay = imgui::freeze();
  if (!window::awaiting_first_picture()) {
    gfx::end_frame(make_end_of_frame_closure(std::move(overlay)));
    return;
  }
  // The first picture. A server does not keep what is presented to a window it has not mapped, and shows
  // a newly mapped window black (or whatever lay there) until something is presented to it. So the
  // picture is drawn once more into a surface texture that is held back, the window is mapped, and only
  // then is that texture presented: the first thing drawn into the window is the picture. Where the
  // window system lets a window's background be a picture, the held one is that background while the
  // window is mapped, so that not even the moment between the map and the present is black.
  gfx::end_frame(make_end_of_frame_closure(overlay));
  gfx::render_worker::enqueue_work([overlay] { draw_held_picture(overlay); });
  // Waits until the worker has drawn the held texture, which this thread looks up and reads back
  // next.
  gfx::render_worker::synchronize();
  SDL_Window* sdl_window = window::get_sdl_window();
  bool background = false;
  if (const wgpu::Texture held = held_picture_texture();
      held && window::first_picture_background_possible(sdl_window)) {
    const wgpu::Extent3D size{held.GetWidth(), held.GetHeight(), 1};
    const std::vector<std::uint8_t> pixels = gfx::read_texture_rgba8(held, size, held.GetFormat());
    background =
        !pixels.empty() && window::set_first_picture_background(sdl_window, pixels.data(), size.width, size.height);
  }
  window::show_with_first_picture();
  gfx::render_worker::enqueue_work(present_held_picture);
  // The present must be done before the background is cleared, or the window could briefly show
  // neither.
  gfx::render_worker::synchronize();
  if (background) window::clear_first_picture_background(sdl_window);
}

void orlith_shutdown() {
  // Queued work can still use ImGui and GPU objects, so the worker finishes it before they go.
  gfx::render_worker::synchronize();
  imgui::shutdown();
  gfx::shutdown();
  webgpu::shutdown();
  if (const auto stop = window::input_hooks().shutdown) stop();
  window::reset_event_loop();
  window::shutdown();
}

void orlith_set_fps_overlay(bool enabled) { g_showFps = enabled; }
void orlith_set_fps_overlay_position(int position) { g_fpsPosition = position; }
OrlithBackend orlith_get_backend() { return g_config.backend; }

// The array stays owned by the platform, so callers must not free it. A null count is accepted.
const OrlithBackend* orlith_get_available_backends(std::size_t* count) {
  if (count != nullptr) *count = PreferredBackendOrder.size();
  return PreferredBackendOrder.data();
}

void orlith_set_log_level(OrlithLogLevel level) {
  // The atomic store lets another thread read the level through its own atomic_ref meanwhile.
  // Relaxed order is enough while no other data is published with it.
  std::atomic_ref<OrlithLogLevel>{g_config.logLevel}.store(level, std::memory_order_relaxed);
}

void orlith_set_pause_on_focus_lost(bool enabled) {
  std::atomic_ref<std::uint8_t>{g_config.pauseOnFocusLost}.store(enabled ? 1 : 0, std::memory_order_relaxed);
}

void orlith_set_background_input(bool enabled) {
  g_config.backgroundInput = enabled ? 1 : 0;
  window::set_background_input(enabled);
}

void orlith_set_frame_buffer_scale(float scale) { window::set_frame_buffer_scale(scale); }
void orlith_set_present_suppressed(bool suppressed) {
  g_presentSuppressed.store(suppressed, std::memory_order_relaxed);
}
void orlith_set_resampler(OrlithSampler sampler) { webgpu::set_resampler(sampler); }

}  // extern "C"
