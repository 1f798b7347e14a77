/*
 * Each test paints the EFB with known colours through the shared fixture, runs one bridge
 * operation and reads the result back. The expected values come from the painted picture, from the
 * YUY2 model of the guest bytes, or from constants worked out by hand. Display copies travel from
 * the EFB to guest bytes and then to a presentation, which can be read whole or peeked pixel by
 * pixel. The bridge keeps its state between calls, so the order of recording, finishing, releasing
 * and initializing inside a test is part of what is checked.
 */
#include <cmath>
#include <string>

#include "bridge_fixture.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/readback.hpp"
#include "renderer/orlith/gpu/surface.hpp"
#include "renderer/session/bridge/bridge_state.hpp"
#include "renderer/session/bridge/display_copy.hpp"
#include "renderer/session/bridge/efb_reads.hpp"
#include "renderer/session/bridge/presentation.hpp"
#include "yuy2_model.hpp"

namespace bridge_test {
namespace {

namespace bridge = morvik::gpu_bridge;

// The three nonzero weights are 21 and 22 in the low word and 21 in the high word. They sum to 64,
// and the two flags leave clamping off.
const bridge::DisplayCopyFilter kUnfiltered{21u << 12 | 22u << 18, 21u, false, false};

// Returns the EFB row by row, so pixel (x, y) is at y * 640 + x. The size must be 640 x 528 at
// every internal scale, which is why the tests can use fixed indices.
std::vector<std::uint32_t> efb_pixels() {
  std::uint32_t width = 0, height = 0;
  auto pixels = bridge::read_efb(width, height);
  EXPECT_EQ(width, 640u);
  EXPECT_EQ(height, 528u);
  return pixels;
}

// Packs a colour as the readback does, with red in the lowest byte and alpha fixed at 255: {10,
// 20, 30} becomes 0xFF1E140A.
std::uint32_t word(Rgb c) { return 0xFF000000u | std::uint32_t{c.b} << 16 | std::uint32_t{c.g} << 8 | c.r; }

// Goes from scale 1 to 2 and back, comparing the EFB with the same baseline each time. The
// baseline is itself checked at the first and last pixel, so a flipped or shifted readback can't
// pass as unchanged.
TEST_F(BridgeTest, ChangingTheInternalScaleMidSceneKeepsTheEfbAndTheGuestBytes) {
  paint_grid(32, 24, 13);
  const std::vector<std::uint32_t> before = efb_pixels();
  EXPECT_EQ(before[0], word(picture_.at(0, 0)));
  EXPECT_EQ(before[527 * 640 + 639], word(picture_.at(639, 527)));

  EXPECT_FALSE(bridge::set_internal_scale(0));
  EXPECT_FALSE(bridge::set_internal_scale(17));
  ASSERT_TRUE(bridge::set_internal_scale(2));
  std::uint32_t width = 0, height = 0;
  ASSERT_TRUE(bridge::raster_size(&width, &height));
  EXPECT_EQ(std::tie(width, height), std::make_tuple(1280u, 1056u));
  EXPECT_FALSE(bridge::raster_size(nullptr, &height));
  EXPECT_EQ(efb_pixels(), before);

  // The high-resolution target holds the same picture, each pixel as a 2 x 2 block.
  const auto& raster = bridge::detail::g_state.raster_resolved;
  // Reads the scaled target directly, because read_efb answers at 640 x 528 and would not show how
  // the blocks are laid out.
  const std::vector<std::uint8_t> big = orlith::gfx::read_texture_rgba8(raster.texture, raster.size, raster.format);
  ASSERT_EQ(big.size(), std::size_t{1280} * 1056 * 4);
  std::size_t mismatches = 0;
  // The odd steps land on both even and odd coordinates, so both halves of the 2 x 2 blocks are
  // sampled: x = 5 must match source column 2, its right half. Counting the mismatches gives one
  // failure line instead of thousands.
  for (std::uint32_t y = 0; y < 1056; y += 7) {
    for (std::uint32_t x = 0; x < 1280; x += 5) {
      const std::uint8_t* p = big.data() + (std::size_t{y} * 1280 + x) * 4;
      const Rgb want = picture_.at(x / 2, y / 2);
      mismatches += Rgb{p[0], p[1], p[2]} == want ? 0 : 1;
    }
  }
  EXPECT_EQ(mismatches, 0u);

  // A display copy at the new scale writes the same guest bytes as before the change.
  bridge::record_display_copy(display_command(0, 0, 640, 480), kUnfiltered);
  const auto images = bridge::take_display_copies();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].bytes, model_display_copy(picture_, 0, 0, 640, 480, {}));

