/*
 * Follows a title view, a host picture with the console's picture in its middle, from the guest
 * address that names it to the window. The order matters: the presentation frame is set first, the
 * display copy recorded next, then retained, and presented last. read_presentation reports the
 * composed picture, or false when what was last presented has none. Other tests cover guest bytes
 * that are recognised as an earlier copy, and the cutting of the scanout into cells for a local
 * view.
 */
#include "renderer/session/bridge/presentation.hpp"

#include "bridge_fixture.hpp"
#include "renderer/session/bridge/display_copy.hpp"
#include "renderer/session/bridge/efb_reads.hpp"
#include "renderer/session/bridge/scanout.hpp"
#include "support/window_capture.hpp"
#include "yuy2_model.hpp"

namespace bridge_test {
namespace {

namespace bridge = morvik::gpu_bridge;

// Packed by hand with six bits to a tap: the three middle taps add up to 64 and the outer ones are
// 0, so neighbouring rows add nothing.
const bridge::DisplayCopyFilter kUnfiltered{21u << 12 | 22u << 18, 21u, false, false};

// Each pixel's colour comes from its position, so a shifted or stretched margin shows as a
// mismatch. Values wrap at 256: column 300 has a red of 44. Alpha is 255, which counts as covered.
std::vector<std::uint8_t> host_frame(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = pixels.data() + (std::size_t{y} * width + x) * 4;
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = static_cast<std::uint8_t>(x + y);
      p[3] = 255;
    }
  }
  return pixels;
}

// A whole-EFB display copy to `address` with the host frame of host_frame(832, 480) around it, retained.
void retain_title_view(std::uint32_t address, std::vector<bridge::EncodedImageHandle>& images) {
  // These pixels are gone when the helper returns, while the tests present the images later.
  const auto pixels = host_frame(832, 480);
  const GcWiiNativePresentationFrame frame{pixels.data(), 832, 480, 640, 832 * 480 * 4};
  ASSERT_TRUE(bridge::set_presentation_frame(address, &frame));
  bridge::record_display_copy(display_command(0, 0, 640, 480), kUnfiltered);
  images = bridge::retain_display_copies();
}

TEST_F(BridgeTest, HostFramesMustFitTheirRules) {
  const auto pixels = host_frame(864, 576);
  struct Case {
    std::uint32_t address, width, height, source_width, size;
    bool accepted;
  };
  // The margin is split evenly between the two sides: 864 - 640 leaves 112 on each, while 641 -
  // 640 cannot be halved. With a source width of 200 the limit is 800, so 864 is too wide. The
  // last case claims four bytes fewer than its picture needs.
  const Case cases[] = {
      {0x00100000, 864, 576, 640, 864 * 576 * 4, true},
      {0x00100000, 865, 576, 640, 865 * 576 * 4, false},  // wider than 864
      {0x00100000, 641, 576, 640, 641 * 576 * 4, false},  // odd margin
      {0x00100010, 864, 576, 640, 864 * 576 * 4, false},  // address not 32-byte aligned
      {0x00100000, 864, 577, 640, 864 * 577 * 4, false},  // taller than 576
      {0x00100000, 640, 576, 640, 640 * 576 * 4, false},  // no margin
      {0x00100000, 864, 576, 200, 864 * 576 * 4, false},  // more than four times the picture
      {0x00100000, 864, 576, 640, 864 * 576 * 4 - 4, false},
  };
  for (const Case& c : cases) {
    const GcWiiNativePresentationFrame frame{pixels.data(), c.width, c.height, c.source_width, c.size};
    EXPECT_EQ(bridge::set_presentation_frame(c.address, &frame), c.accepted)
        << c.width << " x " << c.height << " of " << c.source_width << " at " << c.address;
  }
  EXPECT_TRUE(bridge::set_presentation_frame(0x00100000, nullptr));
  // Matches although the frame was set at 0x00100000: the two are the cached and the physical
  // address of the same memory.
  EXPECT_TRUE(bridge::presentation_matches_copy(0x80100000));
  EXPECT_FALSE(bridge::presentation_matches_copy(0x00200000));
}

