// The per-draw uniform block of a GX draw, packed from the GX state in the member order the GX-path
// shader declares, with only the optional members its shader information names.
#pragma once

#include <array>
#include <vector>

#include "base/types.hpp"
#include "renderer/orlith/frame/range.hpp"
#include "renderer/orlith/gx/shader_info.hpp"

namespace orlith::gx {

// Where each array attribute (GXAttr 9-20) lies in the frame's storage buffer.
using BindGroupRanges = std::array<gfx::Range, 12>;

struct UniformInputs {
  u32 vtxStart = 0;
  BindGroupRanges ranges{};
  // Per texture map: the bound texture's width and its verdict that its levels are hand-made, for the
  // extra level-of-detail bias of scaled render targets.
  std::array<u32, 8> boundTextureWidth{};
  std::array<bool, 8> arbitraryMips{};
};

// Writes the block into `out` (emptied first, its storage kept) and clears the state's dirty flag.
void pack_uniform(const ShaderConfig& config, const ShaderInfo& info, const UniformInputs& inputs,
                  std::vector<u8>& out);

}  // namespace orlith::gx
