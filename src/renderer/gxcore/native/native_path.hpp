// The native draw path as the library interface, the GPU bridge and the session see it: draw-plan
// submission, the texture cache over guest memory, EFB copies into GPU textures and their encoding back into
// GX layout, resident geometry, and the frame core's entries. All of it runs on the thread that records
// frames unless a comment says otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/native/draw_plan.hpp"
#include "renderer/orlith/native/efb_copy_command.hpp"
#include "renderer/orlith/textures/texture_ref.hpp"

namespace orlith::gfx::gxcore {

// Records the plan as one native draw command, or folds it into the previous one. False when the plan is
// refused (not valid, no vertices or indices, a named texture slot that resolves to nothing) or the staging
// area cannot take it; nothing is recorded then. May throw what an epoch observer or lookup throws.
bool submit_draw_plan(const gxnative::gxcore::DrawPlan& plan);

// Texture cache. An epoch observer answers whether it can tell a guest range's current write epoch and
// stores it; the owned-texture lookup gives the host's own GPU texture for a guest texture, or none.
using EpochObserver = bool (*)(std::uint32_t address, std::uint32_t size, std::uint64_t* epoch);
using OwnedTextureLookup = TextureHandle (*)(std::uint32_t address, std::uint32_t size, std::uint32_t format,
                                             std::uint32_t width, std::uint32_t height);

struct TextureCacheStats {
  std::uint64_t uploads;
  std::uint64_t hits;
  std::uint64_t palette_uploads;
  std::uint64_t raw_uploads;
  std::uint64_t hashes;
  std::uint64_t palette_hashes;
  std::uint64_t generation_hits;
  std::uint64_t epoch_unanswered;
};
static_assert(sizeof(TextureCacheStats) == 64);

// The GPU texture for a guest texture; empty when nothing can be shown. `data` and `palette_data` are the
// host bytes to use.
TextureHandle resolve_texture_handle(std::uint32_t address, std::uint32_t size, std::uint32_t format,
                                     std::uint32_t width, std::uint32_t height, const void* data,
                                     std::uint32_t data_size, bool has_palette, std::uint32_t palette_address,
                                     std::uint32_t palette_format, std::uint32_t palette_entries,
                                     const void* palette_data, std::uint32_t palette_data_size);
TextureHandle resolve_texture_handle(const gxnative::gxcore::PlanTexture& texture);
void set_texture_dirty_epoch_observer(EpochObserver observer);
void set_efb_copy_epoch_observer(EpochObserver observer);
void set_owned_texture_lookup(OwnedTextureLookup lookup);
const TextureCacheStats* texture_cache_stats();
std::uint64_t texture_upload_count();
// Forgets every cached texture and EFB copy binding and zeroes the counters.
void reset_texture_cache();
// One presented frame: small textures are re-checked once per frame. Any thread.
void note_frame_presented();

// EFB copies. A copy renders into a GPU texture bound to its destination address, which later draws sample
// in place of the guest bytes while those are provably the copy's.
struct OwnedTexture {
  TextureHandle texture;
  std::uint32_t width = 0;  // the command's destination size
  std::uint32_t height = 0;
  std::uint32_t format = 0;  // the command's texture format
};

void copy_efb_to_texture(const gxnative::gxcore::EfbCopyCommand& command);
// The copy's content in the GX layout of its format, read back from the GPU; empty when it cannot be made.
std::vector<std::uint8_t> read_efb_copy(const gxnative::gxcore::EfbCopyCommand& command);
// Throws std::runtime_error when no texture resulted or the frame could not be submitted.
OwnedTexture capture_owned_efb_copy(const gxnative::gxcore::EfbCopyCommand& command, bool submit);
void publish_efb_copy_memory(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t count, std::uint32_t width,
                             std::uint32_t height, std::uint32_t format);
void publish_owned_copy_memory(const OwnedTexture& owned, std::uint32_t address,
                               const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> materialize_owned_texture(const OwnedTexture& owned);
void efb_copy_memory_stats(std::uint64_t* hits, std::uint64_t* misses);

// Geometry uploaded once into immutable GPU buffers and drawn many times with a material.
struct ResidentGeometry {
  wgpu::Buffer vertexBuffer;
  wgpu::Buffer indexBuffer;
  std::uint32_t vertexCount = 0;
  std::uint32_t indexCount = 0;
  std::uint32_t primitive = 0;  // 0 triangles, 1 lines, 2 points
  std::uint64_t vertexBytes = 0;
  std::uint64_t indexBytes = 0;

  ~ResidentGeometry() {
    indexBuffer = nullptr;
    vertexBuffer = nullptr;
  }
};

struct ResidentDraw {
  gxnative::gxcore::PipelineKey pipeline_key{};
  gxnative::gxcore::VertexShaderConstants vertex{};
  gxnative::gxcore::PixelShaderConstants pixel{};
  std::array<gxnative::gxcore::PlanTextureSlot, 8> textures{};
  std::array<gxnative::gxcore::PlanSampler, 8> samplers{};
  std::uint8_t texture_mask = 0;
  webgpu::Viewport viewport{};
  ClipRect scissor{};
};

struct ResidentStats {
  std::uint64_t geometries = 0;
  std::uint64_t vertexBytes = 0;
  std::uint64_t indexBytes = 0;
  std::uint64_t draws = 0;
};

// Throws std::runtime_error on bad geometry or when the GPU buffers cannot be made.
std::shared_ptr<const ResidentGeometry> create_resident_geometry(std::span<const float> vertices,
                                                                 std::span<const std::uint16_t> indices,
                                                                 std::uint32_t primitive);
// False for a missing geometry; throws std::runtime_error on misuse.
bool submit_resident_draw(const std::shared_ptr<const ResidentGeometry>& geometry, const ResidentDraw& draw);
ResidentStats resident_geometry_stats();
void reset_resident_geometry_stats();

// Ends the interpolation helper thread, if one runs, and waits for it.
void stop_interp_helper();

// Whether the key's alpha test can discard after an early depth test, so that a depth pre-pass is needed.
bool needs_early_depth_emulation(const gxnative::gxcore::PipelineKey& key);

// The native path's entries of the frame core's neighbour table.
void install_frame_entries(Neighbours& neighbours);

}  // namespace orlith::gfx::gxcore

namespace morvik {

// RGBA8 pixels of source_width x source_height, resampled to width x height at texel centres and encoded in
// the GX tiled layout of `format`; empty for an unknown format, short input or a result above 32 MiB.
std::vector<std::uint8_t> encode_native_copy(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> rgba, std::uint32_t source_width,
                                             std::uint32_t source_height);

}  // namespace morvik

extern "C" void orlith_set_forced_anisotropy(std::uint32_t n);
