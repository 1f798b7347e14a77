/*
 * Starts the renderer for each test, plays guest command bytes into it and hands the EFB back as a
 * vector of Rgba. A drawing helper opens a frame, feed passes the bytes to the decoder, the frame
 * is ended and submitted, and read_efb copies the result out once queued pipelines have been
 * waited for. Sink, guest memory and undecoded bytes belong to the fixture, so SetUp must connect
 * them before anything is drawn and TearDown must disconnect them. palette_convert stands apart:
 * it records no frame and submits its own commands on the render worker.
 */
#include "picture_fixture.hpp"

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/frame/pipeline_registry.hpp"
#include "renderer/orlith/frame/readback.hpp"
#include "renderer/orlith/frame/render_worker.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/surface.hpp"
#include "renderer/orlith/gx/api/gx_api.hpp"
#include "renderer/orlith/gx/command_processor.hpp"
#include "renderer/orlith/gx/fifo_buffer.hpp"
#include "renderer/orlith/gx/gpu_objects.hpp"
#include "renderer/orlith/gx/state.hpp"
#include "renderer/orlith/platform.hpp"
#include "renderer/orlith/textures/conversion_entries.hpp"
#include "renderer/orlith/textures/palette_conversion.hpp"
#include "renderer/orlith/textures/texture_objects.hpp"
#include "support/queued_pipelines.hpp"
#include "support/test_window.hpp"

namespace gx_picture {

namespace gfx = orlith::gfx;
namespace gx = orlith::gx;

// The casts to int matter: an 8-bit channel streamed directly prints as a character, so 65 would
// show as A.
std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << "(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ", " << int{c.a} << ")";
}

// Searches the known ranges in order. Size, dimensions, format and level count are part of the
// key, so the same address seen with another format gets a second identity. An id is the entry's
// index plus one; entries are never removed, so ids stay stable and 0 is never given out.
bool IdentifyingSink::retail_texture(const std::uint8_t* data, std::uint32_t size, std::uint32_t width,
                                     std::uint32_t height, std::uint32_t format, std::uint32_t levels,
                                     std::uint32_t* id, std::uint32_t* generation) {
  if (data == nullptr || size == 0) return false;
  const std::span<const std::uint8_t> bytes{data, size};
  for (std::size_t i = 0; i < known_.size(); ++i) {
    Known& k = known_[i];
    if (k.data != data || k.size != size || k.width != width || k.height != height || k.format != format ||
        k.levels != levels) {
      continue;
    }
    // The size already matched, so the private copy is as long as the incoming bytes and the
    // comparison stays in bounds.
    if (!std::equal(bytes.begin(), bytes.end(), k.copy.begin())) {
      ++k.generation;
      k.copy.assign(bytes.begin(), bytes.end());
    }
    *id = static_cast<std::uint32_t>(i + 1);
    *generation = k.generation;
    return true;
  }
  known_.push_back({data, size, width, height, format, levels, 1, {bytes.begin(), bytes.end()}});
  *id = static_cast<std::uint32_t>(known_.size());
  *generation = 1;
  return true;
}

namespace {

// Passed to end_frame as its submit step; after_submit has to follow the actual submission.
void submit_only(wgpu::CommandEncoder& encoder) {
  const wgpu::CommandBuffer commands = encoder.Finish();
  orlith::webgpu::g_queue.Submit(1, &commands);
  gfx::after_submit();
}

void wait_for_pipelines() {
  sablon::testing::await_queued_pipelines();
  gfx::gpu_synchronize();
}

}  // namespace

bool PictureTest::resolve(void* context, std::uint32_t address, std::uint32_t size, gx::trelk::AddressSpace,
                          gx::trelk::ResourceKind, const std::uint8_t** host, std::uint32_t* available) {
  auto& memory = static_cast<PictureTest*>(context)->memory_;
  // Keeps the low 29 bits, so 0x80001000 and 0xC0001000 both give offset 0x1000.
  const std::uint32_t offset = address & 0x1FFFFFFF;
  // The first test keeps the subtraction from wrapping, and comparing the remainder avoids
  // overflow in offset + size. At offset 0xFFFF0 only 16 bytes remain, so a request for 32 is
  // refused.
  if (offset >= memory.size() || memory.size() - offset < size) return false;
  *host = memory.data() + offset;
  *available = static_cast<std::uint32_t>(memory.size() - offset);
  return true;
}

