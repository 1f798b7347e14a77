// Brings up the renderer platform in a real window on the software Vulkan driver, with the GPU bridge
// started on it as the library's start does, and paints the EFB with copy clears of chosen colours.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "renderer/orlith/platform.hpp"
#include "renderer/session/bridge/bridge.hpp"
#include "support/temporary_folder.hpp"

namespace bridge_test {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The logical EFB as the test painted it, 640 x 528 pixels.
struct EfbPicture {
  std::vector<Rgb> pixels = std::vector<Rgb>(640 * 528);
  Rgb at(std::uint32_t x, std::uint32_t y) const { return pixels[y * 640 + x]; }
  void fill(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height, Rgb colour);
};

class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Paints a rectangle of the EFB through a recorded copy clear, and the same into picture_.
  void paint(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height, Rgb colour);
  // A grid of cells in pseudo-random colours over the whole EFB.
  void paint_grid(std::uint32_t cell_width, std::uint32_t cell_height, std::uint32_t seed);
  // Captures the window as a person sees it, and keeps a PNG of it under the given name.
  std::vector<Rgb> screenshot(const std::string& name, std::uint32_t& width, std::uint32_t& height);

  OrlithStartInfo info_{};
  EfbPicture picture_;
  sablon::testing::TemporaryFolder scratch_{"bridge-test"};
  std::string folder_ = scratch_.path().string();
};

gxnative::gxcore::EfbCopyCommand display_command(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                                 std::uint32_t height);

}  // namespace bridge_test
