/*
 * Compares the display copies made on the GPU byte for byte with a software model, then follows
 * the same images to the scanout and the window. A test paints the EFB, records copies, and
 * collects them as bytes with take_display_copies or as handles with retain_display_copies; a
 * handle can then be presented or read back in part. The model works from picture_, so expected
 * values hold only for what was drawn through paint. The other tests pin down which sizes, ranges
 * and spans are refused.
 */
#include "renderer/session/bridge/display_copy.hpp"

#include <cstring>

#include "bridge_fixture.hpp"
#include "renderer/session/bridge/bridge_state.hpp"
#include "renderer/session/bridge/efb_reads.hpp"
#include "renderer/session/bridge/scanout.hpp"
#include "support/window_capture.hpp"
#include "yuy2_model.hpp"

namespace bridge_test {
namespace {

namespace bridge = morvik::gpu_bridge;

// Both parameters are outputs, set by the read. Alpha is dropped, and the loop bound skips a last
// pixel that lacks any of its four bytes.
std::vector<Rgb> scanout_pixels(std::uint32_t& width, std::uint32_t& height) {
  const std::vector<std::uint8_t> rgba = bridge::read_scanout(width, height);
  std::vector<Rgb> out;
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) out.push_back(Rgb{rgba[i], rgba[i + 1], rgba[i + 2]});
  return out;
}

// Gives the shared length when one buffer is a prefix of the other, so the caller has to compare
// the sizes first; only then does a result equal to the size mean that nothing differs.
std::size_t first_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] != b[i]) return i;
  }
  return a.size() == b.size() ? a.size() : std::min(a.size(), b.size());
}

bridge::DisplayCopyFilter filter_of(const CopyFilterModel& model) {
  return {pack_taps_low(model), pack_taps_high(model), model.clamp_top, model.clamp_bottom};
}

// The usual coefficients (0, 0, 21, 22, 21, 0, 0): the row alone, weight 64.
const bridge::DisplayCopyFilter kUnfiltered = filter_of(CopyFilterModel{});

TEST_F(BridgeTest, DisplayCopiesEqualTheIntegerModelForEveryFilterAndEdge) {
  paint_grid(24, 10, 7);
  struct Case {
    const char* name;
    std::uint32_t x, y, width, height;
    CopyFilterModel filter;
  };
  // The weights are out of 64. The second and third cases add up to exactly 64 and differ only in
  // the clamps, so they show what the rows just outside the rectangle contribute. Seven taps of 63
  // make 441, almost seven times full weight, which drives bright pixels past the top of the
  // range. That last rectangle also ends on the EFB's last row, 400 + 128 = 528.
  const Case cases[] = {
      {"whole EFB, no filter", 0, 0, 640, 528, {}},
      {"inner rectangle with halos", 18, 33, 300, 200, {{8, 8, 10, 12, 10, 8, 8}, false, false}},
      {"clamped at both edges", 18, 33, 300, 200, {{8, 8, 10, 12, 10, 8, 8}, true, true}},
      {"top and bottom of the EFB", 0, 0, 640, 528, {{4, 6, 12, 20, 12, 6, 4}, false, false}},
      {"all-zero weights", 2, 1, 64, 16, {{0, 0, 0, 0, 0, 0, 0}, false, false}},
      {"saturating weights", 40, 400, 100, 128, {{63, 63, 63, 63, 63, 63, 63}, false, false}},
  };
  for (const Case& c : cases) {
    // All the copies are recorded before any is collected, so the test also checks that a batch
    // comes back in recording order.
    bridge::record_display_copy(display_command(c.x, c.y, c.width, c.height), filter_of(c.filter));
  }
  const std::vector<bridge::DisplayImageBytes> images = bridge::take_display_copies();
  ASSERT_EQ(images.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const auto expected = model_display_copy(picture_, c.x, c.y, c.width, c.height, c.filter);
    EXPECT_EQ(images[i].width, c.width);
    EXPECT_EQ(images[i].height, c.height);
    ASSERT_EQ(images[i].bytes.size(), expected.size()) << c.name;
    const std::size_t at = first_difference(images[i].bytes, expected);
    // Four bytes hold two pixels. In a copy 640 wide, byte 1284 is group 321, and with 320 groups
    // to a row that is pair 1 of row 1.
    EXPECT_EQ(at, expected.size()) << c.name << ": first difference at byte " << at << " (pixel pair "
                                   << at / 4 % (c.width / 2) << ", row " << at / 4 / (c.width / 2) << ")";
  }
}

