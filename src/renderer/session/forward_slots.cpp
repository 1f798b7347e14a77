// The small slots that are an argument check and a forward to the GPU bridge: display aspect, idle
// dimming, internal resolution and presentation frames.
#include <SDL3/SDL.h>

#include "renderer/session/boundary.hpp"
#include "renderer/session/bridge/bridge.hpp"
#include "renderer/session/bridge/presentation.hpp"
#include "renderer/session/bridge/scanout.hpp"
#include "renderer/session/fixed_aspect.hpp"
#include "renderer/session/slots.hpp"
#include "renderer_api/plain_exports.hpp"

namespace morvik::session {

namespace {

constexpr u64 kMaxAspectRatio = 4;

bool aspect_acceptable(u32 width, u32 height) {
  if (width == 0 && height == 0) return true;
  if (height < 1 || height > kMaxAspectSide || width > kMaxAspectSide) return false;
  return u64{width} * kMaxAspectRatio >= height && u64{height} * kMaxAspectRatio >= width;
}

}  // namespace

namespace slots {

u32 display_aspect(u32 width, u32 height) {
  if (!live() || !SDL_IsMainThread() || !aspect_acceptable(width, height)) return 0;
  display_aspect::pending.store(u64{width} << 32 | height);
  return 1;
}

u32 native_idle_dimming(u32 on) {
  if (!session().initialized || on > 1 || session().failed.load()) return 0;
  return guarded(0u, [on] {
    gpu_bridge::set_idle_dimming(on != 0);
    return 1u;
  });
}

u32 resolution_size(u32* width, u32* height) {
  if (!live()) return 0;
  return guarded(0u, [&] { return gpu_bridge::raster_size(width, height) ? 1u : 0u; });
}

u32 resolution_set(u32 scale) {
  State& s = session();
  if (!live() || !s.frame_open || scale < 1 || scale > gpu_bridge::kMaxRasterScale) return 0;
  if (scale == s.internal_scale) return 1;
  return guarded(0u, [&] {
    if (drain() == 0 || !gpu_bridge::set_internal_scale(scale)) return 0u;
    s.efb_generation += 1;
    s.internal_scale = scale;
    return 1u;
  });
}

u32 presentation_frame(u32 address, const GcWiiNativePresentationFrame* frame) {
  if (!live()) return 0;
  return guarded(0u, [&] { return gpu_bridge::set_presentation_frame(address, frame) ? 1u : 0u; });
}

u32 presentation_filtered_frame(u32 address, const GcWiiNativePresentationFrame* frame, u32 tint) {
  if (!live()) return 0;
  return guarded(0u, [&] { return gpu_bridge::set_filtered_presentation_frame(address, frame, tint) ? 1u : 0u; });
}

u32 presentation_source(u32 address) {
  if (!live()) return 0;
  return guarded(0u, [address] {
    gpu_bridge::select_presentation_source(address);
    return 1u;
  });
}

u32 presentation_read(u8* pixels, u32 size, u32* width, u32* height) {
  if (!live()) return 0;
  return guarded(0u, [&] { return gpu_bridge::read_presentation(pixels, size, width, height) ? 1u : 0u; });
}

}  // namespace slots

}  // namespace morvik::session

MORVIK_NATIVE_GX_EXPORT void morvik_native_gx_scanout_view(u32 a, u32 b, u32 c, u32 d, u32 e, u32 f, u32 g) {
  morvik::session::guarded_void([&] { morvik::gpu_bridge::set_scanout_view(a, b, c, d, e, f, g); });
}
