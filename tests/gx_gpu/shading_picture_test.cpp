#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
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
  Rgba centre(const GxStream& s) { return centre_of(s, 150); }
  // The pixel at x on the square's middle row.
  Rgba centre_of(const GxStream& s, std::uint32_t x) {
    GXFlush();
    gx::fifo::drain();
    const std::vector<Rgba> efb = draw_frame(s.span());
    return pixel(efb, x, 150);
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

// Colour 0 lit by light 0 from register colours, alpha 0 unlit, under the identity normal matrix.
void light_colour0(std::uint32_t diffuse, std::uint32_t attenuation, Rgba ambient, Rgba material) {
  GXSetChanCtrl(0, 1, 0, 0, 1, diffuse, attenuation);
  GXSetChanCtrl(2, 0, 0, 0, 0, 0, 2);
  GXSetChanAmbColor(4, {ambient.r, ambient.g, ambient.b, ambient.a});
  GXSetChanMatColor(4, {material.r, material.g, material.b, material.a});
  const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadNrmMtxImm(identity, 0);
}

TEST_F(ShadingPictureTest, ADistantLightLitsTheChannelAsTheModelSays) {
  const Rgba ambient{40, 40, 40, 255}, material{255, 200, 255, 255}, light{200, 100, 50, 255};
  // Colour 0 lit by light 0 with clamped diffuse; without attenuation the diffuse term would be left out,
  // so spot attenuation with coefficients that make it 1.
  light_colour0(2, 1, ambient, material);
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

// The lit colour of one channel with one light whose attenuation times diffuse term is `strength`.
Rgba lit_model(Rgba ambient, Rgba material, Rgba light, float strength) {
  Colour out{};
  const Colour amb = of(ambient), mat = of(material), lc = of(light);
  for (int i = 0; i < 3; ++i) out[i] = mat[i] * std::clamp(amb[i] + strength * lc[i], 0.0f, 1.0f);
  out[3] = 1;
  return to_rgba(out);
}

constexpr Rgba kAmbient{40, 40, 40, 255}, kMaterial{255, 200, 255, 255}, kLightColour{200, 100, 50, 255};

TEST_F(ShadingPictureTest, SpotAndDistanceAttenuationOfANearLightMatchTheModel) {
  // The light hangs 50 sqrt 2 above the square's centre and points straight down: every corner is 100
  // away from it at 45 degrees off its axis, so the four vertices light alike.
  const float height = 50.0f * std::sqrt(2.0f);
  const float distance = 100.0f, cosine = height / distance;
  struct Case {
    const char* what;
    float a0, a1, a2, k0, k1, k2;
  };
  const Case cases[] = {
      {"angle and distance terms", 0.2f, 0.5f, 0.3f, 1.0f, 0.01f, 0.0001f},
      {"distance alone, squared", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0002f},
      {"angle alone, past its cut-off", -0.9f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    set_up_gx();
    light_colour0(2, 1, kAmbient, kMaterial);  // clamped diffuse, spot
    GXLightObj_ object{};
    GXInitLightPos(&object, 150, 150, -0.5f + height);
    GXInitLightDir(&object, 0, 0, -1);
    GXInitLightColor(&object, {kLightColour.r, kLightColour.g, kLightColour.b, kLightColour.a});
    GXInitLightAttn(&object, c.a0, c.a1, c.a2, c.k0, c.k1, c.k2);
    GXLoadLightObjImm(&object, 1);
    const float angle = c.a0 + c.a1 * cosine + c.a2 * cosine * cosine;
    const float falloff = c.k0 + c.k1 * distance + c.k2 * distance * distance;
    const float strength = std::max(0.0f, angle / falloff) * cosine;
    expect_near(centre(square({0, 0, 0, 255}, true)), lit_model(kAmbient, kMaterial, kLightColour, strength), c.what);
  }
}

TEST_F(ShadingPictureTest, SpecularAttenuationTakesItsTermsFromTheHalfAngle) {
  // The half-angle direction is (0.8, 0, 0.6): 0.6 along the normal. Angle terms (0.1, 0.2, 0.7) of
  // (1, h, h^2), distance terms (0.5, 0.5, 0) of the same powers, normalised when a diffuse function is on.
  const float h = 0.6f;
  const float angle = 0.1f + 0.2f * h + 0.7f * h * h;
  struct Case {
    const char* what;
    std::uint32_t diffuse;
    float light_z;  // far in front of the square, or far behind it
    float strength;
  };
  const float plain = 0.5f + 0.5f * h, normalised = std::sqrt(0.5f) * (1 + h);
  const Case cases[] = {
      {"no diffuse: plain distance terms", 0, 1e6f, angle / plain},
      {"clamped diffuse: normalised distance terms", 2, 1e6f, angle / normalised},
      // Behind the surface the half-angle term is 0: what is left is a0 over k0.
      {"light behind the surface", 0, -1e6f, 0.1f / 0.5f},
  };
  for (const Case& c : cases) {
    set_up_gx();
    light_colour0(c.diffuse, 0, kAmbient, kMaterial);  // specular
    GXLightObj_ object{};
    GXInitLightPos(&object, 150, 150, c.light_z);
    GXInitLightDir(&object, -0.8f, 0, -0.6f);
    GXInitLightColor(&object, {kLightColour.r, kLightColour.g, kLightColour.b, kLightColour.a});
    GXInitLightAttn(&object, 0.1f, 0.2f, 0.7f, 0.5f, 0.5f, 0.0f);
    GXLoadLightObjImm(&object, 1);
    expect_near(centre(square({0, 0, 0, 255}, true)), lit_model(kAmbient, kMaterial, kLightColour, c.strength), c.what);
  }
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

TEST_F(ShadingPictureTest, EveryExponentialFogFunctionFollowsItsCurve) {
  // a = 0.5, b = 1.5 and c = 0.25 at depth 0.5 give the factor f = 0.5 / (1.5 - 0.5) - 0.25 = 0.25, which
  // keeps each curve apart from its mirror image.
  constexpr std::uint32_t kA = 125u << 11, kMagnitude = 12582957, kShift = 1, kC = 125u << 11;
  const float f = 0.25f;
  struct Case {
    const char* what;
    std::uint32_t type;
    float amount;
  };
  const Case cases[] = {
      {"exponential", 4, 1.0f - std::exp2(-8.0f * f)},
      {"squared exponential", 5, 1.0f - std::exp2(-8.0f * f * f)},
      {"reverse exponential", 6, std::exp2(-8.0f * (1.0f - f))},
      {"reverse squared exponential", 7, std::exp2(-8.0f * (1.0f - f) * (1.0f - f))},
  };
  for (const Case& c : cases) {
    set_up_gx();
    GxStream s = PictureTest::framing();
    s.bp(0xEE, kA).bp(0xEF, kMagnitude).bp(0xF0, kShift).bp(0xF1, c.type << 21 | kC).bp(0xF2, 0x0000FF);
    s.raw(square({200, 0, 0, 255}).span());
    const Colour prev = of({200, 0, 0, 255}), fog = of({0, 0, 255, 255});
    Colour out{};
    for (int i = 0; i < 3; ++i) out[i] = prev[i] * (1 - c.amount) + fog[i] * c.amount;
    expect_near(centre(s), to_rgba(out), c.what);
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

// The quad 100..260 x 100..200 with texture coordinate 0 given directly as floats: s from 0 to s_end, t
// from 0 to 1.
GxStream textured_square(float s_end) {
  GxStream s = PictureTest::framing();
  s.vertex_descriptor(1u << 9, 1u).vertex_format(0, 1u | 4u << 1 | 1u << 21 | 4u << 22);
  s.draw(GX_QUADS, 0, 4);
  for (const auto& [x, y, u, v] : {std::array{100.0f, 100.0f, 0.0f, 0.0f},
                                   {260.0f, 100.0f, s_end, 0.0f},
                                   {260.0f, 200.0f, s_end, 1.0f},
                                   {100.0f, 200.0f, 0.0f, 1.0f}}) {
    s.f32(x).f32(y).f32(-0.5f).f32(u).f32(v);
  }
  return s;
}

// Map 0 (`base`, 16 x 16) sampled at coordinate 0 by TEV stage 0, which outputs it; indirect stage 0 reads
// map 1 (`offsets`, 4 x 4) at coordinate 1, unscaled; both nearest, both coordinates from the vertex's
// texture coordinate 0. Returns the textured square with coordinates 0..1.
GxStream indirect_scene(const std::vector<std::uint8_t>& base, const std::vector<std::uint8_t>& offsets) {
  GXTexObj_ map0{}, map1{};
  GXInitTexObj(&map0, reinterpret_cast<std::uintptr_t>(base.data()), 16, 16, GX_TF_RGBA8, 0, 0, 0);
  GXInitTexObj(&map1, reinterpret_cast<std::uintptr_t>(offsets.data()), 4, 4, GX_TF_RGBA8, 0, 0, 0);
  GXInitTexObjLOD(&map0, 0, 0, 0, 0, 0, 0, 0, 0);  // nearest: texels keep their edges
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
  return textured_square(1);
}

TEST_F(ShadingPictureTest, AnIndirectOffsetMovesTheSampledTexelsByTheModelsAmount) {
  // Map 0: 16 x 16, red left of texel 8 and green from it; drawn over 160 pixels, ten a texel.
  static const std::vector<std::uint8_t> base =
      rgba8_texels(16, 16, [](std::uint32_t x) { return x < 8 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255}; });
  // Map 1: the indirect texture, alpha 8 everywhere: the coordinate (a, b, g) is (8, 0, 0).
  static const std::vector<std::uint8_t> offsets = rgba8_texels(4, 4, [](std::uint32_t) { return Rgba{0, 0, 0, 8}; });
  const GxStream s = indirect_scene(base, offsets);
  const float matrix[2][3] = {{0.5f, 0, 0}, {0, 0, 0}};
  GXSetIndTexMtx(1, matrix, 0);
  GXSetTevIndirect(0, 0, 0, 0, 1, 0, 0, 0, 0, 0);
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

// One indirect stage reading a flat indirect texture (a, b, g) = `offsets`, through a static matrix
// (1-3), or the coordinate-scaled forms (5-7 from a, 9-11 from b).
struct IndirectCase {
  const char* what;
  Rgba offsets;  // only its alpha, blue and green are read
  std::uint32_t format, bias, matrix_id;
  std::uint32_t matrix;  // the matrix loaded: 1-3
  float row0[3];
  std::int8_t scale_exp;
};

// The model: the S texel coordinate the stage samples at for base texel coordinate `s` (T plays no part:
// the base texture changes along S only and the static rows for T are zero).
float indirect_s(const IndirectCase& c, float s) {
  const float raw[3] = {static_cast<float>(c.offsets.a), static_cast<float>(c.offsets.b),
                        static_cast<float>(c.offsets.g)};
  constexpr float kDivisors[] = {1, 8, 16, 32};
  float coord[3];
  for (int i = 0; i < 3; ++i) {
    coord[i] = c.format == 0 ? raw[i] : std::floor(raw[i] / kDivisors[c.format]);
    if (c.bias & (1u << i)) coord[i] += c.format == 0 ? -128.0f : 1.0f;
  }
  const float scale = std::ldexp(1.0f, c.scale_exp);
  if (c.matrix_id >= 5 && c.matrix_id <= 7) return s + s * coord[0] * scale / 256.0f;
  if (c.matrix_id >= 9) return s + s * coord[1] * scale / 256.0f;
  return s + (c.row0[0] * coord[0] + c.row0[1] * coord[1] + c.row0[2] * coord[2]) * scale;
}

TEST_F(ShadingPictureTest, IndirectMatricesFormatsAndBiasesMoveTheTexelsByTheModelsAmount) {
  // Map 0: 16 x 16, red left of texel 8 and green from it, over 160 pixels (ten a texel), nearest.
  static const std::vector<std::uint8_t> base =
      rgba8_texels(16, 16, [](std::uint32_t x) { return x < 8 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255}; });
  const IndirectCase cases[] = {
      {"matrix 2, 8 bits, S biased by -128", {0, 0, 200, 136}, 0, 1, 2, 2, {0.5f, 0, 0}, 0},
      {"matrix 3, 5 bits, S and T biased by +1, scale 2", {0, 0, 44, 4}, 1, 3, 3, 3, {0.25f, -0.5f, 0}, 1},
      {"matrix 1, 4 bits, U biased by +1", {0, 52, 0, 0}, 2, 4, 1, 1, {0, 0, 0.75f}, 0},
      {"3 bits, all three biased", {0, 100, 70, 40}, 3, 7, 1, 1, {0.5f, 0.25f, -0.25f}, 0},
      {"scaled by the coordinate and a, scale 2", {0, 0, 0, 64}, 0, 0, 5, 1, {0, 0, 0}, 1},
      {"scaled by the coordinate and b, matrix 2's scale", {0, 0, 128, 0}, 0, 0, 10, 2, {0, 0, 0}, 0},
  };
  for (const IndirectCase& c : cases) {
    SCOPED_TRACE(c.what);
    set_up_gx();
    // One RGBA8 tile of 4 x 4 texels: sixteen alpha-red pairs, then sixteen green-blue pairs.
    std::vector<std::uint8_t> flat(64);
    for (std::size_t i = 0; i < 16; ++i) {
      flat[2 * i] = c.offsets.a;
      flat[2 * i + 1] = c.offsets.r;
      flat[32 + 2 * i] = c.offsets.g;
      flat[32 + 2 * i + 1] = c.offsets.b;
    }
    const GxStream s = indirect_scene(base, flat);
    const float matrix[2][3] = {{c.row0[0], c.row0[1], c.row0[2]}, {0, 0, 0}};
    GXSetIndTexMtx(c.matrix, matrix, c.scale_exp);
    GXSetTevIndirect(0, 0, c.format, c.bias, c.matrix_id, 0, 0, 0, 0, 0);
    GXFlush();
    gx::fifo::drain();
    const std::vector<Rgba> efb = draw_frame(s.span());
    bool moved = false;
    for (std::uint32_t x = 102; x < 260; x += 4) {
      const float sampled = indirect_s(c, (static_cast<float>(x) + 0.5f - 100.0f) / 10.0f);
      if (std::abs(sampled - 8.0f) < 0.25f) continue;  // too near the edge to call
      const bool red = sampled < 8.0f;
      moved |= red != (x < 180);
      expect_near(pixel(efb, x, 150), red ? Rgba{255, 0, 0, 0} : Rgba{0, 255, 0, 0},
                  red ? "red, left of the moved edge" : "green, right of the moved edge");
    }
    EXPECT_TRUE(moved) << "the model moves the edge";
  }
}

// Map 0 holds 16 x 16 texels, red left of texel 8 and green from it, with nearest filtering; coordinate 0
// comes from the vertex's texture coordinate 0 and TEV stage 0 outputs the texel.
void sample_split_texels(GXTexObj_& map0) {
  static const std::vector<std::uint8_t> split =
      rgba8_texels(16, 16, [](std::uint32_t x) { return x < 8 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255}; });
  GXInitTexObj(&map0, reinterpret_cast<std::uintptr_t>(split.data()), 16, 16, GX_TF_RGBA8, 0, 0, 0);
  GXInitTexObjLOD(&map0, 0, 0, 0, 0, 0, 0, 0, 0);
  GXLoadTexObj(&map0, 0);
  GXSetNumTexGens(1);
  GXSetTexCoordGen2(0, gx::kTexGenMtx2x4, gx::kTexGenSrcTex0, gx::kIdentityTexMtx, false, gx::kIdentityPostTexMtx);
  GXSetTevOrder(0, 0, 0, 0xFF);
  GXSetTevOp(0, 3);
}

TEST_F(ShadingPictureTest, TextureCoordinatesInEveryComponentTypeSampleTheSameTexels) {
  // The square spans 100..260, ten pixels a texel.
  GXTexObj_ map0{};
  sample_split_texels(map0);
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

TEST_F(ShadingPictureTest, ANewWrapModeOnTheBoundTextureObjectReachesItsSampler) {
  // The square spans 100..260 with s from 0 to 2, five pixels a texel, so x 190 samples s 1.125: the last
  // texel (green) when clamped, texel 2 (red) when repeated.
  GXTexObj_ map0{};
  sample_split_texels(map0);
  const GxStream s = textured_square(2);
  expect_near(centre_of(s, 190), {0, 255, 0, 0}, "clamped");
  // The same object, its identity and generation unchanged, loaded again with another wrap mode.
  GXInitTexObjWrapMode(&map0, 1, 1);
  GXLoadTexObj(&map0, 0);
  expect_near(centre_of(s, 190), {255, 0, 0, 0}, "repeated");
}

}  // namespace
}  // namespace gx_picture
