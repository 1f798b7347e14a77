// The frame cycle of the frame core: start and stop, begin, finish, end and segment a recorded frame, and
// the queries about the recording. All of these run on the thread that records frames unless noted.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>
#include <functional>
#include <utility>

namespace orlith::gfx {

using EndFrameCallback = std::function<void(wgpu::CommandEncoder&)>;

// Brings up the render worker, the shared buffers, staging, layouts, the GX path and the pipeline cache.
void initialize();
void shutdown();
// Empties the offscreen target cache; called with the render worker parked.
void clear_caches();

// Waits for a free frame slot and staging slot and opens the pass "EFB". With continues set the pass
// loads the EFB instead of clearing it. False when no frame was begun (the staging mapping failed).
bool begin_frame(bool continues);
// Closes and queues the open pass; nothing when no frame or pass is open.
void finish();
// Queues the recorded frame to the render worker; the callback receives the frame's encoder for every image
// presented. Returns at once when no frame is recording.
void end_frame(EndFrameCallback callback);
// Submits the recording frame as it stands and continues the same game frame in a fresh packet; false when
// no frame is recording or the new one could not be begun.
bool segment_frame();

// Post-submit work of the depth peek and EFB readback, after every submission of a frame-end closure.
void after_submit();
// A successful surface present, for presentation statistics and pacing; render worker only.
void after_present();
void note_render_overload();
float calculate_fps();
float calculate_game_fps();
// Waits until the render worker has processed everything queued before; at once on the worker.
void gpu_synchronize();
// Presents every deferred present at once, in queue order.
void flush_deferred_presents();

std::pair<std::uint32_t, std::uint32_t> get_render_target_size();
std::uint32_t get_sample_count();
bool is_offscreen();
std::uint32_t current_frame();
std::uint64_t recording_frame_slot();
std::uint64_t current_frame_id();

namespace testing {
// Presentation's clock, in nanoseconds; null restores the steady clock.
void set_present_clock(std::int64_t (*clock)());
}  // namespace testing

}  // namespace orlith::gfx

extern "C" {
// The statistics of the last frame that reached the worker: nine 32-bit counters, pipelines queued and created,
// draws, merged draws, then the staged bytes of vertices, uniforms, indices, storage and texture data.
const void* orlith_get_stats();
float orlith_get_fps();
std::uint64_t orlith_get_shown_frames();
}
