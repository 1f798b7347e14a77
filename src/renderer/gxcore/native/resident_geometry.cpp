/*
 * Uploads a mesh once into GPU buffers and then records draws that reuse it with their own
 * uniforms, textures, viewport and scissor. Creation checks the mesh before it allocates;
 * submission settles textures and uniform space before it pushes the command. Absent geometry
 * makes submission return false, while other unmet conditions throw. Both halves add to one set of
 * counters, which reset_resident_geometry_stats clears.
 */
#include <cstring>
#include <stdexcept>

#include "renderer/gxcore/native/native_path.hpp"
#include "renderer/gxcore/native/native_state.hpp"
#include "renderer/gxcore/pipelines/registry_state.hpp"
#include "renderer/orlith/frame/caches.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/frame_interp.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/frame/staging.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gx/command_processor.hpp"

namespace orlith::gfx::gxcore {

namespace gx = gxnative::gxcore;

namespace {

ResidentStats g_residentStats;

// Writes through the mapping the buffer is created with, so no separate upload is needed. The
// length must not exceed size, because size - length is unsigned and sets how much of the tail is
// zeroed.
wgpu::Buffer mapped_buffer(const char* label, wgpu::BufferUsage usage, std::uint64_t size, const void* bytes,
                           std::uint64_t length) {
  wgpu::BufferDescriptor desc;
  desc.label = label;
  desc.usage = usage;
  desc.size = size;
  desc.mappedAtCreation = true;
  wgpu::Buffer buffer = webgpu::g_device.CreateBuffer(&desc);
  void* memory = buffer != nullptr ? buffer.GetMappedRange(0, size) : nullptr;
  // Null stands for a failed buffer as well as a failed mapping, so one check covers both.
  if (memory == nullptr) throw std::runtime_error("Resident GPU geometry allocation failed");
  std::memcpy(memory, bytes, length);
  std::memset(static_cast<std::uint8_t*>(memory) + length, 0, size - length);
  // The GPU can't use the buffer while it is mapped, so this has to come before the first draw.
  buffer.Unmap();
  return buffer;
}

}  // namespace

std::shared_ptr<const ResidentGeometry> create_resident_geometry(std::span<const float> vertices,
                                                                 std::span<const std::uint16_t> indices,
                                                                 std::uint32_t primitive) {
  // The span has to hold whole vertices, otherwise the division below would drop the trailing
  // floats.
  if (vertices.empty() || vertices.size() % gx::kPlanVertexFloats != 0 || indices.empty()) {
    throw std::runtime_error("Invalid resident geometry");
  }
  auto geometry = std::make_shared<ResidentGeometry>();
  geometry->vertexCount = static_cast<std::uint32_t>(vertices.size() / gx::kPlanVertexFloats);
  geometry->indexCount = static_cast<std::uint32_t>(indices.size());
  geometry->primitive = primitive;
  geometry->vertexBytes = vertices.size_bytes();
  geometry->indexBytes = indices.size_bytes();
  // Runs before the first allocation, so a bad mesh leaves no buffer and no count behind. With 3
  // vertices, indices 0 to 2 pass and 3 throws.
  for (std::uint16_t index : indices) {
    if (index >= geometry->vertexCount) throw std::runtime_error("Resident mesh index exceeds vertices");
  }
  geometry->vertexBuffer = mapped_buffer("Native immutable vertices", wgpu::BufferUsage::Vertex, geometry->vertexBytes,
                                         vertices.data(), geometry->vertexBytes);
  // WebGPU needs a multiple of 4 for a buffer mapped at creation. Three indices take 6 bytes and
  // get 8, the last two zeroed; indexCount stays 3, so the padding is not drawn.
  const std::uint64_t indexSize = (geometry->indexBytes + 3) & ~std::uint64_t{3};
  geometry->indexBuffer = mapped_buffer("Native immutable indices", wgpu::BufferUsage::Index, indexSize, indices.data(),
                                        geometry->indexBytes);
  ++g_residentStats.geometries;
  g_residentStats.vertexBytes += geometry->vertexBytes;
  g_residentStats.indexBytes += geometry->indexBytes;
  return geometry;
}

bool submit_resident_draw(const std::shared_ptr<const ResidentGeometry>& geometry, const ResidentDraw& draw) {
  if (geometry == nullptr || geometry->vertexBuffer == nullptr || geometry->indexBuffer == nullptr) return false;
  if (frame_interp::enabled()) throw std::runtime_error("Native resident geometry interpolation is not bound");
  const gx::ShaderKey& key = draw.pipeline_key.shader;
  if (key.tev_valid == 0) throw std::runtime_error("Native resident material requires a compiled TEV recipe");
  orlith::gx::set_logical_viewport(draw.viewport);
  orlith::gx::set_logical_scissor(draw.scissor);

  // Stays 0 for an untextured material, which skips the binding step.
  std::uint64_t textureBindGroup = 0;
  if (key.textured != 0) {
    if (draw.texture_mask == 0) throw std::runtime_error("Native resident texture inputs are missing");
    // The maps the material's stages sample, bound as its pipeline layout declares them.
    const SampledTextures bound = bind_sampled_textures("Native resident material", key, draw.texture_mask,
                                                        draw.textures, draw.samplers, &textureBindGroup);
    if (bound == SampledTextures::NotGiven) throw std::runtime_error("Native resident texture inputs are missing");
    if (bound == SampledTextures::Unresolved) throw std::runtime_error("Native resident texture is unresolved");
  }

  // Asks for both uniform blocks at once, so any change of segment happens before the first push
  // and not between the two. The second check catches blocks that still don't fit after
  // segment_frame.
  if (!staging_has_capacity(0, 0, kVertexBlockBytes, kPixelBlockBytes, 0)) {
    if (!segment_frame() || !staging_has_capacity(0, 0, kVertexBlockBytes, kPixelBlockBytes, 0)) {
      throw std::runtime_error("Native pose/material exceeds an empty uniform segment");
    }
  }
  // The draw is const and the primitive belongs to the mesh, so a copy of the key takes the mesh's
  // value over the caller's.
  gx::PipelineKey key_for_geometry = draw.pipeline_key;
  key_for_geometry.primitive_class = static_cast<std::uint8_t>(geometry->primitive);
  const auto [pipeline, depthPipeline] = generated_pipelines(
      key_for_geometry, get_sample_count(), [](const PipelineConfig& c) { return resident_pipeline_ref(c); });
  const Range vertexUniform =
      push_uniform_dedup(g_vertexUniformCache, &draw.vertex, kVertexBlockBytes, DedupHint::CompareBytes);
  // The next plan must not take this block as its own unchanged constants.
  g_pushedConstantsId = 0;
  const Range pixelUniform =
      push_uniform_dedup(g_pixelUniformCache, &draw.pixel, kPixelBlockBytes, DedupHint::CompareBytes);
  // The command below carries a bare pointer, so shared ownership is passed on here and doesn't
  // rest on the caller's reference.
  retain_resident_geometry(geometry);
  // An orthographic projection has 1 in this corner and a perspective one has 0. The mark applies
  // to the next draw, so it must precede the push.
  set_next_draw_flat(draw.vertex.projection[3][3] == 1.0f);

  DrawData data;
  data.pipeline = pipeline;
  data.depthPipeline = depthPipeline;
  data.vertexUniform = vertexUniform;
  data.pixelUniform = pixelUniform;
  data.indexCount = geometry->indexCount;
  data.textureBindGroup = textureBindGroup;
  data.hasPixelUniform = 1;
  data.residentGeometry = geometry.get();
  push_draw_command(data);
  // Reached after the push, so refused and throwing submissions are not counted.
  ++g_residentStats.draws;
  return true;
}

ResidentStats resident_geometry_stats() { return g_residentStats; }
void reset_resident_geometry_stats() { g_residentStats = {}; }

}  // namespace orlith::gfx::gxcore
