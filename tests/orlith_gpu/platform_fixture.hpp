// Starts the renderer platform in a real window on the software Vulkan driver, with the frame core's GX
// neighbour reduced to a clear colour the test chooses.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/platform.hpp"
#include "renderer/orlith/textures/texture_ref.hpp"

namespace orlith_test {

struct Pixel {
  std::uint8_t r, g, b;
  bool operator==(const Pixel&) const = default;
};

struct Screenshot {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<Pixel> pixels;
  Pixel at(std::uint32_t x, std::uint32_t y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A present callback of the library's kind: submits the frame and follows the submission, presents nothing.
void submit_frame(wgpu::CommandEncoder& encoder);

// The clear pipeline a region clear of colour and alpha uses, as the GPU bridge builds it.
wgpu::RenderPipeline colour_clear_pipeline();

// A texture in the surface's colour format that a plain resolve copies into and a test reads back.
orlith::gfx::TextureHandle plain_copy_target(std::uint32_t width, std::uint32_t height);

// Captures the window's current contents with an outside tool, as a person would see them.
Screenshot capture_window(SDL_Window* window);

// Switches that the renderer reads once per process are tested in a process of their own: the test runs
// itself again with the assignments (such as "NAME=1 OTHER=0") added to its environment. True when that run
// passed. Inside it, in_own_process() holds.
bool passes_in_own_process(const std::string& assignments);
bool in_own_process();

class PlatformTest : public ::testing::Test {
 public:
  static std::array<float, 4> clear_color;
  static std::string seed_dir;  // empty: the executable's folder
  static OrlithBackend backend;
  // Adds entries to the frame core's neighbours the fixture installs; null: the GX clear colour only.
  static void (*more_neighbours)(orlith::gfx::Neighbours&);
  // Where the platform's log goes; null: standard error.
  static OrlithLogCallback log_callback;

 protected:
  void SetUp() override;
  void TearDown() override;
  // Records and presents one frame whose EFB is cleared to clear_color.
  void present_frame();
  void present_frames(int count);
  // Records one frame whose EFB is black but for a region clear of the rectangle to white, and waits for it.
  void record_white_rectangle(const orlith::gfx::ClipRect& rect);
  static std::string cache_folder();

  OrlithStartInfo info_{};
};

}  // namespace orlith_test
