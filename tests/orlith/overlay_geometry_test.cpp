/*
 * Checks how the overlay derives its display size and frame buffer scale. Both normally come from
 * the window record; an SDL renderer with a usable render scale of its own takes precedence.
 */
#include <gtest/gtest.h>

#include "renderer/orlith/overlay/imgui.hpp"

namespace {

using orlith::imgui::frame_geometry;
using orlith::imgui::RendererScale;

// Builds a record from sizes in points and in pixels, whose ratio is the scale under test.
OrlithWindowSize window(std::uint32_t width, std::uint32_t height, std::uint32_t pixel_width,
                        std::uint32_t pixel_height) {
  OrlithWindowSize size{};
  size.width = width;
  size.height = height;
  size.pixelWidth = pixel_width;
  size.pixelHeight = pixel_height;
  size.displayScale = 1;
  return size;
}

TEST(OverlayGeometry, FrameBufferScaleComesFromPixelsPerPointAndIsOneOnAnEmptyAxis) {
  const auto scaled = frame_geometry(window(640, 480, 1280, 960), nullptr);
  EXPECT_FLOAT_EQ(scaled.displayWidth, 640);
  EXPECT_FLOAT_EQ(scaled.displayHeight, 480);
  EXPECT_FLOAT_EQ(scaled.scaleX, 2);
  EXPECT_FLOAT_EQ(scaled.scaleY, 2);
  const auto empty = frame_geometry(window(0, 480, 0, 720), nullptr);
  // The width of 0 points would be a division by zero, so that axis falls back to 1, while the
  // other still gives 720 / 480 = 1.5.
  EXPECT_FLOAT_EQ(empty.scaleX, 1);
  EXPECT_FLOAT_EQ(empty.scaleY, 1.5f);
}

TEST(OverlayGeometry, AnSdlRendererWithARenderScaleDecidesTheDisplaySize) {
  const OrlithWindowSize size = window(640, 480, 640, 480);
  struct Case {
    RendererScale renderer;
    float width, height, scale;
  };
  // With scale 2, an output of 1600 x 1200 gives 800 x 600. A zero on one axis discards the
  // renderer's scale for both, and the window's 640 x 480 is used.
  const Case cases[] = {
      {{2, 2, 1600, 1200}, 800, 600, 2},                // scaled: output size over the scale
      {{1.00005f, 1.00005f, 1600, 1200}, 640, 480, 1},  // within 0.0001 of 1: the window's record
      {{0, 2, 1600, 1200}, 640, 480, 1},                // no usable scale
  };
  for (const Case& c : cases) {
    const auto geometry = frame_geometry(size, &c.renderer);
    EXPECT_FLOAT_EQ(geometry.displayWidth, c.width) << c.renderer.scaleX;
    EXPECT_FLOAT_EQ(geometry.displayHeight, c.height) << c.renderer.scaleX;
    EXPECT_FLOAT_EQ(geometry.scaleX, c.scale) << c.renderer.scaleX;
  }
}

}  // namespace
