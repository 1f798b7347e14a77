/*
 * Records frames on one thread and hands their GPU work to the render worker as queued closures. A
 * frame takes one frame slot and one staging slot, fills the packet of that frame slot, and is
 * begun, finished and ended in that order; ending it while a pass is open is fatal. The closure
 * queued at the end unmaps the staging buffer, presents, frees the frame slot and asks for the
 * staging buffer to be mapped again. A frame can also be cut in the middle, which submits what is
 * recorded and goes on in a new packet that loads the EFB.
 */
#include <chrono>
#include <thread>

#include "renderer/orlith/frame/depth_peek.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/frame_state.hpp"
#include "renderer/orlith/frame/interp_staging.hpp"
#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/frame/pipeline_registry.hpp"
#include "renderer/orlith/frame/presentation_private.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/frame/render_worker.hpp"
#include "renderer/orlith/frame/staging.hpp"
#include "renderer/orlith/gpu/gpu_profiler.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/surface.hpp"
#include "renderer/orlith/present_trace.hpp"

namespace orlith::gfx {

// Indexed by frame slot. A slot stays taken from begin_frame until the end-of-frame closure
// releases it, so the recording thread does not reset a packet that the worker is still reading.
std::array<FramePacket, kFrameSlots> g_framePackets;
render_worker::FrameSlotPool g_frameSlots{kFrameSlots};
render_worker::FrameSlotPool g_stagingSlots{kStagingSlots};
// Null while no frame is recording; g_recordingFrameSlot keeps its last value then and says
// nothing about a live frame.
FramePacket* g_recordingFrame = nullptr;
std::uint64_t g_recordingFrameSlot = 0;
std::uint64_t g_nextFrameId = 1;
std::atomic<std::uint32_t> g_frameIndex{0};
std::atomic<bool> g_processEventsQueued{false};
// True only while segment_frame is inside end_frame. Both run on the recording thread and
// end_frame reads it before returning, so it needs no atomic.
bool g_segmentEnding = false;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kSlotPoll = std::chrono::microseconds{100};
constexpr auto kMapPoll = std::chrono::milliseconds{1};
// begin_frame reports an overload when the wait for a frame slot lasts at least 3 ms and the frame
// started 20 ms or more after the previous one. A 4 ms wait after a 25 ms gap is reported; the
// same wait after a 16 ms gap is not.
constexpr auto kOverloadWait = std::chrono::milliseconds{3};
constexpr auto kOverloadGap = std::chrono::nanoseconds{19'999'999};
constexpr auto kGpuWait = std::chrono::nanoseconds{2'999'999};
constexpr std::size_t kEfbCommandRoom = 2048;
constexpr double kMaxDepth = 16777215.0;

Clock::time_point g_lastBeginFrame{};

void note_overload(const char* reason) {
  if (const auto note = neighbours().interp_note_overload) note(reason);
}

// Blocks until the pool has a free slot; there is no timeout. With the worker idle no closure is
// there to run WebGPU callbacks, so one is queued to process events; a busy worker is left alone,
// as the end-of-frame closure processes events itself.
std::uint32_t acquire_slot(render_worker::FrameSlotPool& pool) {
  for (;;) {
    if (const auto slot = pool.try_acquire()) return *slot;
    if (render_worker::is_idle()) enqueue_process_events();
    std::this_thread::sleep_for(kSlotPoll);
  }
}

// The frame's in-between data: a present-log line, and info lines while interpolation traces or dumps it.
void log_in_between_data(const FramePacket& packet, const Neighbours& n) {
  const std::uint64_t frame = n.interp_game_frame_number != nullptr ? n.interp_game_frame_number() : 0;
  const std::uint64_t constants = interp_uniform_used(g_recordingFrameSlot);
  const std::uint64_t vertices = interp_vertex_used(g_recordingFrameSlot);
  if (present_log_on()) {
    morvik::present_trace::text(
        "[native-gx:orlith::gfx] In-between data for game frame {}: {} bytes of constants and {} of vertices, {} "
        "blocks did not fit; frame uniforms {} bytes, vertices {}, indices {}, draws {} ({} merged)\n",
        frame, constants, vertices, g_interpUniformOverflows, packet.uniformBytes, packet.vertBytes, packet.indexBytes,
        packet.drawCount, packet.mergedDrawCount);
  }
  const bool tracing = n.interp_tracing != nullptr && n.interp_tracing();
  // interp_dump_frame is asked only about frames that will be interpolated, so end_frame must have
  // set packet.interpolate before it calls this.
  const bool dumping = packet.interpolate && n.interp_dump_frame != nullptr && n.interp_dump_frame(frame);
  if (tracing || dumping) {
    Log.info(
        "In-between data for game frame {}: {} bytes of constants and {} of vertices, {} blocks did not fit; frame "
        "uniforms {} bytes, vertices {}, indices {}, draws {} ({} merged)",
        frame, constants, vertices, g_interpUniformOverflows, packet.uniformBytes, packet.vertBytes, packet.indexBytes,
        packet.drawCount, packet.mergedDrawCount);
  }
  if (!tracing) return;
  for (std::size_t i = 0; i < packet.passes.size(); ++i) {
    const RenderPass& pass = packet.passes[i];
    std::size_t native = 0, blended = 0;
    for (const Command& command : pass.commands) {
      if (command.type != CommandType::Draw || command.data.draw.type != ShaderType::Native) continue;
      ++native;
      const gxcore::DrawData& draw = command.data.draw.native;
      // A draw counts once, whether it has a job, its own block of in-between uniforms, or both.
      // Job index 0 is valid, hence the test for >= 0.
      blended += draw.interpJob >= 0 || draw.interpUniform.size != 0 ? 1 : 0;
    }
    Log.info(
        "  pass {} '{}': commands={} gxcore_draws={} blended={} observable={} offscreen={} resolve={} clear={} "
        "load={}",
        i, pass.name, pass.commands.size(), native, blended, pass.observable, pass.offscreen,
        pass.resolveTarget ? 1 : 0, pass.clearColorFlag, pass.colorLoadOp);
  }
  Log.info("  ops={} texture_copies={}", packet.ops.size(), packet.textureCopies.size());
}

}  // namespace

