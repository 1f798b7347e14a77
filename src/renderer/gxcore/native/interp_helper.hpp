// The interpolation helper: one thread that blends the draws the recording thread queues as jobs in a ring
// of 1024, writes the blended data into the frame core's in-between staging and reports each job's ranges.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "renderer/gxcore/interpolation/draw_input.hpp"
#include "renderer/gxcore/native/blend_service.hpp"
#include "renderer/gxcore/native/native_state.hpp"

namespace orlith::gfx::gxcore {

inline constexpr std::uint64_t kInterpRing = 1024;
inline constexpr std::uint64_t kWakeBurst = 31;  // more outstanding jobs than this wake a sleeping helper

struct InterpJob {
  frame_interp::DrawInput input;
  std::vector<float> vertices;  // the plan's items when the input holds positions
  std::uint64_t frame = 0;
  std::uint64_t slot = 0;
  bool unchanged = false;
  bool hasConstants = false;
  gxnative::gxcore::VertexShaderConstants constants{};
  bool hasPixelUniform = false;
  bool hasPixel = false;
  gxnative::gxcore::PixelShaderConstants pixel{};
};

struct InterpHelper {
  std::vector<InterpJob> jobs = std::vector<InterpJob>(kInterpRing);
  std::atomic<std::uint64_t> head{0};
  std::atomic<std::uint64_t> tail{0};
  std::atomic<bool> sleeping{false};
  bool stopRequested = false;  // guarded by mutex
  std::mutex mutex;
  std::condition_variable work;
  std::condition_variable idle;
  // Producer side.
  std::uint64_t frame = 0;
  std::uint32_t frameJobs = 0;
  bool pixelSent = false;
  // Helper side.
  std::array<UniformCache, 7> stepConstants;
  std::array<UniformCache, 7> stepPixel;
  std::vector<float> scratch;
  gxnative::gxcore::VertexShaderConstants constants{};
  gxnative::gxcore::PixelShaderConstants pixel{};
  std::thread thread;
};

// The running helper, null before the first job and after a stop.
InterpHelper* interp_helper();
// The helper, started on first use.
InterpHelper& ensure_interp_helper();
void interp_helper_main(InterpHelper* helper);

// Copies the plan's vertex items into `scratch`, overwrites blended positions and texture coordinates, and
// pushes the result into the slot's in-between vertex staging.
Range push_blended_vertices(std::uint64_t slot, const std::vector<float>& items, const float* positions,
                            const float* texcoords, std::uint8_t mask, std::vector<float>& scratch);

const BlendService& blend_service();
bool blend_service_ready();

}  // namespace orlith::gfx::gxcore
