/*
 * Gives a draw plan the 64-bit key by which the same draw is found in the next game frame, and
 * captures the vertex data needed to match and blend it. The key comes from the first identity
 * that fits, from explicit scopes down to a hash of the whole payload, and the capture then
 * branches on the same predicates to choose what to copy. Key 0 means that the draw takes no part,
 * so a hash that comes out as 0 is turned into 1. The only state kept between calls is a
 * per-thread memo of the last small indexed key.
 */
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "renderer/gxcore/interpolation/draw_input.hpp"

namespace orlith::gfx::frame_interp {

namespace {

constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15ull;
constexpr std::uint8_t kTriangles = 0x90;
constexpr std::size_t kMaxKeyedTexcoordSets = 5;
// Rows from here on are left out of the mask, which also keeps the shift within 64 bits.
constexpr std::uint64_t kMatrixRowLimit = 62;

// Vertex item layout: position, colour 0, texture-coordinate sets.
constexpr std::size_t kItemPosition = 0;
constexpr std::size_t kItemColour = 4;
// Offsets count floats, not bytes: set k starts at 12 + 2k, so set 1 is floats 14 and 15.
constexpr std::size_t kItemTexcoord = 12;

std::uint64_t mix(std::uint64_t x) { return key_mix(x); }

// Keys compare bit patterns, so 0.0 and -0.0 give different keys.
std::uint64_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }
std::uint64_t nonzero(std::uint64_t key) { return key == 0 ? 1 : key; }

// The plan's fields under the names the keying rules use.
std::uint32_t tag_of(const DrawPlan& p) { return p.raw.trace[0]; }
std::uint32_t age_of(const DrawPlan& p) { return p.raw.trace[1]; }
std::uint32_t scope1_of(const DrawPlan& p) { return p.raw.trace[2]; }
std::uint32_t scope2_of(const DrawPlan& p) { return p.raw.trace[3]; }
bool direct(const DrawPlan& p) { return p.raw.direct != 0; }
// Counts the items present, which need not equal vertex_count; code that picks items by
// vertex_count checks this first.
std::size_t item_count(const DrawPlan& p) { return p.vertex_items.size() / gxnative::gxcore::kPlanVertexFloats; }
const float* item(const DrawPlan& p, std::size_t i) {
  return p.vertex_items.data() + i * gxnative::gxcore::kPlanVertexFloats;
}
bool carries_matrix_index(const DrawPlan& p) { return p.pipeline_key.shader.has_pos_mtx_idx != 0; }
float projection_w_of_z(const DrawPlan& p) { return p.vertex.projection[3][2]; }
std::uint64_t slot_mask(const DrawPlan& p) { return p.texture_mask; }

// The first bound texture: the lowest present slot when slots are in use, else the single texture.
std::uint64_t texture_address(const DrawPlan& p) {
  // A mask whose set bits all lie past the end of the array falls through to the single texture.
  if (p.texture_mask != 0) {
    for (std::size_t s = 0; s < p.textures.size(); ++s) {
      if ((p.texture_mask >> s) & 1u) return p.textures[s].texture.guest_address;
    }
  }
  return p.texture.guest_address;
}

bool item_count_blendable(const DrawPlan& p) {
  const std::size_t n = item_count(p);
  return n >= 1 && n <= kMaxBlendedVertices;
}

// Positions stay out of the key, so a sprite that moves across the screen is still matched. Its
// texture coordinates and the first three colour components must stay the same bit for bit.
std::uint64_t sprite_key(const DrawPlan& p, std::uint64_t m) {
  if (!item_count_blendable(p)) return 0;
  m = mix(m ^ 0x53435245454eull);
  const std::size_t sets = std::min<std::size_t>(p.pipeline_key.shader.num_tex_gens, kMaxKeyedTexcoordSets);
  for (std::size_t i = 0; i < item_count(p); ++i) {
    const float* v = item(p, i);
    for (std::size_t k = 0; k < sets; ++k) {
      m = mix(m ^ bits(v[kItemTexcoord + 2 * k]));
      m = mix(m ^ bits(v[kItemTexcoord + 2 * k + 1]));
    }
    for (std::size_t c = 0; c < 3; ++c) m = mix(m ^ bits(v[kItemColour + c]));
  }
  return nonzero(m);
}

// The vertex count times the stride must cover the payload exactly, compared without wrapping around: a
// 32-bit product that wraps would walk the index sequence far past the payload.
bool indexed_keyable(const DrawPlan& p) {
  const std::uint64_t stride = p.raw.pos_mtx_stride;
  const std::uint64_t offset = p.raw.pos_mtx_offset;
  const std::uint64_t width = p.raw.pos_mtx_width;
  // These conditions keep each index read inside the payload: 3 vertices of stride 8, offset 6 and
  // width 2 end with bytes 22 and 23 of 24. They also rule out a stride of 0.
  return item_count_blendable(p) && !carries_matrix_index(p) && (width == 1 || width == 2) &&
         stride >= offset + width && std::uint64_t{p.vertex_count} * stride == p.raw.payload_bytes;
}

// The last indexed key worked out on this thread and everything it was worked out from. Copies of one mesh
// are drawn one after another with the same payload: comparing the payload is much cheaper than hashing its
// index sequence again, a chain of multiplications each waiting for the one before. Nothing runs when its
// thread ends: on Windows a thread's storage is freed before its destructors run.
constexpr std::size_t kMemoBytes = 1024;
// A key of 0 marks the memo as empty, which works because finished keys are never 0.
struct IndexedMemo {
  std::uint64_t start = 0, key = 0;
  std::uint32_t count = 0, offset = 0, stride = 0, width = 0;
  std::array<std::uint8_t, kMemoBytes> payload;
};
static_assert(std::is_trivially_destructible_v<IndexedMemo>);
thread_local IndexedMemo t_indexed;

// Only the matrix indices of the vertices are hashed, so meshes that differ in other payload bytes
// alone share a key. The memo compares the whole payload, which is stricter than needed but cannot
// return a wrong key.
std::uint64_t indexed_key(const DrawPlan& p, std::uint64_t h) {
  std::uint64_t h2 = mix(h ^ (texture_address(p) << 32) ^ (slot_mask(p) << 24));
  const std::size_t size = p.raw.payload_bytes;
  IndexedMemo& memo = t_indexed;
  const bool memoable = size <= kMemoBytes;
  // Equal count and stride mean equal payload sizes, because indexed_keyable requires the size to
  // be their product. The memcmp thus compares payloads of one length.
  if (memoable && memo.key != 0 && memo.start == h2 && memo.count == p.vertex_count &&
      memo.offset == p.raw.pos_mtx_offset && memo.stride == p.raw.pos_mtx_stride && memo.width == p.raw.pos_mtx_width &&
      std::memcmp(memo.payload.data(), p.raw.vertex_bytes, size) == 0) {
    return memo.key;
  }
  const std::uint64_t start = h2;
  const std::uint8_t* bytes = p.raw.vertex_bytes + p.raw.pos_mtx_offset;
  for (std::uint32_t i = 0; i < p.vertex_count; ++i) {
    const std::uint8_t* at = bytes + static_cast<std::size_t>(i) * p.raw.pos_mtx_stride;
    // Two-byte indices are read high byte first: 0x01, 0x02 gives 258.
    const std::uint64_t x = p.raw.pos_mtx_width == 1 ? at[0] : (std::uint64_t{at[0]} << 8 | at[1]);
    std::uint64_t a = x * 0xff51afd7ed558ccdull;
    a ^= a >> 33;
    a *= 0xc4ceb9fe1a85ec53ull;
    a ^= a >> 33;
    // Multiplying after each step makes the order of the indices count, not just which ones occur.
    h2 = (h2 ^ a) * kGolden;
  }
  const std::uint64_t key = nonzero(h2);
  if (memoable) {
    memo.start = start;
    memo.key = key;
    memo.count = p.vertex_count;
    memo.offset = p.raw.pos_mtx_offset;
    memo.stride = p.raw.pos_mtx_stride;
    memo.width = p.raw.pos_mtx_width;
    std::memcpy(memo.payload.data(), p.raw.vertex_bytes, size);
  }
  return key;
}

// Hashes each payload byte. Words are built by shifts, so neither the alignment of the payload nor
// the byte order of the machine affects the key.
std::uint64_t payload_key(const DrawPlan& p, std::uint64_t h) {
  const std::uint8_t* bytes = p.raw.vertex_bytes;
  const std::size_t size = p.raw.payload_bytes;
  std::uint64_t s = h;
  std::size_t at = 0;
  for (; at + 8 <= size; at += 8) {
    std::uint64_t w = 0;
    for (std::size_t b = 0; b < 8; ++b) w |= std::uint64_t{bytes[at + b]} << (8 * b);
    s = (s ^ mix(w)) * kGolden;
  }
  // A payload of 20 bytes gives two words and a tail of n = 4. Mixing in n tells a tail of zero
  // bytes from no tail.
  const std::uint64_t n = size - at;
  std::uint64_t t = 0;
  for (std::size_t b = 0; b < n; ++b) t |= std::uint64_t{bytes[at + b]} << (8 * b);
  return nonzero(mix(s ^ n ^ t));
}

}  // namespace

