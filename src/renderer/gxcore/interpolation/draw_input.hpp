// What frame interpolation takes from one native draw plan for matching and blending, and how a plan is keyed
// so that the same draw is found again in the next game frame.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "renderer/orlith/native/draw_plan.hpp"

namespace orlith::gfx::frame_interp {

using gxnative::gxcore::DrawPlan;

// Most vertex items a draw may have for its vertices to be keyed, captured or blended on the processor.
inline constexpr std::size_t kMaxBlendedVertices = 1024;

struct DrawInput {
  std::uint64_t key = 0;         // 0: the draw takes no part
  std::uint64_t matrixRows = 0;  // bit r: some vertex names position-matrix row r
  bool haveSamples = false;
  std::array<float, 9> samples{};  // vertices 0, n/2 and n-1
  std::vector<float> positions;    // x, y, z per vertex item
  std::vector<float> texcoords;    // per vertex, the (u, v) of each set in the mask, lowest set first
  std::uint8_t texcoordMask = 0;
  bool tagged = false;  // identified by tag or scope rather than by its contents
  std::uint32_t age = 0;
  bool screen = false;         // a screen sprite
  std::array<float, 4> box{};  // centre x, centre y, width, height on screen
};

// The 64-bit finaliser every key is mixed with.
std::uint64_t key_mix(std::uint64_t x);

std::uint64_t draw_key(const DrawPlan& plan);
// Whether the plan's vertex items may be blended at all; the native path then decides the caller flag.
bool may_blend_vertices(const DrawPlan& plan);
bool blends_vertices(const DrawPlan& plan, bool caller_flag);
std::uint64_t used_matrix_rows(const DrawPlan& plan);
bool is_screen_sprite(const DrawPlan& plan);
void capture_draw(const DrawPlan& plan, DrawInput& input, bool caller_flag);

}  // namespace orlith::gfx::frame_interp
