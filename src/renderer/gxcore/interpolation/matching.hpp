// Matching of each offered draw with its counterpart in the previous game frame: the draw is entered into
// the frame store, its counterpart is sought among the previous draws of the same key (by order, by the
// key's cursor, through the grid of carried copies, or by a scan), and when the pair is plausible one blended
// vertex-shader constants record is filled per in-between step.
#pragma once

#include <array>
#include <cstdint>

#include "renderer/gxcore/interpolation/camera_motion.hpp"
#include "renderer/gxcore/interpolation/constants_pool.hpp"
#include "renderer/gxcore/interpolation/draw_input.hpp"
#include "renderer/gxcore/interpolation/matrix_math.hpp"
#include "renderer/gxcore/interpolation/record.hpp"
#include "renderer/orlith/frame/frame_interp.hpp"

namespace orlith::gfx::frame_interp {

// What the last match found: the previous record, the previous constants blended from (the record's own,
// or those moved by the draw's vertex motion), and the motion of a relative blend. The record's own
// constants are put together in the previous pool's one buffer, so `constants` holds only until that pool
// is asked for another entry.
struct Match {
  const Record* record = nullptr;
  const VertexShaderConstants* constants = nullptr;
  const Motion* motion = nullptr;
};

// The blend of the call just before, kept so that a run of draws with the same constants and the same
// counterpart blends once.
struct BlendMemo {
  enum Kind : std::uint32_t { kPair = 0, kOwnMotion = 1, kNewInView = 2, kStoodStill = 3 };
  std::uint64_t serial = 0;  // 0: none
  std::uint32_t kind = kPair;
  const void* previous = nullptr;  // previous constants, or the camera motion for the last two kinds
  const Motion* motion = nullptr;
  std::uint64_t generation = 0;
  std::uint64_t rows = 0;
  bool identical = false;
};

struct MatchState {
  std::uint64_t drawSerial = 0;
  std::uint64_t pooledSerial = 0;
  BlendMemo memo;
  Match match;
  bool blendRepeated = false;
  // Set by the blending for the length of one match.
  bool currentTagged = false;
  std::uint32_t currentAge = 0;
  std::array<VertexShaderConstants, kMaxSteps> blended{};
  // What each of those holds of the pooled record it was blended towards.
  std::array<SlotSource, kMaxSteps> blendedSources{};
  VertexShaderConstants movedPrevious{};
  VertexShaderConstants stoodBefore{};
};

MatchState& match_state();

// Offers one draw. `samples`: its three sample positions, or null; `sprite`: its capture when it is a screen
// sprite, else null. Returns the first of frame_steps() blended constants, or null when the in-between
// frames draw it with its current constants.
VertexShaderConstants* match_draw(std::uint64_t key, std::uint64_t rows, const VertexShaderConstants& current,
                                  bool same, const std::array<float, 9>* samples, const DrawInput* sprite);

}  // namespace orlith::gfx::frame_interp
