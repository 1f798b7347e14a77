/*
 * Checks the plans that the GUI draw builders make: TEV stages, texture generators, colours and
 * matrices. Each test fills a draw over one of two small meshes held in the shared native scene,
 * passes it to a prepare function and reads the plan through the returned pointer. A null pointer
 * means that the draw was refused. The meshes must exist before a draw names them, so the fixture
 * creates them before each test and empties the scene afterwards. The program tests reuse that
 * fixture and start from one valid program, which they then spoil a field at a time.
 */
#include <gtest/gtest.h>

#include "scene_fixture.hpp"

namespace {

using namespace native_test;
using gxnative::gxcore::TevStageKey;
using morvik::native_scene;

// Inputs in the order of the TEV formula d + (1 - c) * a + c * b. Colour input 15 is zero, so {15,
// 4, 10, 15} reads as input 4 times input 10.
std::array<std::uint8_t, 4> color_inputs(const TevStageKey& s) { return {s.cc_a, s.cc_b, s.cc_c, s.cc_d}; }
// Alpha inputs have a numbering of their own, in which 7 is zero, so the same number means
// different things in the two lists.
std::array<std::uint8_t, 4> alpha_inputs(const TevStageKey& s) { return {s.ac_a, s.ac_b, s.ac_c, s.ac_d}; }
using Inputs = std::array<std::uint8_t, 4>;

// Holds one mesh with a single texture coordinate set and one with two, so that tests can tell a
// missing set from other causes of refusal.
class GuiBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scene is shared by the whole process, so it is emptied first in case something was left
    // in it.
    native_scene().reset();
    const auto v = quad_vertices();
    // Two coordinates for each of the quad's four vertices: one extra set, passed with the count
    // of 1 below.
    std::vector<float> extra(8, 0.5f);
    plain_ = native_scene().create_mesh(mesh_of(v, kQuadIndices), nullptr, 0);
    two_sets_ = native_scene().create_mesh(mesh_of(v, kQuadIndices), extra.data(), 1);
  }
  void TearDown() override { native_scene().reset(); }

  // A valid draw as long as `constant_alpha` is at most 255. The value is passed on unchecked so
  // that a test can ask for 256 and see it refused. `mask_mode` stays 0.
  GcWiiNativeGuiMaskDraw mask_draw(u32 constant_alpha) const {
    GcWiiNativeGuiMaskDraw d{};
    d.draw = draw_of(two_sets_);
    d.draw.texture = rgba8_texture(0x1000, 4, 4);
    d.color1 = {10, 20, 30, 40};
    d.color2 = {200, 210, 220, 230};
    d.mask = rgba8_texture(0x2000, 8, 8);
    d.mask_matrix = {{{2, 0, 0.5f}, {0, 2, 0.25f}}};
    d.constant_alpha = constant_alpha;
    return d;
  }

  u64 plain_ = 0;
  u64 two_sets_ = 0;
};

TEST_F(GuiBuilderTest, UntexturedPaneIsOneStageOfColourTwoTimesRaster) {
  GcWiiNativeGuiDraw d{draw_of(plain_), {1, 2, 3, 4}, {50, 60, 70, 80}};
  const auto* plan = morvik::prepare_gui(d);
  ASSERT_NE(plan, nullptr);
  const auto& key = plan->pipeline_key.shader;
  EXPECT_EQ(key.num_tev_stages, 1);
  // Colour input 4 is TEV register 1 and 10 is the raster colour. Registers are stored after the
  // previous-stage slot, so register 1 is `colors[2]`, where the test finds `color2`.
  EXPECT_EQ(color_inputs(key.tev_stages[0]), (Inputs{15, 4, 10, 15}));
  EXPECT_EQ(alpha_inputs(key.tev_stages[0]), (Inputs{7, 2, 5, 7}));
  EXPECT_EQ(plan->pixel.colors[2], (gxnative::gxcore::Vec4i{50, 60, 70, 80}));
  EXPECT_EQ(plan->pixel.colors[1], (gxnative::gxcore::Vec4i{1, 2, 3, 4}));
  // One above the byte range; a single bad component refuses the whole draw.
  d.color2.a = 256;
  EXPECT_EQ(morvik::prepare_gui(d), nullptr);
}

