// An optional profiler of GPU time per named piece of a frame, from WebGPU timestamp queries read back
// through a ring of four buffers; prints a "[gpu-prof]" summary line every 240 measured frames. On when
// TAZEL_ORLITH_GPU_PROF begins with "1" and the device has timestamp queries.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>
#include <string_view>

namespace orlith::webgpu::gpu_prof {

enum CopyKind : std::uint8_t {
  kCopyVertices = 0,
  kCopyUniforms = 1,
  kCopyIndices = 2,
  kCopyStorage = 3,
  kCopyTextures = 4,
};

void initialize();
void shutdown();
bool enabled();
void frame_begin(const wgpu::CommandEncoder& encoder);
void frame_end(const wgpu::CommandEncoder& encoder);
// After each submission that followed frame_end.
void after_submit();
// Timestamp writes for one pass descriptor, or null when nothing is measured; valid for four more calls.
const wgpu::PassTimestampWrites* pass_writes(std::string_view name);
void count_copy(CopyKind kind, std::uint64_t bytes);

// The kind a zone's time is summed under: its name without a trailing number and the blanks before it.
std::string_view kind_name(std::string_view name);

class Zone {
 public:
  Zone(const wgpu::CommandEncoder& encoder, std::string_view name);
  ~Zone();
  Zone(const Zone&) = delete;
  Zone& operator=(const Zone&) = delete;

 private:
  const wgpu::CommandEncoder* encoder_ = nullptr;
  std::uint32_t endIndex_ = 0;
};

}  // namespace orlith::webgpu::gpu_prof
