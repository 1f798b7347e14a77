/*
 * Checks, with no window or GPU bridge started, how guest copy records become bridge commands or
 * are refused. The converters return a variant that holds either the command or a string with the
 * reason. The refusal tests for display copies start from a record that passes and break it in one
 * way per case, so the base record has to stay valid. The presentation state is shared by the
 * whole process and also decides whether a display copy passes, so the test that sets it puts it
 * back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "renderer/session/bridge/bridge_state.hpp"
#include "renderer/session/bridge/presentation.hpp"
#include "renderer/session/bridge/retained_copies.hpp"

namespace bridge_test {
namespace {

namespace bridge = morvik::gpu_bridge;

// Guest memory of 16 MiB from address 0.
bool in_memory(std::uint32_t address, std::uint64_t size) { return std::uint64_t{address} + size <= 0x1000000; }

// A record that passes each check: the stride is twice the width, and 256 over 256 keeps the 480
// lines as they are. The four clear values differ from each other, and only the top clamp and two
// of the clear flags are set, so that swapped fields would show.
GcWiiNativeDisplayCopy good_display_copy() {
  GcWiiNativeDisplayCopy record{};
  record.destination = 0x00100000;
  record.stride = 1280;
  record.width = 640;
  record.height = 480;
  record.vertical_scale = 256;
  record.scale_mode = kGcWiiNativeScaleValueOver256;
  record.copy_flags = kGcWiiNativeCopyClampTop | kGcWiiNativeCopyClear;
  record.filter_taps[2] = 21;
  record.filter_taps[3] = 22;
  record.filter_taps[4] = 21;
  record.clear_red = 1;
  record.clear_green = 2;
  record.clear_blue = 3;
  record.clear_alpha = 4;
  record.clear_depth = 0xFFFFFF;
  record.clear_flags = kGcWiiNativeClearColor | kGcWiiNativeClearDepth;
  return record;
}

// An accepted record gives an empty string, so comparing with "" checks that nothing was refused.
std::string refusal(const GcWiiNativeDisplayCopy& record) {
  const auto result = bridge::native_display_copy_command(&record, in_memory);
  return std::holds_alternative<std::string>(result) ? std::get<std::string>(result) : "";
}

TEST(NativeCopyRecords, ADisplayCopyRecordBecomesItsCommandAndFilter) {
  const GcWiiNativeDisplayCopy record = good_display_copy();
  const auto result = bridge::native_display_copy_command(&record, in_memory);
  // The message is evaluated only when the assertion fails, and then the variant does hold the
  // string.
  ASSERT_TRUE(std::holds_alternative<bridge::NativeDisplayCopy>(result)) << std::get<std::string>(result);
  const bridge::NativeDisplayCopy& copy = std::get<bridge::NativeDisplayCopy>(result);
  EXPECT_EQ(copy.command.format, 15u);
  EXPECT_EQ(copy.command.clear, 1);
  EXPECT_EQ(copy.command.clear_color, (std::array<std::uint32_t, 4>{1, 2, 3, 4}));
  // Alpha is not written although the record carries a clear alpha of 4: the flags decide, not the
  // values.
  EXPECT_EQ(std::tie(copy.command.write_color, copy.command.write_alpha, copy.command.write_depth),
            std::make_tuple(std::uint8_t{1}, std::uint8_t{0}, std::uint8_t{1}));
  // Taps take six bits each: tap 2 starts at bit 12 and tap 3 at bit 18, while tap 4 opens the
  // high word.
  EXPECT_EQ(copy.filter.taps_low, 21u << 12 | 22u << 18);
  EXPECT_EQ(copy.filter.taps_high, 21u);
  EXPECT_TRUE(copy.filter.clamp_top);
  EXPECT_FALSE(copy.filter.clamp_bottom);
  EXPECT_FLOAT_EQ(copy.vertical_scale, 1.0f);

  GcWiiNativeDisplayCopy halved = good_display_copy();
  // This mode turns the fraction round: 256 / 512 is 0.5, where the other mode would make 2.0 of
  // the same value.
  halved.scale_mode = kGcWiiNativeScale256OverValue;
  halved.vertical_scale = 512;
  EXPECT_FLOAT_EQ(
      std::get<bridge::NativeDisplayCopy>(bridge::native_display_copy_command(&halved, in_memory)).vertical_scale,
      0.5f);
}

TEST(NativeCopyRecords, DisplayCopyRecordsOutsideTheRulesAreRefusedWithTheirReason) {
  const std::string unsupported = "Unsupported native YUY2 display-copy descriptor";
  const std::string outside = "Native display-copy destination is outside its coherent memory bank";
  struct Case {
    const char* name;
    std::function<void(GcWiiNativeDisplayCopy&)> change;
    std::string reason;
  };
  // Each change leaves the other rules met where it can. For odd x the width and stride shrink as
  // well, so 1 + 638 still fits the EFB and 1276 is still twice the width. A scale of 512 makes
  // 960 lines, and this is reported as a destination error. From 0xFFFFFFE0 the 614400 bytes would
  // wrap to 0x95FE0 in 32 bits and seem to lie in memory.
  const Case cases[] = {
      {"odd x", [](auto& r) { r.x = 1, r.width = 638, r.stride = 1276; }, unsupported},
      {"past the EFB", [](auto& r) { r.x = 2; }, unsupported},
      {"y at 528", [](auto& r) { r.y = 528, r.height = 1; }, unsupported},
      {"stride not twice the width", [](auto& r) { r.stride = 1312; }, unsupported},
      {"scale 0", [](auto& r) { r.vertical_scale = 0; }, unsupported},
      {"scale mode 2", [](auto& r) { r.scale_mode = 2; }, unsupported},
      {"reserved word", [](auto& r) { r.reserved = 1; }, unsupported},
      {"unaligned destination", [](auto& r) { r.destination += 16; }, unsupported},
      {"clear colour above 255", [](auto& r) { r.clear_green = 256; }, unsupported},
      {"clear depth above 24 bits", [](auto& r) { r.clear_depth = 0x1000000; }, unsupported},
      {"unknown copy flag", [](auto& r) { r.copy_flags = 8; }, unsupported},
      {"wide filter tap", [](auto& r) { r.filter_taps[6] = 64; }, "Native display filter tap exceeds six bits"},
      {"scaled past 576 lines", [](auto& r) { r.vertical_scale = 512; }, outside},
      {"destination past memory", [](auto& r) { r.destination = 0x00FFFF00; }, outside},
      {"stride times lines past 32 bits", [](auto& r) { r.destination = 0xFFFFFFE0; }, outside},
  };
  for (const Case& c : cases) {
    GcWiiNativeDisplayCopy record = good_display_copy();
    c.change(record);
    EXPECT_EQ(refusal(record), c.reason) << c.name;
  }
  EXPECT_EQ(std::get<std::string>(bridge::native_display_copy_command(nullptr, in_memory)), unsupported);

  const std::vector<std::uint8_t> pixels(832 * 480 * 4, 255);
  const GcWiiNativePresentationFrame frame{pixels.data(), 832, 480, 640, 832 * 480 * 4};
  // The frame names another address than the record's destination, so the otherwise valid record
  // is refused. Naming the right address is enough to pass, even with no frame.
  ASSERT_TRUE(bridge::set_presentation_frame(0x00200000, &frame));
  EXPECT_EQ(refusal(good_display_copy()), "Presentation does not name this display copy");
  ASSERT_TRUE(bridge::set_presentation_frame(0x00100000, nullptr));
  EXPECT_EQ(refusal(good_display_copy()), "");
  // Without this the address set above would stay in force for later tests in the same process.
  bridge::detail::reset_presentation_state();
}

TEST(NativeCopyRecords, TextureCapturesTakeTheTilesOfTheirFormat) {
  GcWiiNativeTextureCopy record{0x00200000, 8, 4, 30, 10, 6};
  auto result = bridge::native_texture_capture_command(&record, in_memory);
  ASSERT_TRUE(std::holds_alternative<bridge::NativeTextureCapture>(result));
  // RGBA8: 4 x 4 tiles of 64 bytes, 8 tiles a row (30 wide), 3 tile rows (10 high).
  const bridge::NativeTextureCapture& capture = std::get<bridge::NativeTextureCapture>(result);
  EXPECT_EQ(capture.stride, 8u * 64);
  EXPECT_EQ(capture.command.destination_size, 8u * 64 * 3);
  EXPECT_EQ(capture.command.clear, 0);
  EXPECT_EQ(capture.command.efb_has_alpha, 1);

  const std::string unsupported = "Unsupported native color texture capture";
  // The first two start just past the EFB's edges, and 600 + 41 ends one pixel beyond it. The
  // others have no width, another format, and a destination that is not a multiple of 32.
  for (const GcWiiNativeTextureCopy& bad :
       {GcWiiNativeTextureCopy{0x00200000, 640, 0, 1, 1, 6}, GcWiiNativeTextureCopy{0x00200000, 0, 528, 1, 1, 6},
        GcWiiNativeTextureCopy{0x00200000, 600, 0, 41, 1, 6}, GcWiiNativeTextureCopy{0x00200000, 0, 0, 0, 1, 6},
        GcWiiNativeTextureCopy{0x00200000, 0, 0, 8, 8, 7}, GcWiiNativeTextureCopy{0x00200010, 0, 0, 8, 8, 6}}) {
    result = bridge::native_texture_capture_command(&bad, in_memory);
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << bad.x << " " << bad.y << " " << bad.width;
    EXPECT_EQ(std::get<std::string>(result), unsupported);
  }
  // Still aligned, but only 32 bytes remain before the end of memory and the capture needs 1536.
  record.destination = 0x00FFFFE0;
  EXPECT_EQ(std::get<std::string>(bridge::native_texture_capture_command(&record, in_memory)),
            "Native texture capture crosses its coherent memory bank");
}

}  // namespace
}  // namespace bridge_test