TEST_F(GuiBuilderTest, TexturedPaneLerpsItsColoursByTheTexel) {
  GcWiiNativeGuiDraw d{draw_of(plain_), {0, 0, 0, 0}, {255, 255, 255, 255}};
  d.draw.texture = rgba8_texture(0x1000, 4, 4);
  const auto* plan = morvik::prepare_gui(d);
  ASSERT_NE(plan, nullptr);
  const auto& key = plan->pipeline_key.shader;
  ASSERT_EQ(key.num_tev_stages, 2);
  // Stage 0 blends from `color1` (input 2) to `color2` (input 4) by the texel (input 8). With the
  // colours 0 and 255 used here the texel passes through unchanged. Stage 1 then multiplies that
  // result, input 0, by the raster colour.
  EXPECT_EQ(color_inputs(key.tev_stages[0]), (Inputs{2, 4, 8, 15}));
  EXPECT_EQ(key.tev_stages[0].tevorders_enable, 1);
  EXPECT_EQ(color_inputs(key.tev_stages[1]), (Inputs{15, 0, 10, 15}));
  // The second stage works only on the earlier result and the raster colour, so it must not sample
  // a texture.
  EXPECT_EQ(key.tev_stages[1].tevorders_enable, 0);
}

TEST_F(GuiBuilderTest, ProductAddsAStageOnlyForAPartialConstantAlpha) {
  // An alpha of 255 is a factor of one and needs no stage; 254 is the first value below it that
  // costs a third. The alpha is stored in the register in both cases.
  for (auto [alpha, stages] : {std::pair{255u, 2}, {254u, 3}}) {
    GcWiiNativeGuiProductDraw d{mask_draw(alpha), 0, {}};
    const auto* plan = morvik::prepare_gui_product(d);
    ASSERT_NE(plan, nullptr) << alpha;
    const auto& key = plan->pipeline_key.shader;
    EXPECT_EQ(key.num_tev_stages, stages) << alpha;
    EXPECT_EQ(key.tev_stages[0].ac_d, 4) << "stage 0 alpha is the base texel's";
    EXPECT_EQ(plan->pixel.colors[1][3], static_cast<std::int32_t>(alpha));
  }
}

TEST_F(GuiBuilderTest, ProductSecondSetNeedsASecondCoordinateSet) {
  GcWiiNativeGuiProductDraw d{mask_draw(128), 1, {{{1, 0, 0}, {0, 1, 0}}}};
  // This mesh has only one coordinate set, so asking for set 1 must fail here and pass once the
  // mesh with two is put in.
  d.mask_draw.draw.mesh_id = plain_;
  EXPECT_EQ(morvik::prepare_gui_product(d), nullptr);
  d.mask_draw.draw.mesh_id = two_sets_;
  const auto* plan = morvik::prepare_gui_product(d);
  ASSERT_NE(plan, nullptr);
  // Source row 5 is the first texture coordinate set, so 6 is the second. Bit 1 of `uv_mask`,
  // tested below, marks that same set as used.
  EXPECT_EQ(plan->pipeline_key.shader.tex_gens[1].sourcerow, 6);
  EXPECT_EQ(plan->pipeline_key.shader.uv_mask & 2, 2);
  // Sets count from 0, so 2 would be a third set, which this mesh lacks.
  d.second_set = 2;
  EXPECT_EQ(morvik::prepare_gui_product(d), nullptr);
}

