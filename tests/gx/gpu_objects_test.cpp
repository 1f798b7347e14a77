/*
 * Checks the life of the GX path's shared GPU objects on the null device: creation, shutdown and
 * renewed creation, texture bind groups and the entries handed to the frame core. The fixture has
 * already initialised everything when a test body starts and shuts it down afterwards, so a test
 * that calls shutdown itself initialises again before it ends.
 */
#include "renderer/orlith/gx/gpu_objects.hpp"

#include "gpu_fixture.hpp"
#include "renderer/orlith/textures/texture_objects.hpp"

namespace sablon::test {
namespace {

namespace gx = orlith::gx;

using GpuObjectsTest = GxGpuTest;

TEST_F(GpuObjectsTest, SharedObjectsAreMadeAndMadeAgainAfterShutdown) {
  EXPECT_TRUE(gx::sTextureBindGroupLayout && gx::sEmptySampler && gx::sEmptyTextureView &&
              gx::g_emptyTextureBindGroup && gx::sPipelineLayout);
  gx::shutdown();
  EXPECT_FALSE(gx::sPipelineLayout || gx::g_emptyTextureBindGroup || gx::sTextureBindGroupLayout);
  gx::initialize();
  EXPECT_TRUE(gx::g_emptyTextureBindGroup && gx::sPipelineLayout);
  EXPECT_TRUE(gpu.take_errors().empty());
}

TEST_F(GpuObjectsTest, ShutdownLeavesNoBatchedDrawOrCopyForTheNextSession) {
  GxStream s;
  // One triangle: three vertices of three floats, hence the nine values that follow.
  s.vertex_descriptor(kVcdPositionDirect, 0).vertex_format(0, kVatPositionXyzF32).draw(0x90, 0, 3);
  for (int i = 0; i < 9; ++i) s.f32(1);
  // A chunk that failed after its draw was batched: the slot never finished it.
  morvik_orlith_retail_process(s.bytes().data(), static_cast<u32>(s.size()));
  orlith::gx::g_gxState.copyTexturesByPointer[memory.at(0x100)] = {};
  gx::shutdown();
  EXPECT_TRUE(orlith::gx::g_gxState.copyTexturesByPointer.empty());
  gx::initialize();
  // Finishing would hand any draw still batched to the sink, so an empty sink shows that shutdown
  // discarded it.
  morvik_orlith_retail_finish();
  EXPECT_TRUE(sink.draws.empty());
}

TEST_F(GpuObjectsTest, TextureBindGroupsBindWhatIsSampledAndDeduplicate) {
  gx::ShaderInfo nothing;
  EXPECT_EQ(gx::build_bind_groups(nothing), 0u);
  gx::ShaderInfo map3;
  // One bit per texture map, so bit 3 asks for map 3 alone.
  map3.sampledTextures = 1u << 3;
  // A sampled map with no texture still gets a real bind group; id 0 is the answer only when
  // nothing is sampled.
  const u64 empty_slot = gx::build_bind_groups(map3);
  EXPECT_NE(empty_slot, 0u);
  EXPECT_TRUE(orlith::gfx::find_bind_group(empty_slot));
  orlith::gx::g_gxState.boundTextures[3].texture = orlith::gfx::new_dynamic_texture_2d(16, 16, 1, GX_TF_RGBA8, "bound");
  const u64 bound = gx::build_bind_groups(map3);
  EXPECT_NE(bound, empty_slot);
  EXPECT_EQ(gx::build_bind_groups(map3), bound);
  const auto errors = gpu.take_errors();
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
}

TEST_F(GpuObjectsTest, FrameEntriesAreInstalled) {
  orlith::gfx::Neighbours entries;
  gx::install_frame_entries(entries);
  EXPECT_TRUE(entries.gx_initialize && entries.gx_render && entries.gx_frame_state && entries.gx_fifo_drain &&
              entries.vi_configured_fb_size && entries.gx_empty_texture_bind_group);
  // Set after the entries were installed, so the entry has to read the live state and not an
  // earlier snapshot.
  orlith::gx::g_gxState.clearDepth = 0x123456;
  EXPECT_EQ(entries.gx_frame_state().clearDepth, 0x123456u);
  EXPECT_EQ(entries.gx_empty_texture_bind_group().Get(), gx::g_emptyTextureBindGroup.Get());
}

}  // namespace
}  // namespace sablon::test
