// How fresh a texture in guest memory is: the host's texture epoch when it gives one, asked about the
// texture's own range on every use; otherwise its memory epoch, asked about whole pages.
#include <gtest/gtest.h>

#include <algorithm>

#include "renderer_api/gui_api.hpp"
#include "renderer_api/render_api.hpp"
#include "support/native_draw_records.hpp"
#include "support/native_gx_host.hpp"

namespace {

using sablon::test::NativeGxHost;

// Four vertices of nine floats each, starting with the position and ending with the texture
// coordinate.
const float kQuad[] = {-1, -1, 0, 1, 1, 1, 1, 0, 1, 1,  -1, 0, 1, 1, 1, 1, 1, 1,
                       1,  1,  0, 1, 1, 1, 1, 1, 0, -1, 1,  0, 1, 1, 1, 1, 0, 0};
const u16 kIndices[] = {0, 1, 2, 0, 2, 3};

// Two GUI draws of a 4 x 4 RGBA8 texture (64 bytes) at guest address 0x80001000.
void draw_textured_twice(NativeGxHost& host) {
  const auto* render = host.table<GcWiiNativeRenderApi>();
  const auto* gui = host.table<GcWiiNativeGuiApi>();
  // ASSERT macros return without a value, so this helper has to stay void. They leave only the
  // helper, not the test that called it.
  ASSERT_NE(render, nullptr);
  ASSERT_NE(gui, nullptr);
  const GcWiiNativeMesh mesh{kQuad, kIndices, 4, 6};
  const u64 id = render->create_native_mesh(&mesh);
  ASSERT_NE(id, 0u);
  GcWiiNativeGuiDraw draw{native_test::draw_of(id), {0, 0, 0, 255}, {255, 128, 0, 255}};
  draw.draw.texture = {0x80001000, 64, 6, 4, 4, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(gui->draw_native_gui(&draw), 1u);
  // The same draw again with nothing changed in between, so any difference in the questions asked
  // comes from caching.
  EXPECT_EQ(gui->draw_native_gui(&draw), 1u);
}

TEST(NativeTextureEpochs, WithoutATextureEpochTheMemoryEpochOfItsPagesIsAsked) {
  NativeGxHost host{RENDERER_LIBRARY};
  ASSERT_TRUE(host) << host.error();
  host.track_epochs = true;
  ASSERT_TRUE(host.start());
  draw_textured_twice(host);
  ASSERT_FALSE(host.epoch_queries.empty());
  // Each query is an address and a size. The 64 bytes at 0x80001000 are widened to the whole
  // 4096-byte page, given as offset 0x1000 without the high bit.
  for (const auto& query : host.epoch_queries) EXPECT_EQ(query, (std::pair<u32, u32>{0x1000, 0x1000}));
  const MorvikNativeGxStatus status = host.status();
  // The renderer's own count must agree with what the host saw.
  EXPECT_EQ(status.epoch_queries, host.epoch_queries.size());
  // Either one query and one cached answer, or two queries and none cached.
  EXPECT_EQ(status.epoch_queries + status.epoch_cached, 2u) << "one answer per draw; the second may be cached";
  EXPECT_EQ(status.failed, 0u);
  host.stop();
}

TEST(NativeTextureEpochs, TheHostsTextureEpochIsAskedAboutTheTextureItselfEveryTime) {
  NativeGxHost host{RENDERER_LIBRARY};
  ASSERT_TRUE(host) << host.error();
  host.track_epochs = true;
  // Both kinds of epoch are on offer here, so the test also shows which one is preferred for
  // textures.
  host.track_texture_epochs = true;
  ASSERT_TRUE(host.start());
  draw_textured_twice(host);
  ASSERT_EQ(host.texture_epoch_queries.size(), 2u) << "neither rounded nor cached";
  for (const auto& [address, size] : host.texture_epoch_queries) {
    // The mask drops the top three bits, so 0x80001000 and 0x1000 are both accepted as the same
    // place.
    EXPECT_EQ(address & 0x1FFFFFFF, 0x1000u);
    EXPECT_EQ(size, 64u);
  }
  EXPECT_TRUE(host.epoch_queries.empty()) << "the memory epoch is not asked about textures";
  const MorvikNativeGxStatus status = host.status();
  EXPECT_EQ(status.epoch_queries, 2u);
  // A cached answer would mean that a use went by without asking the host, which must not happen
  // with texture epochs.
  EXPECT_EQ(status.epoch_cached, 0u);
  EXPECT_EQ(status.failed, 0u);
  host.stop();
}

}  // namespace