TEST_F(GuiBuilderTest, MaskModesPickTheSecondStageColour) {
  // Mode 0 passes the first stage's colour on, mode 1 multiplies it by the mask's texel colour,
  // and mode 2 multiplies it by the raster colour.
  const Inputs expected[] = {{15, 15, 15, 0}, {15, 0, 8, 15}, {15, 10, 0, 15}};
  for (u32 mode = 0; mode < 3; ++mode) {
    GcWiiNativeGuiMaskDraw d = mask_draw(255);
    d.mask_mode = mode;
    const auto* plan = morvik::prepare_gui_mask(d);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(color_inputs(plan->pipeline_key.shader.tev_stages[1]), expected[mode]) << mode;
    // Bits 0 and 1: the base texture and the mask are both bound in every mode.
    EXPECT_EQ(plan->texture_mask, 3u);
    // The mask's matrix: rows (a, b, 0, tx), (c, d, 0, ty), (0, 0, 1, 0) of generator 1.
    EXPECT_EQ(plan->vertex.texmatrices[3], (gxnative::gxcore::Vec4f{2, 0, 0, 0.5f}));
    // Each generator takes three rows, so generator 1 owns rows 3 to 5 and this is its last.
    EXPECT_EQ(plan->vertex.texmatrices[5], (gxnative::gxcore::Vec4f{0, 0, 1, 0}));
  }
  GcWiiNativeGuiMaskDraw d = mask_draw(255);
  d.mask_mode = 3;
  EXPECT_EQ(morvik::prepare_gui_mask(d), nullptr);
  // The draw is rebuilt before each refusal, so that only one field is wrong at a time.
  d = mask_draw(256);
  EXPECT_EQ(morvik::prepare_gui_mask(d), nullptr);
  d = mask_draw(255);
  // NaN makes every ordered comparison false, so a check that only looks for values that are too
  // large would miss it.
  d.mask_matrix.rows[1][2] = NAN;
  EXPECT_EQ(morvik::prepare_gui_mask(d), nullptr);
}

TEST_F(GuiBuilderTest, CutoutComparesTexelAlphaWithTheThreshold) {
  GcWiiNativeGuiCutoutDraw d{draw_of(plain_), {1, 1, 1, 1}, {2, 2, 2, 2}, 77};
  d.draw.texture = rgba8_texture(0x1000, 4, 4);
  const auto* plan = morvik::prepare_gui_cutout(d);
  ASSERT_NE(plan, nullptr);
  const auto& s = plan->pipeline_key.shader.tev_stages[0];
  // Bias 3 turns the stage from a blend into a comparison: texel alpha (4) against the constant
  // (6), giving the texel's alpha when it holds and zero otherwise.
  EXPECT_EQ(alpha_inputs(s), (Inputs{4, 6, 4, 7}));
  EXPECT_EQ(s.ac_bias, 3);
  EXPECT_EQ(s.ac_scale, 3);
  // Select 28 is the alpha of constant colour 0, the very place where the threshold of 77 is
  // expected below.
  EXPECT_EQ(s.ksel_ka, 28);
  EXPECT_EQ(plan->pixel.kcolors[0][3], 77);
  d.draw.texture = {};
  EXPECT_EQ(morvik::prepare_gui_cutout(d), nullptr) << "a cutout needs a base texture";
}

class GuiProgramTest : public GuiBuilderTest {
 protected:
  // A valid program with two textures, two generators and one stage. Generator 1 reads the second
  // coordinate set, which is why the mesh must be the one with two.
  GcWiiNativeGuiProgramDraw program() const {
    GcWiiNativeGuiProgramDraw d{};
    d.draw = draw_of(two_sets_);
    d.texture_count = 2;
    d.generator_count = 2;
    d.stage_count = 1;
    d.textures[0] = rgba8_texture(0x1000, 4, 4);
    d.textures[1] = rgba8_texture(0x2000, 8, 8);
    d.texcoord_sets[1] = 1;
    d.generator_matrices[0] = {{{1, 0, 0}, {0, 1, 0}}};
    d.generator_matrices[1] = {{{1, 0, 0}, {0, 1, 0}}};
    GcWiiNativeGuiProgramStage& s = d.stages[0];
    // The values follow the order in which the stage's fields are declared, so moving a field
    // would silently change this program. The stage outputs the texel's colour (8) and alpha (4),
    // sampled from map 1 through generator 1.
    s = {{15, 15, 15, 8}, 0, 0, 0, 1, 0, {7, 7, 7, 4}, 0, 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, {0, 1, 2, 3}, {0, 1, 2, 3}};
    return d;
  }
};

