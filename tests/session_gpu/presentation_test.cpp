// Presenting through the main table: guest bytes, scanout spans over guest memory, and the rules a span
// list must keep; and the native frame table's checks and pixel-engine events.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/native_gx_host.hpp"

namespace {

using sablon::test::HostCall;
using sablon::test::NativeGxHost;

// At two bytes a pixel a line of this width is 1280 bytes, which is the stride the present calls
// pass and the step between the spans below.
constexpr u32 kWidth = 640;
// A physical offset into MEM1, 1 MiB from its start. Tests OR a view base such as 0x80000000 onto
// it to form a guest address, which works because the two share no bits.
constexpr u32 kXfbAddress = 0x00100000;

class NativeGxPresentation : public ::testing::Test {
 protected:
  // The table is fetched only after the host has started. GoogleTest builds a new fixture for each
  // test, so the exact counts expected below begin with a new host.
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "GPU tests run under scripts/with-display";
    ASSERT_TRUE(host) << host.error();
    ASSERT_TRUE(host.start());
    api = host.api();
  }

  // The leading 0 marks the span as guest memory; a copy's id would stand there instead. `source`
  // is a guest address, while `offset` is the span's place in the presented frame.
  MorvikNativeGxScanoutSpan guest_span(u32 source, u32 offset, u32 size) const {
    return MorvikNativeGxScanoutSpan{0, source, offset, size, 0};
  }

  NativeGxHost host{RENDERER_LIBRARY};
  const MorvikNativeGxApi* api = nullptr;
};

TEST_F(NativeGxPresentation, PresentsGuestBytesAndCountsEachPresent) {
  std::vector<u8> xfb(kWidth * 480 * 2, 0x80);
  EXPECT_EQ(api->present(xfb.data(), kWidth, 480, kWidth * 2), 1u);
  EXPECT_EQ(host.status().presents, 1u);
  // Bytes handed over by pointer do not count as a copy present. Presents made from spans do, even
  // when the spans cover only guest memory, as the next test shows.
  EXPECT_EQ(host.status().copy_presents, 0u);
}

TEST_F(NativeGxPresentation, SpansOverGuestMemoryPresentWhenTheyTileTheFrameInOrder) {
  // Two lines of 640 pixels: 2560 bytes.
  std::memset(host.mem1.data() + kXfbAddress, 0x80, 2560);
  const MorvikNativeGxScanoutSpan in_order[] = {guest_span(0x80000000 | kXfbAddress, 0, 1280),
                                                guest_span(0x80000000 | (kXfbAddress + 1280), 1280, 1280)};
  EXPECT_EQ(api->present_spans(in_order, 2, kWidth, 2), 1);
  EXPECT_EQ(host.status().presents, 1u);
  EXPECT_EQ(host.status().copy_presents, 1u);

  // The same two spans swapped: the first now starts at offset 1280 instead of 0, so the list is
  // refused although it still covers all 2560 bytes.
  const MorvikNativeGxScanoutSpan reversed[] = {in_order[1], in_order[0]};
  EXPECT_EQ(api->present_spans(reversed, 2, kWidth, 2), 0);
  // 1282 bytes is neither a whole number of 1280-byte lines nor the frame's 2560.
  const MorvikNativeGxScanoutSpan odd_size[] = {guest_span(kXfbAddress, 0, 1282)};
  EXPECT_EQ(api->present_spans(odd_size, 1, kWidth, 2), 0);
  // One line's worth of bytes for a frame of two lines.
  const MorvikNativeGxScanoutSpan short_sum[] = {guest_span(kXfbAddress, 0, 1280)};
  EXPECT_EQ(api->present_spans(short_sum, 1, kWidth, 2), 0);
  // 0x01800000 is 24 MiB, the first address past the end of MEM1.
  const MorvikNativeGxScanoutSpan unmapped[] = {guest_span(0x01800000, 0, 2560)};
  EXPECT_EQ(api->present_spans(unmapped, 1, kWidth, 2), 0);
  // This span starts inside MEM1 but only 1024 bytes before its end, so its last 1536 bytes lie
  // outside.
  const MorvikNativeGxScanoutSpan past_mem1[] = {guest_span(0x017FFC00, 0, 2560)};
  EXPECT_EQ(api->present_spans(past_mem1, 1, kWidth, 2), 0);
  // Offsets and sizes near 2^32 must not wrap the checks.
  const MorvikNativeGxScanoutSpan wrapping[] = {guest_span(kXfbAddress, 0, 1280),
                                                guest_span(kXfbAddress, 1280, 0xFFFFFB00)};
  // 0xFFFFFB00 is 2^32 - 1280, so in 32 bits the second span's offset plus size comes to 0, as
  // does the sum of both sizes. An end computed that way would look as if it were in range.
  EXPECT_EQ(api->present_spans(wrapping, 2, kWidth, 2), 0);
  // The size and offset fit the frame exactly, which leaves the id 77, belonging to no copy made
  // here, as the reason for refusal.
  const MorvikNativeGxScanoutSpan unknown_copy[] = {{77, 0, 0, 2560, 0}};
  EXPECT_EQ(api->present_spans(unknown_copy, 1, kWidth, 2), 0);
  // Each row spoils one argument of the call that passed above. The count of 577 must be refused
  // before the list is read, because `in_order` holds only two spans.
  for (const auto& [count, width, height] : {std::tuple{577u, kWidth, 2u}, std::tuple{2u, 641u, 2u},
                                             std::tuple{2u, kWidth, 0u}, std::tuple{0u, kWidth, 2u}}) {
    EXPECT_EQ(api->present_spans(in_order, count, width, height), 0) << count << " " << width << "x" << height;
  }
  EXPECT_EQ(api->present_spans(nullptr, 2, kWidth, 2), 0);
  // Still the one present from the top of the test. A refusal also leaves `failed` at 0, so bad
  // arguments do not count as a failure of the session.
  EXPECT_EQ(host.status().presents, 1u) << "nothing refused was presented";
  EXPECT_EQ(host.status().failed, 0u);
}

