/*
 * Fills in the plan defaults for which zero would be the wrong start.
 */
#include "renderer/orlith/native/draw_plan.hpp"

namespace gxnative::gxcore {

namespace {
constexpr std::uint8_t kCompareAlways = 7;
}  // namespace

DrawPlan make_default_plan(bool mesh_draw) {
  DrawPlan plan;
  ShaderKey& key = plan.pipeline_key.shader;
  // GX compare 0 is never, so zeroed alpha tests would reject every fragment.
  key.alpha_comp0 = kCompareAlways;
  key.alpha_comp1 = kCompareAlways;
  plan.samplers.fill(kDefaultPlanSampler);
  if (mesh_draw) {
    key.has_color0 = 1;
    key.num_color_chans = 1;
  }
  return plan;
}

}  // namespace gxnative::gxcore
