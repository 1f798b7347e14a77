// The logical EFB (640 x 528, or the offscreen target's own size) and the render target, and the
// mapping of viewports and scissors between them.
#include <algorithm>
#include <cmath>

#include "renderer/orlith/gx/command_processor.hpp"
#include "renderer/orlith/gx/frame_sink.hpp"

namespace orlith::gx {
namespace {

constexpr u32 kLogicalWidth = 640;
constexpr u32 kLogicalHeight = 528;

struct Scale {
  bool identity;
  RenderTargetSize target;
  f32 x;
  f32 y;
};

// Gives the identity when offscreen, where logical and target sizes are the same, and when the
// target has a zero side, which would otherwise scale everything to nothing. A 1280 x 1056 target
// gives 2 on both axes.
Scale mapping() {
  FrameSink& sink = frame_sink();
  const RenderTargetSize target = sink.render_target_size();
  if (sink.is_offscreen() || target.width == 0 || target.height == 0) return {true, target, 1, 1};
  return {false, target, static_cast<f32>(target.width) / static_cast<f32>(kLogicalWidth),
          static_cast<f32>(target.height) / static_cast<f32>(kLogicalHeight)};
}

s32 pixel_edge(f32 value, f32 low, f32 high) {
  return static_cast<s32>(std::clamp(std::ceil(value - 0.5f), low, high));
}

}  // namespace

u32 logical_fb_width() {
  FrameSink& sink = frame_sink();
  return sink.is_offscreen() ? sink.render_target_size().width : kLogicalWidth;
}

u32 logical_fb_height() {
  FrameSink& sink = frame_sink();
  return sink.is_offscreen() ? sink.render_target_size().height : kLogicalHeight;
}

webgpu::Viewport map_logical_viewport(const webgpu::Viewport& viewport) {
  const Scale scale = mapping();
  if (scale.identity) return viewport;
  return {viewport.left * scale.x,   viewport.top * scale.y, viewport.width * scale.x,
          viewport.height * scale.y, viewport.znear,         viewport.zfar};
}

gfx::ClipRect map_logical_scissor(const gfx::ClipRect& scissor) {
  const Scale scale = mapping();
  if (scale.identity) return scissor;
  const f32 width = static_cast<f32>(scale.target.width);
  const f32 height = static_cast<f32>(scale.target.height);
  const s32 left = pixel_edge(static_cast<f32>(scissor.x) * scale.x, 0, width);
  const s32 top = pixel_edge(static_cast<f32>(scissor.y) * scale.y, 0, height);
  // Both edges are rounded and the width is their difference, so neighbouring scissors meet
  // without gap or overlap. At scale 1.5, x 101 with width 100 gives edges 151 and 301, and a
  // scissor starting at 201 also begins at 301. The sum is taken in 64 bits so that it cannot
  // overflow, and the lower bound of left keeps the width from going negative.
  const s32 right =
      pixel_edge(static_cast<f32>(s64{scissor.x} + scissor.width) * scale.x, static_cast<f32>(left), width);
  const s32 bottom =
      pixel_edge(static_cast<f32>(s64{scissor.y} + scissor.height) * scale.y, static_cast<f32>(top), height);
  return {left, top, right - left, bottom - top};
}

void set_logical_viewport(const webgpu::Viewport& viewport) {
  g_gxState.logicalViewport = viewport;
  set_render_viewport(map_logical_viewport(viewport));
}

// Called directly, this leaves the logical viewport as it was; only set_logical_viewport updates
// both.
void set_render_viewport(const webgpu::Viewport& viewport) {
  g_gxState.renderViewport = viewport;
  frame_sink().set_viewport(viewport);
}

void set_logical_scissor(const gfx::ClipRect& scissor) {
  g_gxState.logicalScissor = scissor;
  set_render_scissor(map_logical_scissor(scissor));
}

// Stores the scissor in target pixels and passes it on unmapped, without touching the logical one.
void set_render_scissor(const gfx::ClipRect& scissor) {
  g_gxState.renderScissor = scissor;
  frame_sink().set_scissor(scissor);
}

}  // namespace orlith::gx
