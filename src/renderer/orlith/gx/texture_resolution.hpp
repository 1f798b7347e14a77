// Turns the texture maps a draw samples into GPU textures: an EFB copy at the texture's address, a texture
// the session keeps for that memory, the static cache, a replacement, or a fresh upload; palette textures
// through a GPU conversion of an EFB copy or a CPU expansion of the guest's indexes.
#pragma once

#include "renderer/orlith/gx/shader_info.hpp"

namespace orlith::gx {

// Throws std::runtime_error for a palette format no texture can be built from (a guest register can name
// one), failing the session instead of the process.
void resolve_sampled_textures(const ShaderInfo& info);

}  // namespace orlith::gx