TEST_F(GuiProgramTest, BuildsTheHostsProgram) {
  const auto* plan = morvik::prepare_gui_program(program());
  ASSERT_NE(plan, nullptr);
  const auto& key = plan->pipeline_key.shader;
  EXPECT_EQ(plan->texture_mask, 3u);
  EXPECT_EQ(key.num_tex_gens, 2);
  // Follows from `texcoord_sets[1] = 1`: the generator takes the mesh's second set.
  EXPECT_EQ(key.tex_gens[1].sourcerow, 6);
  EXPECT_EQ(key.tev_stages[0].tevorders_texmap, 1);
  EXPECT_EQ(key.tev_stages[0].tevorders_texcoord, 1);
  EXPECT_EQ(key.uv_mask & 3, 3);
}

TEST_F(GuiProgramTest, StageFieldsAreCheckedAgainstTheirRanges) {
  // The lambdas turn into plain function pointers, so they must not capture anything. Many cases
  // use the first value past a limit: register colours, for instance, are signed 11-bit values,
  // -1024 to 1023, while constant colours end at 255.
  struct Case {
    const char* what;
    void (*change)(GcWiiNativeGuiProgramDraw&);
  } refused[] = {
      {"map past the texture count", [](auto& d) { d.stages[0].texture_map = 2; }},
      {"generator past the count", [](auto& d) { d.stages[0].generator = 2; }},
      {"konst colour select 9", [](auto& d) { d.stages[0].konst_color_select = 9; }},
      {"konst alpha select 15", [](auto& d) { d.stages[0].konst_alpha_select = 15; }},
      {"raster channel 1", [](auto& d) { d.stages[0].raster_channel = 1; }},
      {"colour input 16", [](auto& d) { d.stages[0].color_inputs[2] = 16; }},
      {"alpha input 8", [](auto& d) { d.stages[0].alpha_inputs[0] = 8; }},
      {"swap 4", [](auto& d) { d.stages[0].raster_swap[3] = 4; }},
      {"no stages", [](auto& d) { d.stage_count = 0; }},
      {"17 stages", [](auto& d) { d.stage_count = 17; }},
      {"register colour 1024", [](auto& d) { d.register_colors[2].g = 1024; }},
      {"register colour -1025", [](auto& d) { d.register_colors[0].r = -1025; }},
      {"konst colour 256", [](auto& d) { d.konst_colors[3].a = 256; }},
      {"set past the mesh's sets", [](auto& d) { d.texcoord_sets[1] = 2; }},
      {"missing texture", [](auto& d) { d.textures[1].size = 0; }},
      {"nine textures", [](auto& d) { d.texture_count = 9; }},
  };
  for (const Case& c : refused) {
    // A new copy for each case keeps one change from hiding the effect of the next.
    GcWiiNativeGuiProgramDraw d = program();
    c.change(d);
    EXPECT_EQ(morvik::prepare_gui_program(d), nullptr) << c.what;
  }
  GcWiiNativeGuiProgramDraw d = program();
  d.stages[0].texture_enable = 0;
  // 7 is past both counts of 2 and would be refused in a textured stage. Here the key holds 0 for
  // both, so ignored values do not reach the pipeline key.
  d.stages[0].texture_map = 7;
  d.stages[0].generator = 7;
  const auto* plan = morvik::prepare_gui_program(d);
  ASSERT_NE(plan, nullptr) << "a stage without texture ignores its map and generator";
  EXPECT_EQ(plan->pipeline_key.shader.tev_stages[0].tevorders_texmap, 0);
  EXPECT_EQ(plan->pipeline_key.shader.tev_stages[0].tevorders_texcoord, 0);
}

}  // namespace
