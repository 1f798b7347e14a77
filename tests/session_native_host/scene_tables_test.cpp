/*
 * Loads the renderer as a library through NativeGxHost and calls its function tables the way a
 * host does. The first test follows mesh ids and status counters through two sessions, with calls
 * that must be turned down along the way. The second captures a texture that the host owns, then
 * draws from its address in another format and counts the report on stderr. Tables are fetched
 * once, before the session starts, and go on being used after it has.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/environment.hpp"
#include "renderer_api/frame_api.hpp"
#include "renderer_api/gui_api.hpp"
#include "renderer_api/render_api.hpp"
#include "support/native_draw_records.hpp"
#include "support/native_gx_host.hpp"

namespace {

using sablon::test::NativeGxHost;

// Four vertices of nine floats: a position, four ones and a texture coordinate, whose v is 1 at y
// = -1 and 0 at y = 1.
const float kQuad[] = {-1, -1, 0, 1, 1, 1, 1, 0, 1, 1,  -1, 0, 1, 1, 1, 1, 1, 1,
                       1,  1,  0, 1, 1, 1, 1, 1, 0, -1, 1,  0, 1, 1, 1, 1, 0, 0};
// Two triangles that share the diagonal from vertex 0 to vertex 2.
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
  // A 4 x 4 texture of format 6 takes 4 * 4 * 4 = 64 bytes, the size given after the address.
  draw.draw.texture = {0x80001000, 64, 6, 4, 4, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(gui->draw_native_gui(&draw), 1u);
  EXPECT_EQ(gui->draw_native_gui(nullptr), 0u);
  // MEM1 is 24 MiB, so 0x80000000 + 0x01800000 is the first address outside it.
  draw.draw.texture.address = 0x81800000;  // past MEM1
  EXPECT_EQ(gui->draw_native_gui(&draw), 0u);
  GcWiiNativeRenderStatus status{};
  render->native_scene_status(&status);
  EXPECT_EQ(status.draws_submitted, 1u);
  // Three calls have returned zero: the mesh made before the session, the null draw and the draw
  // past MEM1.
  EXPECT_EQ(status.rejected_calls, 3u);
  EXPECT_EQ(status.live_meshes, 1u);
  EXPECT_EQ(render->destroy_native_mesh(id), 1u);
  host.stop();
  // Ids go on growing across sessions; the counters start again.
  ASSERT_TRUE(host.start());
  const GcWiiNativeGuiMesh extra_mesh{mesh, nullptr, 0};
  const u64 next = effects->create_gui_mesh(&extra_mesh);
  // Since ids are not handed out again, one kept from an earlier session cannot name a mesh of
  // this one.
  EXPECT_GT(next, id);
  render->native_scene_status(&status);
  EXPECT_EQ(status.meshes_created, 1u);
  host.stop();
}

// With the host owning output, a captured texture is kept on the GPU; a draw that reads its address in
// another format cannot use it, and profiling names each such combination once.
TEST(NativeSceneTables, OwnedCopyReadInAnotherFormatIsReportedOnceWhileProfiling) {
  NativeGxHost host{RENDERER_LIBRARY};
  ASSERT_TRUE(host) << host.error();
  const auto* gui = host.table<GcWiiNativeGuiApi>();
  const auto* render = host.table<GcWiiNativeRenderApi>();
  const auto* capture = host.table<GcWiiNativeCaptureApi>();
  ASSERT_NE(capture, nullptr);
  sablon::platform::set_environment_variable("MORVIK_GX_PROFILE", "1");
  // The variable is needed only while the session starts. The result is kept and asserted after
  // the variable is cleared, so a failed start does not leave profiling on for other tests.
  const bool started = host.start(true);
  sablon::platform::set_environment_variable("MORVIK_GX_PROFILE", std::nullopt);
  ASSERT_TRUE(started);
  // A 4 x 4 RGBA8 capture: one tile of 64 bytes.
  const GcWiiNativeTextureCopy copy{0x1000, 0, 0, 4, 4, 6};
  ASSERT_EQ(capture->native_capture_texture(&copy), 1u);
  ASSERT_EQ(host.owned.size(), 1u);
  const GcWiiNativeMesh mesh{kQuad, kIndices, 4, 6};
  const u64 id = render->create_native_mesh(&mesh);
  ASSERT_NE(id, 0u);
  GcWiiNativeGuiDraw draw{native_test::draw_of(id), {0, 0, 0, 255}, {255, 255, 255, 255}};
  // The same place as the capture's 0x1000, but at two bytes a texel it asks for 32 bytes where
  // the copy has 64.
  draw.draw.texture = {0x80001000, 32, 4, 4, 4, 0, 0, 0, 0, 0, 0};  // RGB565 at the copy's address
  testing::internal::CaptureStderr();
  // Both draws still succeed; an unusable copy does not cause a refusal.
  EXPECT_EQ(gui->draw_native_gui(&draw), 1u);
  EXPECT_EQ(gui->draw_native_gui(&draw), 1u);
  const std::string report = testing::internal::GetCapturedStderr();
  const std::string line = "[native-owned-incompatible] request=4/4x4/32 copy=6/4x4 rows=64/1/64 texture=1\n";
  std::size_t count = 0;
  // Counts every occurrence by searching on from just after the last one, so a line printed twice
  // would give 2.
  for (std::size_t at = report.find(line); at != std::string::npos; at = report.find(line, at + 1)) ++count;
  EXPECT_EQ(count, 1u) << report;
  // The counter rises with each draw, unlike the text, which appears once for the combination.
  EXPECT_EQ(host.status().resident_texture_incompatible, 2u);
  // The host owns the captured copy, so it gives it back itself, while the session is still
  // running.
  host.api()->release_copy(host.owned[0].copy_id);
  host.stop();
  EXPECT_EQ(host.status().failed, 0u);
}

}  // namespace
