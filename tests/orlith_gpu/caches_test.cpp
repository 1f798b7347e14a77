/*
 * Checks that equal bind groups and samplers are shared through the frame caches, and that groups
 * left unused are dropped after enough frames. Groups are known by a 64-bit reference that
 * find_bind_group turns back into the object, throwing once the group is evicted. Age is counted
 * in game frames, so the eviction test runs real, empty frames to reach exact indices.
 */
#include "renderer/orlith/frame/caches.hpp"

#include <stdexcept>

#include "platform_fixture.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/frame_state.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"

namespace orlith_test {
namespace {

namespace gfx = orlith::gfx;

class CachesTest : public PlatformTest {
 protected:
  // Ends frames until the game-frame index is at `index`, each frame's end-of-frame work done.
  static void run_frames_until(std::uint32_t index) {
    // The index moves on only through complete frames. If begin_frame fails, the ASSERT leaves
    // this function, so the loop cannot spin forever.
    while (gfx::current_frame() < index) {
      ASSERT_TRUE(gfx::begin_frame(false));
      gfx::finish();
      gfx::end_frame(submit_frame);
      gfx::gpu_synchronize();
    }
  }
  // A group over the shared uniform buffer at offset, built from zeroed records as the draw paths build them.
  static std::uint64_t uniform_group(std::uint64_t offset, const char* label) {
    WGPUBindGroupEntry entry{};
    entry.binding = 0;
    entry.buffer = gfx::g_uniformBuffer.Get();
    // Callers pass multiples of 256, WebGPU's default alignment for uniform buffer offsets.
    entry.offset = offset;
    entry.size = 256;
    WGPUBindGroupDescriptor descriptor{};
    descriptor.label = {label, WGPU_STRLEN};
    descriptor.layout = gfx::g_uniformBindGroupLayout.Get();
    descriptor.entryCount = 1;
    descriptor.entries = &entry;
    return gfx::bind_group_ref(descriptor);
  }
};

TEST_F(CachesTest, EqualBindingsShareOneGroupWhateverTheirLabels) {
  const std::uint64_t first = uniform_group(0, "first");
  EXPECT_EQ(uniform_group(0, "second"), first);
  EXPECT_EQ(gfx::find_bind_group(first).Get(), gfx::find_bind_group(first).Get());
  // Same label, other offset: what is bound decides the identity.
  EXPECT_NE(uniform_group(256, "first"), first);

  const wgpu::SamplerDescriptor linear{.label = "one", .magFilter = wgpu::FilterMode::Linear};
  const wgpu::SamplerDescriptor relabelled{.label = "two", .magFilter = wgpu::FilterMode::Linear};
  EXPECT_EQ(gfx::sampler_ref(linear).Get(), gfx::sampler_ref(relabelled).Get());
  EXPECT_NE(gfx::sampler_ref(linear).Get(), gfx::sampler_ref(wgpu::SamplerDescriptor{}).Get());
}

TEST_F(CachesTest, GroupsUnusedForMoreThanThirtyTwoFramesAreEvictedEverySixteenth) {
  run_frames_until(96);
  const std::uint64_t older = uniform_group(512, "used at 96");
  run_frames_until(100);
  const std::uint64_t newer = uniform_group(768, "used at 100");
  run_frames_until(128);  // ages 32 and 28: both stay
  EXPECT_NO_THROW(gfx::find_bind_group(older));
  EXPECT_NO_THROW(gfx::find_bind_group(newer));
  // Looking a group up does not count as using it. Had the check at 128 renewed the older group,
  // its age at 144 would be 16 and it would survive.
  run_frames_until(143);  // no eviction between the sixteenths
  EXPECT_NO_THROW(gfx::find_bind_group(older));
  run_frames_until(144);  // ages 48 and 44
  EXPECT_THROW(gfx::find_bind_group(older), std::runtime_error);
  EXPECT_THROW(gfx::find_bind_group(newer), std::runtime_error);
}

}  // namespace
}  // namespace orlith_test
