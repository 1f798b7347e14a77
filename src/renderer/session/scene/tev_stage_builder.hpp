// The small fixed TEV programs of the GUI draws, written as readable rows: inputs by name, one helper per
// stage, and the colour registers the builders fill.
#pragma once

#include <cmath>
#include <cstdint>

#include "renderer/orlith/native/draw_plan.hpp"
#include "renderer_api/gui_api.hpp"

namespace morvik::gui {

namespace gx = gxnative::gxcore;

// Colour inputs.
enum ColorIn : std::uint8_t {
  CPREV = 0,
  APREV = 1,
  C0 = 2,
  A0 = 3,
  C1 = 4,
  A1 = 5,
  C2 = 6,
  A2 = 7,
  TEXC = 8,
  TEXA = 9,
  RASC = 10,
  RASA = 11,
  ONE = 12,
  HALF = 13,
  KONST = 14,
  ZERO = 15,
};
// Alpha inputs.
enum AlphaIn : std::uint8_t {
  aPREV = 0,
  aA0 = 1,
  aA1 = 2,
  aA2 = 3,
  aTEXA = 4,
  aRASA = 5,
  aKONST = 6,
  aZERO = 7,
};

inline constexpr std::uint8_t kCompareBias = 3;
inline constexpr std::uint8_t kComparePerComponent = 3;
inline constexpr std::uint8_t kKonstK0 = 12;       // konst colour select: K0's colour
inline constexpr std::uint8_t kKonstK0Alpha = 28;  // konst alpha select: K0's alpha

// One stage with both clamps on, destination PREV, identity swaps and colour channel 0.
inline gx::TevStageKey& set_stage(gx::DrawPlan& plan, unsigned index, std::array<ColorIn, 4> color,
                                  std::array<AlphaIn, 4> alpha) {
  gx::TevStageKey& s = plan.pipeline_key.shader.tev_stages[index];
  s = {};
  s.cc_a = color[0], s.cc_b = color[1], s.cc_c = color[2], s.cc_d = color[3];
  s.ac_a = alpha[0], s.ac_b = alpha[1], s.ac_c = alpha[2], s.ac_d = alpha[3];
  s.cc_clamp = 1;
  s.ac_clamp = 1;
  s.ras_swap = gx::kIdentitySwap;
  s.tex_swap = gx::kIdentitySwap;
  return s;
}

inline void sample(gx::TevStageKey& stage, std::uint8_t generator, std::uint8_t map) {
  stage.tevorders_enable = 1;
  stage.tevorders_texcoord = generator;
  stage.tevorders_texmap = map;
}

inline gx::Vec4i color_of(const GcWiiNativeColor& c) {
  return {static_cast<std::int32_t>(c.r), static_cast<std::int32_t>(c.g), static_cast<std::int32_t>(c.b),
          static_cast<std::int32_t>(c.a)};
}

inline bool color_ok(const GcWiiNativeColor& c) { return c.r <= 255 && c.g <= 255 && c.b <= 255 && c.a <= 255; }

inline bool matrix_ok(const GcWiiNativeTextureMatrix& m) {
  for (const auto& row : m.rows) {
    for (float v : row) {
      if (!std::isfinite(v)) return false;
    }
  }
  return true;
}

// TEV registers as the builders name them.
inline constexpr std::size_t kRegC0 = 1;
inline constexpr std::size_t kRegC1 = 2;
inline constexpr std::size_t kRegC2 = 3;

}  // namespace morvik::gui
