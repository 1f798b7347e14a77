#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "renderer/gxcore/shaders/shader_generator.hpp"
#include "wgsl_compiler.hpp"

namespace {

using gxnative::gxcore::generate_uber_wgsl;
using gxnative::gxcore::generate_wgsl;
using gxnative::gxcore::ShaderKey;

std::string block(const std::string& text, const char* name) {
  const auto begin = text.find(name);
  return begin == std::string::npos ? std::string{} : text.substr(begin, text.find('}', begin) - begin);
}

TEST(UberModule, CompilesWithAndWithoutDualSource) {
  ASSERT_TRUE(sablon::test::wgsl_compiler_ready());
  for (const bool dual : {false, true}) {
    const std::string text = generate_uber_wgsl(dual);
    const auto errors = sablon::test::wgsl_errors(text);
    EXPECT_TRUE(errors.empty()) << (dual ? "dual: " : "single: ") << errors.front();
    EXPECT_EQ(text.starts_with("enable dual_source_blending;\n\n"), dual);
  }
}

TEST(UberModule, NamesTheKeyLayoutInOrder) {
  std::istringstream text{generate_uber_wgsl(false)};
  std::vector<std::string> constants;
  for (std::string line; std::getline(text, line);) {
    if (line.starts_with("const ")) constants.push_back(line);
  }
  ASSERT_EQ(constants.size(), 88u);
  // Worked from the record's byte layout: the depth-texture bytes sit between these two.
  EXPECT_EQ(constants[23], "const K_raw_tex_hi_in_nbt: u32 = 27u;");
  EXPECT_EQ(constants[24], "const K_dst_alpha: u32 = 24u;");
  EXPECT_EQ(constants[28], "const K_tev_stages: u32 = 140u;");
  EXPECT_EQ(constants[48], "const TS_SIZE: u32 = 44u;");
  EXPECT_EQ(constants[83], "const TS_ind_add_prev: u32 = 41u;");
  EXPECT_EQ(constants.back(), "const KEY_WORDS: u32 = 53u;");
}

// The CPU side writes one layout for every module, so the uber blocks are the specialised ones in full.
TEST(UberModule, SharesTheUniformLayoutOfTheSpecialisedModules) {
  ShaderKey full{};
  full.has_pos_mtx_idx = 1;  // with lighting normals: the normal matrix bank, the last vertex member
  full.lit_valid = 1;
  full.tev_valid = 1;
  full.num_ind_stages = 1;  // the indirect matrices, the last pixel member
  const std::string specialised = generate_wgsl(full);
  const std::string uber = generate_uber_wgsl(false);
  EXPECT_EQ(block(uber, "struct Light"), block(specialised, "struct Light"));
  EXPECT_EQ(block(uber, "struct VertexShaderConstants"), block(specialised, "struct VertexShaderConstants"));
  EXPECT_EQ(block(uber, "struct PixelShaderConstants"), block(specialised, "struct PixelShaderConstants") +
                                                            "    key: array<vec4u, KEY_WORDS>,\n    extra: vec4u,\n");
}

}  // namespace
