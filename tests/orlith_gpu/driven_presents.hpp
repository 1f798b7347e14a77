// Presentation under a driven clock: tests move `g_now` themselves and read back which image the surface
// was given at which moment.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/surface.hpp"
#include "renderer/orlith/gpu/texture_with_sampler.hpp"

namespace orlith_test {

inline std::atomic<std::int64_t> g_now{1'000'000'000};

struct Shown {
  const orlith::webgpu::TextureWithSampler* source;
  std::int64_t at;
};
inline std::mutex g_shownMutex;
inline std::vector<Shown> g_shown;

// The frame core's present step: submits the frame and notes its source and the driven time.
inline void present(wgpu::CommandEncoder& encoder) {
  const wgpu::CommandBuffer commands = encoder.Finish();
  orlith::webgpu::g_queue.Submit(1, &commands);
  std::lock_guard lock{g_shownMutex};
  g_shown.push_back({orlith::webgpu::present_source(), g_now.load()});
}

// Installs the test's neighbours, puts the present clock on `g_now` and forgets what was shown before.
inline void start_driven_presents(const orlith::gfx::Neighbours& neighbours) {
  orlith::gfx::install_neighbours(neighbours);
  orlith::gfx::testing::set_present_clock([] { return g_now.load(); });
  std::lock_guard lock{g_shownMutex};
  g_shown.clear();
}

// Waits for the GPU and gives the present step its own clock back.
inline void stop_driven_presents() {
  orlith::gfx::gpu_synchronize();
  orlith::gfx::testing::set_present_clock(nullptr);
}

}  // namespace orlith_test
