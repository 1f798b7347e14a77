// Indirect texturing of one TEV stage: an indirect texture, read at a scaled coordinate, gives offsets
// that a matrix turns into a translation of the stage's texel coordinate (integer texels with seven
// fractional bits), which is wrapped, optionally accumulated over stages, and sampled.
#pragma once

#include <string>

#include "renderer/gxcore/shaders/key_facts.hpp"

namespace gxnative::gxcore::shaders {

// The stage's texture lines when the key has indirect stages.
void emit_indirect_texture(std::string& out, const ShaderKey& key, const KeyFacts& f, const TevStageKey& stage,
                           unsigned n);
// The raster colour taken from the bump alpha (channels 5 and 6).
void emit_bump_raster(std::string& out, const TevStageKey& stage);

}  // namespace gxnative::gxcore::shaders
