// Host records for native scene tests: a unit quad, draws over the whole EFB, and tiled texture
// descriptors of exact sizes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "renderer_api/render_api.hpp"

namespace native_test {

// Two triangles over (-1, -1)..(1, 1), of one colour, texture coordinates 0..1.
inline std::vector<float> quad_vertices(std::array<float, 4> color = {1, 1, 1, 1}) {
  std::vector<float> v;
  const float corners[4][4] = {{-1, -1, 0, 1}, {1, -1, 1, 1}, {1, 1, 1, 0}, {-1, 1, 0, 0}};
  for (const auto& c : corners) {
    v.insert(v.end(), {c[0], c[1], 0.0f, color[0], color[1], color[2], color[3], c[2], c[3]});
  }
  return v;
}
inline const std::vector<std::uint16_t> kQuadIndices{0, 1, 2, 0, 2, 3};

inline GcWiiNativeMesh mesh_of(const std::vector<float>& vertices, const std::vector<std::uint16_t>& indices) {
  return {vertices.data(), indices.data(), static_cast<u32>(vertices.size() / 9), static_cast<u32>(indices.size())};
}

// A draw over the whole 640 x 528 EFB with identity matrices.
inline GcWiiNativeDraw draw_of(u64 mesh, u32 flags = 0) {
  GcWiiNativeDraw d{};
  d.mesh_id = mesh;
  d.flags = flags;
  for (int r = 0; r < 3; ++r) d.model_view[r][r] = 1;
  for (int r = 0; r < 4; ++r) d.projection[r][r] = 1;
  d.viewport_width = 640;
  d.viewport_height = 528;
  d.depth_far = 1;
  d.scissor_width = 640;
  d.scissor_height = 528;
  return d;
}

// An RGBA8 texture of w x h in guest memory at `address` (4 x 4 blocks of 64 bytes).
inline GcWiiNativeTexture rgba8_texture(u32 address, u32 w, u32 h) {
  const u32 blocks = ((w + 3) / 4) * ((h + 3) / 4);
  return {address, blocks * 64, 6, w, h, 0, 0, 0, 0, 0, 0};
}

}  // namespace native_test