TEST_F(NativeGxPresentation, GuestSpansReachMem1ThroughItsPhysicalCachedAndUncachedViewsOnly) {
  for (const u32 view : {0x00000000u, 0x80000000u, 0xC0000000u}) {
    const MorvikNativeGxScanoutSpan span[] = {guest_span(view | kXfbAddress, 0, 2560)};
    EXPECT_EQ(api->present_spans(span, 1, kWidth, 2), 1) << std::hex << view;
  }
  // Both bases differ from an accepted one only in bit 29, so a check that masked off the top bits
  // to get a physical address would wrongly let them through.
  for (const u32 view : {0xA0000000u, 0x20000000u}) {
    const MorvikNativeGxScanoutSpan span[] = {guest_span(view | kXfbAddress, 0, 2560)};
    EXPECT_EQ(api->present_spans(span, 1, kWidth, 2), 0) << std::hex << view;
  }
  host.stop();
  const MorvikNativeGxStatus final_counts = host.status();
  EXPECT_EQ(final_counts.presents, 3u) << "status after stop keeps the last session's counters";
  EXPECT_EQ(final_counts.copy_presents, 3u);
  // These arguments would be refused with 0 in a live session, so -1 shows that the session is
  // checked before the arguments.
  EXPECT_EQ(api->present_spans(nullptr, 0, 0, 0), -1) << "no live session";
}

TEST_F(NativeGxPresentation, UnknownCopyCannotStandForTheXfb) {
  EXPECT_EQ(api->present_copy(12345, kWidth, 480, kWidth * 2), 0);
}

