/*
 * Creates, shares and tears down the GPU objects that outlive a single frame. At start it brings
 * up the render worker first, then makes the shared buffers on webgpu::g_device, requests a
 * mapping for the staging buffers and builds the two bind groups over the shared buffers. At stop
 * it goes the other way round: outstanding jobs and queued worker closures are waited for, and
 * only then are packets, buffers and bind groups dropped. Neighbouring modules are reached through
 * optional function pointers, where null means the step is skipped.
 */
#include "renderer/orlith/frame/frame_core.hpp"

#include "renderer/orlith/effects/post_fx.hpp"
#include "renderer/orlith/frame/depth_peek.hpp"
#include "renderer/orlith/frame/frame_state.hpp"
#include "renderer/orlith/frame/interp_staging.hpp"
#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/frame/pipeline_registry.hpp"
#include "renderer/orlith/frame/readback.hpp"
#include "renderer/orlith/frame/render_worker.hpp"
#include "renderer/orlith/frame/staging.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"

namespace orlith::gfx {

// Indexed by staging slot, as s_mappingStates is; the slot numbers come from g_stagingSlots.
std::array<wgpu::Buffer, kStagingSlots> g_stagingBuffers;
std::atomic<bool> g_stopping{false};
// Atomic because begin_frame polls a slot's state on the recording thread while the end-of-frame
// closure sets it back to idle on the render worker.
std::array<std::atomic<std::uint32_t>, kStagingSlots> s_mappingStates{};
wgpu::Buffer g_uniformBuffer;
wgpu::Buffer g_vertexBuffer;
wgpu::Buffer g_indexBuffer;
wgpu::Buffer g_storageBuffer;
wgpu::BindGroupLayout g_staticBindGroupLayout;
wgpu::BindGroupLayout g_uniformBindGroupLayout;
wgpu::BindGroup g_staticBindGroup;
wgpu::BindGroup g_uniformBindGroup;
wgpu::Limits g_cachedLimits;

namespace {

// Sizes in bytes: 24 MiB each for uniforms and vertices, 8 MiB each for indices and storage. The
// vertex and storage sizes are also the bound ranges of the static bind group.
constexpr std::uint64_t kSharedUniformSize = 0x1800000;
constexpr std::uint64_t kSharedVertexSize = 0x1800000;
constexpr std::uint64_t kSharedIndexSize = 0x800000;
constexpr std::uint64_t kSharedStorageSize = 0x800000;

wgpu::Buffer make_buffer(const char* label, std::uint64_t size, wgpu::BufferUsage usage) {
  const wgpu::BufferDescriptor descriptor{.label = label, .usage = usage, .size = size};
  return webgpu::g_device.CreateBuffer(&descriptor);
}

// Needs the shared buffers to exist, since the groups refer to them. Vertices are bound as
// read-only storage for the vertex stage, which is why the vertex buffer is created with Storage
// usage as well as Vertex.
void create_bind_groups() {
  const wgpu::BindGroupLayoutEntry storage_entries[] = {
      {.binding = 0,
       .visibility = wgpu::ShaderStage::Vertex,
       .buffer = {.type = wgpu::BufferBindingType::ReadOnlyStorage}},
      {.binding = 1,
       .visibility = wgpu::ShaderStage::Vertex,
       .buffer = {.type = wgpu::BufferBindingType::ReadOnlyStorage}},
  };
  const wgpu::BindGroupLayoutDescriptor static_layout{
      .label = "Static bind group layout", .entryCount = 2, .entries = storage_entries};
  g_staticBindGroupLayout = webgpu::g_device.CreateBindGroupLayout(&static_layout);
  const wgpu::BindGroupEntry static_entries[] = {
      {.binding = 0, .buffer = g_vertexBuffer, .size = kSharedVertexSize},
      {.binding = 1, .buffer = g_storageBuffer, .size = kSharedStorageSize},
  };
  const wgpu::BindGroupDescriptor static_group{
      .label = "Static bind group", .layout = g_staticBindGroupLayout, .entryCount = 2, .entries = static_entries};
  g_staticBindGroup = webgpu::g_device.CreateBindGroup(&static_group);

  // One group serves draws with different uniforms: it binds a window of kUniformBindingWindow
  // bytes at offset 0, and the dynamic offset given when the group is set moves that window.
  // Offset plus window must stay inside the buffer, or WebGPU validation rejects the bind.
  const wgpu::BindGroupLayoutEntry uniform_entry{
      .binding = 0,
      .visibility = wgpu::ShaderStage::Vertex | wgpu::ShaderStage::Fragment,
      .buffer = {.type = wgpu::BufferBindingType::Uniform, .hasDynamicOffset = true}};
  const wgpu::BindGroupLayoutDescriptor uniform_layout{
      .label = "Uniform bind group layout", .entryCount = 1, .entries = &uniform_entry};
  g_uniformBindGroupLayout = webgpu::g_device.CreateBindGroupLayout(&uniform_layout);
  const wgpu::BindGroupEntry uniform_group_entry{
      .binding = 0, .buffer = g_uniformBuffer, .offset = 0, .size = kUniformBindingWindow};
  const wgpu::BindGroupDescriptor uniform_group{.label = "Uniform bind group",
                                                .layout = g_uniformBindGroupLayout,
                                                .entryCount = 1,
                                                .entries = &uniform_group_entry};
  g_uniformBindGroup = webgpu::g_device.CreateBindGroup(&uniform_group);
}

}  // namespace

void initialize() {
  g_stopping.store(false);
  g_frameIndex.store(0);
  g_processEventsQueued.store(false);
  clear_present_statistics();
  // Set before the worker starts, so that its first idle moment already finds the hook.
  render_worker::set_idle_hook(deferred_present_tick);
  render_worker::initialize();
  depth_peek::initialize();
  post_fx::initialize();
  if (const auto init = neighbours().textures_initialize) init();
  webgpu::g_device.GetLimits(&g_cachedLimits);
  g_uniformBuffer =
      make_buffer("Shared Uniform Buffer", kSharedUniformSize, wgpu::BufferUsage::Uniform | wgpu::BufferUsage::CopyDst);
  g_vertexBuffer = make_buffer("Shared Vertex Buffer", kSharedVertexSize,
                               wgpu::BufferUsage::Vertex | wgpu::BufferUsage::Storage | wgpu::BufferUsage::CopyDst);
  g_indexBuffer =
      make_buffer("Shared Index Buffer", kSharedIndexSize, wgpu::BufferUsage::Index | wgpu::BufferUsage::CopyDst);
  g_storageBuffer =
      make_buffer("Shared Storage Buffer", kSharedStorageSize, wgpu::BufferUsage::Storage | wgpu::BufferUsage::CopyDst);
  for (std::size_t slot = 0; slot < kStagingSlots; ++slot) {
    // The named string keeps the memory behind c_str() alive until the buffer has been created.
    const std::string label = fmt::format("Staging Buffer {}", slot);
    g_stagingBuffers[slot] =
        make_buffer(label.c_str(), kStagingBufferSize, wgpu::BufferUsage::MapWrite | wgpu::BufferUsage::CopySrc);
  }
  // The states are reset before the first mapping request; resetting them afterwards would
  // overwrite the state through which a request reports its progress.
  for (auto& state : s_mappingStates) state.store(kMappingIdle);
  for (std::size_t slot = 0; slot < kStagingSlots; ++slot) map_staging_buffer(slot, false);
  create_bind_groups();
  if (const auto gx = neighbours().gx_initialize) gx();
  initialize_pipeline_cache();
}

void shutdown() {
  g_stopping.store(true);
  const Neighbours& n = neighbours();
  // Jobs and then the worker's queue are drained before anything is released, because queued
  // closures still use the frame packets, the staging buffers and the slot pools cleared below.
  if (n.native_wait_interp_jobs != nullptr) n.native_wait_interp_jobs();
  render_worker::synchronize();
  render_worker::shutdown();
  reset_presentation_state();
  shutdown_interp_staging();
  g_processEventsQueued.store(false);
  clear_present_statistics();
  shutdown_pipeline_cache();
  depth_peek::shutdown();
  post_fx::shutdown();
  if (n.textures_shutdown != nullptr) n.textures_shutdown();
  if (n.gx_shutdown != nullptr) n.gx_shutdown();
  if (n.native_shutdown != nullptr) n.native_shutdown();
  clear_bind_group_caches();
  // Assigning null drops only this reference; a bind group that uses the buffer keeps it alive
  // until the group itself is released.
  for (wgpu::Buffer* buffer : {&g_vertexBuffer, &g_uniformBuffer, &g_indexBuffer, &g_storageBuffer}) *buffer = nullptr;
  for (wgpu::Buffer& buffer : g_stagingBuffers) buffer = nullptr;
  for (FramePacket& packet : g_framePackets) packet = FramePacket{};
  g_recordingFrame = nullptr;
  g_currentRenderPass = kNoRenderPass;
  clear_offscreen_state();
  g_staticBindGroup = nullptr;
  g_staticBindGroupLayout = nullptr;
  g_uniformBindGroup = nullptr;
  g_uniformBindGroupLayout = nullptr;
  machineRasterColor = machineRasterResolved = machineRasterDepth = webgpu::TextureWithSampler{};
  machineRasterScale = 1;
  // initialize stores 0 again, so the counter does not carry on across a restart.
  g_frameIndex.store(0xFFFFFFFF);
  // Takes back slots that are still held, such as those of a frame that was begun but never ended,
  // since a frame slot is otherwise returned by the end-of-frame closure.
  g_frameSlots.reset();
  g_stagingSlots.reset();
  for (auto& state : s_mappingStates) state.store(kMappingIdle);
}

void after_submit() {
  depth_peek::after_submit();
  efb_readback::after_submit();
}

void note_render_overload() {
  if (const auto note = neighbours().interp_note_overload) note("a drawable came late");
}

void gpu_synchronize() { render_worker::synchronize(); }

}  // namespace orlith::gfx
