// Pushes into the recording frame's staging areas. Each returns the Range it wrote; outside a frame a push
// returns an empty Range.
#pragma once

#include <cstdint>

#include "renderer/orlith/frame/range.hpp"
#include "renderer/orlith/native/native_draw.hpp"

namespace orlith::gfx {

inline constexpr std::uint64_t kStagingBufferSize = 0x5800000;
inline constexpr std::uint32_t kUniformBindingWindow = 3840;

Range push_verts(const void* data, std::uint64_t length, std::uint32_t alignment);
Range push_verts_strided(const void* data, std::uint64_t length, std::uint32_t stride);
Range push_indices(const void* data, std::uint64_t length, std::uint32_t alignment);
Range push_uniform(const void* data, std::uint64_t length);
Range push_storage(const void* data, std::uint64_t length);
Range push_texture_data(const void* data, std::uint32_t bytesPerRow, std::uint32_t rowCount);
std::uint8_t* uniform_bytes(const Range& range);
std::uint32_t align_uniform(std::uint32_t size);
std::uint32_t next_vertex_offset(std::uint32_t stride);
std::uint32_t next_index_offset();
// Whether one draw of that size still fits the recording frame's staging; false with no frame.
bool staging_has_capacity(std::uint64_t vertexBytes, std::uint64_t indexBytes, std::uint64_t uniformBytes,
                          std::uint64_t secondUniformBytes, std::uint64_t storageBytes);

// In-between staging of frame interpolation, per frame slot.
Range push_interp_uniform(std::uint64_t slot, const void* data, std::uint64_t length);
Range push_interp_vertices(std::uint64_t slot, const void* data, std::uint64_t length);
void resolve_interp_job(std::uint64_t slot, const InterpRanges& ranges);
InterpRanges interp_job_ranges(std::int32_t job);
std::uint32_t interp_replay_step();
std::uint32_t push_batch_draw(BatchDraw draw);
BatchDraw batch_draw(std::uint32_t index);

}  // namespace orlith::gfx
