#include "renderer/orlith/effects/post_fx.hpp"

#include "renderer/orlith/effects/post_fx_settings.hpp"
#include "renderer/orlith/logger.hpp"

namespace orlith::gfx::post_fx {

namespace {
constexpr Module Log{"orlith::gfx::post_fx"};
bool g_warned = false;
}  // namespace

void initialize() { read_environment(); }

void shutdown() {}

void encode(const wgpu::CommandEncoder&, const wgpu::TextureView&, const wgpu::TextureView&, const wgpu::Extent3D&,
            wgpu::TextureFormat, const wgpu::TextureView&, const wgpu::TextureView&, std::uint32_t) {
  // The effect passes are not built yet: say so once rather than pretend they ran.
  if (!g_warned) {
    g_warned = true;
    Log.warn("Post effects are switched on but their passes are not built; the scene is left unchanged");
  }
}

}  // namespace orlith::gfx::post_fx
