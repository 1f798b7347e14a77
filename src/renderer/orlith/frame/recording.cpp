/*
 * Records render-pass commands into g_recordingFrame, the packet of the frame being built.
 * Viewports, scissors and typed draws all go through append, which adds them to the pass at
 * g_currentRenderPass and marks each draw as flat or not. The cached viewport and scissor filter
 * out repeated sets, and record_pass_start_state writes them into a pass explicitly. pipeline_ref
 * turns a pipeline configuration into a handle, with a small per-thread memo in front of the
 * lookup for native ones.
 */
#include "renderer/orlith/frame/recording.hpp"

#include <cstring>
#include <type_traits>

#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/frame_state.hpp"
#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/frame/pipeline_registry.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/surface.hpp"
#include "renderer/orlith/window/window.hpp"

namespace orlith::gfx {

std::uint32_t g_currentRenderPass = kNoRenderPass;
// The viewport last asked for, not tied to a pass. A new pass has no such state of its own, and
// set_viewport would skip an equal value, so the pass must begin with record_pass_start_state.
webgpu::Viewport g_cachedViewport{};
ClipRect g_cachedScissor{};
// An override for one draw: -1 for none, 0 for not flat, 1 for flat.
std::int32_t g_nextDrawFlat = -1;
std::uint32_t g_drawCallCount = 0;
std::uint32_t g_mergedDrawCallCount = 0;

namespace {

// Indexed by the value of CommandType, so the order here must match the enum.
constexpr std::string_view kCommandNames[] = {"SetViewport", "SetScissor", "Draw", "DebugMarker"};

RenderPass* current_pass() {
  if (g_recordingFrame == nullptr || g_currentRenderPass >= g_recordingFrame->passes.size()) return nullptr;
  return &g_recordingFrame->passes[g_currentRenderPass];
}

void append(CommandType type, const Command::Data& data) {
  if (g_currentRenderPass == kNoRenderPass || g_recordingFrame == nullptr) {
    Log.warn("Dropping command {}", command_type_name(type));
    return;
  }
  RenderPass& pass = g_recordingFrame->passes[g_currentRenderPass];
  // A sealed pass takes no more commands, and trying is fatal, while a command with no pass open
  // is merely dropped with a warning.
  if (pass.sealed) {
    Log.fatal("Attempted to append command {} to sealed render pass {}", command_type_name(type), g_currentRenderPass);
  }
  bool flat = false;
  if (type == CommandType::Draw) {
    // The override wins; without one a draw is flat when the current GX projection is
    // orthographic, and not flat when that state cannot be asked for.
    if (g_nextDrawFlat >= 0) {
      flat = g_nextDrawFlat == 1;
    } else if (neighbours().gx_frame_state != nullptr) {
      flat = neighbours().gx_frame_state().orthographic;
    }
  }
  Command& command = pass.commands.emplace_back();
  command.type = type;
  command.flat = flat;
  command.data = data;
  // Only a recorded draw uses the override up; a viewport or scissor set in between leaves it
  // waiting.
  if (type == CommandType::Draw) g_nextDrawFlat = -1;
}

// The member pointer selects the payload field that belongs to the type. The two must agree, since
// readers such as get_last_draw_command choose the field by type.
template <typename DrawData>
void push_draw(ShaderType type, DrawData data, DrawData DrawCommand::* member) {
  Command::Data command;
  command.draw.type = type;
  command.draw.*member = data;
  append(CommandType::Draw, command);
  ++g_drawCallCount;
}

bool same_viewport(const webgpu::Viewport& a, const webgpu::Viewport& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height && a.znear == b.znear &&
         a.zfar == b.zfar;
}

struct NativeMemo {
  gxcore::PipelineConfig config;
  std::uint64_t handle = 0;
  std::uint32_t generation = 0;
  bool valid = false;
};

// The last native pipeline asked for on this thread, by variant. Nothing runs when its thread ends: on
// Windows a thread's storage is freed before its destructors run.
static_assert(std::is_trivially_destructible_v<NativeMemo>);
thread_local std::array<NativeMemo, 3> memo;

}  // namespace

std::string_view command_type_name(CommandType type) {
  const auto index = static_cast<std::size_t>(type);
  return index < std::size(kCommandNames) ? kCommandNames[index] : std::string_view{};
}

void push_command(CommandType type, const Command::Data& data) { append(type, data); }

void set_viewport(const webgpu::Viewport& viewport) {
  if (same_viewport(viewport, g_cachedViewport)) return;
  Command::Data data;
  data.viewport = viewport;
  append(CommandType::SetViewport, data);
  // Updated even when append dropped the command for want of a pass, so the value can still reach
  // a later pass through record_pass_start_state.
  g_cachedViewport = viewport;
}

void set_scissor(const ClipRect& scissor) {
  if (scissor == g_cachedScissor) return;
  Command::Data data;
  data.scissor = scissor;
  append(CommandType::SetScissor, data);
  g_cachedScissor = scissor;
}

void set_next_draw_flat(bool flat) { g_nextDrawFlat = flat ? 1 : 0; }

template <>
void push_draw_command<clear::DrawData>(clear::DrawData data) {
  push_draw(ShaderType::Clear, data, &DrawCommand::clear);
}

template <>
void push_draw_command<gx::DrawData>(gx::DrawData data) {
  push_draw(ShaderType::Gx, data, &DrawCommand::gx);
}

template <>
void push_draw_command<gxcore::DrawData>(gxcore::DrawData data) {
  push_draw(ShaderType::Native, data, &DrawCommand::native);
}

// Looks at the very last command only: a scissor set after a draw makes this null, so a caller
// changing the returned draw cannot reach back past a state change.
template <>
gx::DrawData* get_last_draw_command<gx::DrawData>() {
  RenderPass* pass = current_pass();
  if (pass == nullptr || pass->commands.empty()) return nullptr;
  Command& last = pass->commands.back();
  if (last.type != CommandType::Draw || last.data.draw.type != ShaderType::Gx) return nullptr;
  return &last.data.draw.gx;
}

template <>
std::uint64_t pipeline_ref<clear::PipelineConfig>(const clear::PipelineConfig& config) {
  // The configuration is captured by value, so creation does not depend on the caller's object
  // still existing.
  return find_pipeline(ShaderType::Clear, config, [config] { return clear::create_pipeline(config); });
}

template <>
std::uint64_t pipeline_ref<gxcore::PipelineConfig>(const gxcore::PipelineConfig& config) {
  // Variants 0 to 2 have a slot each and others share slot 0. Sharing cannot mix them up, because
  // the whole configuration is compared below.
  NativeMemo& entry = memo[config.variant <= 2 ? config.variant : 0];
  const std::uint32_t generation = pipeline_cache_generation();
  // Compares raw bytes, padding included. Differing padding costs at most a needless lookup, never
  // a wrong handle. A changed cache generation makes the remembered handle stale.
  if (entry.valid && entry.generation == generation && std::memcmp(&entry.config, &config, sizeof config) == 0) {
    return entry.handle;
  }
  // Copies of the closure share this one configuration instead of each carrying their own.
  auto owned = std::make_shared<const gxcore::PipelineConfig>(config);
  const std::uint64_t handle = find_pipeline(ShaderType::Native, config, [owned]() -> wgpu::RenderPipeline {
    const auto create = neighbours().native_create_pipeline;
    return create != nullptr ? create(*owned) : wgpu::RenderPipeline{};
  });
  entry.config = config;
  entry.handle = handle;
  entry.generation = generation;
  entry.valid = true;
  return handle;
}

// Notes how far each staging area has been filled at this moment: with 4096 bytes of vertices
// pushed, vertexMark is 4096, and later pushes lie beyond it. An index out of range leaves the
// pass or copy pointer null.
FrameOp capture_frame_op(FramePacket& packet, FrameOpType type, std::uint32_t index) {
  FrameOp op;
  op.type = type;
  op.index = index;
  if (type == FrameOpType::Pass) {
    op.pass = index < packet.passes.size() ? &packet.passes[index] : nullptr;
  } else {
    op.copy = index < packet.textureCopies.size() ? &packet.textureCopies[index] : nullptr;
  }
  op.vertexMark = static_cast<std::uint32_t>(packet.verts.size());
  op.uniformMark = static_cast<std::uint32_t>(packet.uniforms.size());
  op.indexMark = static_cast<std::uint32_t>(packet.indices.size());
  op.storageMark = static_cast<std::uint32_t>(packet.storage.size());
  op.textureDataMark = static_cast<std::uint32_t>(packet.textureData.size());
  op.uploadCount = packet.textureUploads.size();
  op.uploads.reserve(packet.textureUploads.size());
  // These point into the packet, as do op.pass and op.copy, so the op is usable only while the
  // packet lives and those elements stay in place.
  for (TextureUpload& upload : packet.textureUploads) op.uploads.push_back(&upload);
  return op;
}

std::pair<std::uint32_t, std::uint32_t> get_render_target_size() {
  if (const RenderPass* pass = current_pass()) return {pass->size.width, pass->size.height};
  const OrlithWindowSize size = orlith::window::get_window_size();
  return {size.pixelWidth, size.pixelHeight};
}

std::uint32_t get_sample_count() {
  const RenderPass* pass = current_pass();
  // A configured count of 0 is reported as 1.
  return pass != nullptr ? pass->sampleCount : std::max<std::uint32_t>(webgpu::g_graphicsConfig.msaaSamples, 1);
}

bool is_offscreen() { return g_inOffscreen; }

// Relaxed order yields just the number; it does not make other data of that frame visible to the
// calling thread.
std::uint32_t current_frame() { return g_frameIndex.load(std::memory_order_relaxed); }

std::uint64_t recording_frame_slot() { return g_recordingFrameSlot; }

std::uint64_t current_frame_id() { return g_recordingFrame != nullptr ? g_recordingFrame->frameId : 0; }

// Goes through push_command because set_viewport and set_scissor would compare the cached values
// with themselves and record nothing.
void record_pass_start_state() {
  Command::Data viewport;
  viewport.viewport = g_cachedViewport;
  push_command(CommandType::SetViewport, viewport);
  Command::Data scissor;
  scissor.scissor = g_cachedScissor;
  push_command(CommandType::SetScissor, scissor);
}

}  // namespace orlith::gfx

namespace orlith::gfx::gxcore {

DrawData* last_recorded_draw() {
  if (g_recordingFrame == nullptr || g_currentRenderPass >= g_recordingFrame->passes.size()) return nullptr;
  RenderPass& pass = g_recordingFrame->passes[g_currentRenderPass];
  // A draw in a sealed pass is not handed out for changing.
  if (pass.sealed || pass.commands.empty()) return nullptr;
  Command& last = pass.commands.back();
  if (last.type != CommandType::Draw || last.data.draw.type != ShaderType::Native) return nullptr;
  return &last.data.draw.native;
}

void retain_resident_geometry(std::shared_ptr<const ResidentGeometry> geometry) {
  // The packet's reference keeps the geometry alive for as long as the packet holds it. With no
  // frame recording, the reference passed in is simply let go.
  if (g_recordingFrame != nullptr) g_recordingFrame->residentGeometry.push_back(std::move(geometry));
}

}  // namespace orlith::gfx::gxcore