TEST_F(BridgeTest, TitleViewPutsTheHostFrameAroundTheConsolePicture) {
  std::uint32_t width = 0, height = 0;
  // A null buffer of size 0 asks only whether there is a title view and how large it is.
  EXPECT_FALSE(bridge::read_presentation(nullptr, 0, &width, &height)) << "no title view yet";
  paint_grid(40, 40, 21);
  std::vector<bridge::EncodedImageHandle> images;
  // A fatal assertion ends only the helper it is in, so this is needed to stop the test as well.
  ASSERT_NO_FATAL_FAILURE(retain_title_view(0x00100000, images));
  ASSERT_TRUE(bridge::present_display_copy(images[0], 640, 480));

  ASSERT_TRUE(bridge::read_presentation(nullptr, 0, &width, &height));
  EXPECT_EQ(std::tie(width, height), std::make_tuple(832u, 480u));
  std::vector<std::uint8_t> shown(832 * 480 * 4);
  // One byte short of the picture is refused, not filled in part.
  EXPECT_FALSE(bridge::read_presentation(shown.data(), 832 * 480 * 4 - 1, &width, &height));
  ASSERT_TRUE(bridge::read_presentation(shown.data(), static_cast<std::uint32_t>(shown.size()), &width, &height));

  const std::vector<Rgb> console = model_scanout(model_display_copy(picture_, 0, 0, 640, 480, {}));
  const auto pixels = host_frame(832, 480);
  std::size_t centre_mismatches = 0, margin_mismatches = 0;
  for (std::uint32_t y = 0; y < 480; ++y) {
    for (std::uint32_t x = 0; x < 832; ++x) {
      const std::uint8_t* p = shown.data() + (std::size_t{y} * 832 + x) * 4;
      const Rgb got{p[0], p[1], p[2]};
      if (x >= 96 && x < 736) {
        // The console picture starts at column 96, so 96 reads its column 0 and 735 its column
        // 639.
        centre_mismatches += got == console[y * 640 + (x - 96)] ? 0 : 1;
      } else {
        // Margins of 96 on each side show the host frame's own pixels there.
        const std::uint8_t* h = pixels.data() + (std::size_t{y} * 832 + x) * 4;
        margin_mismatches += got == Rgb{h[0], h[1], h[2]} ? 0 : 1;
      }
    }
  }
  EXPECT_EQ(centre_mismatches, 0u);
  EXPECT_EQ(margin_mismatches, 0u);

  // Guest bytes that no presentation frame stands for compose nothing.
  const std::vector<std::uint8_t> grey(1280 * 480, 0x80);
  // Presenting plain bytes also ends the title view shown before, so the query below has nothing
  // to report.
  ASSERT_TRUE(bridge::present(grey.data(), 640, 480, 1280));
  EXPECT_FALSE(bridge::read_presentation(nullptr, 0, &width, &height));
}

TEST_F(BridgeTest, FilteredMarginsAreBlackWhereTheHostFrameHasNoCoverage) {
  auto pixels = host_frame(832, 480);
  for (std::uint32_t y = 0; y < 480; ++y) pixels[(std::size_t{y} * 832 + 10) * 4 + 3] = 0;  // column 10 uncovered
  const GcWiiNativePresentationFrame frame{pixels.data(), 832, 480, 640, 832 * 480 * 4};
  ASSERT_TRUE(bridge::set_filtered_presentation_frame(0x00100000, &frame, 0xFFFFFFFF));
  bridge::DisplayCopyFilter clamped = kUnfiltered;
  EXPECT_THROW(bridge::record_display_copy(display_command(0, 0, 640, 480), clamped), std::runtime_error)
      << "a filtered title view needs both clamps";
  // The result is dropped on purpose. After the refused copy the pending ones are cleared and the
  // frame is set again, so the second recording starts afresh.
  bridge::retain_display_copies();
  ASSERT_TRUE(bridge::set_filtered_presentation_frame(0x00100000, &frame, 0xFFFFFFFF));
  clamped.clamp_top = clamped.clamp_bottom = true;
  bridge::record_display_copy(display_command(0, 0, 640, 480), clamped);
  const auto images = bridge::retain_display_copies();
  ASSERT_TRUE(bridge::present_display_copy(images[0], 640, 480));
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> shown(832 * 480 * 4);
  ASSERT_TRUE(bridge::read_presentation(shown.data(), static_cast<std::uint32_t>(shown.size()), &width, &height));
  for (const std::uint32_t y : {0u, 200u, 479u}) {
    const std::uint8_t* uncovered = shown.data() + (std::size_t{y} * 832 + 10) * 4;
    // Column 10 lies inside the left margin of 96, so its black comes from the missing coverage
    // and not from the console picture. Column 40 is covered; it is only checked not to be black,
    // since the filter may alter its exact colour.
    EXPECT_EQ(Rgb(uncovered[0], uncovered[1], uncovered[2]), Rgb{}) << "row " << y;
    const std::uint8_t* covered = shown.data() + (std::size_t{y} * 832 + 40) * 4;
    EXPECT_NE(Rgb(covered[0], covered[1], covered[2]), Rgb{}) << "row " << y;
  }
}

