/*
 * Checks how the texture conversion passes refuse work they have no pipeline for: a copy
 * conversion outside its start and stop, and a palette variant that does not exist.
 */
#include <gtest/gtest.h>

#include "renderer/orlith/gx/enums.hpp"
#include "renderer/orlith/textures/copy_conversion.hpp"
#include "renderer/orlith/textures/palette_conversion.hpp"
#include "support/null_device.hpp"

namespace sablon::test {
namespace {

namespace gfx = orlith::gfx;

TEST(ConversionPasses, CopyConversionsExistOnlyBetweenStartAndStop) {
  NullDevice& gpu = null_device();
  ASSERT_TRUE(gpu.ready());
  gfx::tex_copy_conv::initialize();
  EXPECT_TRUE(gfx::tex_copy_conv::needs_conversion(GX_TF_I8));
  for (const std::uint32_t kept : {GX_TF_RGB5A3, GX_TF_RGBA8, GX_CTF_YUVA8}) {
    EXPECT_FALSE(gfx::tex_copy_conv::needs_conversion(kept)) << kept;
  }
  gfx::tex_copy_conv::shutdown();
  EXPECT_FALSE(gfx::tex_copy_conv::needs_conversion(GX_TF_I8));
  const wgpu::CommandEncoder encoder = gpu.device().CreateCommandEncoder();
  gfx::tex_copy_conv::ConvRequest request;
  request.format = GX_TF_I8;
  // The death check runs the call in a child process, so the device here survives to be asked for
  // errors below.
  EXPECT_DEATH(gfx::tex_copy_conv::run(encoder, request), "No copy conversion pipeline for format 1");
  EXPECT_TRUE(gpu.take_errors().empty());
}

TEST(ConversionPasses, AnUnknownPaletteVariantEndsTheProcess) {
  gfx::tex_palette_conv::ConvRequest request;
  // The run gets an empty first argument and no device is set up, so the message must come from
  // the variant check itself.
  request.variant = 3;
  EXPECT_DEATH(gfx::tex_palette_conv::run({}, request), "invalid palette conv variant 3");
}

}  // namespace
}  // namespace sablon::test
