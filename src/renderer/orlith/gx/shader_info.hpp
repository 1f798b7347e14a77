// What a GX draw's shader reads of the GX state, derived from its shader key alone: which texture
// coordinates, maps, konst colours, channels, TEV registers, matrices and indirect stages, and the size
// of the uniform block that carries them. The generator and the uniform packer both derive it from the
// same key, so they agree on which optional members exist. Pure: compile threads call it too.
#pragma once

#include "base/types.hpp"
#include "renderer/orlith/gx/pipeline_config.hpp"

namespace orlith::gx {

inline constexpr u8 kUsesFog = 1u << 0;
inline constexpr u8 kLightingEnabled = 1u << 1;

// The uniform binding covers this much; a draw whose block would be larger is not drawn.
inline constexpr u32 kMaxUniformSize = 3840;

struct ShaderInfo {
  u32 sampledTexCoords = 0;
  u32 sampledTextures = 0;
  u32 sampledKColors = 0;
  u32 sampledColorChannels = 0;
  u32 loadsTevReg = 0;
  u32 writesTevReg = 0;
  u32 usesPTTexMtx = 0;
  u32 indexedAttrs = 0;
  u32 sampledIndStages = 0;
  u32 sampledIndTextures = 0;
  u32 usesIndMtx = 0;
  u32 uniformSize = 0;
  u8 flags = 0;

  bool uses_fog() const { return (flags & kUsesFog) != 0; }
  bool lighting_enabled() const { return (flags & kLightingEnabled) != 0; }
  u32 primitive_mode() const { return (flags >> 2) & 3; }
};

// `uniform_alignment` is the device's uniform offset alignment (a power of two).
ShaderInfo build_shader_info(const ShaderConfig& config, u32 uniform_alignment);

// Which members of the channel colour group (ambient, material, alpha ambient, alpha material) of
// channel `channel` the uniform block carries.
struct ChannelColorMembers {
  bool ambient, material, alphaAmbient, alphaMaterial;
};
ChannelColorMembers channel_color_members(const ShaderConfig& config, u32 channel);

}  // namespace orlith::gx
