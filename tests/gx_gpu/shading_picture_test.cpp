#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "picture_fixture.hpp"
#include "renderer/orlith/gx/api/gx_api.hpp"
#include "renderer/orlith/gx/enums.hpp"
#include "renderer/orlith/gx/fifo_buffer.hpp"

namespace gx_picture {
namespace {

namespace gx = orlith::gx;
using sablon::test::GxStream;

// A scalar model of the colour path: TEV values are bytes / 255 in floats, as the shader keeps them.
using Colour = std::array<float, 4>;
Colour of(Rgba c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }
std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
Rgba to_rgba(const Colour& c) { return {to_byte(c[0]), to_byte(c[1]), to_byte(c[2]), to_byte(c[3])}; }

enum : std::uint32_t { kOpAdd = 0, kOpSub = 1, kOpCompRgb8Gt = 14 };
// One colour operation: (d +/- lerp(a, b, c) + bias) * scale, or for the compare, d + (a > b ? c : 0)
// per component on rounded bytes; then clamped.
float tev(std::uint32_t op, float a, float b, float c, float d, float bias, float scale, bool clamp) {
  float v;
  if (op == kOpCompRgb8Gt) {
    v = d + (std::round(a * 255.0f) > std::round(b * 255.0f) ? c : 0.0f);
  } else {
    const float lerp = a * (1.0f - c) + b * c;
    v = ((op == kOpSub ? d - lerp : d + lerp) + bias) * scale;
  }
  return clamp ? std::clamp(v, 0.0f, 1.0f) : std::clamp(v, -4.0f, 4.0f);
}

// Position and colour 0 direct; a square 100..200 in one vertex colour; optional normal (0, 0, 1).
GxStream square(Rgba colour, bool normal = false, float x0 = 100, float x1 = 200) {
  GxStream s = PictureTest::framing();
  s.vertex_descriptor(1u << 9 | (normal ? 1u << 11 : 0u) | 1u << 13, 0)
      .vertex_format(0, 1u | 4u << 1 | (normal ? 4u << 10 : 0u) | 1u << 13 | 5u << 14);
  s.draw(GX_QUADS, 0, 4);
  for (const auto& [x, y] : {std::pair{x0, 100.0f}, {x1, 100.0f}, {x1, 200.0f}, {x0, 200.0f}}) {
    s.f32(x).f32(y).f32(-0.5f);
    if (normal) s.f32(0).f32(0).f32(1);
    s.u8(colour.r).u8(colour.g).u8(colour.b).u8(colour.a);
  }
  return s;
}

class ShadingPictureTest : public PictureTest {
 protected:
  Rgba centre(const GxStream& s) {
    GXFlush();
    gx::fifo::drain();
    const std::vector<Rgba> efb = draw_frame(s.span());
    return pixel(efb, 150, 150);
  }
  static void expect_near(Rgba got, Rgba want, const char* what) {
    const auto near = [](std::uint8_t a, std::uint8_t b) { return std::abs(int{a} - int{b}) <= 1; };
    EXPECT_TRUE(near(got.r, want.r) && near(got.g, want.g) && near(got.b, want.b))
        << what << ": " << got << ", model " << want;
  }
};

TEST_F(ShadingPictureTest, ThreeTevStagesWithRegistersKonstBiasScaleAndACompareMatchTheModel) {
  const Rgba vertex{64, 128, 192, 255}, reg0{200, 100, 40, 255}, reg1{10, 20, 30, 255}, reg2{128, 128, 128, 255},
      konst{20, 220, 160, 255};
  GXSetTevColor(1, {reg0.r, reg0.g, reg0.b, reg0.a});
  GXSetTevColor(2, {reg1.r, reg1.g, reg1.b, reg1.a});
  GXSetTevColor(3, {reg2.r, reg2.g, reg2.b, reg2.a});
  GXSetTevKColor(0, {konst.r, konst.g, konst.b, konst.a});
  GXSetNumTevStages(3);
  for (std::uint32_t stage = 0; stage < 3; ++stage) {
    GXSetTevOrder(stage, 0xFF, 0xFF, 4);
    GXSetTevAlphaIn(stage, 7, 7, 7, stage == 0 ? 5 : 0);
    GXSetTevAlphaOp(stage, kOpAdd, 0, 0, 1, 0);
  }
  // Stage 0: lerp from register 0 to konst 0 by the vertex colour.
  GXSetTevKColorSel(0, 12);
  GXSetTevColorIn(0, 2, 14, 10, 15);
  GXSetTevColorOp(0, kOpAdd, 0, 0, 1, 0);
  // Stage 1: (register 1 + lerp(prev, one, half) - 0.5) * 2.
  GXSetTevColorIn(1, 0, 12, 13, 4);
  GXSetTevColorOp(1, kOpAdd, 2, 1, 1, 0);
  // Stage 2: one where prev is above register 2, per component.
  GXSetTevColorIn(2, 0, 6, 12, 15);
  GXSetTevColorOp(2, kOpCompRgb8Gt, 0, 0, 1, 0);
  const Rgba got = centre(square(vertex));
  Colour prev{}, stage1{};
  const Colour v = of(vertex), r0 = of(reg0), r1 = of(reg1), r2 = of(reg2), k = of(konst);
  for (int i = 0; i < 3; ++i) prev[i] = tev(kOpAdd, r0[i], k[i], v[i], 0, 0, 1, true);
  for (int i = 0; i < 3; ++i) stage1[i] = tev(kOpAdd, prev[i], 1, 0.5f, r1[i], -0.5f, 2, true);
  Colour out{};
  for (int i = 0; i < 3; ++i) out[i] = tev(kOpCompRgb8Gt, stage1[i], r2[i], 1, 0, 0, 1, true);
  expect_near(got, to_rgba(out), "three stages");
  // The same without the compare stage shows the middle value itself.
  GXSetNumTevStages(2);
  expect_near(centre(square(vertex)), to_rgba(stage1), "two stages");
}

TEST_F(ShadingPictureTest, AlphaTestsKeepOnlyTheFragmentsTheirComparisonsPass) {
  struct Case {
    std::uint32_t comp0, ref0, op, comp1, ref1;
    bool drawn_at_100, drawn_at_200;  // for vertex alpha 100 and 200
  };
  // Compare values: 1 less, 4 greater, 6 greater or equal, 7 always; ops 0 and, 1 or, 2 xor, 3 xnor.
  const Case cases[] = {
      {4, 150, 0, 7, 0, false, true},  {1, 150, 0, 7, 0, true, false},   {4, 50, 0, 1, 150, true, false},
      {4, 150, 1, 1, 50, false, true}, {6, 100, 2, 4, 150, true, false}, {6, 100, 3, 4, 150, false, true},
  };
  for (const Case& c : cases) {
    set_up_gx();
    GXSetAlphaCompare(c.comp0, static_cast<std::uint8_t>(c.ref0), c.op, c.comp1, static_cast<std::uint8_t>(c.ref1));
    GXFlush();
    gx::fifo::drain();
    GxStream s = square({255, 0, 0, 100}, false, 100, 200);
    s.raw(square({0, 255, 0, 200}, false, 300, 400).span());
    const std::vector<Rgba> efb = draw_frame(s.span());
    const Rgba a = pixel(efb, 150, 150), b = pixel(efb, 350, 150);
    EXPECT_EQ(a.r == 255, c.drawn_at_100) << c.comp0 << " " << c.ref0 << " op " << c.op << " " << c.comp1;
    EXPECT_EQ(b.g == 255, c.drawn_at_200) << c.comp0 << " " << c.ref0 << " op " << c.op << " " << c.comp1;
  }
}

TEST_F(ShadingPictureTest, ADistantLightLitsTheChannelAsTheModelSays) {
  const Rgba ambient{40, 40, 40, 255}, material{255, 200, 255, 255}, light{200, 100, 50, 255};
  // Colour 0 lit by light 0 with clamped diffuse; without attenuation the diffuse term would be left out,
  // so spot attenuation with coefficients that make it 1.
  GXSetChanCtrl(0, 1, 0, 0, 1, 2, 1);
  GXSetChanCtrl(2, 0, 0, 0, 0, 0, 2);
  GXSetChanAmbColor(4, {ambient.r, ambient.g, ambient.b, ambient.a});
  GXSetChanMatColor(4, {material.r, material.g, material.b, material.a});
  const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadNrmMtxImm(identity, 0);
  // Far along (0.6, 0, 0.8) from the square's centre: the direction is the same at every vertex.
  GXLightObj_ object{};
  GXInitLightPos(&object, 150 + 0.6e6f, 150, -0.5f + 0.8e6f);
  GXInitLightColor(&object, {light.r, light.g, light.b, light.a});
  GXInitLightAttn(&object, 1, 0, 0, 1, 0, 0);
  GXLoadLightObjImm(&object, 1);
  const Rgba got = centre(square({0, 0, 0, 255}, true));
  const float diffuse = 0.8f;
  Colour lit{};
  const Colour amb = of(ambient), mat = of(material), lc = of(light);
  for (int i = 0; i < 3; ++i) lit[i] = mat[i] * std::clamp(amb[i] + diffuse * lc[i], 0.0f, 1.0f);
  expect_near(got, to_rgba(lit), "lit colour");
  // Facing away from the light leaves the ambient colour alone.
  GXInitLightPos(&object, 150 - 0.6e6f, 150, -0.5f - 0.8e6f);
  GXLoadLightObjImm(&object, 1);
  for (int i = 0; i < 3; ++i) lit[i] = mat[i] * amb[i];
  expect_near(centre(square({0, 0, 0, 255}, true)), to_rgba(lit), "ambient only");
}

TEST_F(ShadingPictureTest, LinearFogMixesTheFogColourByTheModelsFactor) {
  // a = 0.25 and b = magnitude / 8388638, both scaled by the shift; c = 0, linear; fog colour blue over a
  // red square at depth 0.5.
  constexpr std::uint32_t kA = 125u << 11, kMagnitude = 12582957, kShift = 1;
  const float a = std::ldexp(0.25f, kShift), b = std::ldexp(static_cast<float>(kMagnitude) / 8388638.0f, kShift - 1);
  const float c = 0.0f;
  GxStream s = PictureTest::framing();
  s.bp(0xEE, kA).bp(0xEF, kMagnitude).bp(0xF0, kShift).bp(0xF1, 2u << 21).bp(0xF2, 0x0000FF);
  s.raw(square({200, 0, 0, 255}).span());
  const Rgba got = centre(s);
  const float depth = 0.5f;
  const float f = std::clamp(a / (b - (1.0f - depth)) - c, 0.0f, 1.0f);
  const Colour prev = of({200, 0, 0, 255}), fog = of({0, 0, 255, 255});
  Colour out{};
  for (int i = 0; i < 3; ++i) out[i] = prev[i] * (1 - f) + fog[i] * f;
  expect_near(got, to_rgba(out), "fogged colour");
}

TEST_F(ShadingPictureTest, EveryOtherFogFunctionMixesTheFogColourByTheModelsFactor) {
  // The linear test's registers give a fog factor of a / (b - 0.5) - c = 0.5 at depth 0.5.
  constexpr std::uint32_t kA = 125u << 11, kMagnitude = 12582957, kShift = 1;
  const float a = std::ldexp(0.25f, kShift), b = std::ldexp(static_cast<float>(kMagnitude) / 8388638.0f, kShift - 1);
  const float f = std::clamp(a / (b - 0.5f), 0.0f, 1.0f);
  const struct {
    std::uint32_t type;
    float z;
  } cases[] = {
      {4, 1 - std::exp2(-8 * f)},
      {5, 1 - std::exp2(-8 * f * f)},
      {6, std::exp2(-8 * (1 - f))},
      {7, std::exp2(-8 * (1 - f) * (1 - f))},
  };
  for (const auto& c : cases) {
    GxStream s = PictureTest::framing();
    s.bp(0xEE, kA).bp(0xEF, kMagnitude).bp(0xF0, kShift).bp(0xF1, c.type << 21).bp(0xF2, 0x0000FF);
    s.raw(square({200, 0, 0, 255}).span());
    const Colour prev = of({200, 0, 0, 255}), fog = of({0, 0, 255, 255});
    Colour out{};
    for (int i = 0; i < 3; ++i) out[i] = prev[i] * (1 - c.z) + fog[i] * c.z;
    expect_near(centre(s), to_rgba(out), ("fog type " + std::to_string(c.type)).c_str());
  }
}

// One light above the square's centre, written straight into transform memory; the square's four
// corners see it alike, so the whole square takes the colour the model gives for one corner.
TEST_F(ShadingPictureTest, SpotAndSpecularAttenuationScaleTheLightAsTheModelSays) {
  using Vec3 = std::array<float, 3>;
  const auto dot = [](const Vec3& x, const Vec3& y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
  const auto normalised = [&](Vec3 v) {
    const float length = std::sqrt(dot(v, v));
    return Vec3{v[0] / length, v[1] / length, v[2] / length};
  };
  const Rgba ambient{30, 30, 30, 255}, material{255, 220, 200, 255}, light{200, 160, 120, 255};
  const Vec3 position{150, 150, 99.5f}, corner{100, 100, -0.5f}, normal{0, 0, 1};
  enum : std::uint32_t { kSpecular = 1u << 9, kSpot = 1u << 9 | 1u << 10 };
  const struct Case {
    const char* name;
    std::uint32_t attenuation, diffuse;
    Vec3 cos, dist, dir;
  } cases[] = {
      {"spot, clamped diffuse", kSpot, 2, {0, 0, 1}, {0.5f, 0.002f, 0.00002f}, {0, 0, 1}},
      {"specular, no diffuse", kSpecular, 0, {0, 0, 1}, {1, 0.5f, 0}, normalised({0.6f, 0, 0.8f})},
      {"specular, clamped diffuse", kSpecular, 2, {0.1f, 0.2f, 0.5f}, {1, 0.5f, 0.25f}, normalised({0.6f, 0, 0.8f})},
  };
  for (const Case& c : cases) {
    GxStream s;
    s.xf(0x100E, {2u | 1u << 2 | c.diffuse << 7 | c.attenuation});
    s.xf(0x100A, {0x1E1E1EFFu}).xf(0x100C, {0xFFDCC8FFu});
    s.xf_floats(0x400, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    s.xf(0x603, {0xC8A078FFu});
    s.xf_floats(0x604, {c.cos[0], c.cos[1], c.cos[2], c.dist[0], c.dist[1], c.dist[2], position[0], position[1],
                        position[2], c.dir[0], c.dir[1], c.dir[2]});
    s.raw(square({0, 0, 0, 255}, true).span());

    const Vec3 to_light{position[0] - corner[0], position[1] - corner[1], position[2] - corner[2]};
    const float distance = std::sqrt(dot(to_light, to_light));
    const Vec3 ldir = normalised(to_light);
    float attn;
    if (c.attenuation == kSpot) {
      const float cosine = std::max(0.0f, dot(ldir, c.dir));
      attn = std::max(0.0f, dot(c.cos, {1, cosine, cosine * cosine}) / dot(c.dist, {1, distance, distance * distance}));
    } else {
      const float h = dot(normal, ldir) >= 0 ? std::max(0.0f, dot(normal, c.dir)) : 0.0f;
      const Vec3 powers{1, h, h * h};
      const float dist_attn = std::max(0.0f, dot(c.diffuse != 0 ? normalised(c.dist) : c.dist, powers));
      attn = std::max(0.0f, dot(c.cos, powers) / dist_attn);
    }
    const float diff = c.diffuse == 0 ? 1.0f : std::max(0.0f, dot(ldir, normal));
    Colour lit{};
    const Colour amb = of(ambient), mat = of(material), lc = of(light);
    for (int i = 0; i < 3; ++i) lit[i] = mat[i] * std::clamp(amb[i] + attn * diff * lc[i], 0.0f, 1.0f);
    expect_near(centre(s), to_rgba(lit), c.name);
  }
}

// Texels in the console's RGBA8 layout: 4 x 4 blocks of alpha-red pairs, then green-blue pairs.
std::vector<std::uint8_t> rgba8_texels(std::uint32_t width, std::uint32_t height, Rgba (*texel)(std::uint32_t x)) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t by = 0; by < height; by += 4) {
    for (std::uint32_t bx = 0; bx < width; bx += 4) {
      for (int half = 0; half < 2; ++half) {
        for (std::uint32_t i = 0; i < 16; ++i) {
          const Rgba c = texel(bx + i % 4);
          out.push_back(half == 0 ? c.a : c.g);
          out.push_back(half == 0 ? c.r : c.b);
        }
      }
    }
  }
  return out;
}

// Map 0 (16 x 16) sampled by TEV stage 0 at coordinate 0, offset through indirect stage 0, which reads map
// 1 (4 x 4) at coordinate 1; both coordinates the vertex's own, both maps nearest so texels keep their edges.
void load_indirect_pair(const std::vector<std::uint8_t>& base, const std::vector<std::uint8_t>& indirect) {
  GXTexObj_ map0{}, map1{};
  GXInitTexObj(&map0, reinterpret_cast<std::uintptr_t>(base.data()), 16, 16, GX_TF_RGBA8, 0, 0, 0);
  GXInitTexObj(&map1, reinterpret_cast<std::uintptr_t>(indirect.data()), 4, 4, GX_TF_RGBA8, 0, 0, 0);
  GXInitTexObjLOD(&map0, 0, 0, 0, 0, 0, 0, 0, 0);
  GXInitTexObjLOD(&map1, 0, 0, 0, 0, 0, 0, 0, 0);
  GXLoadTexObj(&map0, 0);
  GXLoadTexObj(&map1, 1);
  GXSetNumTexGens(2);
  for (std::uint32_t coord = 0; coord < 2; ++coord) {
    GXSetTexCoordGen2(coord, gx::kTexGenMtx2x4, gx::kTexGenSrcTex0, gx::kIdentityTexMtx, false,
                      gx::kIdentityPostTexMtx);
  }
  GXSetTevOrder(0, 0, 0, 0xFF);
  GXSetTevOp(0, 3);
  GXSetNumIndStages(1);
  GXSetIndTexOrder(0, 1, 1);
  GXSetIndTexCoordScale(0, 0, 0);
}

// The 160 x 100 square at (100, 100) with texture coordinates 0..1: position and coordinate 0 direct f32.
void textured_square(GxStream& s) {
  s.vertex_descriptor(1u << 9, 1u).vertex_format(0, 1u | 4u << 1 | 1u << 21 | 4u << 22);
  s.draw(GX_QUADS, 0, 4);
  for (const auto& [x, y, u, v] : {std::array{100.0f, 100.0f, 0.0f, 0.0f},
                                   {260.0f, 100.0f, 1.0f, 0.0f},
                                   {260.0f, 200.0f, 1.0f, 1.0f},
                                   {100.0f, 200.0f, 0.0f, 1.0f}}) {
    s.f32(x).f32(y).f32(-0.5f).f32(u).f32(v);
  }
}

TEST_F(ShadingPictureTest, AnIndirectOffsetMovesTheSampledTexelsByTheModelsAmount) {
  // Map 0: 16 x 16, red left of texel 8 and green from it; drawn over 160 pixels, ten a texel.
  static const std::vector<std::uint8_t> base =
      rgba8_texels(16, 16, [](std::uint32_t x) { return x < 8 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255}; });
  // Map 1: the indirect texture, alpha 8 everywhere: the coordinate (a, b, g) is (8, 0, 0).
  static const std::vector<std::uint8_t> offsets = rgba8_texels(4, 4, [](std::uint32_t) { return Rgba{0, 0, 0, 8}; });
  load_indirect_pair(base, offsets);
  const float matrix[2][3] = {{0.5f, 0, 0}, {0, 0, 0}};
  GXSetIndTexMtx(1, matrix, 0);
  GXSetTevIndirect(0, 0, 0, 0, 1, 0, 0, 0, 0, 0);
  GxStream s = PictureTest::framing();
  textured_square(s);
  // The offset is 0.5 x 8 = 4 texels in s: the red-green edge moves from 100 + 8 x 10 to 100 + 4 x 10.
  const float offset_texels = 0.5f * 8.0f;
  const auto edge = static_cast<std::uint32_t>(100 + (8 - offset_texels) * 10);
  GXFlush();
  gx::fifo::drain();
  std::vector<Rgba> efb = draw_frame(s.span());
  write_picture(efb, "indirect");
  expect_near(pixel(efb, edge - 5, 150), {255, 0, 0, 0}, "left of the moved edge");
  expect_near(pixel(efb, edge + 5, 150), {0, 255, 0, 0}, "right of the moved edge");
  expect_near(pixel(efb, 175, 150), {0, 255, 0, 0}, "left of the unmoved edge");
  // Direct again: the edge is back at texel 8.
  GXSetTevDirect(0);
  GXSetNumIndStages(0);
  GXFlush();
  gx::fifo::drain();
  efb = draw_frame(s.span());
  expect_near(pixel(efb, 175, 150), {255, 0, 0, 0}, "direct, left of the edge");
  expect_near(pixel(efb, 185, 150), {0, 255, 0, 0}, "direct, right of the edge");
}

TEST_F(ShadingPictureTest, TextureCoordinatesInEveryComponentTypeSampleTheSameTexels) {
  // Red left of texel 8 of 16, green from it, nearest filtering; the square spans 100..260, ten a texel.
  static const std::vector<std::uint8_t> split =
      rgba8_texels(16, 16, [](std::uint32_t x) { return x < 8 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255}; });
  GXTexObj_ map0{};
  GXInitTexObj(&map0, reinterpret_cast<std::uintptr_t>(split.data()), 16, 16, GX_TF_RGBA8, 0, 0, 0);
  GXInitTexObjLOD(&map0, 0, 0, 0, 0, 0, 0, 0, 0);
  GXLoadTexObj(&map0, 0);
  GXSetNumTexGens(1);
  GXSetTexCoordGen2(0, gx::kTexGenMtx2x4, gx::kTexGenSrcTex0, gx::kIdentityTexMtx, false, gx::kIdentityPostTexMtx);
  GXSetTevOrder(0, 0, 0, 0xFF);
  GXSetTevOp(0, 3);
  GXFlush();
  gx::fifo::drain();
  struct Case {
    const char* name;
    std::uint32_t type, frac;
    bool one_component;  // s only: t is 0 for every vertex
  };
  // Types 0 u8, 1 s8, 2 u16, 3 s16, 4 f32; the fraction bits put 1.0 at 1 << frac.
  for (const Case& c :
       {Case{"u8, 7 bits", 0, 7, false}, Case{"s8, 6 bits", 1, 6, false}, Case{"u16, 15 bits", 2, 15, false},
        Case{"s16, 14 bits", 3, 14, false}, Case{"f32", 4, 0, false}, Case{"s only, u16, 8 bits", 2, 8, true}}) {
    SCOPED_TRACE(c.name);
    GxStream s = PictureTest::framing();
    s.vertex_descriptor(1u << 9, 1u)
        .vertex_format(0, 1u | 4u << 1 | (c.one_component ? 0u : 1u) << 21 | c.type << 22 | c.frac << 25);
    s.draw(GX_QUADS, 0, 4);
    for (const auto& [x, y, u, v] : {std::array{100.0f, 100.0f, 0.0f, 0.0f},
                                     {260.0f, 100.0f, 1.0f, 0.0f},
                                     {260.0f, 200.0f, 1.0f, 1.0f},
                                     {100.0f, 200.0f, 0.0f, 1.0f}}) {
      s.f32(x).f32(y).f32(-0.5f);
      const std::array<float, 2> st{u, v};
      for (std::size_t k = 0; k < (c.one_component ? 1u : 2u); ++k) {
        const float value = st[k];
        const float scaled = value * static_cast<float>(1u << c.frac);
        switch (c.type) {
          case 0: s.u8(static_cast<std::uint8_t>(scaled)); break;
          case 1: s.u8(static_cast<std::uint8_t>(static_cast<std::int8_t>(scaled))); break;
          case 2: s.u16(static_cast<std::uint16_t>(scaled)); break;
          case 3: s.u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(scaled))); break;
          default: s.f32(value);
        }
      }
    }
    const std::vector<Rgba> efb = draw_frame(s.span());
    expect_near(pixel(efb, 175, 150), {255, 0, 0, 0}, "texel 7");
    expect_near(pixel(efb, 185, 150), {0, 255, 0, 0}, "texel 8");
  }
}

