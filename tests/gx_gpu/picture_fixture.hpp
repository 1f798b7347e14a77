// The renderer platform started in a real window on the software Vulkan driver with the whole GX path
// installed (its frame-core entries and the frame sink that records into the frame core), a small guest
// memory behind the address resolver, and helpers that feed guest FIFO bytes the way the library's FIFO
// intake does and read the EFB back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "renderer/orlith/gx/frame_core_sink.hpp"
#include "renderer/orlith/gx/guest_address.hpp"
#include "renderer/orlith/textures/texture_ref.hpp"
#include "support/gx_stream_builder.hpp"
#include "support/temporary_folder.hpp"

namespace gx_picture {

struct Rgba {
  std::uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgba& c);

// Guest texture identities as the library's session gives them: one identity per range, its
// generation raised whenever the bytes differ from the private copy taken at the last look.
class IdentifyingSink : public orlith::gx::FrameCoreSink {
 public:
  bool retail_texture(const std::uint8_t* data, std::uint32_t size, std::uint32_t width, std::uint32_t height,
                      std::uint32_t format, std::uint32_t levels, std::uint32_t* id,
                      std::uint32_t* generation) override;

 private:
  struct Known {
    const std::uint8_t* data;
    std::uint32_t size, width, height, format, levels;
    std::uint32_t generation;
    std::vector<std::uint8_t> copy;
  };
  std::vector<Known> known_;
};

class PictureTest : public ::testing::Test {
 public:
  static constexpr std::uint32_t kMemorySize = 1 << 20;
  static constexpr std::uint32_t kEfbWidth = 640;
  static constexpr std::uint32_t kEfbHeight = 528;

  // The guest's own framing of the whole logical frame: the console's viewport (origin 342), an
  // orthographic projection of 640 x 480 with z passed through, and a full scissor with no offset.
  static sablon::test::GxStream framing();
  // Runs one palette conversion of `index` through the palette row into a target `width` texels wide
  // (the index texture's height), on the render worker as frame encoding does, and reads the target.
  static std::vector<Rgba> palette_convert(std::uint8_t variant, const orlith::gfx::TextureHandle& index,
                                           const std::vector<Rgba>& row, std::uint32_t width);

 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs before the renderer starts, with its cache folder made and empty.
  virtual void before_start(const std::string& cache_folder) { (void)cache_folder; }

  // Default GX state through the programming interface, then a full-screen viewport, an orthographic
  // projection of the logical 640 x 480 frame, one colour channel from the vertex and one TEV stage.
  void set_up_gx();
  // Feeds the bytes as the FIFO intake does: `chunk` bytes at a time (0: whole), presenting an
  // incomplete trailing command again with the next chunk, finishing the batch after each.
  void feed(std::span<const std::uint8_t> bytes, std::size_t chunk = 0);
  // Records one frame from the stream, twice so that pipelines compiled by the first are drawn by the
  // second, and returns the EFB.
  std::vector<Rgba> draw_frame(std::span<const std::uint8_t> bytes, std::size_t chunk = 0);
  // Records two frames, each running `body` between the frame's begin and end, and returns the EFB.
  std::vector<Rgba> draw_frame_with(const std::function<void()>& body);
  // Records one frame, waits for it and returns the EFB (for pipelines that earlier frames built).
  std::vector<Rgba> draw_once(std::span<const std::uint8_t> bytes);
  // Bytes of texel data the last finished frame uploaded, and of vertex arrays it staged.
  static std::uint32_t uploaded_texture_bytes();
  static std::uint32_t staged_array_bytes();
  // Records one frame without waiting for pipelines or reading back.
  void record_frame(std::span<const std::uint8_t> bytes, std::size_t chunk = 0);
  std::vector<Rgba> read_efb();
  // Writes a PPM image into $GX_PICTURE_DIR when it is set, for a person to look at.
  static void write_picture(const std::vector<Rgba>& efb, const std::string& name);

  void write(std::uint32_t address, std::span<const std::uint8_t> data) {
    std::memcpy(memory_.data() + address, data.data(), data.size());
  }
  std::uint8_t* at(std::uint32_t address) { return memory_.data() + address; }
  static Rgba pixel(const std::vector<Rgba>& efb, std::uint32_t x, std::uint32_t y) {
    return efb[static_cast<std::size_t>(y) * kEfbWidth + x];
  }
  IdentifyingSink sink_;

 private:
  static bool resolve(void* context, std::uint32_t address, std::uint32_t size, orlith::gx::trelk::AddressSpace,
                      orlith::gx::trelk::ResourceKind, const std::uint8_t** host, std::uint32_t* available);
  std::vector<std::uint8_t> memory_ = std::vector<std::uint8_t>(kMemorySize, 0);
  std::vector<std::uint8_t> pending_;
  sablon::testing::TemporaryFolder scratch_{"gx-picture"};  // the renderer's cache and configuration folder
  std::string folder_ = scratch_.path().string();
};

}  // namespace gx_picture