// Runs the events directly on the worker, where queueing would only delay them. From other threads
// at most one request is in the queue, so the polling loops can call this every turn without
// piling up work.
void enqueue_process_events() {
  if (render_worker::is_worker_thread()) {
    if (webgpu::g_instance) webgpu::g_instance.ProcessEvents();
    return;
  }
  bool expected = false;
  if (!g_processEventsQueued.compare_exchange_strong(expected, true)) return;
  render_worker::enqueue_work([] {
    if (webgpu::g_instance) webgpu::g_instance.ProcessEvents();
    // Cleared after the events have run, so a request made meanwhile is dropped rather than
    // queued; the pollers simply ask again on their next turn.
    g_processEventsQueued.store(false);
  });
}

bool begin_frame(bool continues) {
  const Clock::time_point start = Clock::now();
  // Measures from start to start, and a continued segment or a failed begin counts as a start too.
  const Clock::time_point last_start = std::exchange(g_lastBeginFrame, start);
  const std::uint32_t frame_slot = acquire_slot(g_frameSlots);
  if (Clock::now() - start >= kOverloadWait && start - last_start > kOverloadGap) {
    note_overload("the game waited for the render worker");
  }
  const Clock::time_point staging_start = Clock::now();
  const std::uint32_t staging_slot = acquire_slot(g_stagingSlots);
  map_staging_buffer(staging_slot, false);
  // Only a pending request is waited for; a slot that is already mapped passes at once, and one
  // that failed leaves the loop and is handled below.
  while (s_mappingStates[staging_slot].load() == kMappingRequested) {
    if (render_worker::is_idle()) enqueue_process_events();
    std::this_thread::sleep_for(kMapPoll);
  }
  const bool waited_for_gpu = Clock::now() - staging_start > kGpuWait;
  if (s_mappingStates[staging_slot].load() != kMapped) {
    if (waited_for_gpu) note_overload("the game waited for the GPU");
    // Both slots go back and g_recordingFrame is still null here, so a following finish or
    // end_frame returns without doing anything. No frame id has been used up either.
    g_stagingSlots.release(staging_slot);
    g_frameSlots.release(frame_slot);
    return false;
  }
  if (waited_for_gpu) note_overload("the game waited for the GPU");

  FramePacket& packet = g_framePackets[frame_slot];
  // Wipes whatever the last frame in this slot left behind, so fields must be set after this line.
  packet = FramePacket{};
  packet.frameId = g_nextFrameId++;
  packet.stagingSlot = staging_slot;
  packet.continues = continues;
  // A continued packet belongs to the same game frame, so the colour peek state is kept across the
  // cut.
  if (!continues) color_peek_reset();
  reset_interp_slot(frame_slot);
  const Neighbours& n = neighbours();
  const bool interpolating = n.interp_enabled != nullptr && n.interp_enabled() &&
                             !(n.interp_frame_skipped != nullptr && n.interp_frame_skipped());
  // Staging for in-between data is claimed only by the packet that starts a game frame, which
  // matches the test on continues in end_frame.
  if (!continues && interpolating) {
    claim_interp_staging(frame_slot,
                         n.interp_frame_steps != nullptr ? static_cast<std::uint32_t>(n.interp_frame_steps()) : 1);
  }

  g_recordingFrameSlot = frame_slot;
  g_recordingFrame = &packet;
  point_staging_views(packet, staging_slot);
  g_drawCallCount = 0;
  g_mergedDrawCallCount = 0;
  g_suspendedEfbPass.reset();

  RenderPass& pass = packet.passes.emplace_back();
  pass.name = "EFB";
  set_efb_targets(pass);
  pass.commands.reserve(kEfbCommandRoom);
  const GxFrameState gx = neighbours().gx_frame_state != nullptr ? neighbours().gx_frame_state() : GxFrameState{};
  pass.clearColor = gx.clearColor;
  // Turns the depth range round: a GX clear depth of 16777215 becomes 0.0 and 0 becomes 1.0. The
  // division is done in double, and only the result is narrowed.
  pass.clearDepth = static_cast<float>(1.0 - gx.clearDepth / kMaxDepth);
  // Clearing here would erase what the earlier segment of the same game frame has drawn.
  if (continues) {
    pass.colorLoadOp = static_cast<std::uint32_t>(wgpu::LoadOp::Load);
    pass.depthLoadOp = static_cast<std::uint32_t>(wgpu::LoadOp::Load);
    pass.clearColorFlag = false;
    pass.clearDepthFlag = false;
  }

  g_currentRenderPass = 0;
  const auto full_viewport =
      webgpu::Viewport{0, 0, static_cast<float>(pass.size.width), static_cast<float>(pass.size.height), 0, 1};
  const auto full_scissor =
      ClipRect{0, 0, static_cast<std::int32_t>(pass.size.width), static_cast<std::int32_t>(pass.size.height)};
  // Takes over the viewport that GX has in force, since state set before the frame began still
  // applies. Both hooks are needed; without either one the whole target is used. The scissor
  // follows the same rule.
  g_cachedViewport = n.gx_current_viewport != nullptr && n.gx_map_logical_viewport != nullptr
                         ? n.gx_map_logical_viewport(n.gx_current_viewport())
                         : full_viewport;
  g_cachedScissor = n.gx_current_scissor != nullptr && n.gx_map_logical_scissor != nullptr
                        ? n.gx_map_logical_scissor(n.gx_current_scissor())
                        : full_scissor;
  record_pass_start_state();
  begin_pipeline_frame();

  // The encoder is made on the worker, ahead of this frame's passes and end closure, which are
  // queued later. The slot is captured by value and the packet looked up when the closure runs.
  render_worker::enqueue_begin_frame(packet.frameId, [frame_slot] {
    FramePacket& recording = g_framePackets[frame_slot];
    const wgpu::CommandEncoderDescriptor descriptor{.label = "Redraw encoder"};
    recording.encoder = webgpu::g_device.CreateCommandEncoder(&descriptor);
    webgpu::gpu_prof::frame_begin(recording.encoder);
  });
  return true;
}

