// WGSL for native draws. `generate_wgsl` specialises one module for a packed GX state key; the uber module
// reads the same key from the pixel uniform block at run time and draws any key while a specialised
// pipeline compiles. Both are pure functions of their arguments and may run on any thread.
#pragma once

#include <string>

#include "renderer/orlith/native/shader_key.hpp"

namespace gxnative::gxcore {

// The module for `key`, with entry points "vs_main" and "fs_main". Vertex constants bind at group 1
// binding 0, the pixel constants (with TEV) at group 2 binding 0, and each used texture unit n at bindings
// 2n and 2n + 1 of the texture group (3 with TEV, else 2); a lone used map binds at 0 and 1.
std::string generate_wgsl(const ShaderKey& key);

// The module that draws any key read from the pixel block's `key` words; `extra.x` nonzero means each
// texture map uses its own unit. Textures bind at group 3, eight pairs at bindings 2n and 2n + 1.
std::string generate_uber_wgsl(bool dual_source);

// Whether colour channel `channel` (0 or 1) is computed by the lighting function rather than passed on.
bool channel_lit_path(const ShaderKey& key, unsigned channel);

}  // namespace gxnative::gxcore
