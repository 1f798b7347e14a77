// One draw being matched, as the entry of matching hands it to the searches for its counterpart.
#pragma once

#include <array>
#include <cstdint>

#include "renderer/gxcore/interpolation/draw_input.hpp"
#include "renderer/gxcore/interpolation/frame_store.hpp"
#include "renderer/gxcore/interpolation/matching.hpp"

namespace orlith::gfx::frame_interp {

struct Offer {
  std::uint64_t key = 0;  // as stored: orthographic draws have their own key space
  std::uint64_t rows = 0;
  const VertexShaderConstants* current = nullptr;
  bool same = false;
  std::uint64_t serial = 0;
  bool perspective = false;
  std::array<float, 3> anchor{};
  std::uint32_t constantsIndex = 0;
  bool pooledExactly = false;    // the pooled entry was compared with these constants or copied from them
  ConstantsPool::Source source;  // where the entry keeps its parts
  std::size_t recordIndex = 0;   // in the current store
  std::uint32_t occurrence = 0;  // draws with the key offered before this one in the frame
  KeyState* keyState = nullptr;
  FrameStore::Run run;  // the previous records with the key
  const std::array<float, 9>* samples = nullptr;

  // The pooled entry known to hold the current constants, or null.
  const ConstantsPool::Source* pooled() const { return pooledExactly ? &source : nullptr; }
};

// Counterparts of a screen sprite, nearest on screen of similar size.
VertexShaderConstants* match_sprite(const Offer& offer, const DrawInput& sprite);
// Counterparts of every other draw with previous records under its key.
VertexShaderConstants* match_counterpart(const Offer& offer);
// A draw without counterpart blended as standing still under the camera's motion, when there is one.
VertexShaderConstants* match_stood_still(const Offer& offer);

// Memo tests shared by the searches.
bool memo_hits(const Offer& offer, std::uint32_t kind, const void* previous, const Motion* motion, std::uint64_t rows);
void set_outcome(const char* outcome);
// Blends every in-between step of the pair into the step slots and returns the first. `pooled`: the
// current record's pooled entry, or null; `diff`: the difference of the two records when the caller knows
// it already.
VertexShaderConstants* blend_steps(const VertexShaderConstants& from, const VertexShaderConstants& to,
                                   std::uint64_t rows, const ConstantsPool::Source* pooled,
                                   const ConstantsDiff* diff = nullptr);

inline bool is_perspective(const VertexShaderConstants& c) { return !(c.projection[3][2] == 0.0f); }
inline bool is_perspective(const ConstantsHead& c) { return !(c.projection[3][2] == 0.0f); }

}  // namespace orlith::gfx::frame_interp
