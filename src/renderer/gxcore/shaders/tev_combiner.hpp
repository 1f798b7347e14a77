// Text of one TEV combiner over tevin_a .. tevin_d and of one alpha-test comparison.
#pragma once

#include <string>

namespace gxnative::gxcore::shaders {

// The regular combiner: d (+ bias) op lerp(a, b, c), scaled, on "rgb" (vec3i) or "a" (i32).
std::string tev_regular(bool rgb, unsigned bias, unsigned op, unsigned scale);
// The compare combiner: d + (a op b ? c : 0), comparing r, rg, rgb as one number or each component.
std::string tev_compare(bool rgb, unsigned op, unsigned mode);
// The condition of comparison `comparison` (0-7) of prev.a against `reference`.
std::string alpha_cond(unsigned comparison, const char* reference);

}  // namespace gxnative::gxcore::shaders
