// The frame core's process-wide state, shared by its units (frame cycle, recording, staging, encoding,
// presentation, offscreen passes and transfers). Recording-thread state is touched only by the thread that
// records frames; worker state only on the render worker; the few values both read are atomics.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "renderer/orlith/frame/frame_packet.hpp"
#include "renderer/orlith/frame/frame_slot_pool.hpp"
#include "renderer/orlith/gpu/viewport.hpp"
#include "renderer/orlith/logger.hpp"

namespace orlith::gfx {

inline constexpr Module Log{"orlith::gfx"};

inline constexpr std::size_t kFrameSlots = 2;
inline constexpr std::size_t kStagingSlots = 5;

enum MappingState : std::uint32_t {
  kMappingIdle = 0,
  kMappingRequested = 1,
  kMapped = 2,
};

struct StagingArea {
  std::uint64_t offset;
  std::uint64_t size;
};
inline constexpr StagingArea kVertexArea{0x0000000, 0x1800000};
inline constexpr StagingArea kUniformArea{0x1800000, 0x1800000};
inline constexpr StagingArea kIndexArea{0x3000000, 0x800000};
inline constexpr StagingArea kStorageArea{0x3800000, 0x800000};
inline constexpr StagingArea kTextureDataArea{0x4000000, 0x1800000};

extern std::array<FramePacket, kFrameSlots> g_framePackets;
extern render_worker::FrameSlotPool g_frameSlots;
extern render_worker::FrameSlotPool g_stagingSlots;
extern FramePacket* g_recordingFrame;
extern std::uint64_t g_recordingFrameSlot;
extern std::uint64_t g_nextFrameId;

extern std::array<wgpu::Buffer, kStagingSlots> g_stagingBuffers;
extern std::array<std::atomic<std::uint32_t>, kStagingSlots> s_mappingStates;
extern wgpu::Buffer g_uniformBuffer;
extern wgpu::Buffer g_vertexBuffer;
extern wgpu::Buffer g_indexBuffer;
extern wgpu::Buffer g_storageBuffer;
extern wgpu::BindGroupLayout g_staticBindGroupLayout;
extern wgpu::BindGroupLayout g_uniformBindGroupLayout;
extern wgpu::BindGroup g_staticBindGroup;
extern wgpu::BindGroup g_uniformBindGroup;
extern wgpu::Limits g_cachedLimits;

// The game-frame index: written by the recording thread at each frame end, read by the worker's eviction.
extern std::atomic<std::uint32_t> g_frameIndex;
extern std::atomic<bool> g_processEventsQueued;
// Set while the frame core stops: the staging mappings still pending are then cancelled by the stop itself.
extern std::atomic<bool> g_stopping;
extern bool g_segmentEnding;

// Recording state.
extern std::uint32_t g_currentRenderPass;
extern webgpu::Viewport g_cachedViewport;
extern ClipRect g_cachedScissor;
extern std::int32_t g_nextDrawFlat;
extern std::uint32_t g_drawCallCount;
extern bool g_inOffscreen;
extern std::optional<RenderPass> g_suspendedEfbPass;

// Worker state of the encoder.
extern std::uint64_t g_currentPipeline;
extern std::uint32_t machineEncodingScale;
extern std::uint32_t machineRasterScale;
extern webgpu::TextureWithSampler machineRasterColor;
extern webgpu::TextureWithSampler machineRasterResolved;
extern webgpu::TextureWithSampler machineRasterDepth;

void map_staging_buffer(std::uint64_t slot, bool release);
void point_staging_views(FramePacket& packet, std::uint64_t slot);
void enqueue_pass(FramePacket& packet, std::uint64_t slot, std::uint32_t index);
void enqueue_op(FramePacket& packet, std::uint64_t slot, std::uint32_t index);
void end_color_pass();
void set_efb_targets(RenderPass& pass);
void enqueue_process_events();
// Opens pass index and records the cached viewport and scissor into it.
void record_pass_start_state();

// Worker: encodes one pass of a packet.
void render(const wgpu::CommandEncoder& encoder, FramePacket& packet, RenderPass& pass, std::uint32_t index);
// Worker: presents a finished frame by the path the packet asks for.
void present_frame(std::uint64_t frameSlot, wgpu::CommandEncoder& encoder,
                   const std::function<void(wgpu::CommandEncoder&)>& callback);
void deferred_present_tick();
bool deferred_presents_due();
void reset_presentation_state();
void clear_present_statistics();

void evict_bind_groups();
void clear_bind_group_caches();
void clear_offscreen_state();

bool is_depth_copy_format(std::uint32_t format);

}  // namespace orlith::gfx
