// Starts the renderer platform on the software Vulkan driver with the GX and native draw paths installed,
// serves as the session the native scene asks, and reads the EFB back after a frame's draws.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/session/scene/native_scene.hpp"

namespace native_test {

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  std::array<std::int32_t, 4> at(std::uint32_t x, std::uint32_t y) const {
    const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
};

class NativeGpuTest : public ::testing::Test {
 public:
  static constexpr std::uint32_t kMem1Size = 0x1800000;
  static std::vector<std::string> failures;  // the scene's failure reports

 protected:
  void SetUp() override;
  void TearDown() override;
  // Further entries of the frame core's neighbour table, installed before the platform starts.
  virtual void add_neighbours(orlith::gfx::Neighbours& neighbours) { (void)neighbours; }
  // Submits what was recorded and reads the EFB colour target back.
  Image read_efb();
  // Presents the frame and opens the next, whose EFB starts cleared.
  void next_frame();
  // Writes a w x h RGBA8 texture (texel (x, y) = texel(x, y)) in GX tiles at `address` of MEM1.
  template <typename Texel>
  GcWiiNativeTexture put_rgba8(std::uint32_t address, std::uint32_t w, std::uint32_t h, Texel&& texel) {
    const std::uint32_t bw = (w + 3) / 4;
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) {
        const std::array<std::int32_t, 4> c = texel(x, y);
        std::uint8_t* block = mem1.data() + address + ((y / 4) * bw + x / 4) * 64;
        const std::uint32_t i = (y % 4) * 4 + x % 4;
        block[2 * i] = static_cast<std::uint8_t>(c[3]);
        block[2 * i + 1] = static_cast<std::uint8_t>(c[0]);
        block[32 + 2 * i] = static_cast<std::uint8_t>(c[1]);
        block[32 + 2 * i + 1] = static_cast<std::uint8_t>(c[2]);
      }
    }
    return {0x80000000u | address, bw * ((h + 3) / 4) * 64, 6, w, h, 0, 0, 0, 0, 0, 0};
  }

  std::vector<std::uint8_t> mem1 = std::vector<std::uint8_t>(kMem1Size, 0);
  MorvikNativeGxConfig config_{};
};

}  // namespace native_test