TEST_F(NativeGxPresentation, NativeFrameClearKeepsToTheLogicalEfb) {
  const auto* frame = host.table<GcWiiNativeFrameApi>();
  ASSERT_NE(frame, nullptr);
  // The rectangle ends at 600 + 41 = 641, one column past the 640-wide EFB. With the width of 40
  // set below it ends exactly on the edge and is accepted.
  GcWiiNativeClear clear{600, 0, 41, 16, 10, 20, 30, 255, 0xFFFFFF, kGcWiiNativeClearColor};
  EXPECT_EQ(frame->native_frame_clear(&clear), 0u);
  clear.width = 40;
  EXPECT_EQ(frame->native_frame_clear(&clear), 1u);
  // A clear with no flags is still accepted and counted; it is the second of the two clears
  // expected below.
  clear.flags = 0;
  EXPECT_EQ(frame->native_frame_clear(&clear), 1u);
  // One fault each, in order: red above 255, depth above 24 bits, an unknown flag, a bottom edge
  // at 520 + 9 = 529 of 528 lines, zero width, and a left edge that wraps, since 0xFFFFFFF0 + 32
  // is 16 in 32 bits.
  for (GcWiiNativeClear bad :
       {GcWiiNativeClear{0, 0, 16, 16, 256, 0, 0, 0, 0, 1}, GcWiiNativeClear{0, 0, 16, 16, 0, 0, 0, 0, 0x1000000, 1},
        GcWiiNativeClear{0, 0, 16, 16, 0, 0, 0, 0, 0, 8}, GcWiiNativeClear{0, 520, 16, 9, 0, 0, 0, 0, 0, 1},
        GcWiiNativeClear{0, 0, 0, 16, 0, 0, 0, 0, 0, 1}, GcWiiNativeClear{0xFFFFFFF0, 0, 32, 16, 0, 0, 0, 0, 0, 1}}) {
    EXPECT_EQ(frame->native_frame_clear(&bad), 0u);
  }
  EXPECT_EQ(frame->native_frame_clear(nullptr), 0u);
  GcWiiNativeFrameStatus status{};
  frame->native_frame_status(&status);
  EXPECT_EQ(status.clears, 2u);
  // The 641-column clear, the six in the loop and the null pointer make eight.
  EXPECT_EQ(status.rejections, 8u);
  EXPECT_STREQ(status.last_rejection, "Unsupported native EFB clear rectangle/value/masks");
  EXPECT_EQ(host.status().failed, 0u);
}

TEST_F(NativeGxPresentation, NativeFrameCompletionSendsItsEventsInOrder) {
  const auto* frame = host.table<GcWiiNativeFrameApi>();
  ASSERT_NE(frame, nullptr);
  // The first argument is a set of event bits: 1 is the finish event, 2 and 4 are the two kinds of
  // token. So 6 asks for both tokens at once, 8 is no known event, and the token 0x10000 below
  // does not fit in 16 bits.
  EXPECT_EQ(frame->native_frame_complete(6, 1), 0u) << "both token events";
  EXPECT_EQ(frame->native_frame_complete(8, 1), 0u);
  EXPECT_EQ(frame->native_frame_complete(2, 0x10000), 0u);
  // Refusals must come before the first register write, or the guest could see half of a
  // completion.
  EXPECT_TRUE(host.calls.empty());
  GcWiiNativeFrameStatus status{};
  frame->native_frame_status(&status);
  EXPECT_STREQ(status.last_rejection, "Unsupported native completion event/token");

  EXPECT_EQ(frame->native_frame_complete(5, 7), 1u);
  EXPECT_EQ(frame->native_frame_complete(3, 0xFFFF), 1u);
  // Events 5 (4 and 1) give the token 7 in 0x48 and then the finish write to 0x45; events 3 (2 and
  // 1) give 0xFFFF in 0x47 and then the same finish. The token goes first, so it is in place when
  // the finish arrives.
  const std::vector<std::pair<u32, u32>> expected = {{0x48, 7}, {0x45, 2}, {0x47, 0xFFFF}, {0x45, 2}};
  std::vector<std::pair<u32, u32>> seen;
  for (const HostCall& call : host.calls) {
    if (call.kind == HostCall::Kind::BpWrite) seen.emplace_back(call.reg_or_address, call.value_or_size);
  }
  EXPECT_EQ(seen, expected);
  frame->native_frame_status(&status);
  EXPECT_EQ(status.completions, 2u);
}

TEST_F(NativeGxPresentation, NativeFrameWaitsForAWholeCommandInTheFifo) {
  const auto* frame = host.table<GcWiiNativeFrameApi>();
  ASSERT_NE(frame, nullptr);
  // The first four bytes of a six-byte CP register load (opcode, register, 32-bit value).
  const u8 partial[] = {0x08, 0x50, 0x00, 0x00};
  // The FIFO accepts a cut-off command and keeps its bytes until the rest arrives.
  ASSERT_EQ(api->fifo(partial, sizeof partial), 1u);
  EXPECT_EQ(frame->native_frame_complete(1, 0), 0u);
  GcWiiNativeFrameStatus status{};
  frame->native_frame_status(&status);
  EXPECT_STREQ(status.last_rejection, "Native frame requires an open frame and drained machine ingress");
  const u8 rest[] = {0x00, 0x00};
  ASSERT_EQ(api->fifo(rest, sizeof rest), 1u);
  // The same call that was refused above now passes, since the last two bytes completed the
  // command and nothing is left waiting.
  EXPECT_EQ(frame->native_frame_complete(1, 0), 1u);
}

}  // namespace
