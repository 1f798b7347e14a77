// The plain exports beside the tables, for hosts other than the main program: window and readback
// helpers, and the setters of the retail path's overlay and framing, which first bring the decoder up to
// date with the FIFO bytes already given.
#include "renderer_api/plain_exports.hpp"

#include <SDL3/SDL.h>

#include "renderer/orlith/frame/readback.hpp"
#include "renderer/orlith/gpu/surface.hpp"
#include "renderer/orlith/gx/command_processor.hpp"
#include "renderer/orlith/window/window.hpp"
#include "renderer/session/boundary.hpp"
#include "renderer/session/fifo_intake.hpp"

namespace morvik::session {

namespace {

// Both limits are accepted themselves: a side of 64 passes and 63 is refused.
constexpr u32 kMinWindowSide = 64;
constexpr u32 kMaxWindowSide = 16384;
constexpr u32 kOverlayColumnsMax = 2;
constexpr s32 kOverlayRows = 2;
constexpr u32 kOverlayMaxWidth = 640;
constexpr u32 kOverlayMaxHeight = 480;

// True only between the end of the retail set-up in `start` and its removal in `stop`, so the
// setters cannot reach a decoder that is not in place.
bool retail_path_ready() {
  const State& s = session();
  return s.initialized && s.retail_active && s.has_frontend;
}

// Brings the decoder up to date, then runs the setter; an error of the flush fails the session.
template <typename Setter>
u32 after_retail_flush(Setter&& setter) {
  // The flush comes first so that commands already given are decoded under the old setting and the
  // new one applies only to what follows. If either step throws, the result is 0.
  return guarded(0u, [&] {
    flush_frontend_for_retail();
    setter();
    return 1u;
  });
}

}  // namespace

}  // namespace morvik::session

using namespace morvik::session;

// Always answers null, so a caller has to test the result before using it as a table.
MORVIK_NATIVE_GX_EXPORT const void* morvik_native_gx_get_checkpoint_api() { return nullptr; }

MORVIK_NATIVE_GX_EXPORT void morvik_native_gx_scanout_timing() {}

MORVIK_NATIVE_GX_EXPORT u32 morvik_native_gx_overlay_layout(u32 a, s32 b, s32 enable, u32 d, u32 e, float f) {
  if (!retail_path_ready()) return 0;
  // The ranges matter only when the overlay is switched on. With `enable` 0 any layout values are
  // let through, so a host can turn it off without a valid layout.
  if (enable != 0 && (a < 1 || a > kOverlayColumnsMax || b != kOverlayRows || d < 1 || d > kOverlayMaxWidth || e < 1 ||
                      e > kOverlayMaxHeight)) {
    return 0;
  }
  return after_retail_flush(
      [&] { morvik_orlith_retail_overlay(a, static_cast<u32>(b), static_cast<u32>(enable), d, e, f); });
}

MORVIK_NATIVE_GX_EXPORT u32 morvik_native_gx_overlay_split(float split, float shift) {
  if (!retail_path_ready()) return 0;
  return after_retail_flush([&] { morvik_orlith_retail_overlay_split(split, shift); });
}

MORVIK_NATIVE_GX_EXPORT u32 morvik_native_gx_view_framing(float scale, float anchor_x, float anchor_y) {
  if (!retail_path_ready()) return 0;
  return after_retail_flush([&] { morvik_orlith_retail_view_framing(scale, anchor_x, anchor_y); });
}

// Gives the size of the present viewport, worked out from the window's size in pixels, which can
// differ from its size in window units on a scaled display.
MORVIK_NATIVE_GX_EXPORT u32 morvik_native_gx_output_size(s32* width, s32* height) {
  if (!session().initialized || width == nullptr || height == nullptr) return 0;
  return guarded(0u, [&] {
    SDL_Window* window = orlith::window::get_sdl_window();
    int w = 0, h = 0;
    if (window == nullptr || !SDL_GetWindowSizeInPixels(window, &w, &h) || w <= 0 || h <= 0) return 0u;
    const auto viewport = orlith::webgpu::calculate_present_viewport(static_cast<u32>(w), static_cast<u32>(h),
                                                                     static_cast<u32>(w), static_cast<u32>(h));
    *width = static_cast<s32>(viewport.width);
    *height = static_cast<s32>(viewport.height);
    // Both values have been written by now, even if one is zero and the call returns 0; the
    // earlier refusals leave them untouched.
    return *width != 0 && *height != 0 ? 1u : 0u;
  });
}

MORVIK_NATIVE_GX_EXPORT u32 morvik_native_gx_resize_window(u32 width, u32 height) {
  if (!session().initialized) return 0;
  if (width < kMinWindowSide || width > kMaxWindowSide || height < kMinWindowSide || height > kMaxWindowSide) {
    return 0;
  }
  SDL_Window* window = orlith::window::get_sdl_window();
  if (window == nullptr) return 0;
  // A result of 1 means SDL took the request; the window system may apply the new size later or
  // choose another.
  return SDL_SetWindowSize(window, static_cast<int>(width), static_cast<int>(height)) ? 1 : 0;
}

// First half of a readback: this asks for the surface, and `morvik_native_gx_take_present`
// collects the pixels, returning 0 when it gets none.
MORVIK_NATIVE_GX_EXPORT u32 morvik_native_gx_request_present() {
  if (!session().initialized) return 0;
  return guarded(0u, [] { return orlith::gfx::efb_readback::request_surface() ? 1u : 0u; });
}

MORVIK_NATIVE_GX_EXPORT u32 morvik_native_gx_take_present(const u8** pixels, u32* width, u32* height) {
  if (!session().initialized) return 0;
  return guarded(0u, [&] { return orlith_take_framebuffer_readback(pixels, width, height) ? 1u : 0u; });
}

MORVIK_NATIVE_GX_EXPORT u32 morvik_native_gx_fullscreen(s32 on) {
  if (!session().initialized) return 0;
  SDL_Window* window = orlith::window::get_sdl_window();
  if (window == nullptr) return 0;
  // Only the fullscreen state is switched; the choice between exclusive and borderless stays as
  // set before.
  return SDL_SetWindowFullscreen(window, on != 0) ? 1 : 0;
}
