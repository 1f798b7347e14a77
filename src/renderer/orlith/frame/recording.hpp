// Recording into the current pass of the recording frame: commands, draws of the three kinds, pipeline
// handles, resolves and frame operations. Recording thread only; nothing here takes a lock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "renderer/orlith/effects/clear.hpp"
#include "renderer/orlith/frame/command.hpp"
#include "renderer/orlith/frame/frame_packet.hpp"
#include "renderer/orlith/gpu/texture_with_sampler.hpp"
#include "renderer/orlith/gx/draw_data.hpp"
#include "renderer/orlith/native/native_draw.hpp"
#include "renderer/orlith/textures/texture_ref.hpp"

namespace orlith::gx {
struct PipelineConfig;
}

namespace orlith::gfx {

void push_command(CommandType type, const Command::Data& data);
void set_viewport(const webgpu::Viewport& viewport);
void set_scissor(const ClipRect& scissor);
void set_next_draw_flat(bool flat);

template <typename DrawData>
void push_draw_command(DrawData data);
template <>
void push_draw_command<clear::DrawData>(clear::DrawData data);
template <>
void push_draw_command<gx::DrawData>(gx::DrawData data);
template <>
void push_draw_command<gxcore::DrawData>(gxcore::DrawData data);

// The current pass's last command when it is a GX-path draw, else null; the GX front extends it in place.
template <typename DrawData>
DrawData* get_last_draw_command();
template <>
gx::DrawData* get_last_draw_command<gx::DrawData>();

// Pipeline handles for each configuration kind, resolved to pipelines when the pass is encoded.
template <typename Config>
std::uint64_t pipeline_ref(const Config& config);
template <>
std::uint64_t pipeline_ref<clear::PipelineConfig>(const clear::PipelineConfig& config);
template <>
std::uint64_t pipeline_ref<gx::PipelineConfig>(const gx::PipelineConfig& config);
template <>
std::uint64_t pipeline_ref<gxcore::PipelineConfig>(const gxcore::PipelineConfig& config);

// Sets the handle's pipeline on the pass when it is ready; false while it compiles or when it failed.
bool bind_pipeline(std::uint64_t handle, const wgpu::RenderPassEncoder& pass);

FrameOp capture_frame_op(FramePacket& packet, FrameOpType type, std::uint32_t index);

// Ends the recording pass with a resolve of the rectangle into target (null: no copy) and begins the next
// EFB pass, which clears the requested aspects first.
void resolve_pass(TextureHandle target, ClipRect rect, bool clearColor, bool clearAlpha, bool clearDepth,
                  std::array<float, 4> clearColorValue, float clearDepthValue, std::uint32_t gxFormat);

// Texture transfers queued into the recording frame.
void queue_texture_upload_data(const std::uint8_t* data, std::uint32_t bytesPerRow, std::uint32_t rowCount,
                               wgpu::TexelCopyTextureInfo dst, wgpu::Extent3D size);
void queue_texture_upload(TextureUpload upload);
void queue_texture_copy(wgpu::TexelCopyTextureInfo src, wgpu::TexelCopyTextureInfo dst, wgpu::Extent3D size);
void queue_palette_conv(tex_palette_conv::ConvRequest request);

// Host encode hooks; the callbacks run on the render worker.
void machine_copy_clear(const wgpu::RenderPipeline& pipeline, ClipRect rect, wgpu::Color color, float depth);
void machine_encode_before_draw(std::function<void(wgpu::CommandEncoder&)> fn);
void machine_encode_after_resolve(std::function<void(wgpu::CommandEncoder&)> fn);
void machine_encode_tail(std::function<void(wgpu::CommandEncoder&)> fn);
void machine_raster_targets(const webgpu::TextureWithSampler& color, const webgpu::TextureWithSampler& resolved,
                            const webgpu::TextureWithSampler& depth, std::uint32_t scale);
void machine_present_next_scanout(std::shared_ptr<const webgpu::TextureWithSampler> source, std::uint32_t rateHz,
                                  std::uint32_t aspectWidth, std::uint32_t aspectHeight, std::uint64_t timeNs);

// Counter of native draws merged into the previous command; the native draw path increments it.
extern std::uint32_t g_mergedDrawCallCount;

}  // namespace orlith::gfx

namespace orlith::gfx::gxcore {

// The last command of the recording pass when it is a native draw and the pass is open, else null.
DrawData* last_recorded_draw();
void retain_resident_geometry(std::shared_ptr<const ResidentGeometry> geometry);

}  // namespace orlith::gfx::gxcore
