// The GPU bridge's process-wide state, shared by its units and owned by bridge.cpp. Caller's thread only,
// except where a member says otherwise; closures on the render worker hold their own references.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/thread_class.hpp"
#include "renderer/orlith/gpu/texture_with_sampler.hpp"
#include "renderer/orlith/textures/texture_ref.hpp"
#include "renderer/session/bridge/display_copy.hpp"
#include "renderer/session/bridge/presentation.hpp"
#include "renderer/session/bridge/scanout.hpp"

namespace morvik::gpu_bridge::detail {

using orlith::webgpu::TextureWithSampler;
using SharedTarget = std::shared_ptr<TextureWithSampler>;

struct DisplayBand {
  orlith::gfx::TextureHandle texture;
  std::uint32_t width = 0, height = 0;
  std::uint32_t row_offset = 0;
  wgpu::TextureView view;
  std::uint32_t neighbor = 1;
  std::uint32_t column = 0;
  std::uint32_t first_row = 0, last_row = 0;
  std::shared_ptr<PresentationFrame> presentation;
  std::uint32_t top = 0, middle = 0, bottom = 0;
  std::shared_ptr<EncodedImage> image;
};

struct CpuPresentation {
  std::vector<std::uint8_t> bytes;
  std::shared_ptr<PresentationFrame> presentation;
};

inline constexpr std::size_t kCpuPresentations = 8;

struct ScanoutView {
  std::uint32_t column = 0, row = 0, columns = 1, rows = 1, reserved0 = 0, reserved1 = 0, margin = 0;
};

struct State {
  // Raster scale and its targets.
  std::uint32_t raster_scale = 1;
  TextureWithSampler raster_color, raster_resolved, raster_depth;
  // Filled by the caller and by the worker's immediate clears: raw handles with their own reference.
  std::array<std::atomic<WGPURenderPipeline>, 8> clear_pipelines{};

  wgpu::ComputePipeline display_encoder, raster_display_encoder, scanout_decoder;
  std::array<wgpu::Buffer, 2> scanout_levels;

  std::mutex submission_mutex;
  std::exception_ptr submission_error;  // under submission_mutex

  bool recorded_copies = false;
  Counters counters;
  bool idle_dimming = false;

  // The calling thread's and the render worker's places in the system's scheduling class for games,
  // each taken and ended on its own thread; empty where the system gave none.
  sablon::platform::ThreadClassHold main_schedule, render_schedule;

  // Display copies.
  std::vector<DisplayBand> display_bands;
  std::size_t pending_bands = 0;
  std::shared_ptr<PresentationFrame> pending_presentation;

  // Scanout.
  TextureWithSampler scanout;
  SharedTarget queued_scanout;
  SharedTarget local_scanout;
  std::shared_ptr<PresentationFrame> frame_presentation;
  std::vector<CpuPresentation> cpu_presentations;
  bool presentation_source_selected = false;
  std::uint32_t presentation_source_address = 0;
  wgpu::Buffer scanout_input;
  std::uint64_t scanout_input_capacity = 0;
  std::vector<std::uint8_t> pixels;
  ScanoutView scanout_view;

  // Title view.
  SharedTarget presentation_output;
  wgpu::ComputePipeline presentation_pipeline;
  wgpu::Buffer presentation_pixels;
  std::uint64_t presentation_capacity = 0;
  bool presentation_shown = false;
};

extern State g_state;

// The mappable buffer of the colour read and the display-copy readback; render worker only.
struct ReadbackBuffer {
  wgpu::Buffer buffer;
  std::uint64_t capacity = 0;
};
ReadbackBuffer& readback_buffer();

// Keeps the first failure of bridge work on the render worker.
void store_submission_error(std::exception_ptr error);
// Runs work, storing what it throws as the submission error.
void run_guarded(const std::function<void()>& work);

wgpu::ComputePipeline create_compute_pipeline(std::string_view code, const char* module_label,
                                              const char* pipeline_label);
wgpu::Buffer create_buffer(const char* label, std::uint64_t size, wgpu::BufferUsage usage);
// A 2D texture of one mip level with its default view and the given sampler.
TextureWithSampler create_target(const char* label, std::uint32_t width, std::uint32_t height,
                                 wgpu::TextureFormat format, wgpu::TextureUsage usage,
                                 const wgpu::Sampler& sampler = {}, std::uint32_t samples = 1);
// Waits on the instance for a future, then polls in 100-microsecond sleeps until 5 seconds have passed.
bool wait_future(const wgpu::Future& future, const std::function<bool()>& done);
std::uint32_t sample_count();
std::uint32_t max_texture_dimension();

// The scanout's title view steps, run by queue_scanout.
SharedTarget prepare_title_view(const std::shared_ptr<PresentationFrame>& frame, const TextureWithSampler& target);
struct TitleViewPass {
  std::shared_ptr<PresentationFrame> frame;
  SharedTarget output;
  wgpu::Buffer pixels;
  std::uint64_t pixel_bytes = 0;
  wgpu::ComputePipeline pipeline;
};
TitleViewPass title_view_pass(const std::shared_ptr<PresentationFrame>& frame);
void encode_title_view(const TitleViewPass& pass, const SharedTarget& target, bool dimmed,
                       wgpu::CommandEncoder& encoder);
void reset_presentation_state();
void reset_scanout_state();
void reset_display_copy_state();

}  // namespace morvik::gpu_bridge::detail
