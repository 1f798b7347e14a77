/*
 * Takes one captured draw at a time, has it matched with a draw of the previous frame, and fills
 * the step slots with what the matched constants cannot carry. Control runs through blend_draw: it
 * clears the slots, calls match_draw, appends the draw's pixel constants and vertex data to the
 * current frame's pools, and then blends against the data the matched record points to in the
 * previous frame's pools. The accessors at the end read those slots and the shared match state, so
 * they speak for the latest blend_draw call alone.
 */
#include "renderer/gxcore/interpolation/blend_draw.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "renderer/gxcore/interpolation/affine.hpp"
#include "renderer/gxcore/interpolation/frame_store.hpp"
#include "renderer/gxcore/interpolation/matching.hpp"
#include "renderer/gxcore/interpolation/state.hpp"
#include "renderer/gxcore/interpolation/step_slots.hpp"

namespace orlith::gfx::frame_interp {

namespace {

using gxnative::gxcore::Vec4i;

// In texture widths per coordinate, the limit itself included: 0.1 to 0.6 is near the edge of what
// blends, while 0.9 to 0.1 is a move of 0.8 and counts as a wrap.
constexpr double kTexcoordWrap = 0.5;

// Slots at or beyond frame_steps() are not written by the current draw and may hold an earlier
// draw's data.
bool in_steps(int step) { return step >= 0 && step < frame_steps(); }

// The colour registers, constant colours and fog colour blend as integers; everything else of the pixel
// constants keeps its current value.
template <typename Visit>
void for_colour_registers(const PixelShaderConstants& a, const PixelShaderConstants& b, PixelShaderConstants* out,
                          Visit visit) {
  for (std::size_t r = 0; r < a.colors.size(); ++r) visit(a.colors[r], b.colors[r], out ? &out->colors[r] : nullptr);
  for (std::size_t r = 0; r < a.kcolors.size(); ++r) {
    visit(a.kcolors[r], b.kcolors[r], out ? &out->kcolors[r] : nullptr);
  }
  visit(a.fogcolor, b.fogcolor, out ? &out->fogcolor : nullptr);
}

// The first pass only compares, which is why it hands over no output. With equal colours havePixel
// stays false, as blend_draw left it, and blended_pixel gives null.
void blend_pixels(const PixelShaderConstants& previous, const PixelShaderConstants& current) {
  bool differs = false;
  for_colour_registers(previous, current, nullptr,
                       [&](const Vec4i& p, const Vec4i& c, Vec4i*) { differs = differs || p != c; });
  if (!differs) return;
  StepSlots& slots = step_slots();
  for (int s = 0; s < frame_steps(); ++s) {
    PixelShaderConstants& out = slots.pixel[static_cast<std::size_t>(s)];
    // The whole record is copied first, because the visit below writes nothing but the colours.
    out = current;
    const double t = step_weight(s);
    for_colour_registers(previous, current, &out, [&](const Vec4i& p, const Vec4i& c, Vec4i* o) {
      for (std::size_t i = 0; i < 4; ++i) (*o)[i] = lerp_int(p[i], c[i], t);
    });
  }
  slots.havePixel = true;
}

// Stores the constants, sharing the pool's last entry when the bytes are equal. Only that last
// entry is compared, so a run of A, A, B, A takes three entries. It reads the match from the match
// state and so has to run after match_draw.
void record_pixels(StorePools& pools, Record& record, const PixelShaderConstants& pixel) {
  if (pools.pixels.empty() || std::memcmp(&pools.pixels.back(), &pixel, sizeof pixel) != 0) {
    pools.pixels.push_back(pixel);
  }
  record.pixelIndex = static_cast<std::uint32_t>(pools.pixels.size() - 1);
  const Record* previous = match_state().match.record;
  if (previous == nullptr || previous->pixelIndex == kNoEntry) return;
  blend_pixels(frame_store().previous().pixels[previous->pixelIndex], pixel);
}

// One matched draw's vertices at both ends of the blend. The pointers are borrowed, `before` from
// the previous frame's pool and `after` from the draw input, with 3 x count floats each. A null
// motion means the blend runs straight from m0 to m1.
struct VertexBlend {
  const float* before = nullptr;
  const float* after = nullptr;
  std::size_t count = 0;
  Mat34f m0{}, m1{};
  const Motion* motion = nullptr;
  bool tagged = false;
};

// The vertex that, drawn with `target`, lands where the previous and current world positions meet at weight
// t. False with `out` emptied when the target does not invert or a vertex jumped too far; false with `out`
// filled when nothing moved.
bool blend_positions(const VertexBlend& b, int step, const Mat34f& target, double t, std::vector<float>& out) {
  Mat34d undo;
  if (!affine_inverse(target, undo)) {
    out.clear();
    return false;
  }
  Mat34d from, to, to_world = to_double(b.m1);
  if (b.motion == nullptr) {
    from = compose(undo, b.m0);
    to = compose(undo, b.m1);
  } else {
    // With a motion, the current vertex is first taken back through the motion's inverse, so both
    // ends lie in the previous eye space and differ only by the object's own movement. The step's
    // partial motion then carries both to the step's eye space, and `undo` to the target's model
    // space. An object at rest under a moving camera thus has w0 and w1 nearly equal.
    const Mat34d& s = b.motion->steps[static_cast<std::size_t>(std::clamp(step, 0, kMaxSteps - 1))];
    const Mat34d moved_back = compose(undo, s);
    to_world = compose(b.motion->inverse, b.m1);
    from = compose(moved_back, b.m0);
    to = compose(moved_back, to_world);
  }
  out.resize(3 * b.count);
  bool moved = false;
  for (std::size_t v = 0; v < b.count; ++v) {
    const float* p0 = b.before + 3 * v;
    const float* p1 = b.after + 3 * v;
    const Vec3d w0 = apply_point(b.m0, p0);
    const Vec3d w1 = apply_point(to_world, p1);
    const double reach = length(w0);
    // At a distance of 1000 from the eye an untagged vertex may move 300 units and a tagged one
    // 800.
    const double limit = b.tagged ? 0.5 * reach + 300 : 0.2 * reach + 100;
    // Written as a negated comparison so that a NaN distance is refused too.
    if (!(length({w1[0] - w0[0], w1[1] - w0[1], w1[2] - w0[2]}) <= limit)) {
      out.clear();
      return false;
    }
    const Vec3d a = apply_point(from, p0);
    const Vec3d c = apply_point(to, p1);
    const double size = std::sqrt(double{p1[0]} * p1[0] + double{p1[1]} * p1[1] + double{p1[2]} * p1[2]);
    // For a vertex 1000 units from its model's origin this is about 1 when tagged and 0.0012 when
    // not. It decides only the return value; the position is written either way.
    const double tolerance = b.tagged ? (size + 1) * 0.001 : size * 2e-7 + 0.001;
    for (int k = 0; k < 3; ++k) {
      const double o = a[k] + (c[k] - a[k]) * t;
      out[3 * v + static_cast<std::size_t>(k)] = static_cast<float>(o);
      if (std::abs(o - double{p1[k]}) > tolerance) moved = true;
    }
  }
  return moved;
}

// Blends the texture coordinates set by set; a set that moved by more than half a texture in some vertex
// wrapped around a scroll and keeps its current values.
bool blend_texcoords(const float* before, const std::vector<float>& after, std::size_t count, std::uint8_t mask) {
  // Each bit of the mask is one set of two floats, interleaved per vertex. A mask with two bits
  // gives a stride of 4, so the second set of vertex 3 begins at float 3 * 4 + 2 = 14.
  const std::size_t sets = static_cast<std::size_t>(std::popcount(mask));
  const std::size_t stride = 2 * sets;
  StepSlots& slots = step_slots();
  // Every step starts from the current values, which is what a skipped set keeps.
  for (int s = 0; s < frame_steps(); ++s)
    slots.texcoords[static_cast<std::size_t>(s)].assign(after.begin(), after.end());
  bool changed = false;
  for (std::size_t set = 0; set < sets; ++set) {
    bool smooth = true;
    for (std::size_t v = 0; v < count && smooth; ++v) {
      for (std::size_t c = 0; c < 2; ++c) {
        const float p = before[v * stride + 2 * set + c], q = after[v * stride + 2 * set + c];
        if (!std::isfinite(p) || !std::isfinite(q) || !(std::abs(double{q} - double{p}) <= kTexcoordWrap))
          smooth = false;
      }
    }
    if (!smooth) continue;
    for (std::size_t v = 0; v < count; ++v) {
      for (std::size_t c = 0; c < 2; ++c) {
        const std::size_t at = v * stride + 2 * set + c;
        const double p = before[at], q = after[at];
        // Smaller differences are still written below, but alone they do not make the draw count
        // as changed.
        if (std::abs(q - p) > (std::abs(q) + 1) * 1e-7) changed = true;
        for (int s = 0; s < frame_steps(); ++s) {
          slots.texcoords[static_cast<std::size_t>(s)][at] = static_cast<float>(p + step_weight(s) * (q - p));
        }
      }
    }
  }
  return changed;
}

}  // namespace

VertexShaderConstants* blend_draw(const DrawInput& in, const VertexShaderConstants& current, bool same,
                                  const PixelShaderConstants* pixel) {
  MatchState& ms = match_state();
  StepSlots& slots = step_slots();
  // Cleared ahead of every return below, so that a draw without a blend does not show the previous
  // draw's results.
  slots.havePositions = false;
  slots.havePixel = false;
  slots.texcoordMask = 0;
  ms.match = {};
  // These two are set for the length of match_draw only and put back right after it.
  ms.currentTagged = in.tagged;
  ms.currentAge = in.tagged ? in.age : 0;
  FrameStore& store = frame_store();
  StorePools& pools = store.current();
  const std::size_t records_before = pools.records.size();

  VertexShaderConstants* result = match_draw(in.key, in.matrixRows, current, same,
                                             in.haveSamples ? &in.samples : nullptr, in.screen ? &in : nullptr);
  ms.currentTagged = false;
  ms.currentAge = 0;
  // No new record means there is nothing to attach vertex data to.
  if (pools.records.size() == records_before) return result;
  Record& record = pools.records.back();
  if (pixel != nullptr) record_pixels(pools, record, *pixel);
  // The vertex blend uses a single position matrix for the whole draw, so a draw with matrixRows
  // set takes no part in it.
  if (in.positions.empty() || in.matrixRows != 0) return result;

  // Whole vertices only: 10 floats give 3 vertices, and 9 floats are stored.
  const std::size_t vertices = in.positions.size() / 3;
  // Taken before the insert, so it names the first new vertex. This index counts vertices, while
  // texcoordStart counts floats.
  record.firstVertex = static_cast<std::uint32_t>(pools.positions.size() / 3);
  record.vertexCount = static_cast<std::uint32_t>(vertices);
  pools.positions.insert(pools.positions.end(), in.positions.begin(), in.positions.begin() + 3 * vertices);
  const std::size_t texcoord_floats = vertices * 2 * static_cast<std::size_t>(std::popcount(in.texcoordMask));
  if (in.texcoordMask != 0 && in.texcoords.size() == texcoord_floats) {
    record.texcoordMask = in.texcoordMask;
    record.texcoordStart = static_cast<std::uint32_t>(pools.texcoords.size());
    pools.texcoords.insert(pools.texcoords.end(), in.texcoords.begin(), in.texcoords.end());
  }

  const Record* previous = ms.match.record;
  // Vertices are paired by index, which means nothing unless both draws have the same number.
  if (previous == nullptr || previous->firstVertex == kNoEntry || previous->vertexCount != vertices) return result;
  const StorePools& before = store.previous();
  if (std::size_t{previous->firstVertex} * 3 + 3 * vertices > before.positions.size()) return result;

  VertexBlend vb;
  vb.before = before.positions.data() + std::size_t{previous->firstVertex} * 3;
  vb.after = in.positions.data();
  vb.count = vertices;
  vb.m0 = position_matrix(before.constants.head(previous->constantsIndex));
  vb.m1 = position_matrix(current);
  vb.motion = ms.match.motion;
  vb.tagged = in.tagged;
  const bool unmoved = std::memcmp(vb.before, vb.after, 3 * vertices * sizeof(float)) == 0;
  if ((in.tagged || !unmoved) && frame_steps() >= 1) {
    bool any = false;
    for (int s = 0; s < frame_steps(); ++s) {
      // The matrix this step will really be drawn with: the blended one if match_draw gave any,
      // otherwise the current one. The positions are solved against it.
      const Mat34f target = result != nullptr ? position_matrix(ms.blended[static_cast<std::size_t>(s)]) : vb.m1;
      std::vector<float>& slot = slots.positions[static_cast<std::size_t>(s)];
      const bool moved = blend_positions(vb, s, target, step_weight(s), slot);
      // A false return has two meanings, told apart by the slot's size: full when nothing moved,
      // empty when the blend was refused. One refused step gives up the whole draw, with
      // havePositions still false.
      if (!moved && slot.size() != 3 * vertices) return result;
      any = any || moved;
    }
    // One moved step is enough, since the slots of the unmoved steps are filled as well.
    slots.havePositions = any;
    if (any) {
      count(Counter::positions);
      if (in.screen && result == nullptr) count(Counter::blended);
    }
  }

  // The mask fixes the float layout, so two different masks cannot be compared float by float.
  if (previous->texcoordStart == kNoEntry || record.texcoordStart == kNoEntry ||
      previous->texcoordMask != record.texcoordMask) {
    return result;
  }
  if (std::size_t{previous->texcoordStart} + texcoord_floats > before.texcoords.size()) return result;
  const float* prev_t = before.texcoords.data() + previous->texcoordStart;
  if (std::memcmp(prev_t, in.texcoords.data(), texcoord_floats * sizeof(float)) == 0) return result;
  if (blend_texcoords(prev_t, in.texcoords, vertices, record.texcoordMask)) {
    slots.texcoordMask = record.texcoordMask;
    if (result == nullptr) count(Counter::blended);
  }
  return result;
}

VertexShaderConstants* blend_draw(std::uint64_t key, std::uint64_t matrix_rows, const VertexShaderConstants& current,
                                  bool same) {
  DrawInput input;
  input.key = key;
  input.matrixRows = matrix_rows;
  return blend_draw(input, current, same, nullptr);
}

// Clamps instead of returning null and does not check that the last draw was blended; the caller
// goes by blend_draw's result.
VertexShaderConstants* blended_step(int step) {
  return &match_state().blended[static_cast<std::size_t>(std::clamp(step, 0, kMaxSteps - 1))];
}

// The pointer leads into a vector that the next blend_draw may resize or overwrite.
const float* blended_positions(int step) {
  if (!step_slots().havePositions || !in_steps(step)) return nullptr;
  return step_slots().positions[static_cast<std::size_t>(step)].data();
}

const float* blended_texcoords(int step) {
  if (step_slots().texcoordMask == 0 || !in_steps(step)) return nullptr;
  return step_slots().texcoords[static_cast<std::size_t>(step)].data();
}

std::uint8_t blended_texcoord_mask() { return step_slots().texcoordMask; }

const PixelShaderConstants* blended_pixel(int step) {
  if (!step_slots().havePixel || !in_steps(step)) return nullptr;
  return &step_slots().pixel[static_cast<std::size_t>(step)];
}

bool last_blend_repeated() { return match_state().blendRepeated; }

}  // namespace orlith::gfx::frame_interp
