// What the present paths share on the render worker: the deferred-present queue, the held textures'
// upkeep, the submission of a frame encoder and the frame dumps. The scanout path builds on these.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>

#include "renderer/orlith/gpu/texture_with_sampler.hpp"

namespace orlith::gfx {

using PresentCallback = std::function<void(wgpu::CommandEncoder&)>;

// One pending present. Its source stays owned by the present paths' globals.
struct DeferredPresent {
  std::int64_t due = 0;
  const webgpu::TextureWithSampler* source = nullptr;
  PresentCallback presentCallback;
  std::uint64_t frame = 0;
  std::int32_t step = -1;
  std::int64_t expires = 0;  // 0: never dropped
  std::uint32_t aspectWidth = 0;
  std::uint32_t aspectHeight = 0;
  bool scanout = false;
};

extern std::deque<DeferredPresent> g_deferredPresents;
// The smoothed game frame period, 0 before two observable frames.
extern std::int64_t g_gameFramePeriodNs;

std::int64_t present_now_ns();
bool present_log_on();
void log_present(const char* reason, std::uint64_t frame, std::int32_t step, std::int64_t due);
// Keeps the target a copy-compatible "Held frame" texture of the source's size and format.
void ensure_held_texture(webgpu::TextureWithSampler& target, const webgpu::TextureWithSampler& source);
void copy_texture(const wgpu::CommandEncoder& encoder, const webgpu::TextureWithSampler& from,
                  const webgpu::TextureWithSampler& to);
// Presents, in order, every queued entry up to the last whose source lies in [first, last].
void flush_presents_from(const webgpu::TextureWithSampler* first, const webgpu::TextureWithSampler* last);
void run_deferred_present();
// Runs every pending present, then presents the frame at once, from the source when one is given, at the
// source's aspect when that is not 0:0.
void present_plainly(const webgpu::TextureWithSampler* source, std::uint32_t aspectWidth, std::uint32_t aspectHeight,
                     wgpu::CommandEncoder& encoder, const PresentCallback& callback);
// Ends profiling, finishes, submits, and runs the after-submit hooks.
void submit_encoder(wgpu::CommandEncoder& encoder, const char* label);

// Writes the texture as "{dir}/frame{:06}-{name}.ppm" when frame dumps have a folder.
void dump_texture(const wgpu::Texture& texture, wgpu::Extent3D size, wgpu::TextureFormat format, std::string_view name,
                  std::uint64_t frame);
void dump_texture(const webgpu::TextureWithSampler& texture, std::string_view name, std::uint64_t frame);
// Whether frame interpolation asks for the dumps of this game frame.
bool dump_frame(std::uint64_t frame);

// The scanout path: schedules a ready-made frame image on the display's refresh grid, with generated images
// for the refreshes between two images.
struct ScanoutFrame {
  std::shared_ptr<const webgpu::TextureWithSampler> image;
  std::uint32_t rateHz = 0;
  std::uint32_t aspectWidth = 0;
  std::uint32_t aspectHeight = 0;
  std::uint64_t timeNs = 0;
  std::uint64_t frameId = 0;
};
void present_scanout(const ScanoutFrame& frame, wgpu::CommandEncoder& encoder, const PresentCallback& callback);
// A frame presented plainly breaks the scanout timing.
void interrupt_scanout_timing();
void reset_scanout_state();

}  // namespace orlith::gfx