// Each step can be undone, so different inputs never collide here; 0 stays 0, which is one reason
// for nonzero.
std::uint64_t key_mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  return x;
}

bool is_screen_sprite(const DrawPlan& p) {
  // A zero here means that depth does not enter w, so there is no perspective divide by depth.
  const float w = projection_w_of_z(p);
  return direct(p) && w == 0.0f && p.pipeline_key.depth_test == 0 && p.pipeline_key.depth_write == 0;
}

std::uint64_t draw_key(const DrawPlan& p) {
  if (p.raw.vertex_bytes == nullptr || p.raw.payload_bytes == 0) return 0;
  const bool screen = is_screen_sprite(p);
  // A scope replaces what the draw contains: count, format and texture are left out, so a scoped
  // draw keeps its key when its geometry changes. Screen sprites ignore scopes and are keyed by
  // content.
  if (!screen && scope2_of(p) != 0) {
    return nonzero(mix((std::uint64_t{scope1_of(p)} << 8) ^ (std::uint64_t{scope2_of(p)} << 40) ^ 0x5c0a));
  }
  const std::uint64_t format = p.raw.vertex_format;
  // Untagged triangles in perspective are keyed without their vertex count or payload size, so a
  // batch that grows or shrinks between frames still matches.
  if (direct(p) && tag_of(p) == 0 && p.raw.primitive == kTriangles && texture_address(p) != 0 &&
      projection_w_of_z(p) != 0.0f) {
    return nonzero(mix((slot_mask(p) << 48) ^ (texture_address(p) << 16) ^ (format << 8) ^ 0xb7e));
  }
  const std::uint64_t h = mix(std::uint64_t{p.vertex_count} ^ (format << 32) ^ (std::uint64_t{p.raw.primitive} << 40) ^
                              (std::uint64_t{p.raw.payload_bytes} << 48));
  if (direct(p)) {
    std::uint64_t m = mix(h ^ (texture_address(p) << 8) ^ (slot_mask(p) << 40) ^ 0xd1);
    if (screen) return sprite_key(p, m);
    // Without a tag, the key rests on layout and texture alone, and several draws in a frame may
    // share it.
    if (tag_of(p) != 0) m = mix(m ^ (std::uint64_t{tag_of(p)} << 20) ^ 0x7a6);
    return nonzero(m);
  }
  if (indexed_keyable(p)) return indexed_key(p, h);
  return payload_key(p, h);
}

