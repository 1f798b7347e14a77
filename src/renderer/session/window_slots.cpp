// The slots that keep the window from one session to the next, and those that ask about, place or change
// the window itself. They need an initialised session (or a retained window), not a live one; a placement
// and a fullscreen request are kept for the next start whatever the session's state.
#include <SDL3/SDL.h>

#include "renderer/orlith/platform.hpp"
#include "renderer/orlith/window/window.hpp"
#include "renderer/session/boundary.hpp"
#include "renderer/session/slots.hpp"

namespace morvik::session::slots {

namespace {

// Answers the host's calls about the session's window, where 0 means refusal in those that return
// a value. Placement and fullscreen requests are only stored in the shared session state, while
// the other window calls go to SDL at once. Retaining just raises a flag in that state; cancelling
// lowers it and shuts down a host already retained.
constexpr u32 kMinPresentationWidth = 160;
constexpr u32 kMinPresentationHeight = 120;
constexpr u32 kMaxPresentationSide = 8192;

}  // namespace

// Refused while the flag is up or a host is still retained, so 0 can also mean that retention is
// already arranged.
u32 retain_session() {
  State& s = session();
  if (!live() || s.retain_next_host || s.retained_host || !SDL_IsMainThread()) return 0;
  s.retain_next_host = true;
  return 1;
}

void cancel_session() {
  guarded_void([] {
    State& s = session();
    s.retain_next_host = false;
    if (s.retained_host) {
      orlith_shutdown();
      // Cleared only after the shutdown returns; until then the other slots still see a retained
      // host.
      s.retained_host = false;
    }
  });
}

u32 session_window_identity() {
  const State& s = session();
  if (!s.initialized && !s.retained_host) return 0;
  SDL_Window* window = orlith::window::get_sdl_window();
  return window != nullptr ? SDL_GetWindowID(window) : 0;
}

u32 window_place(const GcWiiNativeWindowFrame* frame) {
  State& s = session();
  if (frame == nullptr) {
    s.window_placement.reset();
    return 1;
  }
  // Only the sides are bounded: x and y may be negative on a display left of or above the primary
  // one. A refused frame leaves the earlier placement standing.
  const auto side = [](u32 value) { return value >= kGcWiiNativeWindowMinSide && value <= kGcWiiNativeWindowMaxSide; };
  if (!side(frame->width) || !side(frame->height)) return 0;
  s.window_placement = *frame;
  return 1;
}

u32 window_fullscreen(u32 mode) {
  if (mode > kGcWiiNativeFullscreenExclusive) return 0;
  session().window_fullscreen = mode;
  return 1;
}

u32 window_frame(GcWiiNativeWindowFrame* out) {
  const State& s = session();
  if (out == nullptr || (!s.initialized && !s.retained_host)) return 0;
  SDL_Window* window = orlith::window::get_sdl_window();
  int x = 0, y = 0, width = 0, height = 0;
  if (window == nullptr || !SDL_GetWindowPosition(window, &x, &y) || !SDL_GetWindowSize(window, &width, &height) ||
      width <= 0 || height <= 0) {
    return 0;
  }
  *out = {x, y, static_cast<u32>(width), static_cast<u32>(height)};
  return 1;
}

// Measures pixels, where window_frame uses window coordinates: at a pixel density of 2, a 640x480
// window reads 1280x960 here.
u32 presentation_window(u32* width, u32* height) {
  if (!session().initialized || width == nullptr || height == nullptr) return 0;
  SDL_Window* window = orlith::window::get_sdl_window();
  int w = 0, h = 0;
  if (window == nullptr || !SDL_GetWindowSizeInPixels(window, &w, &h) || w <= 0 || h <= 0) return 0;
  *width = static_cast<u32>(w);
  *height = static_cast<u32>(h);
  return 1;
}

u32 presentation_resize(u32 width, u32 height) {
  if (!session().initialized) return 0;
  if (width < kMinPresentationWidth || width > kMaxPresentationSide) return 0;
  if (height < kMinPresentationHeight || height > kMaxPresentationSide) return 0;
  SDL_Window* window = orlith::window::get_sdl_window();
  if (window == nullptr) return 0;
  // SDL may apply the size later, so 1 means the request was accepted, not that the window has
  // changed.
  return SDL_SetWindowSize(window, static_cast<int>(width), static_cast<int>(height)) ? 1 : 0;
}

void native_frame_status(GcWiiNativeFrameStatus* out) {
  if (out != nullptr) *out = session().native_frame_state;
}

}  // namespace morvik::session::slots