TEST_F(BridgeTest, PresentedCopyDecodesToTheModelAndReachesTheWindow) {
  // Big blocks, so that the window's scaling leaves their insides untouched.
  paint(0, 0, 320, 240, {200, 30, 40});
  paint(320, 0, 320, 240, {20, 180, 60});
  paint(0, 240, 320, 240, {30, 50, 210});
  paint(320, 240, 320, 240, {230, 220, 40});
  bridge::record_display_copy(display_command(0, 0, 640, 480), kUnfiltered);
  const std::vector<bridge::EncodedImageHandle> images = bridge::retain_display_copies();
  ASSERT_EQ(images.size(), 1u);
  ASSERT_TRUE(bridge::present_display_copy(images[0], 640, 480));
  // Lets the GPU finish before the scanout and the window are looked at.
  bridge::finish();

  std::uint32_t width = 0, height = 0;
  const std::vector<Rgb> shown = scanout_pixels(width, height);
  ASSERT_EQ(width, 640u);
  ASSERT_EQ(height, 480u);
  // The model's default filter is the one kUnfiltered was packed from, so both sides use the same
  // weights.
  const auto yuy2 = model_display_copy(picture_, 0, 0, 640, 480, {});
  const std::vector<Rgb> expected = model_scanout(yuy2);
  ASSERT_EQ(shown.size(), expected.size());
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) mismatches += shown[i] == expected[i] ? 0 : 1;
  EXPECT_EQ(mismatches, 0u);

  // The window shows the same four colours in the middle of each quarter.
  std::uint32_t sw = 0, sh = 0;
  const std::vector<Rgb> shot = screenshot("bridge-presented-copy", sw, sh);
  ASSERT_EQ(shot.size(), std::size_t{sw} * sh);
  const std::pair<std::uint32_t, std::uint32_t> probes[] = {{160, 120}, {480, 120}, {160, 360}, {480, 360}};
  for (auto [x, y] : probes) {
    // The wanted colour is the decoded model's, not the painted one, because the way through YUY2
    // can change a colour slightly.
    const Rgb want = expected[y * 640 + x];
    // Scales the probe to the size of the capture, multiplying before dividing to keep precision:
    // in a 1280 x 960 capture the probe 160, 120 reads column 320 of row 240.
    const Rgb got = shot[(y * sh / 480) * sw + x * sw / 640];
    EXPECT_EQ(got, want) << "at " << x << ", " << y;
  }
}

TEST_F(BridgeTest, GuestBytesAtAnyStrideShowTheSamePictureAsTheCopy) {
  paint_grid(40, 30, 11);
  bridge::record_display_copy(display_command(0, 0, 640, 480), kUnfiltered);
  const std::vector<bridge::EncodedImageHandle> images = bridge::retain_display_copies();
  // A length of 0 asks for everything from the offset on, here 1280 x 480 bytes.
  const bridge::DisplayImageBytes bytes = bridge::materialize_display_copy(images[0], 0, 0);
  ASSERT_TRUE(bridge::present_display_copy(images[0], 640, 480));
  std::uint32_t width = 0, height = 0;
  const std::vector<Rgb> from_copy = scanout_pixels(width, height);

  ASSERT_TRUE(bridge::present(bytes.bytes.data(), 640, 480, 1280));
  EXPECT_EQ(scanout_pixels(width, height), from_copy) << "stride equal to the line";

  // The filler between the lines differs from the picture's data, so reading the rows as if they
  // were packed would show up in the comparison.
  std::vector<std::uint8_t> strided(2048 * 480, 0xEE);
  for (std::uint32_t line = 0; line < 480; ++line) {
    std::memcpy(strided.data() + line * 2048, bytes.bytes.data() + line * 1280, 1280);
  }
  ASSERT_TRUE(bridge::present(strided.data(), 640, 480, 2048));
  EXPECT_EQ(scanout_pixels(width, height), from_copy) << "lines packed from a longer stride";

  // present_spans: the first half from the image, the second as bytes of its own.
  std::vector<bridge::DisplaySpan> spans(2);
  spans[0] = {images[0], 0, 0, 1280 * 240, {}};
  spans[1] = {nullptr, 0, 1280 * 240, 1280 * 240,
              std::vector<std::uint8_t>(bytes.bytes.begin() + 1280 * 240, bytes.bytes.end())};
  ASSERT_TRUE(bridge::present_display_spans(spans, 640, 480));
  EXPECT_EQ(scanout_pixels(width, height), from_copy) << "composed of spans";

  // A stride of 1000 is shorter than the 1280 bytes of one line, so the lines would overlap.
  EXPECT_THROW(bridge::present(bytes.bytes.data(), 640, 480, 1000), std::runtime_error);
  EXPECT_THROW(bridge::present(nullptr, 640, 480, 1280), std::runtime_error);
}