void PictureTest::SetUp() {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "GPU tests run under scripts/with-display";
  gfx::Neighbours neighbours;
  gx::install_frame_entries(neighbours);
  gfx::install_texture_entries(neighbours);
  gfx::install_neighbours(neighbours);
  OrlithStartConfig config = sablon::testing::test_window_config("GxPictureTest", folder_, 640, 528);
  before_start(folder_);
  orlith_initialize(0, nullptr, &config);
  gx::set_frame_sink(&sink_);
  gx::trelk::set_guest_address_resolver(&PictureTest::resolve, this);
  morvik_orlith_retail_reset();
  set_up_gx();
}

// The sink and the resolver's context point into this fixture, so both are detached before
// shutdown and before the fixture is destroyed.
void PictureTest::TearDown() {
  gx::set_frame_sink(nullptr);
  gx::trelk::clear_guest_address_resolver();
  orlith_shutdown();
  gfx::install_neighbours({});
}

// Also called in the middle of a test, so that each case of a loop starts from the same state.
void PictureTest::set_up_gx() {
  // The decoder drops register writes that repeat its mirrors: forget them with the state.
  morvik_orlith_retail_reset();
  gx::reset_gx_state();
  GXInit(nullptr, 0);
  GXSetViewport(0, 0, 640, 480, 0, 1);
  // x and y of the logical frame to clip space; z passes through, w is 1.
  const float projection[4][4] = {{2.0f / 640, 0, 0, -1}, {0, -2.0f / 480, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  // For example, (320, 240) maps to the clip-space centre (0, 0), and (0, 0) to the top left
  // corner (-1, 1).
  GXSetProjection(projection, 1);
  const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(identity, 0);
  GXSetCurrentMtx(0);
  GXSetScissor(0, 0, 640, 480);
  GXSetNumChans(1);
  GXSetChanCtrl(4, 0, 0, 1, 0, 0, 2);  // colour 0 and alpha 0 from the vertex, unlit
  GXSetNumTexGens(0);
  GXSetNumTevStages(1);
  GXSetTevOrder(0, 0xFF, 0xFF, 4);
  GXSetTevOp(0, 4);  // the rasterised colour
  GXSetZMode(0, 7, 0);
  GXSetBlendMode(0, 4, 5, 0);
  GXSetCullMode(0);
  GXSetCopyClear({16, 32, 48, 255}, 0xFFFFFF);
  // Pushes the settings through the FIFO now, so they take effect before any stream a test feeds.
  GXFlush();
  gx::fifo::drain();
}

sablon::test::GxStream PictureTest::framing() {
  sablon::test::GxStream s;
  // Half width, negated half height, and the centre: 342 + 320 = 662 and 342 + 240 = 582.
  s.xf_floats(0x101A, {320, -240, 16777215, 662, 582, 16777215});
  // Scale and offset pairs for x, y and z as raw float bits; the last word is a plain integer,
  // hence the casts on the others.
  s.xf(0x1020, {std::bit_cast<std::uint32_t>(2.0f / 640), std::bit_cast<std::uint32_t>(-1.0f),
                std::bit_cast<std::uint32_t>(-2.0f / 480), std::bit_cast<std::uint32_t>(1.0f),
                std::bit_cast<std::uint32_t>(1.0f), std::bit_cast<std::uint32_t>(0.0f), 1});
  // Scissor corners are inclusive: 342 + 639 = 981 and 342 + 479 = 821. The offset register takes
  // half of 342, which is 171.
  s.bp(0x20, 342u << 12 | 342).bp(0x21, 981u << 12 | 821).bp(0x59, 171u | 171u << 10);
  return s;
}

void PictureTest::feed(std::span<const std::uint8_t> bytes, std::size_t chunk) {
  // With empty input the step stays 0, but the loop below then never runs.
  if (chunk == 0) chunk = bytes.size();
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    const auto piece = bytes.subspan(at, std::min(chunk, bytes.size() - at));
    pending_.insert(pending_.end(), piece.begin(), piece.end());
    // Returns how many bytes were decoded; the rest stay at the front of pending_ and are
    // completed by the next piece.
    const std::uint32_t used =
        morvik_orlith_retail_process(pending_.data(), static_cast<std::uint32_t>(pending_.size()));
    morvik_orlith_retail_finish();
    pending_.erase(pending_.begin(), pending_.begin() + used);
  }
  EXPECT_TRUE(pending_.empty()) << pending_.size() << " bytes left undecoded";
  // Leftovers are dropped after being reported, so one failing stream cannot corrupt the next
  // frame's decoding.
  pending_.clear();
}

void PictureTest::record_frame(std::span<const std::uint8_t> bytes, std::size_t chunk) {
  ASSERT_TRUE(gfx::begin_frame(false));
  feed(bytes, chunk);
  gfx::finish();
  gfx::end_frame(submit_only);
}

std::vector<Rgba> PictureTest::draw_frame(std::span<const std::uint8_t> bytes, std::size_t chunk) {
  for (int pass = 0; pass < 2; ++pass) {
    record_frame(bytes, chunk);
    // Waiting inside the loop lets the second pass find the pipelines that the first one queued.
    wait_for_pipelines();
  }
  return read_efb();
}

std::vector<Rgba> PictureTest::draw_once(std::span<const std::uint8_t> bytes) {
  record_frame(bytes);
  wait_for_pipelines();
  return read_efb();
}

// The frame statistics: nine counters, the last two the staged storage and texture bytes.
std::uint32_t PictureTest::uploaded_texture_bytes() { return static_cast<const std::uint32_t*>(orlith_get_stats())[8]; }
// Counters are read by position, so these indexes must follow the layout of the statistics.
std::uint32_t PictureTest::staged_array_bytes() { return static_cast<const std::uint32_t*>(orlith_get_stats())[7]; }

// The body runs twice and must be repeatable.
std::vector<Rgba> PictureTest::draw_frame_with(const std::function<void()>& body) {
  for (int pass = 0; pass < 2; ++pass) {
    // ASSERT_TRUE needs a function returning void, so a failure here is recorded and the pass
    // carries on.
    EXPECT_TRUE(gfx::begin_frame(false));
    body();
    gfx::finish();
    gfx::end_frame(submit_only);
    wait_for_pipelines();
  }
  return read_efb();
}

std::vector<Rgba> PictureTest::read_efb() {
  gfx::gpu_synchronize();
  const orlith::webgpu::TextureWithSampler& efb = *orlith::webgpu::present_source();
  const std::vector<std::uint8_t> bytes = gfx::read_texture_rgba8(efb.texture, efb.size, efb.format);
  std::vector<Rgba> pixels(bytes.size() / 4);
  // Rgba is four plain bytes in r, g, b, a order, so the buffer copies straight across, row by
  // row.
  std::memcpy(pixels.data(), bytes.data(), bytes.size());
  // pixel() indexes by y * 640 + x, which relies on exactly 640 * 528 = 337920 entries.
  EXPECT_EQ(pixels.size(), std::size_t{kEfbWidth} * kEfbHeight);
  return pixels;
}

void PictureTest::write_picture(const std::vector<Rgba>& efb, const std::string& name) {
  const char* dir = std::getenv("GX_PICTURE_DIR");
  if (dir == nullptr) return;
  std::ofstream file{std::filesystem::path(dir) / (name + ".ppm"), std::ios::binary};
  file << "P6\n" << kEfbWidth << " " << kEfbHeight << "\n255\n";
  // Here the channels must go out as raw characters, three bytes a pixel, as binary PPM expects;
  // alpha is dropped.
  for (const Rgba& c : efb) file << c.r << c.g << c.b;
}

std::vector<Rgba> PictureTest::palette_convert(std::uint8_t variant, const gfx::TextureHandle& index,
                                               const std::vector<Rgba>& row, std::uint32_t width) {
  gfx::tex_palette_conv::ConvRequest request;
  request.variant = variant;
  request.indexTexture = index;
  request.tlutTexture =
      gfx::new_dynamic_texture_2d(static_cast<std::uint32_t>(row.size()), 1, 1, gfx::kNoGxFormat, "Test palette row");
  request.target = gfx::new_conv_texture(width, index->size.height, 6, "Test palette target");
  const gfx::TextureHandle target = request.target;
  // The work captures locals by reference, so synchronize below must return before they go out of
  // scope.
  gfx::render_worker::enqueue_work([&] {
    wgpu::TexelCopyTextureInfo dst{.texture = request.tlutTexture->texture};
    const auto row_bytes = static_cast<std::uint32_t>(row.size() * 4);
    const wgpu::TexelCopyBufferLayout layout{.bytesPerRow = row_bytes, .rowsPerImage = 1};
    const wgpu::Extent3D size{static_cast<std::uint32_t>(row.size()), 1, 1};
    // Queued ahead of the submission, so the conversion reads the filled row; 512 entries make
    // 2048 bytes.
    orlith::webgpu::g_queue.WriteTexture(&dst, row.data(), row_bytes, &layout, &size);
    const wgpu::CommandEncoder encoder = orlith::webgpu::g_device.CreateCommandEncoder();
    gfx::tex_palette_conv::run(encoder, request);
    const wgpu::CommandBuffer commands = encoder.Finish();
    orlith::webgpu::g_queue.Submit(1, &commands);
  });
  gfx::render_worker::synchronize();
  const std::vector<std::uint8_t> bytes = gfx::read_texture_rgba8(target);
  std::vector<Rgba> texels(bytes.size() / 4);
  std::memcpy(texels.data(), bytes.data(), bytes.size());
  return texels;
}

}  // namespace gx_picture
