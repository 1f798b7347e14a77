// The frame core's side of in-between frames: per frame slot, a claimed staging buffer for blended
// constants and vertices, its upload before the in-between frames are encoded, and its release.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>

#include "renderer/orlith/frame/range.hpp"

namespace orlith::gfx {

extern wgpu::Buffer g_interpUniformBuffer;
extern wgpu::BindGroup g_interpUniformBindGroup;
extern wgpu::Buffer g_interpVertexBuffer;
extern std::uint64_t g_replayFrameSlot;
extern std::uint32_t g_replayStep;
extern std::uint64_t g_interpUniformOverflows;

void reset_interp_slot(std::uint64_t slot);
void claim_interp_staging(std::uint64_t frameSlot, std::uint32_t steps);
// The slot has staging that did not overflow: its frame may get in-between frames.
bool interp_slot_usable(std::uint64_t slot);
std::uint8_t* interp_uniform_bytes(std::uint64_t slot, const Range& range);
void upload_interp_data(std::uint64_t frameSlot);
void release_interp_staging(std::uint64_t frameSlot);
void shutdown_interp_staging();
// Bytes of blended constants and vertices written for the slot's frame.
std::uint64_t interp_uniform_used(std::uint64_t slot);
std::uint64_t interp_vertex_used(std::uint64_t slot);

}  // namespace orlith::gfx
