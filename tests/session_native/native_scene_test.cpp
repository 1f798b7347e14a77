/*
 * Drives the native scene directly, without a session or a GPU: meshes go in through create_mesh,
 * and prepare turns a draw record plus a mesh id into a plan that the tests read field by field.
 * Refused calls return 0, false or null and raise a counter in status(). The tests compare that
 * counter with absolute numbers, so they depend on the fixture resetting the shared scene around
 * each one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scene_fixture.hpp"

namespace {

using namespace native_test;
using morvik::native_scene;

// native_scene() hands every test the same object, so it is reset on both sides. Without the first
// reset, earlier meshes and refusals would show in the counters.
class NativeSceneTest : public ::testing::Test {
 protected:
  void SetUp() override { native_scene().reset(); }
  void TearDown() override { native_scene().reset(); }
  // Makes a four-vertex mesh with no extra coordinate sets and returns its id, or 0 if the scene
  // refuses it. The local vertices are gone once this returns, so later use of the id cannot
  // depend on them.
  u64 quad() {
    const auto v = quad_vertices();
    return native_scene().create_mesh(mesh_of(v, kQuadIndices), nullptr, 0);
  }
};

TEST_F(NativeSceneTest, MeshCreationRefusesBadGeometry) {
  const auto good = quad_vertices();
  auto nan = good;
  // A vertex is nine floats: position at 0 to 2, colour at 3 to 6, coordinates at 7 and 8. Index 1
  // is therefore the first vertex's y, and 3 and 4 below are its red and green.
  nan[1] = std::numeric_limits<float>::quiet_NaN();
  auto bright = good;
  // The literal rounds to 1 + 2^-23, the next float above 1, so this case shows that the limit has
  // no tolerance.
  bright[4] = 1.0000001f;
  auto dark = good;
  dark[3] = -0.0000001f;
  // Four vertices make 3 the highest index allowed; 4 is the first one past the end.
  const std::vector<std::uint16_t> out_of_range{0, 1, 4};
  const std::vector<std::uint16_t> not_triangles{0, 1};
  struct Case {
    const char* what;
    GcWiiNativeMesh mesh;
  } cases[] = {
      {"null vertices", {nullptr, kQuadIndices.data(), 4, 6}},
      {"null indices", {good.data(), nullptr, 4, 6}},
      {"no vertices", {good.data(), kQuadIndices.data(), 0, 6}},
      {"index past the vertices", mesh_of(good, out_of_range)},
      {"index count not a multiple of 3", mesh_of(good, not_triangles)},
      {"non-finite position", mesh_of(nan, kQuadIndices)},
      {"colour above 1", mesh_of(bright, kQuadIndices)},
      {"colour below 0", mesh_of(dark, kQuadIndices)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(native_scene().create_mesh(c.mesh, nullptr, 0), 0u) << c.what;
  }
  // Each refusal counts exactly once, and none of them leaves a mesh behind.
  EXPECT_EQ(native_scene().status().rejected_calls, std::size(cases));
  EXPECT_EQ(native_scene().status().meshes_created, 0u);
  // Colours of exactly 0 and 1 are fine.
  auto edges = good;
  edges[3] = 0.0f;
  edges[4] = 1.0f;
  EXPECT_NE(native_scene().create_mesh(mesh_of(edges, kQuadIndices), nullptr, 0), 0u);
}

TEST_F(NativeSceneTest, IndexCountLimitIsAMillionTriangleIndices) {
  const auto v = quad_vertices();
  // 1048575 is 3 x 349525. The next count that is still a multiple of 3 is 1048578, so the second
  // call can fail only because of the limit. Zero indices are all in range, and the degenerate
  // triangles they form are accepted.
  std::vector<std::uint16_t> indices(1048575, 0);
  EXPECT_NE(native_scene().create_mesh(mesh_of(v, indices), nullptr, 0), 0u);
  indices.resize(1048578, 0);
  EXPECT_EQ(native_scene().create_mesh(mesh_of(v, indices), nullptr, 0), 0u);
}

TEST_F(NativeSceneTest, ExtraCoordinateSetsLandInTheirSlots) {
  const auto v = quad_vertices();
  std::vector<float> extra;
  for (int vertex = 0; vertex < 4; ++vertex) {
    // Extra sets are interleaved by vertex: both pairs of vertex 0, then both of vertex 1. Vertex
    // 2 gets {20, -1} and {21, -1}, which are the values looked for below.
    for (int set = 0; set < 2; ++set) extra.insert(extra.end(), {10.0f * vertex + set, -1.0f});
  }
  const u64 id = native_scene().create_mesh(mesh_of(v, kQuadIndices), extra.data(), 2);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(native_scene().uv_count(id), 3u);
  // Host vertex bytes: (9 + 2 x 2) floats per vertex.
  EXPECT_EQ(native_scene().status().vertex_bytes, 13u * 4 * 4);
  const auto draw = draw_of(id);
  const gxnative::gxcore::DrawPlan* plan = native_scene().prepare(draw);
  ASSERT_NE(plan, nullptr);
  gxnative::gxcore::PlanVertex third{};
  // The plan's vertices lie 33 elements apart, so the third one starts at 2 x 33. Copying it out
  // avoids reading the array through a pointer of another type.
  std::memcpy(&third, plan->vertex_items.data() + 2 * 33, sizeof third);
  // Slot 0 keeps the mesh's own coordinates, and extra set n lands in slot n + 1.
  EXPECT_EQ(third.texcoord[0], (std::array<float, 2>{1, 0}));
  EXPECT_EQ(third.texcoord[1], (std::array<float, 2>{20, -1}));
  EXPECT_EQ(third.texcoord[2], (std::array<float, 2>{21, -1}));
  EXPECT_EQ(native_scene().create_mesh(mesh_of(v, kQuadIndices), nullptr, 1), 0u) << "sets without coordinates";
  // The array holds 4 x 2 x 2 = 16 floats while five sets would need 40, so the refusal has to
  // come from the count before the coordinates are read.
  EXPECT_EQ(native_scene().create_mesh(mesh_of(v, kQuadIndices), extra.data(), 5), 0u) << "five extra sets";
}

TEST_F(NativeSceneTest, IdsAreNeverReusedAndDestroyingTwiceIsRefused) {
  const u64 first = quad();
  ASSERT_NE(first, 0u);
  EXPECT_TRUE(native_scene().destroy_mesh(first));
  EXPECT_FALSE(native_scene().destroy_mesh(first));
  EXPECT_EQ(native_scene().status().rejected_calls, 1u);
  native_scene().reset();
  // A reset clears the meshes and counters but not the id sequence, so an id kept from before the
  // reset cannot come to name a newer mesh.
  EXPECT_GT(quad(), first);
  EXPECT_EQ(native_scene().status().live_meshes, 1u);
}

// Bit 0x10 makes the write masks explicit, with 0x20 enabling colour and 0x40 alpha: 0x30 writes
// colour only and 0x10 writes neither. Without 0x10 both are written, and setting 0x20 or 0x40
// alone is refused, as is the unused bit 0x80.
TEST_F(NativeSceneTest, MaterialFlagsSetBlendDepthAndWriteMasks) {
  const u64 id = quad();
  struct Case {
    u32 flags;
    bool valid;
    std::uint8_t color_write, alpha_write;
  } cases[] = {
      {0x00, true, 1, 1}, {0x70, true, 1, 1},  {0x10, true, 0, 0},  {0x30, true, 1, 0},
      {0x50, true, 0, 1}, {0x60, false, 0, 0}, {0x20, false, 0, 0}, {0x80, false, 0, 0},
  };
  for (const Case& c : cases) {
    const gxnative::gxcore::DrawPlan* plan = native_scene().prepare(draw_of(id, c.flags));
    ASSERT_EQ(plan != nullptr, c.valid) << std::hex << c.flags;
    if (plan == nullptr) continue;
    EXPECT_EQ(plan->pipeline_key.color_write, c.color_write) << std::hex << c.flags;
    EXPECT_EQ(plan->pipeline_key.alpha_write, c.alpha_write) << std::hex << c.flags;
  }
  // All four low bits together turn on blending, depth test and depth write. The comparison is 7
  // here but 3 when 0x02 stands alone, so one of the other bits changes it.
  const auto* plan = native_scene().prepare(draw_of(id, 0x0F));
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(plan->pipeline_key.blend_enable, 1);
  EXPECT_EQ(plan->pipeline_key.color_src, 4);
  EXPECT_EQ(plan->pipeline_key.color_dst, 5);
  EXPECT_EQ(plan->pipeline_key.depth_test, 1);
  EXPECT_EQ(plan->pipeline_key.depth_write, 1);
  EXPECT_EQ(plan->pipeline_key.depth_func, 7);
  EXPECT_EQ(native_scene().prepare(draw_of(id, 0x02))->pipeline_key.depth_func, 3);
}

TEST_F(NativeSceneTest, PrepareRefusesBadRasterTexturesAndMatrices) {
  const u64 id = quad();
  // Starts from a fresh valid draw each time and applies one change, so a null result has a single
  // cause.
  const auto with = [&](auto change) {
    GcWiiNativeDraw d = draw_of(id);
    change(d);
    return native_scene().prepare(d);
  };
  EXPECT_EQ(with([](GcWiiNativeDraw& d) { d.mesh_id = 999; }), nullptr);
  EXPECT_EQ(with([](GcWiiNativeDraw& d) { d.viewport_width = 0; }), nullptr);
  EXPECT_EQ(with([](GcWiiNativeDraw& d) { d.scissor_height = -4; }), nullptr);
  // Both depths lie within 0 to 1; only their order is wrong.
  EXPECT_EQ(with([](GcWiiNativeDraw& d) { d.depth_near = 0.75f, d.depth_far = 0.5f; }), nullptr);
  EXPECT_EQ(with([](GcWiiNativeDraw& d) { d.depth_far = 1.5f; }), nullptr);
  EXPECT_EQ(with([](GcWiiNativeDraw& d) { d.viewport_x = INFINITY; }), nullptr);
  EXPECT_EQ(with([](GcWiiNativeDraw& d) { d.model_view[2][3] = NAN; }), nullptr);
  EXPECT_EQ(with([](GcWiiNativeDraw& d) { d.projection[3][0] = INFINITY; }), nullptr);
  // 8 x 8 RGBA8 is four blocks of 64 bytes, 256 in all, and 255 is refused.
  EXPECT_EQ(with([](GcWiiNativeDraw& d) { d.texture = rgba8_texture(0x1000, 8, 8), d.texture.size -= 1; }), nullptr);
  EXPECT_EQ(native_scene().status().rejected_calls, 9u);
}

// The size must equal the blocks needed, rounded up, times the block size: 9 x 8 in I4 takes two
// 32-byte blocks, 64 bytes. A size of 0 means no texture, and then the other fields are not
// checked, however odd they are.
TEST_F(NativeSceneTest, TexturesMustHaveTheirExactTiledSize) {
  struct Case {
    GcWiiNativeTexture texture;
    bool valid;
  } cases[] = {
      {{0, 0, 99, 0, 0, 0, 0, 0, 9, 9, 9}, true},         // no texture at all
      {{0, 32, 0, 8, 8, 0, 0, 0, 0, 0, 0}, true},         // I4: one 8 x 8 block
      {{0, 64, 0, 9, 8, 0, 0, 0, 0, 0, 0}, true},         // I4: two blocks across
      {{0, 32, 1, 8, 4, 0, 0, 0, 2, 2, 1}, true},         // I8
      {{0, 64, 6, 4, 4, 0, 0, 0, 0, 0, 0}, true},         // RGBA8: one 64-byte block
      {{0, 32, 6, 4, 4, 0, 0, 0, 0, 0, 0}, false},        // RGBA8 short
      {{0, 32, 8, 8, 8, 0, 16, 2, 0, 0, 0}, true},        // C4 with a palette
      {{0, 32, 8, 8, 8, 0, 0, 2, 0, 0, 0}, false},        // C4 without entries
      {{0, 32, 8, 8, 8, 0, 16, 3, 0, 0, 0}, false},       // palette format 3
      {{0, 32, 0, 8, 8, 0, 4, 0, 0, 0, 0}, false},        // direct format with palette entries
      {{0, 32, 0, 8, 8, 0, 0, 0, 3, 0, 0}, false},        // wrap 3
      {{0, 32, 0, 8, 8, 0, 0, 0, 0, 0, 2}, false},        // filter 2
      {{0, 32, 7, 8, 8, 0, 0, 0, 0, 0, 0}, false},        // no such format
      {{0, 65536, 0, 1025, 8, 0, 0, 0, 0, 0, 0}, false},  // too wide
  };
  for (const Case& c : cases) {
    EXPECT_EQ(morvik::valid_native_texture(c.texture), c.valid)
        << "format " << c.texture.format << " " << c.texture.width << "x" << c.texture.height;
  }
}

TEST_F(NativeSceneTest, PrepareWritesTheConsoleViewportAndPlainTextureStage) {
  const u64 id = quad();
  GcWiiNativeDraw d = draw_of(id);
  d.viewport_x = 10;
  d.viewport_y = 20;
  d.viewport_width = 300;
  d.viewport_height = 200;
  d.depth_near = 0.25f;
  d.depth_far = 0.75f;
  d.scissor_x = -5;
  d.texture = rgba8_texture(0x80001000, 4, 4);
  d.texture.wrap_s = 2;
  d.texture.filter = 1;
  const gxnative::gxcore::DrawPlan* plan = native_scene().prepare(d);
  ASSERT_NE(plan, nullptr);
  // The order is half width, negative half height, depth range, centre x, centre y and far depth.
  // Centres carry an offset of 342, so x is 10 + 342 + 150 = 502, and depths are scaled by 2^24 -
  // 1.
  const std::array<float, 6> xf{150, -100, 0.5f * 16777215.0f, 10 + 342 + 150, 20 + 342 + 100, 0.75f * 16777215.0f};
  EXPECT_EQ(plan->viewport, xf);
  // The plan stores the scissor unsigned; casting back shows that a negative origin keeps its
  // bits.
  EXPECT_EQ(static_cast<std::int32_t>(plan->scissor[0]), -5);
  const auto& key = plan->pipeline_key.shader;
  EXPECT_EQ(key.textured, 1);
  EXPECT_EQ(key.tev_valid, 1);
  EXPECT_EQ(key.num_tev_stages, 1);
  const auto& s = key.tev_stages[0];
  // A stage computes d + (1 - c) x a + c x b. With a and d zero this leaves texture times raster
  // colour, and the alpha inputs below do the same.
  EXPECT_EQ((std::array{s.cc_a, s.cc_b, s.cc_c, s.cc_d}), (std::array<std::uint8_t, 4>{15, 8, 10, 15}));
  EXPECT_EQ((std::array{s.ac_a, s.ac_b, s.ac_c, s.ac_d}), (std::array<std::uint8_t, 4>{7, 4, 5, 7}));
  EXPECT_EQ(plan->pixel.texdims[0], (gxnative::gxcore::Vec4i{4, 4, 4, 4}));
  // The wrap modes fill the first two bytes, and the record's single filter value fills both
  // filter bytes.
  const gxnative::gxcore::PlanSampler sampler{2, 0, 1, 1, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&plan->samplers[0], &sampler, 8), 0);
  EXPECT_EQ(plan->texture_set, 1);
  EXPECT_EQ(plan->texture.guest_address, 0x80001000u);
}

}  // namespace
