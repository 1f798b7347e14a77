/*
 * Checks draw_key and capture_draw on hand-built plans: what enters the key of a draw, and what a
 * capture leaves in a DrawInput. A PlanBuilder holds both the plan and the payload bytes the plan
 * points into; a test shapes it as an indexed mesh or a screen sprite, then alters single fields.
 * Equal keys show that a difference is ignored, unequal keys that it counts. Key 0 means that the
 * draw takes no part. Some capture tests reuse one DrawInput, so contents left from before must be
 * replaced.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "renderer/gxcore/interpolation/draw_input.hpp"

namespace {

namespace fi = orlith::gfx::frame_interp;
using gxnative::gxcore::DrawPlan;
using gxnative::gxcore::kPlanVertexFloats;

constexpr std::uint32_t kTriangles = 0x90;

// A plan of `n` vertex items at (i, 2i, 3i) with texture coordinates (0.1 k, 0.2 k) per set k, an identity
// position matrix and a perspective projection.
struct PlanBuilder {
  DrawPlan plan;
  std::vector<std::uint8_t> payload;

  explicit PlanBuilder(std::size_t n) {
    plan.vertex_items.assign(n * kPlanVertexFloats, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
      float* v = plan.vertex_items.data() + i * kPlanVertexFloats;
      v[0] = static_cast<float>(i);
      v[1] = static_cast<float>(2 * i);
      v[2] = static_cast<float>(3 * i);
      for (int k = 0; k < 5; ++k) {
        // Sets start at float 12, two floats each, and the vertex number is added to the set
        // number: set 2 of vertex 1 sits at floats 16 and 17 and holds 0.3 and 0.6.
        v[12 + 2 * k] = 0.1f * static_cast<float>(k + i);
        v[13 + 2 * k] = 0.2f * static_cast<float>(k + i);
      }
    }
    plan.vertex_count = static_cast<std::uint32_t>(n);
    plan.raw.primitive = kTriangles;
    plan.raw.vertex_format = 2;
    auto& m = plan.vertex.posnormalmatrix;
    m[0] = {1, 0, 0, 0};
    m[1] = {0, 1, 0, 0};
    m[2] = {0, 0, 1, 0};
    // This bottom row makes w = -z, a perspective projection; sprite() replaces it with (0, 0, 0,
    // 1), where w stays 1.
    plan.vertex.projection[3] = {0, 0, -1, 0};
    plan.pipeline_key.depth_test = 1;
    plan.pipeline_key.depth_write = 1;
  }
  // Packed vertices of `stride` bytes whose position index (one byte at offset 1) is `first + i`.
  PlanBuilder& indexed(std::uint8_t first, std::uint32_t stride = 4) {
    // The filler gives the bytes around the index a fixed value, so two builders with the same
    // arguments have equal payloads. The stride must be at least 2 for the index at offset 1 to
    // stay inside its vertex.
    payload.assign(plan.vertex_count * stride, 0xEE);
    for (std::uint32_t i = 0; i < plan.vertex_count; ++i)
      payload[i * stride + 1] = static_cast<std::uint8_t>(first + i);
    plan.raw.pos_mtx_stride = stride;
    plan.raw.pos_mtx_offset = 1;
    plan.raw.pos_mtx_width = 1;
    attach();
    return *this;
  }
  PlanBuilder& sprite() {
    plan.raw.direct = 1;
    plan.vertex.projection[3] = {0, 0, 0, 1};
    plan.pipeline_key.depth_test = 0;
    plan.pipeline_key.depth_write = 0;
    plan.pipeline_key.shader.num_tex_gens = 1;
    payload.assign(plan.vertex_count * 12u, 0x11);
    attach();
    return *this;
  }
  // The plan keeps a bare pointer into the payload, so this must run again after each assign,
  // which may move or resize the bytes. Changing a byte in place needs no new call.
  void attach() {
    plan.raw.vertex_bytes = payload.data();
    plan.raw.payload_bytes = static_cast<std::uint32_t>(payload.size());
  }
  float* item(std::size_t i) { return plan.vertex_items.data() + i * kPlanVertexFloats; }
};

TEST(DrawKey, PlanWithoutPayloadTakesNoPart) {
  PlanBuilder b(4);
  b.sprite();
  b.plan.raw.vertex_bytes = nullptr;
  fi::DrawInput in;
  // Positions left from an earlier draw must be gone after a capture that gives key 0, while the
  // screen flag is still set from the plan.
  in.positions = {1, 2, 3};
  fi::capture_draw(b.plan, in, true);
  EXPECT_EQ(in.key, 0u);
  EXPECT_TRUE(in.positions.empty());
  EXPECT_FALSE(in.haveSamples);
  EXPECT_TRUE(in.screen);
}

TEST(DrawKey, IndexedMeshKeysOnItsIndexSequence) {
  PlanBuilder a(6), b(6);
  a.indexed(10);
  b.indexed(10);
  for (std::size_t i = 0; i < 6; ++i) b.item(i)[0] += 50.0f;  // moved vertices, same indices
  b.payload[0] = 0x00;                                        // other bytes besides the index
  const std::uint64_t key = fi::draw_key(a.plan);
  EXPECT_NE(key, 0u);
  EXPECT_EQ(fi::draw_key(b.plan), key);

  PlanBuilder c(6);
  c.indexed(11);
  EXPECT_NE(fi::draw_key(c.plan), key);
  PlanBuilder d(6);
  d.indexed(10);
  d.plan.texture.guest_address = 0x80123400;
  EXPECT_NE(fi::draw_key(d.plan), key);
}

// Copies of one mesh reuse the key of the draw before while nothing it was worked out from changed: a plan
// rewritten in place between two draws must be keyed afresh.
TEST(DrawKey, PlanRewrittenInPlaceIsKeyedAfresh) {
  // Each rewrite is applied to two builders. The fresh one is keyed only after the rewrite and
  // gives the expected key; the other is keyed, rewritten at the same addresses and keyed again,
  // so a reuse that compared only pointers and sizes would return the old key. The index entry
  // changes vertex 3, at byte 4 * 3 + 1 = 13.
  const std::vector<std::pair<const char*, void (*)(PlanBuilder&)>> rewrites = {
      {"index", [](PlanBuilder& b) { b.payload[4 * 3 + 1] = 0x40; }},
      {"offset", [](PlanBuilder& b) { b.plan.raw.pos_mtx_offset = 2; }},
      {"width", [](PlanBuilder& b) { b.plan.raw.pos_mtx_width = 2; }},
      {"texture", [](PlanBuilder& b) { b.plan.texture.guest_address = 0x80123400; }},
  };
  for (const auto& [what, rewrite] : rewrites) {
    SCOPED_TRACE(what);
    PlanBuilder fresh(6);
    fresh.indexed(10);
    rewrite(fresh);
    const std::uint64_t expected = fi::draw_key(fresh.plan);
    PlanBuilder a(6);
    a.indexed(10);
    const std::uint64_t before = fi::draw_key(a.plan);
    rewrite(a);
    EXPECT_EQ(fi::draw_key(a.plan), expected);
    EXPECT_NE(expected, before);
  }
}

TEST(DrawKey, UnindexedPayloadKeysOnEveryByte) {
  PlanBuilder a(3), b(3);
  a.indexed(0, 5);
  b.indexed(0, 5);
  a.plan.raw.pos_mtx_width = 3;  // no usable index: the raw payload is hashed, the odd tail too
  b.plan.raw.pos_mtx_width = 3;
  EXPECT_EQ(fi::draw_key(a.plan), fi::draw_key(b.plan));
  // Three vertices of 5 bytes make 15, so this last byte lies past the last whole 4 or 8 byte
  // word.
  b.payload.back() ^= 1;
  EXPECT_NE(fi::draw_key(a.plan), fi::draw_key(b.plan));
}

TEST(DrawKey, WrappedVertexCountDoesNotWalkPastThePayload) {
  PlanBuilder b(2);
  b.indexed(0, 2);                    // 4 bytes
  // The wrapped product equals the real payload size, so a bounds check done in 32 bits would pass
  // and the walk would run on past the four bytes.
  b.plan.vertex_count = 0x80000002u;  // times the stride of 2 wraps to 4 in 32 bits
  EXPECT_NE(fi::draw_key(b.plan), 0u);
}

TEST(DrawKey, ScreenSpriteKeysOnTexturingAndColourNotPosition) {
  PlanBuilder a(4);
  a.sprite();
  const std::uint64_t key = fi::draw_key(a.plan);
  EXPECT_NE(key, 0u);
  PlanBuilder moved(4);
  moved.sprite();
  for (std::size_t i = 0; i < 4; ++i) moved.item(i)[0] += 200.0f;
  moved.plan.vertex.posnormalmatrix[0][3] = 35.0f;
  EXPECT_EQ(fi::draw_key(moved.plan), key);

  PlanBuilder retextured(4);
  retextured.sprite();
  retextured.item(2)[13] += 0.5f;
  EXPECT_NE(fi::draw_key(retextured.plan), key);
  PlanBuilder recoloured(4);
  recoloured.sprite();
  recoloured.item(0)[6] = 0.25f;
  EXPECT_NE(fi::draw_key(recoloured.plan), key);
  // Sets beyond the shader key's count do not enter.
  PlanBuilder unused_set(4);
  unused_set.sprite();
  // Float 16 is the first of set 2, since (16 - 12) / 2 = 2, while the sprite's shader key counts
  // one set, floats 12 and 13.
  unused_set.item(1)[16] = 9.0f;
  EXPECT_EQ(fi::draw_key(unused_set.plan), key);

  PlanBuilder big(1025);
  big.sprite();
  EXPECT_EQ(fi::draw_key(big.plan), 0u);
}

// The two plans differ in vertex count, payload size and every payload byte, yet share a key
// because texture and vertex format agree; changing the format alone separates them.
TEST(DrawKey, DirectPerspectiveTexturedTrianglesKeyOnTextureAlone) {
  PlanBuilder a(3), b(9);
  for (PlanBuilder* p : {&a, &b}) {
    p->plan.raw.direct = 1;
    p->plan.texture.guest_address = 0x80400000;
    p->payload.assign(p->plan.vertex_count * 7u, static_cast<std::uint8_t>(p->plan.vertex_count));
    p->attach();
  }
  EXPECT_EQ(fi::draw_key(a.plan), fi::draw_key(b.plan));
  b.plan.raw.vertex_format = 3;
  EXPECT_NE(fi::draw_key(a.plan), fi::draw_key(b.plan));
}

TEST(DrawKey, ScopeIdentifiesTheDrawWhateverItsContents) {
  PlanBuilder a(3), b(5);
  a.indexed(0);
  b.indexed(40);
  a.plan.raw.trace = {0, 0, 7, 9};
  b.plan.raw.trace = {0, 0, 7, 9};
  EXPECT_EQ(fi::draw_key(a.plan), fi::draw_key(b.plan));
  b.plan.raw.trace[3] = 10;
  EXPECT_NE(fi::draw_key(a.plan), fi::draw_key(b.plan));

  fi::DrawInput in;
  a.plan.raw.trace[1] = 33;
  fi::capture_draw(a.plan, in, false);
  EXPECT_TRUE(in.tagged);
  EXPECT_EQ(in.age, 0u);  // the age counts only for draws tagged by tag
  // Positions are taken although the caller's flag is false and no blend mask is set, which an
  // untagged draw would not get; three vertices give nine floats.
  EXPECT_EQ(in.positions.size(), 9u);
}

TEST(DrawKey, MatrixRowsBelowSixtyTwoOnly) {
  PlanBuilder b(5);
  b.indexed(0, 3);
  b.plan.pipeline_key.shader.has_pos_mtx_idx = 1;
  const std::uint8_t rows[5] = {0, 61, 62, 63, 9};
  for (std::size_t i = 0; i < 5; ++i) b.payload[i * 3] = rows[i];
  // A 3x4 matrix takes three rows, so 61 is the last start that fits into 64 rows, and 62 and 63
  // set no bit. Vertices that choose their own matrix also rule out blending the vertices.
  EXPECT_EQ(fi::used_matrix_rows(b.plan), (std::uint64_t{1} << 0) | (std::uint64_t{1} << 61) | (std::uint64_t{1} << 9));
  EXPECT_FALSE(fi::may_blend_vertices(b.plan));
}

TEST(DrawKey, CaptureTakesMaskedSetsLowestFirstAndSamples) {
  PlanBuilder b(3);
  b.indexed(0);
  // Bits 0 and 2 choose sets 0 and 2, packed without a gap: four floats a vertex, so vertex 1
  // holds 0.1, 0.2, 0.3, 0.6.
  b.plan.raw.second_blend = 0b00101;
  fi::DrawInput in;
  fi::capture_draw(b.plan, in, false);
  ASSERT_NE(in.key, 0u);
  EXPECT_EQ(in.texcoordMask, 0b00101);
  ASSERT_EQ(in.texcoords.size(), 3u * 4u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(in.texcoords[4 * i + 0], 0.1f * static_cast<float>(i));  // set 0
    EXPECT_FLOAT_EQ(in.texcoords[4 * i + 1], 0.2f * static_cast<float>(i));
    EXPECT_FLOAT_EQ(in.texcoords[4 * i + 2], 0.1f * static_cast<float>(2 + i));  // set 2
    EXPECT_FLOAT_EQ(in.texcoords[4 * i + 3], 0.2f * static_cast<float>(2 + i));
  }
  EXPECT_EQ(in.positions, (std::vector<float>{0, 0, 0, 1, 2, 3, 2, 4, 6}));
  ASSERT_TRUE(in.haveSamples);
  EXPECT_EQ(in.samples, (std::array<float, 9>{0, 0, 0, 1, 2, 3, 2, 4, 6}));

  // Without the caller's flag or a blend mask only the samples are taken; two vertices give none.
  b.plan.raw.second_blend = 0;
  fi::capture_draw(b.plan, in, false);
  EXPECT_TRUE(in.positions.empty());
  EXPECT_TRUE(in.haveSamples);
  PlanBuilder two(2);
  two.indexed(0);
  // The flag alone brings in the positions, two vertices of three floats, but the samples need
  // three points.
  fi::capture_draw(two.plan, in, true);
  EXPECT_EQ(in.positions.size(), 6u);
  EXPECT_FALSE(in.haveSamples);
}

TEST(DrawKey, ScreenSpriteBoxUnderThePositionMatrix) {
  PlanBuilder b(4);
  b.sprite();
  auto& m = b.plan.vertex.posnormalmatrix;
  m[0] = {2, 0, 0, 10};
  m[1] = {0, 1, 0, -4};
  fi::DrawInput in;
  fi::capture_draw(b.plan, in, false);
  // x' = 2i + 10 over i = 0..3: 10..16; y' = 2i - 4: -4..2.
  EXPECT_TRUE(in.screen);
  EXPECT_FALSE(in.tagged);
  // The box is centre and size: (10 + 16) / 2 = 13, (-4 + 2) / 2 = -1, and 6 units each way.
  EXPECT_EQ(in.box, (std::array<float, 4>{13, -1, 6, 6}));

  // One infinite corner leaves no finite box, so the whole sprite drops out with key 0.
  b.item(2)[1] = INFINITY;
  fi::capture_draw(b.plan, in, false);
  EXPECT_EQ(in.key, 0u);
  EXPECT_TRUE(in.positions.empty());
}

}  // namespace
