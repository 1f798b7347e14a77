/*
 * Checks the text of generated WGSL modules for the bindings, locations and constant fields that a
 * key should lead to. Most tests start from one_stage_key, change a few fields and search the
 * output for exact pieces, so a change of spacing or naming in the generator fails them too. The
 * last test also compiles its modules.
 */
#include <gtest/gtest.h>

#include <string>

#include "renderer/gxcore/shaders/shader_generator.hpp"
#include "wgsl_compiler.hpp"

namespace {

using gxnative::gxcore::generate_wgsl;
using gxnative::gxcore::ShaderKey;

bool has(const std::string& text, const char* piece) { return text.find(piece) != std::string::npos; }

// A TEV key with one stage sampling `texmap` through texgen 0.
ShaderKey one_stage_key(std::uint8_t texmap) {
  // Value-initialised, so fields not set below are zero and a test states only what differs.
  ShaderKey key{};
  key.num_tex_gens = 1;
  key.textured = 1;
  key.tev_valid = 1;
  key.num_tev_stages = 1;
  key.num_color_chans = 1;
  key.alpha_comp0 = key.alpha_comp1 = 7;
  key.tev_stages[0].tevorders_enable = 1;
  key.tev_stages[0].tevorders_texmap = texmap;
  key.tev_stages[0].cc_d = 8;  // the texture colour
  key.tev_stages[0].ac_d = 4;
  key.tev_stages[0].cc_clamp = key.tev_stages[0].ac_clamp = 1;
  return key;
}

// A single sampled map is renumbered: map 5 is declared as tex0 and samp0, and its own number must
// not appear anywhere in the text.
TEST(GeneratedModule, LoneTextureMapBindsAsUnitZero) {
  const std::string text = generate_wgsl(one_stage_key(5));
  EXPECT_TRUE(has(text, "@group(3) @binding(0) var tex0: texture_2d<f32>;"));
  EXPECT_TRUE(has(text, "@group(3) @binding(1) var samp0: sampler;"));
  EXPECT_FALSE(has(text, "tex5"));
}

TEST(GeneratedModule, SeveralTextureMapsKeepTheirOwnBindings) {
  ShaderKey key = one_stage_key(2);
  key.num_tev_stages = 2;
  key.tev_stages[1] = key.tev_stages[0];
  key.tev_stages[1].tevorders_texmap = 5;
  const std::string text = generate_wgsl(key);
  // With more than one map, map n keeps its number and takes bindings 2n and 2n + 1: the texture
  // of map 2 is at 4, the sampler of map 5 at 11.
  EXPECT_TRUE(has(text, "@group(3) @binding(4) var tex2: texture_2d<f32>;"));
  EXPECT_TRUE(has(text, "@group(3) @binding(11) var samp5: sampler;"));
  EXPECT_FALSE(has(text, "var tex0"));
}

// The second colour takes location 1 in a TEV module, which pushes the first coordinate to 2. A
// key without tev_valid has no such colour, so the coordinate moves down to 1.
TEST(GeneratedModule, TevAlwaysCarriesColourOneBeforeTheCoordinates) {
  const std::string text = generate_wgsl(one_stage_key(0));
  EXPECT_TRUE(has(text, "@location(1) color1: vec4f,"));
  EXPECT_TRUE(has(text, "@location(2) uv0: vec3f,"));
  ShaderKey plain{};
  plain.num_tex_gens = 1;
  const std::string passthrough = generate_wgsl(plain);
  EXPECT_FALSE(has(passthrough, "@location(1) color1"));
  EXPECT_TRUE(has(passthrough, "@location(1) uv0: vec3f,"));
}

TEST(GeneratedModule, PixelBlockGrowsOnlyAtItsEnd) {
  ShaderKey direct = one_stage_key(0);
  ShaderKey indirect = direct;
  indirect.num_ind_stages = 1;
  const auto block = [](const std::string& text) {
    const auto begin = text.find("struct PixelShaderConstants");
    // Cuts from the struct's name up to, not including, its closing brace, so that one block can
    // be a prefix of the other. If the struct were absent, substr would throw and fail the test.
    return text.substr(begin, text.find('}', begin) - begin);
  };
  const std::string without = block(generate_wgsl(direct));
  const std::string with = block(generate_wgsl(indirect));
  // An equal prefix means the indirect matrices move none of the fields before them, so both kinds
  // of module agree on the offsets of the shared part.
  EXPECT_EQ(with.substr(0, without.size()), without);
  EXPECT_EQ(with.substr(without.size()), "    indtexmtx: array<vec4i, 6>,\n");
}

TEST(GeneratedModule, UnreachableSourcesFallBackAndStillCompile) {
  ASSERT_TRUE(sablon::test::wgsl_compiler_ready());
  // A textured key without generators has no coordinate to sample with.
  ShaderKey no_coordinates{};
  no_coordinates.textured = 1;
  // A colour-derived generator whose row names the normal.
  ShaderKey colour_from_normal_row{};
  colour_from_normal_row.num_tex_gens = 1;
  colour_from_normal_row.has_vertex_normal = 1;
  colour_from_normal_row.tex_gens[0].texgentype = 2;
  colour_from_normal_row.tex_gens[0].sourcerow = 1;
  // Indirect lookups of an untextured key: there is no indirect texture to read.
  ShaderKey untextured_indirect = one_stage_key(0);
  untextured_indirect.textured = 0;
  untextured_indirect.num_ind_stages = 1;
  untextured_indirect.tev_stages[0].ind_matrix_index = 1;
  untextured_indirect.tev_stages[0].ind_bump_alpha = 1;
  // The passthrough of a key asking for a depth texture keeps the fragment's own depth.
  ShaderKey passthrough_depth{};
  passthrough_depth.ztex_op = 2;
  for (const ShaderKey& key : {no_coordinates, colour_from_normal_row, untextured_indirect, passthrough_depth}) {
    const std::string text = generate_wgsl(key);
    const auto errors = sablon::test::wgsl_errors(text);
    // The message is evaluated only on failure, so front() is never called on an empty list.
    // EXPECT rather than ASSERT lets the remaining keys be checked after one fails.
    EXPECT_TRUE(errors.empty()) << errors.front() << "\n" << text;
  }
  EXPECT_TRUE(has(generate_wgsl(no_coordinates), "let uv = vec2f(0.0);"));
  EXPECT_FALSE(has(generate_wgsl(untextured_indirect), "ind_raw"));
  EXPECT_TRUE(has(generate_wgsl(passthrough_depth), "return FragmentOut(prev, in.pos.z);"));
}

}  // namespace
