#include "renderer/orlith/textures/conversion_entries.hpp"

#include "renderer/orlith/textures/copy_conversion.hpp"
#include "renderer/orlith/textures/palette_conversion.hpp"
#include "renderer/orlith/textures/replacement_registry.hpp"

namespace orlith::gfx {
namespace {

void initialize_conversions() {
  tex_copy_conv::initialize();
  tex_palette_conv::initialize();
  texture_replacement::initialize();
}

// The replacements go with the session: their registrations, the palettes they matched and the
// background decoder, which must not outlive the library.
void shutdown_conversions() {
  tex_copy_conv::shutdown();
  tex_palette_conv::shutdown();
  texture_replacement::shutdown();
}

}  // namespace

void install_texture_entries(Neighbours& n) {
  n.textures_initialize = &initialize_conversions;
  n.textures_shutdown = &shutdown_conversions;
  n.copy_needs_conversion = &tex_copy_conv::needs_conversion;
  n.copy_run = &tex_copy_conv::run;
  n.copy_blit = &tex_copy_conv::blit;
  n.palette_run = &tex_palette_conv::run;
}

}  // namespace orlith::gfx
