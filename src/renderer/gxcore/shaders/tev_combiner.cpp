/*
 * Builds the WGSL expressions of the TEV arithmetic and of the alpha test as strings, without
 * evaluating anything. The two combiner functions return unclamped integer text, which
 * emit_combiners wraps in a clamp and stores, so tevin_a to tevin_d must already be assigned in
 * the emitted module. Every result is parenthesised and can be pasted into a larger expression.
 */
#include "renderer/gxcore/shaders/tev_combiner.hpp"

#include <fmt/format.h>

#include <array>

namespace gxnative::gxcore::shaders {

namespace {

constexpr unsigned kBiasAdd = 1;
constexpr unsigned kBiasSubtract = 2;
constexpr unsigned kOpSubtract = 1;
constexpr unsigned kScaleHalve = 3;
constexpr unsigned kCompareEqual = 1;
constexpr unsigned kCompareR8 = 0;
constexpr unsigned kCompareGR16 = 1;
constexpr unsigned kCompareBGR24 = 2;

// A shift count in the form the operand needs: vec3u for the rgb form, u32 for the alpha form.
std::string shift(bool rgb, unsigned count) {
  return rgb ? fmt::format("vec3u({}u)", count) : fmt::format("{}u", count);
}

}  // namespace

// With a = 0, b = 255, c = 255 and d = 0 at scale 0, c becomes 256, the product is 65280, and
// (65280 + 128) >> 8 gives 255.
std::string tev_regular(bool rgb, unsigned bias, unsigned op, unsigned scale) {
  const char* s = rgb ? "rgb" : "a";
  // The third input runs 0..256 for 0..255.
  std::string lerp =
      fmt::format("((tevin_a.{0} << {1}) + (tevin_b.{0} - tevin_a.{0}) * (tevin_c.{0} + (tevin_c.{0} >> {2})))", s,
                  shift(rgb, 8), shift(rgb, 7));
  // Scaling before the shift by 8 keeps the fraction: 25664 (100.25) doubles to 51328 and rounds
  // to 201, while rounding first would give 100 and then 200.
  if (scale == 1 || scale == 2) lerp = fmt::format("({} << {})", lerp, shift(rgb, scale));
  // The smaller constant for subtraction makes an exact half round down before it is taken from d,
  // so the final value rounds up for both signs. Halving adds no rounding.
  if (scale != kScaleHalve) lerp = fmt::format("({} + {})", lerp, op == kOpSubtract ? 127 : 128);
  lerp = fmt::format("({} >> {})", lerp, shift(rgb, 8));
  std::string dterm = fmt::format("tevin_d.{}", s);
  if (bias == kBiasAdd) dterm = fmt::format("({} + 128)", dterm);
  if (bias == kBiasSubtract) dterm = fmt::format("({} - 128)", dterm);
  if (scale == 1 || scale == 2) dterm = fmt::format("({} << {})", dterm, shift(rgb, scale));
  std::string result = fmt::format("({} {} {})", dterm, op == kOpSubtract ? '-' : '+', lerp);
  if (scale == kScaleHalve) result = fmt::format("({} >> {})", result, shift(rgb, 1));
  return result;
}

std::string tev_compare(bool rgb, unsigned op, unsigned mode) {
  const bool equal = op == kCompareEqual;
  const char* relation = equal ? "==" : ">";
  if (mode == kCompareR8 || mode == kCompareGR16 || mode == kCompareBGR24) {
    // The inputs are masked to 0-255, so the packed fields cannot overlap: r = 5, g = 1 compares
    // as 261.
    static constexpr std::array<const char*, 3> kValue = {"{0}.r", "({0}.r + {0}.g*256)",
                                                          "({0}.r + {0}.g*256 + {0}.b*65536)"};
    const std::string a = fmt::format(fmt::runtime(kValue[mode]), "tevin_a");
    const std::string b = fmt::format(fmt::runtime(kValue[mode]), "tevin_b");
    if (rgb) return fmt::format("(tevin_d.rgb + select(vec3i(0,0,0), tevin_c.rgb, {} {} {}))", a, relation, b);
    return fmt::format("(tevin_d.a + select(0, tevin_c.a, {} {} {}))", a, relation, b);
  }
  if (rgb) {
    // sign(abs(a - b)) is 0 for equal components and 1 otherwise, so one minus it passes c only
    // where they match.
    if (equal) return "(tevin_d.rgb + (vec3i(1,1,1) - sign(abs(tevin_a.rgb - tevin_b.rgb))) * tevin_c.rgb)";
    return "(tevin_d.rgb + max(sign(tevin_a.rgb - tevin_b.rgb), vec3i(0,0,0)) * tevin_c.rgb)";
  }
  return fmt::format("(tevin_d.a + select(0, tevin_c.a, tevin_a.a {} tevin_b.a))", relation);
}

std::string alpha_cond(unsigned comparison, const char* reference) {
  static constexpr std::array<const char*, 6> kOperator = {"<", "==", "<=", ">", "!=", ">="};
  // The table starts at comparison 1, so 0 and 7 must return before it is indexed.
  if (comparison == 0) return "(false)";
  if (comparison >= 7) return "(true)";
  return fmt::format("(prev.a {} {})", kOperator[comparison - 1], reference);
}

}  // namespace gxnative::gxcore::shaders