// Ends the pass but not the frame. Since the current pass is reset at the end, a second call does
// nothing.
void finish() {
  if (g_recordingFrame == nullptr) return;
  if (g_inOffscreen) Log.fatal("finish called while offscreen rendering is active");
  if (g_currentRenderPass == kNoRenderPass) return;
  // A uniform binding of the full window at any recorded offset stays inside what the worker copies.
  g_recordingFrame->uniforms.extend(kUniformBindingWindow);
  RenderPass& pass = g_recordingFrame->passes[g_currentRenderPass];
  pass.observable = true;
  pass.depthSnapshot = true;
  enqueue_pass(*g_recordingFrame, g_recordingFrameSlot, g_currentRenderPass);
  g_currentRenderPass = kNoRenderPass;
}

// Seals the packet's counters, lets go of it on the recording thread and queues the closure that
// presents it. The checks for offscreen rendering and an open pass come before the null check, so
// they are fatal even when no frame is recording.
void end_frame(EndFrameCallback callback) {
  if (g_inOffscreen) Log.fatal("end_frame called while offscreen rendering is active");
  if (g_currentRenderPass != kNoRenderPass)
    Log.fatal("end_frame called before finish finalized the current render pass");
  // The session's stop after a failed begin_frame has nothing to end.
  if (g_recordingFrame == nullptr) return;
  const Neighbours& n = neighbours();
  // The jobs must be done before the sizes are read below and before the worker unmaps the staging
  // buffer.
  if (n.native_wait_interp_jobs != nullptr) n.native_wait_interp_jobs();

  FramePacket& packet = *g_recordingFrame;
  packet.drawCount = g_drawCallCount;
  packet.mergedDrawCount = g_mergedDrawCallCount;
  packet.vertBytes = static_cast<std::uint32_t>(packet.verts.size());
  packet.uniformBytes = static_cast<std::uint32_t>(packet.uniforms.size());
  packet.indexBytes = static_cast<std::uint32_t>(packet.indices.size());
  packet.storageBytes = static_cast<std::uint32_t>(packet.storage.size());
  packet.textureDataBytes = static_cast<std::uint32_t>(packet.textureData.size());
  packet.endsGameFrame = !g_segmentEnding;
  // Only a game frame held whole in one packet can be interpolated. If a frame is cut once, the
  // first packet has endsGameFrame false and the second has continues true, so neither qualifies.
  packet.interpolate = packet.endsGameFrame && !packet.continues && interp_slot_usable(g_recordingFrameSlot) &&
                       n.interp_frame_verdict != nullptr && n.interp_frame_verdict();
  log_in_between_data(packet, n);
  // Reset only after the log above has printed the count for this frame.
  g_interpUniformOverflows = 0;
  packet.interpSteps = n.interp_frame_steps != nullptr ? static_cast<std::uint32_t>(n.interp_frame_steps()) : 1;
  packet.gameFrameNumber = n.interp_game_frame_number != nullptr ? n.interp_game_frame_number() : 0;

  g_currentRenderPass = kNoRenderPass;
  if (n.gx_clear_array_ranges != nullptr) n.gx_clear_array_ranges();
  end_pipeline_frame();
  // Counts packets, not game frames: a game frame cut once advances it by two. Relaxed order is
  // enough for the count itself, but it publishes no other data to a reader.
  g_frameIndex.fetch_add(1, std::memory_order_relaxed);
  g_recordingFrame = nullptr;

  // Copied into locals because the next begin_frame may change g_recordingFrameSlot before the
  // closure runs.
  const std::uint64_t frame_slot = g_recordingFrameSlot;
  const std::uint64_t staging_slot = packet.stagingSlot;
  render_worker::enqueue_end_frame(packet.frameId, [frame_slot, staging_slot, callback = std::move(callback)] {
    // WebGPU refuses a submission that uses a mapped buffer, so the unmap has to come before
    // present_frame.
    g_stagingBuffers[staging_slot].Unmap();
    s_mappingStates[staging_slot].store(kMappingIdle);
    wgpu::CommandEncoder encoder = std::move(g_framePackets[frame_slot].encoder);
    present_frame(frame_slot, encoder, callback);
    release_interp_staging(frame_slot);
    // Nothing after this line may touch the packet or its in-between staging, because begin_frame
    // can take the slot and reset the packet straight away.
    g_frameSlots.release(frame_slot);
    evict_bind_groups();
    // Requested after presenting, so the buffer is ready for a later frame. The ProcessEvents call
    // that follows gives finished mappings a chance to report.
    map_staging_buffer(staging_slot, true);
    if (webgpu::g_instance) webgpu::g_instance.ProcessEvents();
  });
}