TEST_F(BridgeTest, ScanoutRefusesBadSizesAndSpansThatDoNotTile) {
  for (auto [w, h] : {std::pair{641u, 480u}, {639u, 480u}, {640u, 577u}, {0u, 480u}, {640u, 0u}}) {
    EXPECT_THROW(bridge::prepare_scanout(w, h), std::runtime_error) << w << " x " << h;
  }
  bridge::prepare_scanout(640, 576);
  // Held as a copy, so that the later comparison is against the count from before the repeated
  // call. Asking again for the size already prepared must not add a join.
  const bridge::Counters before = bridge::counters();
  bridge::prepare_scanout(640, 576);
  EXPECT_EQ(bridge::counters().scanout_joins, before.scanout_joins);

  const std::uint32_t total = 8 * 2 * 2;
  const auto bytes = [](std::uint32_t n) { return std::vector<std::uint8_t>(n, 0x80); };
  using Spans = std::vector<bridge::DisplaySpan>;
  // Spans must follow each other from 0 to the frame's 32 bytes. In the gap case the last span
  // does end at 20 + 12 = 32, so only the hole from 16 to 19 gives it away; in the case of 18 and
  // 14 the sum is right but neither is a multiple of four.
  const Spans refused[] = {
      Spans{},                                                                 // nothing for a non-empty frame
      Spans{{nullptr, 0, 0, 16, bytes(16)}},                                   // short of the frame
      Spans{{nullptr, 0, 0, 16, bytes(16)}, {nullptr, 0, 20, 12, bytes(12)}},  // a gap
      Spans{{nullptr, 0, 0, 18, bytes(18)}, {nullptr, 0, 18, 14, bytes(14)}},  // not words
      Spans{{nullptr, 0, 0, 16, bytes(16)}, {nullptr, 0, 16, 16, bytes(15)}},  // bytes missing
      Spans{{nullptr, 0, 0, 0, {}}, {nullptr, 0, 0, total, bytes(total)}},     // an empty span
      Spans{{nullptr, 0, 0, 0xFFFFFFFC, bytes(4)}, {nullptr, 0, 4, total - 4, bytes(total - 4)}},  // wraps 32 bits
  };
  for (const Spans& spans : refused) EXPECT_FALSE(bridge::present_display_spans(spans, 8, 2)) << spans.size();
  // The same frame size with one span over all of it is accepted, which shows that the refusals
  // above came from the spans.
  EXPECT_TRUE(bridge::present_display_spans(Spans{{nullptr, 0, 0, total, bytes(total)}}, 8, 2));
}

TEST_F(BridgeTest, MaterialisationRangesAreCheckedAndCopiesOutsideTheEfbRefused) {
  EXPECT_THROW(bridge::record_display_copy(display_command(0, 528, 640, 1), {}), std::runtime_error);
  EXPECT_THROW(bridge::record_display_copy(display_command(1, 0, 640, 16), {}), std::runtime_error);
  // In 32 bits 0xFFFFFFF0 + 0x20 wraps to 0x10, which would look like a rectangle inside the EFB.
  EXPECT_THROW(bridge::record_display_copy(display_command(0xFFFFFFF0, 0, 0x20, 16), {}), std::runtime_error);
  paint(0, 0, 64, 8, {10, 20, 30});
  bridge::record_display_copy(display_command(0, 0, 64, 8), kUnfiltered);
  const auto images = bridge::retain_display_copies();
  // The three refused copies left nothing behind to be retained.
  ASSERT_EQ(images.size(), 1u);
  const std::uint32_t total = 64 * 8 * 2;
  // Offset 2 is not on a four-byte group, offset 1024 leaves nothing to read, and 4 + 1024 runs
  // past the end.
  EXPECT_THROW(bridge::materialize_display_copy(images[0], 2, 0), std::runtime_error);
  EXPECT_THROW(bridge::materialize_display_copy(images[0], total, 0), std::runtime_error);
  EXPECT_THROW(bridge::materialize_display_copy(images[0], 4, total), std::runtime_error);
  EXPECT_THROW(bridge::materialize_display_copy(nullptr, 0, 0), std::runtime_error);
  const auto whole = bridge::materialize_display_copy(images[0], 0, total);
  const auto tail = bridge::materialize_display_copy(images[0], total - 8, 8);
  ASSERT_EQ(whole.bytes.size(), total);
  EXPECT_EQ(tail.bytes, std::vector<std::uint8_t>(whole.bytes.end() - 8, whole.bytes.end()));
  EXPECT_EQ(whole.bytes, model_display_copy(picture_, 0, 0, 64, 8, {}));
}

TEST_F(BridgeTest, ReadBackCopiesWithPresentationFramesKeepTheLastEight) {
  // A reference to the bridge's own list, so it follows the changes made in the loop.
  const auto& kept = bridge::detail::g_state.cpu_presentations;
  for (std::uint32_t i = 0; i < 9; ++i) {
    ASSERT_TRUE(bridge::set_presentation_frame(0x00100000 + 0x1000 * i, nullptr));
    bridge::record_display_copy(display_command(0, 0, 8, 2), kUnfiltered);
    bridge::materialize_display_copy(bridge::retain_display_copies()[0], 0, 0);
  }
  ASSERT_EQ(kept.size(), 8u);
  // Nine copies carry the addresses 0x00100000 to 0x00108000 and eight are kept, so the first
  // address has dropped out.
  EXPECT_EQ(kept.front().presentation->address, 0x00101000u) << "the oldest went";
  EXPECT_EQ(kept.back().presentation->address, 0x00108000u);
}

}  // namespace
}  // namespace bridge_test
