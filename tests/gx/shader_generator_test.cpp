/*
 * Builds shader programs from keys and checks their text, their compilation on a null device, or
 * the error that refuses them. The hand-written cases start from textured_key and change a few
 * fields, so a failure points at those fields. RandomKey then supplies 400 keys of register
 * values, which must either compile or be refused for the one reason the test names. Refusal
 * arrives as a ShaderKeyError thrown by the generator, while a program the device rejects shows up
 * in the errors that compile returns.
 */
#include <gtest/gtest.h>

#include <string>

#include "random_shader_key.hpp"
#include "renderer/orlith/gx/shader/shader_module.hpp"
#include "support/null_device.hpp"

namespace sablon::test {
namespace {

namespace gx = orlith::gx;
using gx::ShaderConfig;

// Returns the device errors caused by this key alone. A ShaderKeyError passes through to the
// caller. The checks inside are EXPECT because ASSERT cannot be used in a function that returns a
// value.
std::vector<std::string> compile(const ShaderConfig& config) {
  NullDevice& gpu = null_device();
  EXPECT_TRUE(gpu.ready());
  // Errors left by an earlier key are thrown away first, or they would be blamed on this one.
  gpu.take_errors();
  const wgpu::ShaderModule module = gx::build_shader(config);
  EXPECT_TRUE(static_cast<bool>(module));
  return gpu.take_errors();
}

// One stage that outputs texture 0 at generated coordinate 0, from a direct float position and one
// direct float texture coordinate pair.
ShaderConfig textured_key() {
  ShaderConfig c;
  c.attrs[GX_VA_POS] = {.type = GX_DIRECT, .count = 3, .compType = GX_F32, .offset = 0};
  c.attrs[GX_VA_TEX0] = {.type = GX_DIRECT, .count = 2, .compType = GX_F32, .offset = 12};
  // Three floats of position take 12 bytes and two of texture coordinate 8, so the second
  // attribute starts at 12 and a vertex has 20.
  c.vertexStride = 20;
  c.texGenCount = 1;
  c.texGens[0] = {.type = 1, .src = 4, .mtx = 60, .postMtx = 125};
  c.tevStageCount = 1;
  c.tevStages[0].colorD = 8;
  c.tevStages[0].texCoordId = 0;
  c.tevStages[0].texMapId = 0;
  return c;
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

struct ValidCase {
  const char* what;
  // A plain function pointer, so the lambdas in the tables cannot capture anything.
  void (*change)(ShaderConfig&);
  const char* expected;  // a line the generated program holds
};

// SkippedStageNamesNoCoordinateOfItsOwn picks its case by position, index 6. A case added or
// removed before that one would silently give that test another key.
const ValidCase kValidCases[] = {
    {"reserved diffuse function lights at full strength",
     [](ShaderConfig& c) {
       // Colour input 10 reads the channel's colour, so the result of the lighting is used by the
       // stage.
       c.tevStages[0].colorC = 10;
       c.tevStages[0].channelId = GX_COLOR0A0;
       c.colorChannels[0] = {.matSrc = 0, .ambSrc = 0, .diffFn = 3, .attnFn = 2, .lightingEnabled = 1};
     },
     "var diff = 1.0;"},
    {"emboss offset onto a later coordinate starts from zero",
     [](ShaderConfig& c) {
       // Nine floats take 36 bytes, placed after the 20 of the base key: 56 in all.
       c.attrs[GX_VA_NRM] = {.type = GX_DIRECT, .count = 9, .compType = GX_F32, .offset = 20};
       c.vertexStride = 56;
       c.texGenCount = 2;
       // Coordinate 0 takes its base from coordinate 1, which is not computed yet at that point,
       // so the offset is added to zero.
       c.texGens[0] = {.type = 2, .src = 4, .mtx = 60, .postMtx = 125, .embossSrc = 1};
       c.texGens[1] = {.type = 1, .src = 4, .mtx = 60, .postMtx = 125};
     },
     "out.tex0_uv = vec2f(0.0) + vec2f("},
    {"emboss offset onto itself starts from zero",
     [](ShaderConfig& c) {
       c.attrs[GX_VA_NRM] = {.type = GX_INDEX16, .count = 9, .compType = GX_S16, .arrayStride = 18, .nbt3 = 1};
       c.texGens[0] = {.type = 3, .src = 4, .mtx = 60, .postMtx = 125, .embossSrc = 0};
     },
     "out.tex0_uv = vec2f(0.0) + vec2f("},
    {"per-vertex texture matrix 60 and above is the identity",
     [](ShaderConfig& c) { c.attrs[GX_VA_TEX0MTXIDX] = {.type = GX_DIRECT, .count = 1, .compType = 0, .offset = 20}; },
     "in_texmtxidx0 >= 60u"},
    {"matrix indices stay inside the uniform tables",
     [](ShaderConfig& c) { c.attrs[GX_VA_PNMTXIDX] = {.type = GX_DIRECT, .count = 1, .compType = 0, .offset = 20}; },
     "ubuf.nrm_mtx[min(in_pnmtxidx, 9u)]"},
    {"wrapped indirect stage without a map of its own",
     [](ShaderConfig& c) {
       c.indStageCount = 1;
       c.indStages[0] = {.texCoord = 0, .texMap = 0};
       c.tevStageCount = 2;
       // Stage 1 starts as a copy of stage 0, so this must come before the lines that change it.
       // Without a map it has no coordinate to wrap, hence the vec2f(0.0) in the expected text;
       // wrap code 2 in S gives the modulus 128 and T stays unwrapped.
       c.tevStages[1] = c.tevStages[0];
       c.tevStages[1].texMapId = gx::kNone;
       c.tevStages[1].indTexMtxId = 1;
       c.tevStages[1].indTexWrapS = 2;
     },
     "t_TexCoord = vec2f((vec2f(0.0).x % 128.0), vec2f(0.0).y) + ("},
    {"indirect stage that reads no texture steps no coordinate",
     [](ShaderConfig& c) {
       c.indStageCount = 1;
       c.indStages[0] = {.texCoord = 0, .texMap = 0};
       c.tevStages[0].indTexMtxId = 1;
       c.tevStageCount = 2;
       // Coordinate 3 does not exist, as the key generates only one, and indirect stage 2 lies
       // past the count of 1. The program must not name tex3_uv, which the next test checks.
       c.tevStages[1].texCoordId = 3;
       c.tevStages[1].indTexAddPrev = 1;
       c.tevStages[1].indTexStage = 2;
     },
     "// TEV stage 1 indirect"},
    {"no stages leaves prev only declared",
     [](ShaderConfig& c) {
       c.tevStageCount = 0;
       // Left over in a stage past the count of zero; these registers must not affect the program.
       c.tevStages[0].colorOp.outReg = 2;
       c.tevStages[0].alphaOp.outReg = 3;
     },
     "var prev: vec4f;"},
    {"points take one instance per point", [](ShaderConfig& c) { c.primitiveMode = 3; },
     "array_start: array<vec4u, 3>,\n    line_width: f32,"},
};

TEST(ShaderGeneratorTest, KeysThatOnceMadeInvalidProgramsCompile) {
  for (const ValidCase& test : kValidCases) {
    // Each case gets a fresh key, so changes do not add up from one to the next.
    ShaderConfig config = textured_key();
    test.change(config);
    const std::string source = gx::build_shader_source(config);
    EXPECT_TRUE(contains(source, test.expected)) << test.what << "\n" << source;
    const std::vector<std::string> errors = compile(config);
    EXPECT_TRUE(errors.empty()) << test.what << ": " << (errors.empty() ? "" : errors.front()) << "\n" << source;
  }
}

TEST(ShaderGeneratorTest, SkippedStageNamesNoCoordinateOfItsOwn) {
  ShaderConfig config = textured_key();
  kValidCases[6].change(config);
  EXPECT_FALSE(contains(gx::build_shader_source(config), "tex3_uv"));
}

TEST(ShaderGeneratorTest, TextureBindingsFollowTheSlot) {
  ShaderConfig config = textured_key();
  // Each slot owns two bindings in group 2, the texture at twice its number and the sampler after
  // it: 10 and 11 for slot 5.
  config.tevStages[0].texMapId = 5;
  const std::string source = gx::build_shader_source(config);
  EXPECT_TRUE(contains(source, "@group(2) @binding(10)\nvar tex5: texture_2d<f32>;"));
  EXPECT_TRUE(contains(source, "@group(2) @binding(11)\nvar tex5_samp: sampler;"));
  // Exactly the two bindings of slot 5.
  EXPECT_EQ(source.find("@group(2)", source.find("@group(2)") + 1), source.rfind("@group(2)"));
  EXPECT_TRUE(contains(source, "tex5_size_bias: vec4f,"));
  EXPECT_TRUE(compile(config).empty());
}

struct RefusedCase {
  void (*change)(ShaderConfig&);
  const char* message;
};

// The whole message is compared, so each case should break one thing only: another refused value
// met earlier would give a different text. Some need more fields to bring the bad value into use,
// such as colorA = 14, without which kcSel would not be read.
TEST(ShaderGeneratorTest, ReservedValuesAreRefusedWithTheirValue) {
  const RefusedCase cases[] = {
      {[](ShaderConfig& c) { c.attrs[GX_VA_POS].type = GX_NONE; }, "unmapped vtx attr 9"},
      {[](ShaderConfig& c) { c.fogType = 3; }, "invalid fog type 3"},
      {[](ShaderConfig& c) { c.tevStages[0].colorA = 14, c.tevStages[0].kcSel = 9; }, "invalid kcSel 9"},
      {[](ShaderConfig& c) { c.tevStages[0].alphaA = 6, c.tevStages[0].kaSel = 12; }, "invalid kaSel 12"},
      {[](ShaderConfig& c) { c.tevStages[0].indTexWrapT = 7; }, "unhandled indirect wrap 7"},
      {[](ShaderConfig& c) { c.texGens[0].src = 13; }, "unhandled tcg src 13"},
      {[](ShaderConfig& c) {
         // Scale 9 is one past the highest accepted value. It is looked at only when an indirect
         // stage exists and a TEV stage uses it through a matrix.
         c.indStageCount = 1;
         c.indStages[0] = {.texCoord = 0, .texMap = 0, .scaleS = 9};
         c.tevStages[0].indTexMtxId = 1;
       },
       "unhandled indirect scale 9"},
      {[](ShaderConfig& c) { c.tevStages[0].colorOp.op = 4; }, "unimplemented tev op 4"},
      {[](ShaderConfig& c) { c.attrs[GX_VA_TEX0].compType = 6; }, "fetch_attr: Unimplemented GXCompType(6)"},
      // The colour-only packed type on indexed attributes, which the vertex size never checks: read as
      // four bytes it gives vectors of the wrong width.
      {[](ShaderConfig& c) { c.attrs[GX_VA_POS] = {.type = GX_INDEX8, .count = 3, .compType = 5}; },
       "fetch_attr: Unimplemented GX_RGBA8"},
      {[](ShaderConfig& c) { c.attrs[GX_VA_TEX0] = {.type = GX_INDEX16, .count = 2, .compType = 5}; },
       "fetch_attr: Unimplemented GX_RGBA8"},
      // Matrix indices have no array: only a damaged stored key names them indexed.
      {[](ShaderConfig& c) { c.attrs[GX_VA_PNMTXIDX] = {.type = GX_INDEX8, .count = 1, .compType = 0}; },
       "unhandled vtx attr type 2"},
      {[](ShaderConfig& c) {
         c.attrs[GX_VA_NRM] = {.type = GX_INDEX8, .count = 9, .compType = 5, .nbt3 = 1};
         c.texGens[0].src = 2;  // binormal: its component size is asked of the same type
       },
       "fetch_attr: Unimplemented GX_RGBA8"},
  };
  for (const RefusedCase& test : cases) {
    ShaderConfig config = textured_key();
    test.change(config);
    try {
      gx::build_shader_source(config);
      // Reached only if nothing was thrown, since an accepted key must fail the test.
      ADD_FAILURE() << "accepted: " << test.message;
    } catch (const gx::ShaderKeyError& e) {
      EXPECT_STREQ(e.what(), test.message);
    }
  }
}

TEST(ShaderGeneratorTest, EveryShaderFromRandomRegistersCompiles) {
  // A fixed seed, so a failing key number leads back to the same key on the next run.
  RandomKey random{20261228};
  u32 compiled = 0;
  u32 refused = 0;
  for (u32 i = 0; i < 400; ++i) {
    const ShaderConfig config = random.next();
    std::vector<std::string> errors;
    try {
      errors = compile(config);
    } catch (const gx::ShaderKeyError& e) {
      // The one refusal these registers can earn: binormals or tangents of a vertex without them.
      EXPECT_STREQ(e.what(), "attr_load_nbt_slice: GX_TG_BINRM/TANGENT requires GX_NRM_NBT or GX_NRM_NBT3");
      ++refused;
      // A refused key made no program, so it must not count as compiled.
      continue;
    }
    ++compiled;
    // Stops at the first failing key, so the log holds one program instead of hundreds.
    ASSERT_TRUE(errors.empty()) << "key " << i << ": " << errors.front() << "\n" << gx::build_shader_source(config);
  }
  // Without a lower bound the test would pass even if nearly all keys were refused. At least 251
  // must compile, which leaves room for 149 refusals.
  EXPECT_GT(compiled, 250u) << refused << " refused";
}

}  // namespace
}  // namespace sablon::test
