// A second, simpler model of the texture environment in integer arithmetic, written from the combiner
// formulas: registers, swap tables, konst selection, the regular and compare combiners, clamps and the
// alpha test. It covers draws without fog, lighting or indirect stages, where every generator reads the
// same coordinates, so the texel of each map at a pixel is given.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "renderer/orlith/native/draw_plan.hpp"

namespace native_test {

using Rgba = std::array<std::int32_t, 4>;

struct TevPixelInputs {
  std::array<Rgba, 8> texel{};  // per texture map, 0..255
  Rgba color0{};                // rasterised colours, 0..255
  Rgba color1{};
};

struct TevResult {
  Rgba color{};
  bool discarded = false;
};

// Runs the stages in order over four signed registers that start from psc.colors; each stage
// gathers inputs a, b, c and d, combines colour and alpha apart, and writes its clamped results
// for later stages to read. With no stages, psc.colors[0] goes straight to the alpha test.
inline TevResult run_tev_model(const gxnative::gxcore::ShaderKey& key,
                               const gxnative::gxcore::PixelShaderConstants& psc, const TevPixelInputs& in) {
  std::array<Rgba, 4> reg{psc.colors[0], psc.colors[1], psc.colors[2], psc.colors[3]};
  const auto swizzle = [](const Rgba& v, const std::array<std::uint8_t, 4>& swap) {
    return Rgba{v[swap[0] & 3], v[swap[1] & 3], v[swap[2] & 3], v[swap[3] & 3]};
  };
  static constexpr std::int32_t kFractions[8] = {255, 223, 191, 159, 128, 96, 64, 32};
  // Selectors 0..7 give the fixed fractions. For colour, 12..15 take a konst register component by
  // component; for alpha, 8..15 give 0. From 16 one channel serves every component: 22 reads
  // register 22 & 3 = 2, channel (22 - 16) / 4 = 1. Selectors must stay below 32, or the channel
  // index passes 3.
  const auto konst_component = [&](std::uint8_t sel, int component, bool alpha) -> std::int32_t {
    if (sel < 8) return kFractions[sel];
    if (sel < (alpha ? 16 : 12)) return 0;
    if (sel < 16) return psc.kcolors[sel - 12][component];
    return psc.kcolors[sel & 3][(sel - 16) / 4];
  };
  const unsigned stages = std::min<unsigned>(key.num_tev_stages, 16);
  for (unsigned n = 0; n < stages; ++n) {
    const gxnative::gxcore::TevStageKey& s = key.tev_stages[n];
    const Rgba ras_source = s.tevorders_colorchan == 0 ? in.color0 : s.tevorders_colorchan == 1 ? in.color1 : Rgba{};
    const Rgba ras = swizzle(ras_source, s.ras_swap);
    Rgba tex{};
    const bool samples = s.tevorders_enable != 0 && key.num_tex_gens != 0 && key.textured != 0;
    if (samples) {
      tex = swizzle(in.texel[s.tevorders_texmap & 7], s.tex_swap);
    } else if (key.num_tex_gens != 0) {
      // A stage that samples nothing sees white while the key has generators, and zero when it has
      // none.
      tex = {255, 255, 255, 255};
    }
    Rgba konst{};
    for (int c = 0; c < 3; ++c) konst[c] = konst_component(s.ksel_kc, c, false);
    konst[3] = konst_component(s.ksel_ka, 3, true);
    const auto color_in = [&](std::uint8_t sel) -> std::array<std::int32_t, 3> {
      const Rgba* v = nullptr;
      switch (sel) {
        case 0:
        case 1: v = &reg[0]; break;
        case 2:
        case 3: v = &reg[1]; break;
        case 4:
        case 5: v = &reg[2]; break;
        case 6:
        case 7: v = &reg[3]; break;
        case 8:
        case 9: v = &tex; break;
        case 10:
        case 11: v = &ras; break;
        case 12: return {255, 255, 255};
        case 13: return {128, 128, 128};
        case 14: return {konst[0], konst[1], konst[2]};
        default: return {0, 0, 0};
      }
      // Odd selectors below 12 spread the source's alpha over the three channels.
      if (sel % 2 == 1) return {(*v)[3], (*v)[3], (*v)[3]};
      return {(*v)[0], (*v)[1], (*v)[2]};
    };
    const auto alpha_in = [&](std::uint8_t sel) -> std::int32_t {
      switch (sel) {
        case 0: return reg[0][3];
        case 1: return reg[1][3];
        case 2: return reg[2][3];
        case 3: return reg[3][3];
        case 4: return tex[3];
        case 5: return ras[3];
        case 6: return konst[3];
        default: return 0;
      }
    };
    std::array<Rgba, 4> input{};  // a, b, c, d
    const std::uint8_t cs[4] = {s.cc_a, s.cc_b, s.cc_c, s.cc_d};
    const std::uint8_t as[4] = {s.ac_a, s.ac_b, s.ac_c, s.ac_d};
    for (int i = 0; i < 4; ++i) {
      const auto c = color_in(cs[i]);
      input[i] = {c[0], c[1], c[2], alpha_in(as[i])};
      if (i < 3) {
        // Cuts a, b and c to 8 bits, while d keeps its sign and range: a register holding -1 reads
        // as 255 through a but as -1 through d.
        for (auto& v : input[i]) v &= 255;
      }
    }
    const auto regular = [](std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, int bias, int op,
                            int scale) {
      // The added c >> 7 stretches 255 to 256, so that full weight reaches b exactly: a = 0, b =
      // 255, c = 255 gives 65280, which rounds to 255. Plain c would end at 254.
      std::int32_t lerp = (a << 8) + (b - a) * (c + (c >> 7));
      if (scale == 1 || scale == 2) lerp <<= scale;
      // Both roundings send an exact half upwards in the result: a raw 128 becomes 1 when added
      // but 0 when subtracted. Halving adds no rounding here and later shifts the whole sum,
      // flooring it.
      if (scale != 3) lerp += op == 0 ? 128 : 127;
      lerp >>= 8;
      std::int32_t dterm = d + (bias == 1 ? 128 : bias == 2 ? -128 : 0);
      if (scale == 1 || scale == 2) dterm <<= scale;
      std::int32_t result = op == 0 ? dterm + lerp : dterm - lerp;
      if (scale == 3) result >>= 1;
      return result;
    };
    // Red is the lowest byte, so green outweighs it: {1, 2, 0} gives 513 in mode 1.
    const auto compare_value = [](const Rgba& v, int mode) {
      if (mode == 0) return v[0];
      if (mode == 1) return v[0] + v[1] * 256;
      return v[0] + v[1] * 256 + v[2] * 65536;
    };
    const auto compares = [](std::int32_t x, std::int32_t y, int op) { return op == 1 ? x == y : x > y; };
    Rgba out{};
    // Bias 3 selects the compare form, where scale picks how many channels are compared together
    // (3 goes channel by channel) and op picks equal or greater.
    if (s.cc_bias == 3) {
      for (int c = 0; c < 3; ++c) {
        const bool hit = s.cc_scale == 3 ? compares(input[0][c], input[1][c], s.cc_op)
                                         : compares(compare_value(input[0], s.cc_scale),
                                                    compare_value(input[1], s.cc_scale), s.cc_op);
        out[c] = input[3][c] + (hit ? input[2][c] : 0);
      }
    } else {
      for (int c = 0; c < 3; ++c) {
        out[c] = regular(input[0][c], input[1][c], input[2][c], input[3][c], s.cc_bias, s.cc_op, s.cc_scale);
      }
    }
    if (s.ac_bias == 3) {
      // Except at scale 3, the alpha compare looks at the colour channels of a and b, not at their
      // alphas.
      const bool hit =
          s.ac_scale == 3 ? compares(input[0][3], input[1][3], s.ac_op)
                          : compares(compare_value(input[0], s.ac_scale), compare_value(input[1], s.ac_scale), s.ac_op);
      out[3] = input[3][3] + (hit ? input[2][3] : 0);
    } else {
      out[3] = regular(input[0][3], input[1][3], input[2][3], input[3][3], s.ac_bias, s.ac_op, s.ac_scale);
    }
    const std::int32_t clo = s.cc_clamp != 0 ? 0 : -1024, chi = s.cc_clamp != 0 ? 255 : 1023;
    const std::int32_t alo = s.ac_clamp != 0 ? 0 : -1024, ahi = s.ac_clamp != 0 ? 255 : 1023;
    // Written once both combiners are done, so a stage that reads its own destination gets the
    // earlier value.
    for (int c = 0; c < 3; ++c) reg[s.cc_dest & 3][c] = std::clamp(out[c], clo, chi);
    reg[s.ac_dest & 3][3] = std::clamp(out[3], alo, ahi);
  }
  if (stages != 0) {
    const gxnative::gxcore::TevStageKey& last = key.tev_stages[stages - 1];
    // The last stage's destinations are the output, and colour and alpha may sit in different
    // registers.
    for (int c = 0; c < 3; ++c) reg[0][c] = reg[last.cc_dest & 3][c];
    reg[0][3] = reg[last.ac_dest & 3][3];
  }
  const auto condition = [&](std::uint8_t comp, std::int32_t ref) {
    // Taken before the final clamp to 0..255, so an alpha of 300 is greater than a reference of
    // 255.
    const std::int32_t a = reg[0][3];
    switch (comp) {
      case 0: return false;
      case 1: return a < ref;
      case 2: return a == ref;
      case 3: return a <= ref;
      case 4: return a > ref;
      case 5: return a != ref;
      case 6: return a >= ref;
      default: return true;
    }
  };
  const bool t0 = condition(key.alpha_comp0, psc.alpha_ref[0]);
  const bool t1 = condition(key.alpha_comp1, psc.alpha_ref[1]);
  bool pass = false;
  switch (key.alpha_logic & 3) {
    case 0: pass = t0 && t1; break;
    case 1: pass = t0 || t1; break;
    case 2: pass = t0 != t1; break;
    default: pass = t0 == t1; break;
  }
  TevResult result;
  result.discarded = !pass;
  for (int c = 0; c < 4; ++c) result.color[c] = std::clamp(reg[0][c], 0, 255);
  return result;
}

}  // namespace native_test