// The row is the first byte of each vertex. Vertices with 0, 3 and 3 give the mask 9, bits 0 and
// 3.
std::uint64_t used_matrix_rows(const DrawPlan& p) {
  std::uint64_t rows = 0;
  const std::size_t stride = p.raw.pos_mtx_stride;
  // A stride of 0 would keep the loop below from ending.
  if (!carries_matrix_index(p) || p.raw.vertex_bytes == nullptr || stride == 0 || p.raw.payload_bytes == 0) {
    return rows;
  }
  for (std::size_t at = 0; at < p.raw.payload_bytes; at += stride) {
    const std::uint64_t row = p.raw.vertex_bytes[at];
    if (row < kMatrixRowLimit) rows |= std::uint64_t{1} << row;
  }
  return rows;
}

bool may_blend_vertices(const DrawPlan& p) {
  if (!item_count_blendable(p) || carries_matrix_index(p)) return false;
  // A direct draw needs a tag, a scope or the screen-sprite form to be blended; an indexed one
  // passes here and is decided in blends_vertices.
  return !direct(p) || tag_of(p) != 0 || scope2_of(p) != 0 || is_screen_sprite(p);
}

bool blends_vertices(const DrawPlan& p, bool caller_flag) {
  if (!may_blend_vertices(p)) return false;
  if (!direct(p)) return caller_flag || (p.raw.second_blend & 0x1Fu) != 0;
  return true;
}