bool segment_frame() {
  if (g_recordingFrame == nullptr) return false;
  if (log_level_admits(kOrlithLogInfo)) {
    const FramePacket& packet = *g_recordingFrame;
    Log.info("Segmenting frame {} staging: verts={} uniforms={} indices={} storage={}", packet.frameId,
             packet.verts.size(), packet.uniforms.size(), packet.indices.size(), packet.storage.size());
  }
  // Must come before end_frame, which treats an open pass as fatal.
  finish();
  g_segmentEnding = true;
  // The profiler writes its end into the encoder, so this has to happen before Finish, after which
  // the encoder takes no more commands. The submission comes before after_submit, whose readbacks
  // rely on the work having been sent.
  end_frame([](wgpu::CommandEncoder& encoder) {
    webgpu::gpu_prof::frame_end(encoder);
    const wgpu::CommandBufferDescriptor descriptor{.label = "Orlith staging segment command buffer"};
    const wgpu::CommandBuffer commands = encoder.Finish(&descriptor);
    webgpu::g_queue.Submit(1, &commands);
    webgpu::gpu_prof::after_submit();
    after_submit();
  });
  g_segmentEnding = false;
  // On false the earlier part has already been queued and no frame is recording, so the caller
  // cannot go on drawing into this game frame.
  return begin_frame(true);
}

}  // namespace orlith::gfx