// The indirect matrices written straight into their BP registers: signed 11-bit elements in 1024ths and
// the scale exponent's five bits split over the three registers of a matrix.
TEST_F(ShadingPictureTest, OtherIndirectMatricesAndFormatsMoveTheTexelsAsTheModelSays) {
  static const std::vector<std::uint8_t> base =
      rgba8_texels(16, 16, [](std::uint32_t x) { return x < 8 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255}; });
  // The indirect coordinate is (alpha, blue, green).
  static const std::vector<std::uint8_t> blue64 = rgba8_texels(4, 4, [](std::uint32_t) { return Rgba{0, 0, 64, 0}; });
  static const std::vector<std::uint8_t> alpha128 =
      rgba8_texels(4, 4, [](std::uint32_t) { return Rgba{0, 0, 0, 128}; });
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>* indirect;
    std::uint32_t matrix;  // 0-2
    std::uint32_t words[3];
    std::uint32_t command;  // the stage's indirect command word
    float edge_texel;       // where the red-green edge lands, worked out below
  };
  // Static matrix 2: mc = 0.25 (256 / 1024), scale bits 18 (exponent 1); format 1 (the coordinate / 8,
  // floored), bias on T (+1): the S offset is 0.25 x (64 / 8 + 1) x 2 = 4.5 texels, so texel 8 shows
  // at 8 - 4.5.
  // S-scaled matrix 0 (id 5) with scale bits 17 (exponent 0), 8-bit format: the coordinate grows by
  // s x 128 / 256, so texel 8 shows at 8 / 1.5.
  const Case cases[] = {
      {"static matrix 2, 5-bit format, T bias",
       &blue64,
       2,
       {2u << 22, 256u, 1u << 22},
       1u << 2 | 2u << 4 | 3u << 9,
       8 - 4.5f},
      {"s-scaled matrix 0", &alpha128, 0, {1u << 22, 0u, 1u << 22}, 5u << 9, 8 / 1.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_up_gx();
    load_indirect_pair(base, *c.indirect);
    GXFlush();
    gx::fifo::drain();
    GxStream s = PictureTest::framing();
    for (std::uint32_t k = 0; k < 3; ++k) s.bp(static_cast<std::uint8_t>(0x06 + 3 * c.matrix + k), c.words[k]);
    s.bp(0x10, c.command);
    textured_square(s);
    const std::vector<Rgba> efb = draw_frame(s.span());
    // Ten pixels a texel from x = 100.
    const auto edge = static_cast<std::uint32_t>(100 + c.edge_texel * 10);
    expect_near(pixel(efb, edge - 4, 150), {255, 0, 0, 0}, "left of the moved edge");
    expect_near(pixel(efb, edge + 4, 150), {0, 255, 0, 0}, "right of the moved edge");
  }
}

}  // namespace
}  // namespace gx_picture