TEST_F(BridgeTest, GuestBytesEqualToAReadBackCopyBringItsTitleViewWhenThatSourceIsSelected) {
  paint_grid(40, 40, 2);
  std::vector<bridge::EncodedImageHandle> images;
  ASSERT_NO_FATAL_FAILURE(retain_title_view(0x80100000, images));
  // Reading the copy back gives the bytes that a guest would present, and lets the bridge
  // recognise them later.
  const bridge::DisplayImageBytes bytes = bridge::materialize_display_copy(images[0], 0, 0);
  std::uint32_t width = 0, height = 0;

  ASSERT_TRUE(bridge::present(bytes.bytes.data(), 640, 480, 1280));
  EXPECT_FALSE(bridge::read_presentation(nullptr, 0, &width, &height)) << "no presentation source selected";
  // Selects the physical address although the frame was set at 0x80100000; both name the same
  // memory.
  bridge::select_presentation_source(0x00100000);
  ASSERT_TRUE(bridge::present(bytes.bytes.data(), 640, 480, 1280));
  ASSERT_TRUE(bridge::read_presentation(nullptr, 0, &width, &height));
  EXPECT_EQ(std::tie(width, height), std::make_tuple(832u, 480u));
  std::vector<std::uint8_t> other = bytes.bytes;
  // One changed bit is enough to break the match, so the title view must not appear for a picture
  // that is merely similar.
  other[100] ^= 1;
  ASSERT_TRUE(bridge::present(other.data(), 640, 480, 1280));
  EXPECT_FALSE(bridge::read_presentation(nullptr, 0, &width, &height)) << "other bytes stand for another picture";
}

TEST_F(BridgeTest, CompletingAFrameWaitsForTheGpu) {
  // Gives the GPU some work, so that completing the frame has something to wait for.
  paint(0, 0, 64, 64, {5, 6, 7});
  EXPECT_NO_THROW(bridge::complete_frame(false));
  EXPECT_NO_THROW(bridge::complete_frame(true));
}

TEST(ScanoutView, CellsAreCutInSixtyFourBitsAndEmptyCellsShowNoLocalView) {
  struct Case {
    std::uint32_t column, row, columns, rows, margin;
    std::optional<bridge::ScanoutCell> cell;
  };
  // A cell runs from size x index / count to size x (index + 1) / count, rounded down. Column 5 of
  // 1000 goes from 3 to 3 and is empty. A margin of 16 takes 32 lines off 480 and leaves 448. A
  // margin of 240 would leave none and is dropped, and a single cell without margin is the whole
  // picture, so no local view is needed.
  const Case cases[] = {
      {0, 0, 1, 1, 0, std::nullopt},
      {1, 0, 2, 1, 0, bridge::ScanoutCell{320, 0, 320, 480}},
      {0, 0, 1, 1, 16, bridge::ScanoutCell{0, 16, 640, 448}},
      {1, 1, 2, 2, 240, bridge::ScanoutCell{320, 240, 320, 240}},  // a margin of half the height is dropped
      {0, 0, 1, 1, 240, std::nullopt},
      {5, 0, 1000, 1, 0, std::nullopt},  // more columns than pixels: an empty cell
      {0, 0, 1, 600, 0, std::nullopt},   // more rows than lines
      {0xFFFFFFFE, 0, 0xFFFFFFFF, 1, 0, bridge::ScanoutCell{639, 0, 1, 480}},  // products past 32 bits
      {2, 0, 2, 1, 0, std::nullopt},                                           // an index outside its grid
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bridge::local_view_cell(c.column, c.row, c.columns, c.rows, c.margin, 640, 480), c.cell)
        << c.column << "/" << c.columns << " " << c.row << "/" << c.rows << " margin " << c.margin;
  }
}

TEST_F(BridgeTest, ATitleViewStaysThePresentedPictureWhenALocalViewIsSet) {
  // Picks the right one of two columns. If this applied to the title view, the red half would be
  // missing from the window.
  bridge::set_scanout_view(1, 0, 2, 1, 0, 0, 0);
  paint(0, 0, 320, 480, {200, 0, 0});
  paint(320, 0, 320, 480, {0, 0, 200});
  std::vector<bridge::EncodedImageHandle> images;
  ASSERT_NO_FATAL_FAILURE(retain_title_view(0x00100000, images));
  ASSERT_TRUE(bridge::present_display_copy(images[0], 640, 480));
  bridge::finish();
  std::uint32_t sw = 0, sh = 0;
  const std::vector<Rgb> shot = screenshot("bridge-title-view", sw, sh);
  ASSERT_EQ(shot.size(), std::size_t{sw} * sh);
  // The window shows the whole title view (832 x 480 fitted), so both halves of the console picture.
  const std::uint32_t row = sh / 2;
  // Of the 832 columns the console picture takes 96 to 735 and changes colour at 416, so 300 falls
  // in the red half and 530 in the blue. The limits are loose because scaling and YUY2 shift the
  // colours.
  const Rgb left = shot[row * sw + sw * 300 / 832];
  const Rgb right = shot[row * sw + sw * 530 / 832];
  EXPECT_GT(left.r, 150);
  EXPECT_LT(left.b, 50);
  EXPECT_GT(right.b, 150);
  EXPECT_LT(right.r, 50);
  // Back to a single cell, so that the view does not carry over into later tests.
  bridge::set_scanout_view(0, 0, 1, 1, 0, 0, 0);
}

}  // namespace
}  // namespace bridge_test
