// The small slots of the session, display, video, resolution and presentation tables and the plain
// exports: each checks its arguments and forwards; out-of-range arguments are refused without a report.
#include <gtest/gtest.h>

#include <vector>

#include "renderer_api/plain_exports.hpp"
#include "support/native_gx_host.hpp"

namespace {

using sablon::test::NativeGxHost;

class NativeGxSmallSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "GPU tests run under scripts/with-display";
    ASSERT_TRUE(host) << host.error();
    ASSERT_TRUE(host.start());
  }
  // `Fn` must match the exported function's real signature, because the cast checks nothing.
  // Callers assert that the pointer is not null before calling through it.
  template <typename Fn>
  Fn plain(const char* name) const {
    return reinterpret_cast<Fn>(host.symbol(name));
  }
  NativeGxHost host{RENDERER_LIBRARY};
};

TEST_F(NativeGxSmallSlots, DisplayAspectKeepsWithinFourToOne) {
  const auto* display = host.table<GcWiiNativeDisplayApi>();
  ASSERT_NE(display, nullptr);
  // 0:0 is accepted as a special case, but a single zero is not. 16:4 and 4:16 sit exactly on the
  // limit of four to one, and one step more on the long side is refused. 16385:16384 is almost
  // square, so its size is what rules it out, not its ratio.
  const struct {
    u32 width, height, accepted;
  } cases[] = {{0, 0, 1}, {0, 9, 0}, {16, 9, 1}, {16, 4, 1}, {17, 4, 0}, {4, 16, 1}, {4, 17, 0}, {16385, 16384, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(display->display_aspect(c.width, c.height), c.accepted) << c.width << ":" << c.height;
  }
}

TEST_F(NativeGxSmallSlots, ResolutionScaleIsOneToSixteen) {
  const auto* resolution = host.table<GcWiiNativeResolutionApi>();
  ASSERT_NE(resolution, nullptr);
  // 0 and 17 lie just outside the range at either end.
  EXPECT_EQ(resolution->resolution_set(0), 0u);
  EXPECT_EQ(resolution->resolution_set(17), 0u);
  EXPECT_EQ(resolution->resolution_set(1), 1u) << "the current scale";
  u32 width = 0, height = 0;
  // Both outputs are required; one null pointer is enough for a refusal.
  EXPECT_EQ(resolution->resolution_size(nullptr, &height), 0u);
  ASSERT_EQ(resolution->resolution_size(&width, &height), 1u);
  EXPECT_EQ(width, 640u);
  EXPECT_EQ(height, 528u);
  // Scale 2 doubles both sides of the 640 x 528 EFB, so the size must follow the new scale at
  // once, with no frame drawn in between.
  ASSERT_EQ(resolution->resolution_set(2), 1u);
  ASSERT_EQ(resolution->resolution_size(&width, &height), 1u);
  EXPECT_EQ(width, 1280u);
  EXPECT_EQ(height, 1056u);
  EXPECT_EQ(host.status().failed, 0u);
}

TEST_F(NativeGxSmallSlots, VideoAndPresentationSlotsRefuseOutOfRangeArguments) {
  const auto* video = host.table<GcWiiNativeVideoApi>();
  const auto* presentation = host.table<GcWiiNativePresentationApi>();
  ASSERT_NE(video, nullptr);
  ASSERT_NE(presentation, nullptr);
  // The argument is a strict 0 or 1; other nonzero values are not taken as on.
  EXPECT_EQ(video->native_idle_dimming(2), 0u);
  EXPECT_EQ(video->native_idle_dimming(1), 1u);
  EXPECT_EQ(video->native_idle_dimming(0), 1u);
  // Each refused call has one side out of range: the width of 159 here, the height of 8193 in the
  // next.
  EXPECT_EQ(presentation->presentation_resize(159, 600), 0u);
  EXPECT_EQ(presentation->presentation_resize(800, 8193), 0u);
  EXPECT_EQ(presentation->presentation_resize(800, 600), 1u);
  u32 width = 0, height = 0;
  EXPECT_EQ(presentation->presentation_window(nullptr, &height), 0u);
  EXPECT_EQ(presentation->presentation_window(&width, &height), 1u);
  EXPECT_GT(width, 0u);

  std::vector<u8> pixels(864 * 576 * 4);
  // The fields are the pixels, the frame's width and height, the logical width of 640 and the
  // buffer's size in bytes: 864 x 576 x 4 = 1990656.
  GcWiiNativePresentationFrame frame{pixels.data(), 864, 576, 640, static_cast<u32>(pixels.size())};
  EXPECT_EQ(presentation->presentation_frame(0x00100000, &frame), 1u);
  EXPECT_EQ(presentation->presentation_frame(0x00100010, &frame), 0u) << "not 32-byte aligned";
  // A null frame is a valid argument as long as the address is aligned.
  EXPECT_EQ(presentation->presentation_frame(0x00100000, nullptr), 1u);
  // One column more than the accepted 864. The size is left as it was, so the buffer is now also
  // 576 x 4 = 2304 bytes too small.
  frame.width = 865;
  EXPECT_EQ(presentation->presentation_frame(0x00100000, &frame), 0u);
  // 641 columns around a logical 640 leave a margin of 1, which cannot be split evenly between
  // left and right. The size is updated with the width so that it does not cause the refusal.
  frame.width = 641;
  frame.size = 641 * 576 * 4;
  EXPECT_EQ(presentation->presentation_filtered_frame(0x00100000, &frame, 0xFFFFFF), 0u) << "odd margin";
  EXPECT_EQ(presentation->presentation_read(nullptr, 0, &width, &height), 0u) << "nothing composed yet";
  EXPECT_EQ(host.status().failed, 0u);
}

TEST_F(NativeGxSmallSlots, RetailPathSettersCheckTheirLayout) {
  const auto layout = plain<u32 (*)(u32, s32, s32, u32, u32, float)>("morvik_native_gx_overlay_layout");
  const auto resize = plain<u32 (*)(u32, u32)>("morvik_native_gx_resize_window");
  const auto checkpoint = plain<const void* (*)()>("morvik_native_gx_get_checkpoint_api");
  ASSERT_NE(layout, nullptr);
  ASSERT_NE(resize, nullptr);
  ASSERT_NE(checkpoint, nullptr);
  EXPECT_EQ(layout(1, 2, 1, 640, 480, 1.0f), 1u);
  // This call and the next three each change one argument of the accepted call above: a 3 in the
  // first or second place, a width of 641, a height of 0.
  EXPECT_EQ(layout(3, 2, 1, 640, 480, 1.0f), 0u);
  EXPECT_EQ(layout(1, 3, 1, 640, 480, 1.0f), 0u);
  EXPECT_EQ(layout(1, 2, 1, 641, 480, 1.0f), 0u);
  EXPECT_EQ(layout(1, 2, 1, 640, 0, 1.0f), 0u);
  // The leading 9s and the zero height would fail the checks above, so switching off has to be
  // decided before the ranges are looked at.
  EXPECT_EQ(layout(9, 9, 0, 0, 0, 0.0f), 1u) << "switching the overlay off takes any values";
  EXPECT_EQ(resize(63, 600), 0u);
  EXPECT_EQ(resize(800, 16385), 0u);
  // The export itself must exist, as asserted above, but it hands back no table.
  EXPECT_EQ(checkpoint(), nullptr);
  EXPECT_EQ(host.status().failed, 0u);
}

}  // namespace