void capture_draw(const DrawPlan& p, DrawInput& in, bool caller_flag) {
  // A plan drawn once a frame is cold: its payload and the vertex items sampled below are asked for together
  // rather than each after the one before.
  if (p.raw.vertex_bytes != nullptr) {
    const std::size_t size = std::min<std::size_t>(p.raw.payload_bytes, kMemoBytes);
    for (std::size_t at = 0; at < size; at += 64) __builtin_prefetch(p.raw.vertex_bytes + at);
  }
  if (p.vertex_count > 2 && item_count(p) >= p.vertex_count) {
    __builtin_prefetch(item(p, 0));
    __builtin_prefetch(item(p, p.vertex_count / 2));
    __builtin_prefetch(item(p, p.vertex_count - std::size_t{1}));
  }
  // The input may still hold an earlier draw, so each field is set or emptied before the first
  // return. The vectors keep their capacity for the next capture.
  in.key = draw_key(p);
  in.matrixRows = used_matrix_rows(p);
  in.haveSamples = false;
  in.positions.clear();
  in.texcoords.clear();
  in.texcoordMask = 0;
  in.tagged = false;
  in.age = 0;
  in.box = {};
  in.screen = is_screen_sprite(p);
  if (in.key == 0) return;

  const std::size_t n = item_count(p);
  auto copy_positions = [&] {
    in.positions.resize(3 * n);
    for (std::size_t i = 0; i < n; ++i) std::memcpy(&in.positions[3 * i], item(p, i) + kItemPosition, 3 * 4);
  };

  if (direct(p) || scope2_of(p) != 0) {
    // A plain direct draw leaves with its key and matrix rows only, so it has neither positions
    // nor samples.
    if (direct(p) && !in.screen && tag_of(p) == 0 && scope2_of(p) == 0) return;
    // Too many vertices do not cost a scoped or tagged draw its key; it only goes without
    // positions and stays untagged.
    if (!item_count_blendable(p)) return;
    copy_positions();
    if (!in.screen) {
      in.tagged = true;
      // A scope outranks a tag here as it does in draw_key, so the tag's age is dropped.
      in.age = scope2_of(p) != 0 ? 0 : age_of(p);
      return;
    }
    const auto& m = p.vertex.posnormalmatrix;
    double min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
    for (std::size_t i = 0; i < n; ++i) {
      const double x = in.positions[3 * i], y = in.positions[3 * i + 1], z = in.positions[3 * i + 2];
      const double sx = double{m[0][0]} * x + double{m[0][1]} * y + double{m[0][2]} * z + double{m[0][3]};
      const double sy = double{m[1][0]} * x + double{m[1][1]} * y + double{m[1][2]} * z + double{m[1][3]};
      // One corner that is not finite would spoil the box, so the whole draw is withdrawn by
      // setting its key back to 0.
      if (!std::isfinite(sx) || !std::isfinite(sy)) {
        in.key = 0;
        in.positions.clear();
        return;
      }
      min_x = std::min(min_x, sx);
      max_x = std::max(max_x, sx);
      min_y = std::min(min_y, sy);
      max_y = std::max(max_y, sy);
    }
    // Corners at x = 10 and x = 50 give centre 30 and width 40.
    in.box = {static_cast<float>((min_x + max_x) / 2), static_cast<float>((min_y + max_y) / 2),
              static_cast<float>(max_x - min_x), static_cast<float>(max_y - min_y)};
    return;
  }

  if (blends_vertices(p, caller_flag)) {
    copy_positions();
    // With mask 5, sets 0 and 2 are taken and each vertex adds four floats, set 0 before set 2.
    // Readers need the mask to find a set in the packed list.
    in.texcoordMask = static_cast<std::uint8_t>(p.raw.second_blend & 0x1Fu);
    in.texcoords.reserve(n * 2 * static_cast<std::size_t>(std::popcount(in.texcoordMask)));
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t k = 0; k < kMaxKeyedTexcoordSets; ++k) {
        if (!((in.texcoordMask >> k) & 1u)) continue;
        in.texcoords.push_back(item(p, i)[kItemTexcoord + 2 * k]);
        in.texcoords.push_back(item(p, i)[kItemTexcoord + 2 * k + 1]);
      }
    }
  }
  // At least three vertices make the picks distinct: 3 gives 0, 1, 2 and 10 gives 0, 5, 9. The
  // second test keeps the last pick inside the items.
  if (p.vertex_count > 2 && n >= p.vertex_count) {
    in.haveSamples = true;
    const std::size_t picks[3] = {0, p.vertex_count / 2, p.vertex_count - std::size_t{1}};
    for (std::size_t s = 0; s < 3; ++s) std::memcpy(&in.samples[3 * s], item(p, picks[s]) + kItemPosition, 3 * 4);
  }
}

}  // namespace orlith::gfx::frame_interp
