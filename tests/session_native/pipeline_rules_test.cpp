/*
 * Checks the rules that turn a pipeline key or a sampler record into GPU state: early depth
 * emulation, texture slots, vertex inputs and sampler descriptors. The vertex rule is held against
 * the text of the generated shader, so the two cannot drift apart unnoticed. Sampler results also
 * depend on two process-wide anisotropy settings, which the tests change and then set back.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "gxcore_shaders/random_key.hpp"
#include "renderer/gxcore/native/native_path.hpp"
#include "renderer/gxcore/native/native_state.hpp"
#include "renderer/gxcore/shaders/shader_generator.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"

namespace {

namespace gx = gxnative::gxcore;
using namespace orlith::gfx::gxcore;

// Builds a key with depth test, depth write and early depth all on, so the alpha test fields alone
// decide the answer.
gx::PipelineKey early_depth_key(std::uint8_t comp0, std::uint8_t comp1, std::uint8_t logic) {
  gx::PipelineKey key{};
  key.depth_test = key.depth_write = key.early_depth = 1;
  key.shader.tev_valid = 1;
  key.shader.alpha_comp0 = comp0;
  key.shader.alpha_comp1 = comp1;
  key.shader.alpha_logic = logic;
  return key;
}

// Comparison 7 always passes and 0 never does; logic 0 to 3 is and, or, xor, xnor. Emulation is
// needed unless the combined result is always a pass: {7, 0, 2} is true xor false, which keeps
// every pixel, while {7, 7, 2} is true xor true, which drops every pixel. Logic 4 is outside the
// four operations and counts as able to discard.
TEST(NativePipelineRules, EarlyDepthIsEmulatedExactlyWhenTheAlphaTestCanDiscard) {
  struct Case {
    std::uint8_t comp0, comp1, logic;
    bool needed;
  } cases[] = {
      {7, 7, 0, false}, {7, 3, 0, true},  {7, 3, 1, false}, {3, 3, 1, true}, {7, 0, 2, false}, {0, 7, 2, false},
      {7, 7, 2, true},  {7, 7, 3, false}, {0, 0, 3, false}, {7, 0, 3, true}, {7, 7, 4, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(needs_early_depth_emulation(early_depth_key(c.comp0, c.comp1, c.logic)), c.needed)
        << int{c.comp0} << " " << int{c.comp1} << " logic " << int{c.logic};
  }
  // This alpha test can discard, but with no depth write a discarded pixel leaves no depth behind,
  // so the order of the tests makes no difference.
  gx::PipelineKey no_write = early_depth_key(3, 3, 0);
  no_write.depth_write = 0;
  EXPECT_FALSE(needs_early_depth_emulation(no_write));
}

TEST(NativePipelineRules, TextureSlotMaskFollowsTheSampledMaps) {
  gx::PipelineKey key{};
  key.shader.textured = 1;
  key.shader.tev_valid = 1;
  key.shader.num_tev_stages = 2;
  EXPECT_EQ(texture_slot_mask(key, kVariantGenerated), 1u) << "nothing sampled still gets slot 0";
  key.shader.tev_stages[0].tevorders_enable = 1;
  key.shader.tev_stages[0].tevorders_texmap = 3;
  EXPECT_EQ(texture_slot_mask(key, kVariantGenerated), 1u) << "a lone map binds at 0 and 1, whichever map it is";
  key.shader.tev_stages[1].tevorders_enable = 1;
  key.shader.tev_stages[1].tevorders_texmap = 5;
  // With two different maps sampled, each takes the bit of its own number: 8 + 32 = 40.
  EXPECT_EQ(texture_slot_mask(key, kVariantGenerated), (1u << 3) | (1u << 5));
  // An indirect stage's map counts once the stage uses it.
  key.shader.num_ind_stages = 1;
  key.shader.ind_stages[0].texmap = 6;
  key.shader.tev_stages[1].ind_stage = 0;
  // A nonzero matrix index is what makes stage 1 use indirect stage 0, which brings in map 6.
  // Declaring the indirect stage is not enough.
  key.shader.tev_stages[1].ind_matrix_index = 1;
  EXPECT_EQ(texture_slot_mask(key, kVariantGenerated), (1u << 3) | (1u << 5) | (1u << 6));
  EXPECT_EQ(texture_slot_mask(key, kVariantUber), 0xFFu);
}

// The locations the module's VertexIn record declares, read from its text.
std::uint32_t declared_locations(const std::string& module) {
  // The search ends at the record's first closing brace, so locations declared elsewhere, such as
  // on outputs, are not counted. If the record is absent, substr throws std::out_of_range and the
  // test fails.
  const std::size_t begin = module.find("struct VertexIn {");
  const std::string record = module.substr(begin, module.find('}', begin) - begin);
  std::uint32_t locations = 0;
  const std::regex location{R"(@location\((\d+)\))"};
  for (std::sregex_iterator it{record.begin(), record.end(), location}, end; it != end; ++it) {
    locations |= 1u << std::stoi((*it)[1]);
  }
  return locations;
}

TEST(NativePipelineRules, VertexLayoutSuppliesWhatTheModuleDeclares) {
  // A colour texgen reading the normal row still reads the normal attribute.
  gx::PipelineKey colour_texgen{};
  colour_texgen.shader.num_tex_gens = 1;
  colour_texgen.shader.has_vertex_normal = 1;
  colour_texgen.shader.tex_gens[0].texgentype = 2;
  colour_texgen.shader.tex_gens[0].sourcerow = 1;
  // First makes sure the module really declares location 8; otherwise the expectation after it
  // would prove nothing.
  ASSERT_NE(declared_locations(gx::generate_wgsl(colour_texgen.shader)) & (1u << 8), 0u);
  EXPECT_NE(vertex_input_locations(colour_texgen, kVariantGenerated) & (1u << 8), 0u);

  sablon::test::RandomKeys keys{99};
  for (int i = 0; i < 2000; ++i) {
    gx::PipelineKey key{};
    key.shader = keys.next();
    // Compares the whole masks, so an input supplied but not declared fails as well as one that is
    // missing. The key's number identifies the failing case.
    ASSERT_EQ(vertex_input_locations(key, kVariantGenerated), declared_locations(gx::generate_wgsl(key.shader)))
        << "key " << i;
  }
  EXPECT_EQ(vertex_input_locations(gx::PipelineKey{}, kVariantUber), declared_locations(gx::generate_uber_wgsl(false)));
}

TEST(NativePipelineRules, SamplerDescriptorFromPlanBytes) {
  orlith::webgpu::g_graphicsConfig.textureAnisotropy = 0;
  const gx::PlanSampler plain{1, 2, 1, 0, 0, 0, 0, 0};
  // Five levels are numbered 0 to 4, hence the upper clamp of 4. With a single level, below, the
  // clamp is 0 and mip filtering falls back to nearest.
  const wgpu::SamplerDescriptor mips = sampler_descriptor(plain, 5);
  EXPECT_EQ(mips.addressModeU, wgpu::AddressMode::Repeat);
  EXPECT_EQ(mips.addressModeV, wgpu::AddressMode::MirrorRepeat);
  EXPECT_EQ(mips.mipmapFilter, wgpu::MipmapFilterMode::Linear);
  EXPECT_EQ(mips.lodMinClamp, 0.0f);
  EXPECT_EQ(mips.lodMaxClamp, 4.0f);
  EXPECT_EQ(mips.minFilter, wgpu::FilterMode::Nearest);
  const wgpu::SamplerDescriptor single = sampler_descriptor(plain, 1);
  EXPECT_EQ(single.mipmapFilter, wgpu::MipmapFilterMode::Nearest);
  EXPECT_EQ(single.lodMaxClamp, 0.0f);
  // The full anisotropy of a device that allows none leaves the sampler's own filters.
  const gx::PlanSampler aniso{0, 0, 0, 0, 1, 8, 32, 2};
  const wgpu::SamplerDescriptor a = sampler_descriptor(aniso, 1);
  EXPECT_EQ(a.maxAnisotropy, 1);
  EXPECT_EQ(a.magFilter, wgpu::FilterMode::Nearest);
  // The level-of-detail bytes count sixteenths: 8 / 16 = 0.5 and 32 / 16 = 2. They apply here
  // although the texture is given only one level.
  EXPECT_EQ(a.lodMinClamp, 0.5f);
  EXPECT_EQ(a.lodMaxClamp, 2.0f);
  orlith::webgpu::g_graphicsConfig.textureAnisotropy = 16;
  // A last byte of 1 asks for half the device's maximum, 16 / 2 = 8, whereas the 2 used above asks
  // for all of it.
  const wgpu::SamplerDescriptor half = sampler_descriptor({0, 0, 0, 0, 1, 0, 0, 1}, 1);
  EXPECT_EQ(half.maxAnisotropy, 8);
  EXPECT_EQ(half.magFilter, wgpu::FilterMode::Linear) << "anisotropic filtering is linear";
  orlith::webgpu::g_graphicsConfig.textureAnisotropy = 0;
}

TEST(NativePipelineRules, ForcedAnisotropyIsClampedToOneThroughSixteen) {
  EXPECT_EQ(parse_forced_anisotropy("40"), 16);
  EXPECT_EQ(parse_forced_anisotropy("0"), 1);
  EXPECT_EQ(parse_forced_anisotropy("many"), 1);
  EXPECT_EQ(parse_forced_anisotropy(nullptr), 1);
  EXPECT_EQ(parse_forced_anisotropy("7"), 7);
  // The setter changes a process-wide value that affects later sampler descriptors, so it is saved
  // here and restored at the end. Until then the clamped 16 stays in force for the two sampler
  // checks.
  const std::uint16_t saved = g_forcedAnisotropy;
  orlith_set_forced_anisotropy(0);
  EXPECT_EQ(g_forcedAnisotropy, 1);
  orlith_set_forced_anisotropy(100);
  EXPECT_EQ(g_forcedAnisotropy, 16);
  // Forced anisotropy applies to linear samplers only.
  EXPECT_EQ(sampler_descriptor({0, 0, 1, 1, 0, 0, 0, 0}, 1).maxAnisotropy, 16);
  EXPECT_EQ(sampler_descriptor({0, 0, 0, 0, 0, 0, 0, 0}, 1).maxAnisotropy, 1);
  g_forcedAnisotropy = saved;
}

}  // namespace
