/*
 * Hands out space in the mapped staging buffer of the frame being recorded. A slot's buffer is
 * mapped asynchronously, point_staging_views lays five byte buffers over its areas, and the push
 * functions append to these and return offsets counted from the start of their own area. The
 * pushes make no size check of their own, so staging_has_capacity is there to be asked before a
 * draw is pushed.
 */
#include "renderer/orlith/frame/staging.hpp"

#include <cstring>

#include "renderer/orlith/frame/frame_state.hpp"
#include "renderer/orlith/gpu/wgpu_names.hpp"

namespace orlith::gfx {

namespace {

// Lives on the heap because the mapping can complete after map_staging_buffer has returned; the
// callback deletes it.
struct MapRequest {
  std::uint64_t slot;
  bool release;
};

constexpr std::uint64_t round_up(std::uint64_t value, std::uint64_t alignment) {
  // Divides instead of masking, so that alignments which are no power of two, such as vertex
  // strides, work too. An alignment of 0 or 1 leaves the value alone.
  return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}

Range push_to(ByteBuffer& buffer, const void* data, std::uint64_t length, std::uint64_t alignment) {
  // Padding comes before the offset is taken, so the returned offset is the aligned one. With
  // length 0 the data pointer is not touched, and the Range is empty but still has its offset.
  buffer.pad_to(alignment);
  const auto offset = static_cast<std::uint32_t>(buffer.size());
  if (length != 0) buffer.append(data, length);
  return Range{offset, static_cast<std::uint32_t>(length)};
}

}  // namespace

void map_staging_buffer(std::uint64_t slot, bool release) {
  std::uint32_t expected = kMappingIdle;
  // Only the caller that moves the slot from idle to requested starts a mapping. For a slot
  // already requested or mapped the call does nothing, and its release flag is dropped with it.
  if (!s_mappingStates[slot].compare_exchange_strong(expected, kMappingRequested)) return;
  auto* request = new MapRequest{slot, release};
  g_stagingBuffers[slot].MapAsync(
      wgpu::MapMode::Write, 0, kStagingBufferSize, wgpu::CallbackMode::AllowSpontaneous,
      [](wgpu::MapAsyncStatus status, wgpu::StringView message, MapRequest* mapped) {
        switch (status) {
          case wgpu::MapAsyncStatus::Success: s_mappingStates[mapped->slot].store(kMapped); break;
          case wgpu::MapAsyncStatus::CallbackCancelled:
          case wgpu::MapAsyncStatus::Aborted:
            // Buffers that the stop releases cancel their pending mappings; only a cancel while running is news.
            if (!g_stopping.load())
              Log.warn("Buffer mapping {}: {}", webgpu::wgpu_name(status), webgpu::to_string_view(message));
            s_mappingStates[mapped->slot].store(kMappingIdle);
            break;
          default:
            Log.fatal("Buffer mapping failed: {} {}", webgpu::wgpu_name(status), webgpu::to_string_view(message));
        }
        // Comes after the state is stored, so whoever takes the slot next finds the outcome of the
        // mapping and not a pending request. A cancelled mapping gives the slot back as well, in
        // the idle state.
        if (mapped->release) g_stagingSlots.release(mapped->slot);
        delete mapped;
      },
      request);
}

void point_staging_views(FramePacket& packet, std::uint64_t slot) {
  auto* base = static_cast<std::uint8_t*>(g_stagingBuffers[slot].GetMappedRange(0, kStagingBufferSize));
  const std::pair<ByteBuffer*, StagingArea> views[] = {
      {&packet.verts, kVertexArea},    {&packet.uniforms, kUniformArea},        {&packet.indices, kIndexArea},
      {&packet.storage, kStorageArea}, {&packet.textureData, kTextureDataArea},
  };
  // Without a mapped range the views must be null themselves; adding an area's offset to a null
  // base would give a pointer that looks valid.
  for (const auto& [buffer, area] : views) buffer->wrap(base != nullptr ? base + area.offset : nullptr, area.size);
}

Range push_verts(const void* data, std::uint64_t length, std::uint32_t alignment) {
  if (g_recordingFrame == nullptr) return {};
  return push_to(g_recordingFrame->verts, data, length, alignment);
}

Range push_verts_strided(const void* data, std::uint64_t length, std::uint32_t stride) {
  if (g_recordingFrame == nullptr) return {};
  ByteBuffer& buffer = g_recordingFrame->verts;
  // The offset has to be a whole number of strides from the start of the area, so that a draw can
  // address the data by vertex index. The padding is done here, hence the alignment of 0 below.
  buffer.pad_to_stride(stride);
  return push_to(buffer, data, length, 0);
}

Range push_indices(const void* data, std::uint64_t length, std::uint32_t alignment) {
  if (g_recordingFrame == nullptr) return {};
  return push_to(g_recordingFrame->indices, data, length, alignment);
}

Range push_uniform(const void* data, std::uint64_t length) {
  if (g_recordingFrame == nullptr) return {};
  return push_to(g_recordingFrame->uniforms, data, length, g_cachedLimits.minUniformBufferOffsetAlignment);
}

Range push_storage(const void* data, std::uint64_t length) {
  if (g_recordingFrame == nullptr) return {};
  return push_to(g_recordingFrame->storage, data, length, g_cachedLimits.minStorageBufferOffsetAlignment);
}

Range push_texture_data(const void* data, std::uint32_t bytesPerRow, std::uint32_t rowCount) {
  if (g_recordingFrame == nullptr) return {};
  // WebGPU wants the rows of a buffer to texture copy 256 bytes apart. Rows of 300 bytes are
  // placed 512 apart, so three of them take 1536 bytes; the source rows are tightly packed.
  const std::uint32_t pitch = (bytesPerRow + 255u) & ~255u;
  const std::uint32_t total = pitch * rowCount;
  ByteBuffer& buffer = g_recordingFrame->textureData;
  const auto offset = static_cast<std::uint32_t>(buffer.extend(total));
  const auto* source = static_cast<const std::uint8_t*>(data);
  for (std::uint32_t row = 0; row < rowCount; ++row) {
    std::memcpy(buffer.data() + offset + static_cast<std::size_t>(row) * pitch,
                source + static_cast<std::size_t>(row) * bytesPerRow, bytesPerRow);
  }
  return Range{offset, total};
}

std::uint8_t* uniform_bytes(const Range& range) {
  if (g_recordingFrame == nullptr) return nullptr;
  return g_recordingFrame->uniforms.data() + range.offset;
}

std::uint32_t align_uniform(std::uint32_t size) {
  return static_cast<std::uint32_t>(round_up(size, g_cachedLimits.minUniformBufferOffsetAlignment));
}

std::uint32_t next_vertex_offset(std::uint32_t stride) {
  if (g_recordingFrame == nullptr || stride == 0) return 0;
  // Tells where push_verts_strided would write without moving the buffer: at size 100 and stride
  // 12 the answer is 108, vertex 9. It holds only until the next vertex push.
  return static_cast<std::uint32_t>(round_up(g_recordingFrame->verts.size(), stride));
}

std::uint32_t next_index_offset() {
  return g_recordingFrame != nullptr ? static_cast<std::uint32_t>(g_recordingFrame->indices.size()) : 0;
}

bool staging_has_capacity(std::uint64_t vertexBytes, std::uint64_t indexBytes, std::uint64_t uniformBytes,
                          std::uint64_t secondUniformBytes, std::uint64_t storageBytes) {
  if (g_recordingFrame == nullptr) return false;
  const FramePacket& frame = *g_recordingFrame;
  const std::uint64_t uniform_alignment = g_cachedLimits.minUniformBufferOffsetAlignment;
  std::uint64_t uniforms = round_up(frame.uniforms.size(), uniform_alignment) + uniformBytes;
  // The second block starts on its own aligned offset. With an alignment of 256 and 1000 bytes
  // used, blocks of 300 and 200 bytes end at 1324 and 1736.
  if (secondUniformBytes != 0) uniforms = round_up(uniforms, uniform_alignment) + secondUniformBytes;
  return round_up(frame.verts.size(), 4) + vertexBytes <= kVertexArea.size &&
         round_up(frame.indices.size(), 4) + indexBytes <= kIndexArea.size &&
         uniforms + kUniformBindingWindow <= kUniformArea.size &&
         round_up(frame.storage.size(), g_cachedLimits.minStorageBufferOffsetAlignment) + storageBytes <=
             kStorageArea.size;
}

}  // namespace orlith::gfx