  // The copy also made a full-resolution picture of the same XFB, which the presentation shows.
  bridge::record_display_copy(display_command(0, 0, 640, 480), kUnfiltered);
  const auto retained = bridge::retain_display_copies();
  ASSERT_TRUE(bridge::present_display_copy(retained[0], 640, 480));
  std::uint32_t shown_width = 0, shown_height = 0;
  // With a null buffer of size 0 the call only reports the dimensions, which size the buffer for
  // the second call. At scale 2 a 640 x 480 scanout is 1280 x 960.
  ASSERT_TRUE(bridge::read_presentation(nullptr, 0, &shown_width, &shown_height));
  EXPECT_EQ(std::tie(shown_width, shown_height), std::make_tuple(1280u, 960u));
  std::vector<std::uint8_t> shown(std::size_t{shown_width} * shown_height * 4);
  ASSERT_TRUE(
      bridge::read_presentation(shown.data(), static_cast<std::uint32_t>(shown.size()), &shown_width, &shown_height));
  // The reference is decoded from the guest bytes at 640 pixels a line, so console point (16, 12)
  // is compared with shown point (32, 24).
  const std::vector<Rgb> console = model_scanout(images[0].bytes);
  for (const auto& [x, y] : {std::pair{16u, 12u}, {400u, 300u}, {624u, 468u}}) {
    // Inside a cell of one colour both resolutions show the same colour.
    const std::uint8_t* p = shown.data() + (std::size_t{2 * y} * shown_width + 2 * x) * 4;
    EXPECT_EQ((Rgb{p[0], p[1], p[2]}), console[y * 640 + x]) << x << ", " << y;
  }

  ASSERT_TRUE(bridge::set_internal_scale(1));
  ASSERT_TRUE(bridge::raster_size(&width, &height));
  EXPECT_EQ(std::tie(width, height), std::make_tuple(640u, 528u));
  EXPECT_EQ(efb_pixels(), before);
}

// Both clears carry a white or red colour without write_color, so any change in the painted colour
// means a write flag was ignored.
TEST_F(BridgeTest, CopyClearsWriteOnlyTheirChannelsInTheirRectangle) {
  paint(0, 0, 640, 528, {10, 20, 30});
  gxnative::gxcore::EfbCopyCommand depth_only = display_command(100, 50, 200, 100);
  depth_only.clear = 1;
  depth_only.clear_color = {255, 255, 255, 255};
  depth_only.clear_depth = 0x123456;
  depth_only.write_depth = 1;
  bridge::record_efb_clear(depth_only);
  // This one covers the whole EFB and comes second, so if it did write anything it would also
  // spoil the pixels checked outside the first rectangle.
  gxnative::gxcore::EfbCopyCommand no_writes = display_command(0, 0, 640, 528);
  no_writes.clear = 1;
  no_writes.clear_color = {255, 0, 0, 255};
  bridge::record_efb_clear(no_writes);

  const std::vector<std::uint32_t> colour = efb_pixels();
  EXPECT_EQ(colour[60 * 640 + 150], word({10, 20, 30})) << "a depth clear leaves colour alone";
  EXPECT_EQ(colour[0], word({10, 20, 30})) << "a clear without write flags records nothing";

  std::uint32_t width = 0, height = 0;
  const std::vector<std::uint32_t> depth = bridge::read_depth(width, height);
  ASSERT_EQ(depth.size(), std::size_t{640} * 528);
  // 24-bit depth crosses a 32-bit float twice, so the last bit may differ.
  EXPECT_NEAR(double(depth[60 * 640 + 150]), double(0x123456), 1.0);
  // The rectangle covers x 100 to 299 and y 50 to 149. The probes lie above it, one pixel to its
  // left, on its last pixel and one line below it, which catches an edge that is off by one.
  EXPECT_EQ(depth[40 * 640 + 150], 0xFFFFFFu) << "above the rectangle: the frame's own far clear";
  EXPECT_EQ(depth[60 * 640 + 99], 0xFFFFFFu);
  EXPECT_NEAR(double(depth[149 * 640 + 299]), double(0x123456), 1.0);
  EXPECT_EQ(depth[150 * 640 + 299], 0xFFFFFFu);
}

TEST_F(BridgeTest, AnImmediateClearIsSubmittedAtOnce) {
  paint(0, 0, 640, 528, {10, 20, 30});
  // The painted frame is finished and another begun, so the clear comes in a frame where this test
  // has recorded nothing else.
  bridge::finish();
  ASSERT_TRUE(orlith::gfx::begin_frame(true));
  gxnative::gxcore::EfbCopyCommand clear = display_command(100, 0, 50, 10);
  clear.clear = 1;
  clear.clear_color = {200, 150, 100, 255};
  clear.write_color = 1;
  bridge::clear_efb(clear);
  const std::vector<std::uint32_t> colour = efb_pixels();
  // The clear spans x 100 to 149, so 120 is inside while 99 and 150 are its nearest neighbours
  // outside.
  EXPECT_EQ(colour[5 * 640 + 120], word({200, 150, 100}));
  EXPECT_EQ(colour[5 * 640 + 99], word({10, 20, 30}));
  EXPECT_EQ(colour[5 * 640 + 150], word({10, 20, 30}));
}

