// The overlay on WebGPU's Null backend, which draws through the window's SDL renderer instead.
#include <SDL3/SDL.h>
#include <imgui.h>

#include <vector>

#include "platform_fixture.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/overlay/imgui.hpp"
#include "renderer/orlith/window/window.hpp"
#include "support/window_capture.hpp"

namespace orlith_test {
namespace {

class SdlOverlayTest : public PlatformTest {
 protected:
  void SetUp() override {
    backend = kOrlithBackendNull;
    // The window on the Null backend is an OpenGL one. The test holds SDL's video and GL library for the
    // rest of the process, so that the driver's blocks stay reachable instead of being orphaned by its
    // unloading when the platform stops.
    static const bool held = SDL_InitSubSystem(SDL_INIT_VIDEO) && SDL_GL_LoadLibrary(nullptr);
    ASSERT_TRUE(held) << SDL_GetError();
    PlatformTest::SetUp();
  }
  void TearDown() override {
    PlatformTest::TearDown();
    backend = kOrlithBackendVulkan;
  }
};

TEST_F(SdlOverlayTest, DrawsThroughTheSdlRendererAndUploadsImagesAsSdlTextures) {
  ASSERT_NE(orlith::window::get_sdl_renderer(), nullptr);
  ASSERT_TRUE(orlith::imgui::uses_sdl_renderer());
  const std::vector<std::uint8_t> rgba(3 * 2 * 4, 200);
  auto* texture = static_cast<SDL_Texture*>(orlith::imgui::add_texture(3, 2, rgba.data()));
  ASSERT_NE(texture, nullptr);
  float width = 0, height = 0;
  ASSERT_TRUE(SDL_GetTextureSize(texture, &width, &height));
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  SDL_ScaleMode mode = SDL_SCALEMODE_NEAREST;
  ASSERT_TRUE(SDL_GetTextureScaleMode(texture, &mode));
  EXPECT_EQ(mode, SDL_SCALEMODE_LINEAR);

  for (int i = 0; i < 3; ++i) {
    orlith_update();
    ASSERT_TRUE(orlith_begin_frame());
    ImGui::GetForegroundDrawList()->AddRectFilled({20, 20}, {120, 100}, IM_COL32(255, 0, 0, 255));
    orlith_end_frame();
  }
  orlith::gfx::gpu_synchronize();
  SABLON_SKIP_CAPTURE_UNDER_WINE(
      "under Wine the SDL renderer's OpenGL frames never reach the X display: the window and the whole screen "
      "read black");
  const Screenshot shot = capture_window(info_.window);
  ASSERT_FALSE(shot.pixels.empty());
  EXPECT_EQ(shot.at(70, 60), (Pixel{255, 0, 0}));
  EXPECT_EQ(shot.at(300, 300), (Pixel{0, 0, 0})) << "the renderer was cleared before the overlay";
}

}  // namespace
}  // namespace orlith_test
