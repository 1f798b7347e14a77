/*
 * Rejects a configuration on the first field outside its limit, without correcting anything.
 * native_config_in_range tests the variant, sample count and shader key counts first, then walks
 * the texture generators and TEV stages in use, leaving each stage to stage_in_range. Entries past
 * the counts are ignored.
 */
#include "renderer/gxcore/pipelines/stored_config_check.hpp"

#include <algorithm>

namespace orlith::gfx {

namespace {

constexpr std::uint8_t kEmbossTexGen = 1;
constexpr std::uint8_t kMaxColorInput = 15;
constexpr std::uint8_t kMaxAlphaInput = 7;
constexpr std::uint8_t kMaxKonst = 31;
// Largest value of a two-bit selector; it also bounds the swap entries, which each pick one of
// four components.
constexpr std::uint8_t kMaxSelector = 3;
constexpr std::uint8_t kMaxCompare = 7;
constexpr std::uint8_t kMaxLights = 8;

bool valid_sample_count(std::uint32_t count) { return count == 1 || count == 2 || count == 4 || count == 8; }

bool stage_in_range(const gxnative::gxcore::TevStageKey& s) {
  const auto at_most = [](std::uint8_t value, std::uint8_t limit) { return value <= limit; };
  for (const std::uint8_t input : {s.cc_a, s.cc_b, s.cc_c, s.cc_d}) {
    if (!at_most(input, kMaxColorInput)) return false;
  }
  for (const std::uint8_t input : {s.ac_a, s.ac_b, s.ac_c, s.ac_d}) {
    if (!at_most(input, kMaxAlphaInput)) return false;
  }
  for (const std::uint8_t selector : {s.cc_bias, s.cc_scale, s.cc_dest, s.ac_bias, s.ac_scale, s.ac_dest}) {
    if (!at_most(selector, kMaxSelector)) return false;
  }
  if (!at_most(s.ksel_kc, kMaxKonst) || !at_most(s.ksel_ka, kMaxKonst)) return false;
  const auto swaps_ok = [](const std::array<std::uint8_t, 4>& swap) {
    return std::all_of(swap.begin(), swap.end(), [](std::uint8_t v) { return v <= kMaxSelector; });
  };
  return swaps_ok(s.ras_swap) && swaps_ok(s.tex_swap);
}

}  // namespace

bool native_config_in_range(const gxcore::PipelineConfig& config) {
  if (config.variant > gxcore::kVariantUber || !valid_sample_count(config.sample_count)) return false;
  const gxnative::gxcore::ShaderKey& key = config.pipeline_key.shader;
  // These tests must come before the loops below, which use the counts as bounds for indexing the
  // key's arrays.
  if (key.num_tex_gens > gxnative::gxcore::kMaxTexGens || key.num_tev_stages > gxnative::gxcore::kMaxTevStages ||
      key.num_ind_stages > gxnative::gxcore::kMaxIndStages) {
    return false;
  }
  if (key.alpha_comp0 > kMaxCompare || key.alpha_comp1 > kMaxCompare || key.alpha_logic > kMaxSelector) return false;
  for (std::uint8_t i = 0; i < key.num_tex_gens; ++i) {
    const gxnative::gxcore::TexGenKey& gen = key.tex_gens[i];
    // An emboss generator refers to another generator and to a light. With two generators the
    // source must be 0 or 1, and the light must be 0 to 7; other generator types skip this test.
    if (gen.texgentype == kEmbossTexGen &&
        (gen.embosssourceshift >= key.num_tex_gens || gen.embosslightshift >= kMaxLights)) {
      return false;
    }
  }
  for (std::uint8_t i = 0; i < key.num_tev_stages; ++i) {
    if (!stage_in_range(key.tev_stages[i])) return false;
  }
  return true;
}

}  // namespace orlith::gfx