TEST_F(BridgeTest, ScanoutPeeksAnswerOnlyInsideTheLastScanout) {
  std::uint32_t value = 0;
  EXPECT_FALSE(bridge::peek_scanout(0, 0, &value)) << "nothing presented yet";
  paint(0, 0, 640, 528, {0, 0, 0});
  // Both pixels of the first YUY2 pair are white, because a pair shares its chroma samples. The
  // peek below reads the second of them.
  paint(0, 0, 2, 1, {255, 255, 255});
  bridge::record_display_copy(display_command(0, 0, 640, 480), kUnfiltered);
  const auto images = bridge::retain_display_copies();
  ASSERT_TRUE(bridge::present_display_copy(images[0], 640, 480));
  ASSERT_TRUE(bridge::peek_scanout(1, 0, &value));
  EXPECT_EQ(value, 0xFFFFFFFFu);
  // (639, 479) is the last valid position. One step further in either direction has to be refused,
  // as has a null result pointer.
  ASSERT_TRUE(bridge::peek_scanout(639, 479, &value));
  EXPECT_EQ(value, 0xFF000000u);
  EXPECT_FALSE(bridge::peek_scanout(640, 0, &value));
  EXPECT_FALSE(bridge::peek_scanout(0, 480, &value));
  EXPECT_FALSE(bridge::peek_scanout(0, 0, nullptr));
}

TEST_F(BridgeTest, DimmedScanoutShowsAQuarterOfTheBrightness) {
  // Y0 = 16, U = 128, Y1 = 235, V = 128: a black and a white pixel.
  std::vector<std::uint8_t> xfb;
  // 1280 groups of four bytes make 320 pairs on each of 4 lines, which matches the stride of 1280.
  for (int i = 0; i < 320 * 4; ++i) xfb.insert(xfb.end(), {16, 128, 235, 128});
  for (const bool dimmed : {false, true}) {
    bridge::set_idle_dimming(dimmed);
    ASSERT_TRUE(bridge::present(xfb.data(), 640, 4, 1280));
    std::uint32_t black = 0, white = 0;
    ASSERT_TRUE(bridge::peek_scanout(0, 0, &black));
    ASSERT_TRUE(bridge::peek_scanout(1, 0, &white));
    EXPECT_EQ(black, 0xFF000000u);
    // 0.25 * 255 is 63.75 and rounds to 64, so dimmed white is 0xFF404040 while black stays as it
    // was.
    const std::uint32_t level = dimmed ? static_cast<std::uint32_t>(std::lround(0.25 * 255)) : 255;
    EXPECT_EQ(white, 0xFF000000u | level << 16 | level << 8 | level) << "dimmed " << dimmed;
  }
}

TEST_F(BridgeTest, EfbScaleSettingsAreWholeNumbersTheDeviceCanHold) {
  EXPECT_EQ(bridge::efb_scale(nullptr), 1u);
  EXPECT_EQ(bridge::efb_scale(""), 1u);
  EXPECT_EQ(bridge::efb_scale("3"), 3u);
  // Trailing text, zero, signs and leading blanks are refused, as are a number too large for 32
  // bits and a scale of 1000, which would need a target 640000 pixels wide.
  for (const char* bad : {"2x", "0", "-1", "+2", " 2", "99999999999", "1000"}) {
    EXPECT_THROW(bridge::efb_scale(bad), std::runtime_error) << bad;
  }
}

TEST_F(BridgeTest, AStoredWorkerFailureStaysUntilTheNextInitialize) {
  bridge::detail::store_submission_error(std::make_exception_ptr(std::runtime_error("first")));
  bridge::detail::store_submission_error(std::make_exception_ptr(std::runtime_error("second")));
  // Asking twice shows that reporting the error does not consume it, and the text shows that the
  // second stored error did not replace the first.
  for (int i = 0; i < 2; ++i) {
    try {
      bridge::validate_submission();
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "first");
    }
  }
  EXPECT_THROW(bridge::finish(), std::runtime_error);
  // Only the pair of release and initialize drops the error. It also leaves the bridge initialized
  // again when the test ends.
  bridge::release();
  bridge::initialize();
  EXPECT_NO_THROW(bridge::validate_submission());
}

// Both threads that draw ask to be scheduled as a game's, and let that go when the session ends; the
// line on standard error says what the system gave each.
TEST_F(BridgeTest, BothDrawingThreadsJoinTheGamesClassUntilRelease) {
  // This is a reference to the live state, so the checks below see the values after each release
  // and initialize.
  const auto& state = bridge::detail::g_state;
  ::testing::internal::CaptureStderr();
  bridge::finish();
  // The capture is already running here, because the scheduler line is expected from the restart
  // that follows.
  bridge::release();
  EXPECT_FALSE(state.main_schedule);
  EXPECT_FALSE(state.render_schedule);
  bridge::initialize();
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(bridge::settle_framebuffer());
#ifdef _WIN32
  EXPECT_NE(log.find("[native-gx-scheduler] main=MMCSS Games render=MMCSS Games\n"), std::string::npos) << log;
  EXPECT_TRUE(state.main_schedule);
  EXPECT_TRUE(state.render_schedule);
#else
  EXPECT_NE(log.find("[native-gx-scheduler] main=normal render=normal\n"), std::string::npos) << log;
  EXPECT_FALSE(state.main_schedule);
  EXPECT_FALSE(state.render_schedule);
#endif
}

}  // namespace
}  // namespace bridge_test
