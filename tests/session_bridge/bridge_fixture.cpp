/*
 * Keeps two pictures in step for the GPU tests: paint records a clear on the bridge and writes the
 * same rectangle into picture_, from which the tests compute what they expect to read back. SetUp
 * starts the platform, opens a frame and then starts the bridge, so a test body can paint at once;
 * TearDown undoes this in reverse order. screenshot reads the real window through outside
 * programs.
 */
#include "bridge_fixture.hpp"

#include <SDL3/SDL.h>

#include <cstdlib>
#include <filesystem>

#include "renderer/gxcore/native/native_path.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/session/bridge/efb_peeks.hpp"
#include "support/test_window.hpp"
#include "support/window_capture.hpp"

namespace bridge_test {

namespace {

orlith::gfx::GxFrameState black_frame() {
  return orlith::gfx::GxFrameState{.clearColor = {0, 0, 0, 1}, .clearDepth = 0xFFFFFF};
}

}  // namespace

void EfbPicture::fill(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height, Rgb colour) {
  // No bounds are checked: x + width must stay within 640, or the fill runs on into the next row.
  for (std::uint32_t row = y; row < y + height; ++row) {
    for (std::uint32_t column = x; column < x + width; ++column) pixels[row * 640 + column] = colour;
  }
}

gxnative::gxcore::EfbCopyCommand display_command(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                                 std::uint32_t height) {
  gxnative::gxcore::EfbCopyCommand command{};
  command.destination = 0x00100000;
  command.format = gxnative::gxcore::kDisplayCopyFormat;
  command.source_x = x;
  command.source_y = y;
  command.source_width = width;
  command.source_height = height;
  command.dest_width = width;
  command.dest_height = height;
  command.efb_has_alpha = 1;
  return command;
}

void BridgeTest::SetUp() {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "GPU tests run under scripts/with-display";
  orlith::gfx::Neighbours neighbours;
  orlith::gfx::gxcore::install_frame_entries(neighbours);
  // Comes after install_frame_entries, so that this black frame is the entry that stands when the
  // table is installed.
  neighbours.gx_frame_state = black_frame;
  orlith::gfx::install_neighbours(neighbours);
  OrlithStartConfig config = sablon::testing::test_window_config("BridgeTest", folder_, 640, 480);
  SDL_SetHint("MORVIK_VALIDATE_GPU", "1");
  info_ = orlith_initialize(0, nullptr, &config);
  ASSERT_NE(info_.window, nullptr);
  ASSERT_TRUE(orlith_begin_frame());
  // Peeks are answered from a cached read while the generation stays the same, and tests reuse
  // small generation numbers.
  morvik::gpu_bridge::reset_peek_caches();  // as a session start does
  morvik::gpu_bridge::initialize();
  ASSERT_TRUE(morvik::gpu_bridge::settle_framebuffer());
}

void BridgeTest::TearDown() {
  // The bridge goes first, while the platform it was started on is still up.
  morvik::gpu_bridge::finish();
  morvik::gpu_bridge::release();
  orlith_shutdown();
}

void BridgeTest::paint(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height, Rgb colour) {
  gxnative::gxcore::EfbCopyCommand command = display_command(x, y, width, height);
  command.clear = 1;
  command.clear_color = {colour.r, colour.g, colour.b, 255};
  command.write_color = 1;
  // write_depth is not set here, so the depth peek test still finds the frame's starting depth
  // after painting.
  command.write_alpha = 1;
  morvik::gpu_bridge::record_efb_clear(command);
  picture_.fill(x, y, width, height, colour);
}

void BridgeTest::paint_grid(std::uint32_t cell_width, std::uint32_t cell_height, std::uint32_t seed) {
  std::uint32_t state = seed;
  const auto next = [&] {
    state = state * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat quickly. Seed 7 gives
    // 1025555898, so the first red is 61.
    return static_cast<std::uint8_t>(state >> 24);
  };
  for (std::uint32_t y = 0; y < 528; y += cell_height) {
    for (std::uint32_t x = 0; x < 640; x += cell_width) {
      // Cells are cut at the edges: with 24 x 10 cells the last column is 16 wide and the last row
      // 8 high.
      paint(x, y, std::min(cell_width, 640 - x), std::min(cell_height, 528 - y), Rgb{next(), next(), next()});
    }
  }
}

std::vector<Rgb> BridgeTest::screenshot(const std::string& name, std::uint32_t& width, std::uint32_t& height) {
  const std::string raw = folder_ + "/shot.rgb";
  auto capture = sablon::testing::capture_window<Rgb>(info_.window, raw);
  width = capture.width;
  height = capture.height;
  const std::string png = std::filesystem::temp_directory_path().string() + "/" + name + ".png";
  // ImageMagick is a program of the display's side, as the capture's `import` is.
  using sablon::testing::display_path, sablon::testing::shell_word;
  const std::string keep = "convert -size " + std::to_string(width) + "x" + std::to_string(height) + " -depth 8 " +
                           shell_word("rgb:" + display_path(raw)) + " " + shell_word(display_path(png)) +
                           " 2>/dev/null";
  // A fatal assertion needs a void function, so a failed conversion is only reported and the
  // pixels are still returned.
  EXPECT_EQ(sablon::testing::display_command(keep), 0) << keep;
  return std::move(capture.pixels);
}

}  // namespace bridge_test
