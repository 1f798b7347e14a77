/*
 * Records whole frames through the frame core and checks the images, staging offsets and
 * statistics that come out. A frame runs from begin_frame through the recorded calls to finish and
 * end_frame, and the GPU must be synchronized before its result is read. The clear_color set
 * before a frame begins gives the colour its first pass starts from, while the colour passed to
 * resolve_pass applies to the pass that follows. Because clear pipelines compile in the
 * background, tests that depend on one record a warm-up frame or obtain the pipeline beforehand.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform_fixture.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/offscreen.hpp"
#include "renderer/orlith/frame/pipeline_registry.hpp"
#include "renderer/orlith/frame/readback.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/frame/staging.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/surface.hpp"
#include "renderer/orlith/gx/enums.hpp"
#include "renderer/orlith/textures/conversion_entries.hpp"
#include "renderer/orlith/textures/copy_conversion.hpp"
#include "support/queued_pipelines.hpp"

namespace orlith_test {
namespace {

namespace gfx = orlith::gfx;

// Four single bytes without padding, in the order of the RGBA8 readback, which lets read_efb copy
// the bytes straight over an array of these. Adding or reordering members would break that copy.
struct Rgba {
  std::uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

// Rounds to the nearest byte, halves upward: 0.5 * 255 = 127.5 becomes 128. Nothing is clamped, so
// the value must lie in 0..1.
std::uint8_t to_byte(float value) { return static_cast<std::uint8_t>(std::lround(value * 255.0f)); }

Rgba to_rgba(const std::array<float, 4>& c) { return {to_byte(c[0]), to_byte(c[1]), to_byte(c[2]), to_byte(c[3])}; }

// Returns the image that would be presented, once pending work is finished. Rows are packed
// without padding, so on the 640-wide EFB pixel (x, y) is at y * 640 + x.
std::vector<Rgba> read_efb() {
  gfx::gpu_synchronize();
  const orlith::webgpu::TextureWithSampler& efb = *orlith::webgpu::present_source();
  const std::vector<std::uint8_t> bytes = gfx::read_texture_rgba8(efb.texture, efb.size, efb.format);
  std::vector<Rgba> pixels(bytes.size() / 4);
  std::memcpy(pixels.data(), bytes.data(), bytes.size());
  return pixels;
}

// Waits for the queued pipeline builds first and then for the frame work, so the next frame
// recorded can use every pipeline the last one asked for.
void wait_for_pipelines() {
  sablon::testing::await_queued_pipelines();
  gfx::gpu_synchronize();
}

class FrameTest : public PlatformTest {};

TEST_F(FrameTest, PartialClearsWriteOnlyTheirChannels) {
  // The two colours differ in every channel, so a channel wrongly written or wrongly kept changes
  // the result.
  const std::array<float, 4> first{0.2f, 0.4f, 0.6f, 0.8f};
  const std::array<float, 4> second{1.0f, 0.0f, 1.0f, 0.0f};
  struct Case {
    bool colour, alpha;
  };
  for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}, Case{false, false}}) {
    clear_color = first;
    // A clear whose pipeline still compiles is skipped; the second frame finds it built.
    for (int frame = 0; frame < 2; ++frame) {
      ASSERT_TRUE(gfx::begin_frame(false));
      gfx::resolve_pass(nullptr, {0, 0, 640, 528}, c.colour, c.alpha, false, second, 0, gfx::kGxTfRgba8);
      gfx::finish();
      gfx::end_frame(submit_frame);
      wait_for_pipelines();
    }
    // For colour without alpha the expected pixel is 255, 0, 255, 204: the second colour's red,
    // green and blue with the first one's alpha. With neither set, the first colour stays whole.
    const Rgba a = to_rgba(first), b = to_rgba(second);
    // The second pass clears by its load operation only when both are set; else a clear draw masks channels.
    const Rgba expected{c.colour ? b.r : a.r, c.colour ? b.g : a.g, c.colour ? b.b : a.b, c.alpha ? b.a : a.a};
    const std::vector<Rgba> efb = read_efb();
    ASSERT_EQ(efb.size(), 640u * 528u);
    // The first and the last pixel are opposite corners, so a clear that covers only part of the
    // pass is likely to miss one of them.
    EXPECT_EQ(efb[0], expected) << c.colour << c.alpha;
    EXPECT_EQ(efb[528 * 640 - 1], expected) << c.colour << c.alpha;
  }
}

TEST_F(FrameTest, ResolveCopiesTheRectangleIntoATexture) {
  clear_color = {0, 0.5f, 1, 1};
  // The target has the size of the source rectangle, so texels are copied one to one.
  const gfx::TextureHandle target = plain_copy_target(64, 32);
  ASSERT_TRUE(gfx::begin_frame(false));
  // The copy is taken before the next pass clears the EFB to black.
  gfx::resolve_pass(target, {100, 50, 64, 32}, true, true, true, {0, 0, 0, 1}, 1, gfx::kGxTfRgba8);
  gfx::finish();
  gfx::end_frame(submit_frame);
  gfx::gpu_synchronize();
  const std::vector<std::uint8_t> copy = gfx::read_texture_rgba8(target);
  ASSERT_EQ(copy.size(), 64u * 32u * 4u);
  for (std::size_t i = 0; i < copy.size(); i += 4) {
    ASSERT_EQ((Rgba{copy[i], copy[i + 1], copy[i + 2], copy[i + 3]}), (Rgba{0, 128, 255, 255})) << i;
  }
  // The EFB itself must be black by now, which shows that the requested clear did happen, and
  // after the copy was taken.
  EXPECT_EQ(read_efb()[0], (Rgba{0, 0, 0, 255}));
}

// A copy has to be cut to the pass, and the part that remains must keep its place in the target
// instead of moving to the corner.
TEST_F(FrameTest, AResolveReachingPastThePassCopiesOnlyWhatLiesInsideIt) {
  clear_color = {0, 0.5f, 1, 1};
  struct Case {
    gfx::ClipRect source;
    gfx::ClipRect covered;  // the part of the 64 x 32 copy that lies inside the 640 x 528 pass
  };
  // In the first case 640 - 600 leaves 40 columns and 528 - 510 leaves 18 rows. In the second the
  // source starts 10 columns and 5 rows before the pass, so the valid part begins at (10, 5) in
  // the copy and measures 54 x 27. The last two lie wholly outside and must leave the target
  // untouched.
  const Case cases[] = {
      {{600, 510, 64, 32}, {0, 0, 40, 18}},
      {{-10, -5, 64, 32}, {10, 5, 54, 27}},
      {{700, 0, 64, 32}, {0, 0, 0, 0}},
      {{0, -40, 64, 32}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Each case needs a new target, because the texels outside the covered part are expected to be
    // zero still.
    const gfx::TextureHandle target = plain_copy_target(64, 32);
    ASSERT_TRUE(gfx::begin_frame(false));
    gfx::resolve_pass(target, c.source, false, false, false, {0, 0, 0, 0}, 1, gfx::kGxTfRgba8);
    gfx::finish();
    gfx::end_frame(submit_frame);
    gfx::gpu_synchronize();
    const std::vector<std::uint8_t> copy = gfx::read_texture_rgba8(target);
    ASSERT_EQ(copy.size(), 64u * 32u * 4u);
    std::size_t wrong = 0;
    for (std::int32_t y = 0; y < 32; ++y) {
      for (std::int32_t x = 0; x < 64; ++x) {
        const std::uint8_t* p = &copy[(static_cast<std::size_t>(y) * 64 + static_cast<std::size_t>(x)) * 4];
        const bool inside = x >= c.covered.x && x < c.covered.x + c.covered.width && y >= c.covered.y &&
                            y < c.covered.y + c.covered.height;
        const Rgba want = inside ? Rgba{0, 128, 255, 255} : Rgba{0, 0, 0, 0};  // a new texture holds zeros
        // The counter advances only on a mismatch, so just the first bad texel of a case is
        // reported in detail. The total is checked after the loops.
        if (Rgba{p[0], p[1], p[2], p[3]} != want && wrong++ == 0) {
          ADD_FAILURE() << "source " << c.source.x << "," << c.source.y << ": texel " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
}

// A frame split because its staging space ran out must give the same picture as one recorded in a
// single piece.
TEST_F(FrameTest, ASegmentedFrameEqualsTheUnsegmentedOne) {
  const auto record = [](bool segment) {
    clear_color = {0.25f, 0.5f, 0.75f, 1};
    EXPECT_TRUE(gfx::begin_frame(false));
    // One MiB of zeros that no draw reads; it serves only to use up uniform space in the segmented
    // recording.
    const std::vector<std::uint8_t> block(0x100000);
    // Fill the uniform area until one more draw would not fit, as a draw path does before it segments.
    while (segment && gfx::staging_has_capacity(0, 0, 0x100000, 0, 0)) gfx::push_uniform(block.data(), 0x100000);
    if (segment) {
      // Segmenting has to make room without ending the frame: the same capacity question that has
      // just stopped the loop must be answered with yes again.
      EXPECT_TRUE(gfx::segment_frame());
      EXPECT_TRUE(gfx::staging_has_capacity(0, 0, 0x100000, 0, 0));
    }
    // Clearing colour without alpha needs a clear draw instead of a load operation, so the frame
    // has a real draw after the split.
    gfx::resolve_pass(nullptr, {0, 0, 640, 528}, true, false, false, {1, 1, 0, 0}, 0, gfx::kGxTfRgba8);
    gfx::finish();
    gfx::end_frame(submit_frame);
    return read_efb();
  };
  // This recording only gets the clear pipeline requested, and its picture is thrown away. Without
  // it the plain frame could lack the clear that the segmented one has.
  record(false);
  wait_for_pipelines();
  const std::vector<Rgba> plain = record(false);
  const std::vector<Rgba> segmented = record(true);
  ASSERT_FALSE(plain.empty());
  // Red and green come from the clear, while alpha keeps the 1 of clear_color, as the clear leaves
  // it out. Checking this first rules out two frames that are equal merely because both missed the
  // clear.
  EXPECT_EQ(plain[0], (Rgba{255, 255, 0, 255}));
  EXPECT_TRUE(plain == segmented);
}

// WebGPU refuses a scissor that extends beyond the attachment, and this one would end at 600 + 100
// = 700 on a width of 640. It must be cut to the 40 columns that exist.
TEST_F(FrameTest, ScissorsAndRegionClearsReachingPastThePassAreCutToIt) {
  clear_color = {0, 0, 0, 1};
  const wgpu::RenderPipeline region_clear = colour_clear_pipeline();
  ASSERT_TRUE(gfx::begin_frame(false));
  const gfx::ClipRect past_the_edge{600, 0, 100, 528};  // x 600 and width 100 on a 640-wide pass
  gfx::set_scissor(past_the_edge);
  gfx::machine_copy_clear(region_clear, past_the_edge, {1, 1, 1, 1}, 0);
  gfx::finish();
  gfx::end_frame(submit_frame);
  const std::vector<Rgba> efb = read_efb();
  ASSERT_EQ(efb.size(), 640u * 528u);
  // Columns 599 and 600 lie on either side of the rectangle's left edge, so cutting the right side
  // must not have moved the left one.
  EXPECT_EQ(efb[599], (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(efb[600], (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(efb[528 * 640 - 1], (Rgba{255, 255, 255, 255}));
}

TEST_F(FrameTest, ViewportsTheGpuWouldRefuseAreEncodedAsValidOnes) {
  // Each would fail validation as it stands, which ends the process.
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  // The cases cover sizes, positions and depth bounds separately, and the last one combines a
  // negative origin with a huge size.
  const orlith::webgpu::Viewport cases[] = {
      {0, 0, nan, 528, 0, 1},        // a size that is not a number
      {inf, 0, 640, 528, 0, 1},      // an edge at infinity
      {0, 528, 640, -528, 0, 1},     // mirrored vertically
      {640, 0, -640, 528, 0, 1},     // mirrored horizontally
      {0, 0, 640, 528, 0.6f, 0.4f},  // near beyond far
      {0, 0, 640, 528, nan, 1},      // a depth bound that is not a number
      {0, 0, 640, 528, -2, 3},       // depth bounds outside 0..1
      {-40000, 0, 640, 528, 0, 1},   // past the lowest position the device allows
      {40000, 0, 640, 528, 0, 1},    // past the highest
      {-100, -100, 1e30f, 1e30f, 0, 1},
  };
  // Nothing is read back: a case passes if its frame gets through encoding and submission. Each
  // frame is waited for before the next viewport is tried.
  for (const orlith::webgpu::Viewport& viewport : cases) {
    ASSERT_TRUE(gfx::begin_frame(false));
    gfx::set_viewport(viewport);
    gfx::finish();
    gfx::end_frame(submit_frame);
    gfx::gpu_synchronize();
  }
}

TEST_F(FrameTest, RasterTargetsOfTwiceTheSizeGetTheEfbPassAgainAtTwiceTheScale) {
  // Makes one target of 1280 x 1056, twice the 640 x 528 EFB in both directions, to match the
  // scale of 2 given below.
  const auto target = [](wgpu::TextureFormat format, wgpu::TextureUsage usage) {
    orlith::webgpu::TextureWithSampler t;
    const wgpu::TextureDescriptor descriptor{.usage = usage, .size = {1280, 1056, 1}, .format = format};
    t.texture = orlith::webgpu::g_device.CreateTexture(&descriptor);
    t.view = t.texture.CreateView();
    t.size = descriptor.size;
    t.format = format;
    return t;
  };
  // Colour and depth take the formats the EFB pass uses, since a WebGPU pipeline can only draw
  // into attachments of the formats it was built for.
  const orlith::webgpu::TextureWithSampler colour =
      target(orlith::webgpu::g_frameBuffer.format, wgpu::TextureUsage::RenderAttachment | wgpu::TextureUsage::CopySrc);
  const orlith::webgpu::TextureWithSampler depth =
      target(orlith::webgpu::g_graphicsConfig.depthFormat, wgpu::TextureUsage::RenderAttachment);
  // The targets are exchanged only while no earlier frame is still being worked on.
  gfx::gpu_synchronize();
  gfx::machine_raster_targets(colour, colour, depth, 2);
  record_white_rectangle({600, 0, 40, 528});
  // Empty targets and a scale of 1 end the second pass, so that later frames no longer draw into
  // these textures.
  gfx::machine_raster_targets({}, {}, {}, 1);
  const std::vector<std::uint8_t> raster = gfx::read_texture_rgba8(colour.texture, colour.size, colour.format);
  ASSERT_EQ(raster.size(), 1280u * 1056u * 4u);
  const auto at = [&](std::size_t x, std::size_t y) {
    const std::uint8_t* p = &raster[(y * 1280 + x) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
  };
  // The rectangle's left edge at 600 must fall on 1200. Scaled twice it would be at 2400, outside
  // the target, and no white would be seen.
  EXPECT_EQ(at(1199, 0), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(at(1200, 0), (Rgba{255, 255, 255, 255})) << "the region clear is scaled once";
  EXPECT_EQ(at(1279, 1055), (Rgba{255, 255, 255, 255}));
  // The ordinary pass must keep its own scale, with the edge still at 600.
  const std::vector<Rgba> efb = read_efb();
  EXPECT_EQ(efb[599], (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(efb[600], (Rgba{255, 255, 255, 255}));
}

// Outside a frame the id is 0, pushes return an empty range, and capacity is denied even for a
// request of zero bytes. A frame begun afterwards must work as usual.
TEST_F(FrameTest, EndingOrSegmentingWithNothingRecordingDoesNothing) {
  EXPECT_EQ(gfx::current_frame_id(), 0u);
  gfx::end_frame(submit_frame);  // the stop after a refused frame
  EXPECT_FALSE(gfx::segment_frame());
  EXPECT_EQ(gfx::push_uniform("x", 1), gfx::Range{});
  EXPECT_FALSE(gfx::staging_has_capacity(0, 0, 0, 0, 0));
  ASSERT_TRUE(gfx::begin_frame(false));
  EXPECT_NE(gfx::current_frame_id(), 0u);
  gfx::finish();
  gfx::end_frame(submit_frame);
  gfx::gpu_synchronize();
}

TEST_F(FrameTest, StagingPushesAlignAsTheirAreasRequire) {
  ASSERT_TRUE(gfx::begin_frame(false));
  const std::array<std::uint8_t, 300> bytes{};
  // Vertex offsets are multiples of the stride, so that they can be expressed as a vertex index.
  // The first push ends at byte 10, so the second starts at 12 and the next would start at 24.
  EXPECT_EQ(gfx::push_verts_strided(bytes.data(), 10, 12).offset, 0u);
  EXPECT_EQ(gfx::push_verts_strided(bytes.data(), 12, 12).offset, 12u);
  EXPECT_EQ(gfx::next_vertex_offset(12), 24u);
  const std::uint32_t alignment = gfx::align_uniform(1);
  ASSERT_GE(alignment, 64u);  // the device's minimum, raised to 64 at least
  gfx::push_uniform(bytes.data(), 100);
  // The integer division rounds 100 up to the alignment: with 256 it gives 355 / 256 * 256 = 256,
  // with 64 it gives 163 / 64 * 64 = 128.
  EXPECT_EQ(gfx::push_uniform(bytes.data(), 16).offset, (100 + alignment - 1) / alignment * alignment);
  const std::array<std::uint8_t, 3 * 300> rows{};
  // Texture copies need rows at a multiple of 256 bytes, so each 300-byte row takes 512 and three
  // take 1536.
  EXPECT_EQ(gfx::push_texture_data(rows.data(), 300, 3), (gfx::Range{0, 1536}));
  gfx::finish();
  gfx::end_frame(submit_frame);
  gfx::gpu_synchronize();
  // The frame's statistics: draws, merged draws, then staged vertex, uniform, index, storage and texel bytes.
  const auto* stats = static_cast<const std::uint32_t*>(orlith_get_stats());
  EXPECT_EQ(stats[2], 0u);
  // The two padding bytes after the first push count as well: 10 + 2 + 12 = 24.
  EXPECT_EQ(stats[4], 24u);
  EXPECT_EQ(stats[5], gfx::align_uniform(100) + 16 + gfx::kUniformBindingWindow);  // finish keeps a binding window
  EXPECT_EQ(stats[8], 1536u);
}

// With the texture unit's EFB-copy conversions, as the library starts them.
class DepthCopyTest : public FrameTest {
 protected:
  // The hook is set before the base set-up and removed only after the base tear-down, so the
  // conversions are there for the whole test and do not carry over into the next fixture.
  void SetUp() override {
    more_neighbours = gfx::install_texture_entries;
    FrameTest::SetUp();
  }
  void TearDown() override {
    FrameTest::TearDown();
    more_neighbours = nullptr;
  }
  // A copy target as the texture unit makes them for conversion passes.
  static gfx::TextureHandle copy_target(std::uint32_t width, std::uint32_t height) {
    // A conversion writes its result by drawing, so the texture must be a render attachment and
    // not just a copy destination. One view serves for both sampling and attaching.
    auto target = std::make_shared<gfx::TextureRef>();
    const wgpu::TextureDescriptor descriptor{.usage = wgpu::TextureUsage::CopySrc | wgpu::TextureUsage::TextureBinding |
                                                      wgpu::TextureUsage::RenderAttachment,
                                             .size = {width, height, 1},
                                             .format = wgpu::TextureFormat::RGBA8Unorm};
    target->texture = orlith::webgpu::g_device.CreateTexture(&descriptor);
    target->view = target->attachmentView = target->texture.CreateView();
    target->size = descriptor.size;
    target->format = descriptor.format;
    return target;
  }
};

TEST_F(DepthCopyTest, AnOffscreenPassCopiesItsDepth) {
  const gfx::TextureHandle target = copy_target(64, 32);
  ASSERT_TRUE(gfx::begin_frame(false));
  gfx::begin_offscreen(64, 32);  // clears depth to 0: GX depth 0xFFFFFF
  // The resolve must be recorded before end_offscreen, while the offscreen pass is still the
  // current one.
  gfx::resolve_pass(target, {0, 0, 64, 32}, false, false, false, {0, 0, 0, 0}, 0, GX_TF_Z16);
  gfx::end_offscreen();
  gfx::finish();
  gfx::end_frame(submit_frame);
  gfx::gpu_synchronize();
  const std::vector<std::uint8_t> copy = gfx::read_texture_rgba8(target);
  // Depth 0xFFFFFF has 0xFF as both its high and its middle byte, so all four channels become 255.
  // A copy that never ran would leave zeros.
  ASSERT_EQ(copy.size(), 64u * 32u * 4u);
  // Z16 holds the depth's high byte in red, green and blue and its middle byte in alpha.
  EXPECT_TRUE(std::all_of(copy.begin(), copy.end(), [](std::uint8_t b) { return b == 255; }));
}

TEST_F(DepthCopyTest, WithoutCoreFeaturesAnUnscaledDepthCopyWritesNothing) {
  // The conversions of a device without the core feature set have no depth pipelines.
  const auto use_core_features = [](bool on) {
    // The order matters: work in flight must be done before its conversions are shut down, and the
    // flag must be set before they are initialized again under it.
    gfx::gpu_synchronize();
    orlith::webgpu::g_hasCoreFeatures = on;
    gfx::tex_copy_conv::shutdown();
    gfx::tex_copy_conv::initialize();
  };
  use_core_features(false);
  // No channel of this colour is zero, so colour copied in place of depth could not pass for an
  // untouched target.
  clear_color = {0.2f, 0.4f, 0.6f, 1};
  const gfx::TextureHandle target = copy_target(64, 32);
  ASSERT_TRUE(gfx::begin_frame(false));
  gfx::resolve_pass(target, {0, 0, 64, 32}, false, false, false, {0, 0, 0, 0}, 0, GX_TF_Z16);
  gfx::finish();
  gfx::end_frame(submit_frame);
  // Restoring the flag here also synchronizes the GPU, which the readback below relies on, and it
  // happens before a failing size check could leave the test early.
  use_core_features(true);
  const std::vector<std::uint8_t> copy = gfx::read_texture_rgba8(target);
  ASSERT_EQ(copy.size(), 64u * 32u * 4u);
  EXPECT_TRUE(std::all_of(copy.begin(), copy.end(), [](std::uint8_t b) { return b == 0; })) << "colour was copied";
}

}  // namespace
}  // namespace orlith_test
