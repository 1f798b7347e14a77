#include <gtest/gtest.h>

#include "renderer_api/gui_api.hpp"
#include "renderer_api/render_api.hpp"
#include "support/native_draw_records.hpp"
#include "support/native_gx_host.hpp"

namespace {

using sablon::test::NativeGxHost;

const float kQuad[] = {-1, -1, 0, 1, 1, 1, 1, 0, 1, 1,  -1, 0, 1, 1, 1, 1, 1, 1,
                       1,  1,  0, 1, 1, 1, 1, 1, 0, -1, 1,  0, 1, 1, 1, 1, 0, 0};
const u16 kIndices[] = {0, 1, 2, 0, 2, 3};

TEST(NativeSceneTables, MeshesAndGuiDrawsThroughALiveSession) {
  NativeGxHost host{RENDERER_LIBRARY};
  ASSERT_TRUE(host) << host.error();
  const auto* render = host.table<GcWiiNativeRenderApi>();
  const auto* gui = host.table<GcWiiNativeGuiApi>();
  const auto* effects = host.table<GcWiiNativeGuiEffectsApi>();
  ASSERT_NE(render, nullptr);
  ASSERT_NE(gui, nullptr);
  ASSERT_NE(effects, nullptr);
  const GcWiiNativeMesh mesh{kQuad, kIndices, 4, 6};
  EXPECT_EQ(render->create_native_mesh(&mesh), 0u) << "no session yet";
  ASSERT_TRUE(host.start());
  const u64 id = render->create_native_mesh(&mesh);
  ASSERT_NE(id, 0u);
  // A GUI draw whose texture lies in the host's MEM1.
  GcWiiNativeGuiDraw draw{native_test::draw_of(id), {0, 0, 0, 255}, {255, 128, 0, 255}};
  draw.draw.texture = {0x80001000, 64, 6, 4, 4, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(gui->draw_native_gui(&draw), 1u);
  EXPECT_EQ(gui->draw_native_gui(nullptr), 0u);
  draw.draw.texture.address = 0x81800000;  // past MEM1
  EXPECT_EQ(gui->draw_native_gui(&draw), 0u);
  GcWiiNativeRenderStatus status{};
  render->native_scene_status(&status);
  EXPECT_EQ(status.draws_submitted, 1u);
  EXPECT_EQ(status.rejected_calls, 3u);
  EXPECT_EQ(status.live_meshes, 1u);
  EXPECT_EQ(render->destroy_native_mesh(id), 1u);
  host.stop();
  // Ids go on growing across sessions; the counters start again.
  ASSERT_TRUE(host.start());
  const GcWiiNativeGuiMesh extra_mesh{mesh, nullptr, 0};
  const u64 next = effects->create_gui_mesh(&extra_mesh);
  EXPECT_GT(next, id);
  render->native_scene_status(&status);
  EXPECT_EQ(status.meshes_created, 1u);
  host.stop();
}

}  // namespace
