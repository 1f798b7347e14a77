// A guest FIFO with a draw, display copies, a PE token and a PE finish, fed through the main table in
// chunks of every size: the host sees the same XFB bytes and the same callbacks in the same order. Peeks
// see every command received before them.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/environment.hpp"
#include "support/gx_stream_builder.hpp"
#include "support/native_gx_host.hpp"

namespace {

using sablon::test::GxStream;
using sablon::test::HostCall;
using sablon::test::NativeGxHost;

// An offset into the host's mem1 as well as a guest address. The copy registers take it in units
// of 32 bytes, so it must be a multiple of 32: 0x00200000 >> 5 is 0x10000.
constexpr u32 kXfb = 0x00200000;
// Two bytes per pixel, so a row is 1280 bytes and the frame 614400.
constexpr u32 kXfbBytes = 640 * 480 * 2;
// The two tokens differ so that a swapped order of the token writes shows in the recorded values.
constexpr u32 kToken = 0x1234;
constexpr u32 kRaisedToken = 0x5678;
constexpr u8 kQuads = 0x80;

struct Point {
  float x, y;
};

// The order matters: state, quad, clearing copy, raised token, second copy, plain token, finish.
// Both copies go to the same address, so the bytes left at the end are the second copy's.
GxStream frame_stream() {
  GxStream s;
  // Viewport and projection of a 640 x 480 frame, scissor over all of it.
  s.xf_floats(0x101A, {320, -240, 16777215, 662, 582, 16777215});
  // An orthographic projection, marked by the last value: x runs from -1 at 0 to 2/640 * 640 - 1 =
  // 1 at 640, and y from 1 at 0 down to -1 at 480.
  s.xf(0x1020, {std::bit_cast<u32>(2.0f / 640), std::bit_cast<u32>(-1.0f), std::bit_cast<u32>(-2.0f / 480),
                std::bit_cast<u32>(1.0f), std::bit_cast<u32>(1.0f), std::bit_cast<u32>(0.0f), 1});
  // Scissor corners carry an offset of 342: the last column is 342 + 639 = 981 and the last row
  // 342 + 479 = 821. Register 0x59 holds that offset halved, 171. The viewport centre carries it
  // too: 320 + 342 = 662 and 240 + 342 = 582.
  s.bp(0x20, 342u << 12 | 342).bp(0x21, 981u << 12 | 821).bp(0x59, 171u | 171u << 10);
  // Positions as three floats and a direct RGBA8 colour.
  s.vertex_descriptor(1u << 9 | 1u << 13, 0).vertex_format(0, 1u | 4u << 1 | 1u << 13 | 5u << 14);
  // The command promises four vertices, so exactly 4 * 16 bytes must follow: twelve of position
  // and four of colour each. A different number would make the parser read the next commands as
  // vertex data, or the reverse.
  s.draw(kQuads, 0, 4);
  for (const Point p : {Point{100, 100}, Point{300, 100}, Point{300, 300}, Point{100, 300}}) {
    s.f32(p.x).f32(p.y).f32(-0.5f).u8(0xE0).u8(0x30).u8(0x20).u8(0xFF);
  }
  // Display copies of the whole frame to the XFB through the usual vertical filter: the first clears the
  // EFB to opaque red behind it, the second shows that red.
  s.bp(0x49, 0).bp(0x4A, 639u | 479u << 10).bp(0x4B, kXfb >> 5).bp(0x4D, 1280 >> 5).bp(0x4E, 256);
  // The taps are 21, 22 and 21, which add up to 64, the filter's unit weight, so an area of one
  // colour keeps its value through the copy.
  s.bp(0x53, 21u << 12 | 22u << 18).bp(0x54, 21u);
  // The clear values: alpha 0xFF above red 0xFF, then green and blue zero, then the largest 24-bit
  // depth.
  s.bp(0x4F, 0xFFu << 8 | 0xFF).bp(0x50, 0).bp(0x51, 0xFFFFFF);
  // Writing this register starts the copy, so the rectangle, address, stride, filter and clear
  // values must all be set before it. Bit 14 selects a display copy, bit 11 the clear.
  s.bp(0x52, 1u << 14 | 1u << 11);
  s.bp(0x48, kRaisedToken);
  // The registers keep their values, so the second copy needs only its trigger. Without bit 11 it
  // leaves the EFB as it is.
  s.bp(0x52, 1u << 14);
  s.bp(0x47, kToken);
  s.bp(0x45, 2);
  return s;
}

// What one run left behind, copied out of the host because the next run clears the host's records
// and memory.
struct Outcome {
  std::vector<HostCall> calls;
  std::vector<u8> xfb;
};

// Starts a session, feeds the stream, and stops it again, so that each run begins from the same
// state. The checks are EXPECT because gtest's ASSERT cannot be used in a function that returns a
// value. The chunk must not be zero, or the loop would never advance.
Outcome run_in_chunks(NativeGxHost& host, std::span<const u8> stream, std::size_t chunk) {
  Outcome run;
  host.calls.clear();
  host.owned.clear();
  // Zeroed so that bytes of an earlier run cannot pass for this run's output.
  std::fill(host.mem1.begin(), host.mem1.end(), 0);
  EXPECT_TRUE(host.start());
  const MorvikNativeGxApi* api = host.api();
  for (std::size_t at = 0; at < stream.size(); at += chunk) {
    // The last chunk may be short: 100 bytes in chunks of 32 go as 32, 32, 32 and 4.
    const std::size_t size = std::min(chunk, stream.size() - at);
    EXPECT_EQ(api->fifo(stream.data() + at, static_cast<u32>(size)), 1u) << "chunk at " << at;
  }
  // The calls and the memory are collected only after the drain, which has to finish the work the
  // chunks queued.
  EXPECT_EQ(api->drain(), 1u);
  EXPECT_EQ(host.status().failed, 0u);
  host.stop();
  run.calls = host.calls;
  run.xfb.assign(host.mem1.begin() + kXfb, host.mem1.begin() + kXfb + kXfbBytes);
  return run;
}

// The stream fed in one piece gives the reference, which is first checked on its own; the chunked
// runs are then compared with it, call by call and byte by byte.
TEST(NativeGxFifo, ChunkSizeChangesNeitherTheXfbNorTheCallbacks) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "GPU tests run under scripts/with-display";
  // Pipelines build before the draw that needs them, so that the first frame shows every draw.
  sablon::platform::set_environment_variable("ORLITH_SYNC_PIPELINES", "1");
  NativeGxHost host{RENDERER_LIBRARY};
  ASSERT_TRUE(host) << host.error();
  const GxStream stream = frame_stream();
  const Outcome whole = run_in_chunks(host, stream.span(), stream.size());

  // Each pixel-engine write reaches the host after the display copies before it are written.
  ASSERT_EQ(whole.calls.size(), 5u);
  // The five calls are copy, raised token, copy, token, finish, so the copies stand at 0 and 2.
  for (const HostCall& copy : {whole.calls[0], whole.calls[2]}) {
    EXPECT_EQ(copy.kind, HostCall::Kind::WriteCopy);
    // The mask drops the top three address bits, so a mirrored address such as 0x80200000 compares
    // equal to the physical 0x00200000.
    EXPECT_EQ(copy.reg_or_address & 0x1FFFFFFF, kXfb);
    EXPECT_EQ(copy.value_or_size, kXfbBytes);
    EXPECT_EQ(copy.flags & kMorvikNativeGxCopyDisplay, kMorvikNativeGxCopyDisplay);
  }
  const std::pair<u32, u32> pixel_engine[] = {{kMorvikNativeGxBpPeTokenRaise, kRaisedToken},
                                              {kMorvikNativeGxBpPeToken, kToken},
                                              {kMorvikNativeGxBpPeDone, kMorvikNativeGxBpPeFinishValue}};
  for (std::size_t i = 0; i < 3; ++i) {
    // The pixel-engine calls stand at 1, 3 and 4, so index 0 maps to 1, index 1 to 3 and index 2
    // to 4.
    const HostCall& call = whole.calls[i == 0 ? 1 : i + 2];
    EXPECT_EQ(call.kind, HostCall::Kind::BpWrite) << i;
    EXPECT_EQ(std::make_pair(call.reg_or_address, call.value_or_size), pixel_engine[i]) << i;
  }
  // Opaque red in integer BT.601: Y = ((66 * 255 + 128) >> 8) + 16 = 82, U = ((-38 * 255 + 128) >> 8) + 128
  // = 90, V = ((112 * 255 + 128) >> 8) + 128 = 240; the pair's bytes are Y0, U, Y1, V.
  const std::vector<u8> red_pair = {82, 90, 82, 240};
  // The first pair, the start of row 240 (307200 / 1280) and the last pair of the frame, so a copy
  // that stops early or shifts is noticed.
  for (const std::size_t at : {std::size_t{0}, std::size_t{kXfbBytes / 2}, std::size_t{kXfbBytes - 4}}) {
    EXPECT_EQ(std::vector<u8>(whole.xfb.begin() + at, whole.xfb.begin() + at + 4), red_pair) << "at byte " << at;
  }

  // One byte at a time splits every command that is longer than a byte. Chunks of 3 and 77 are no
  // multiple of the five-byte BP write, so their edges keep moving through the commands.
  for (const std::size_t chunk : {1u, 3u, 32u, 77u}) {
    const Outcome run = run_in_chunks(host, stream.span(), chunk);
    // Fatal, because the loop below uses this run's indices on the reference calls.
    ASSERT_EQ(run.calls.size(), whole.calls.size()) << "chunks of " << chunk;
    for (std::size_t i = 0; i < run.calls.size(); ++i) {
      EXPECT_EQ(run.calls[i].kind, whole.calls[i].kind) << "call " << i << ", chunks of " << chunk;
      EXPECT_EQ(run.calls[i].reg_or_address, whole.calls[i].reg_or_address) << "call " << i;
      EXPECT_EQ(run.calls[i].value_or_size, whole.calls[i].value_or_size) << "call " << i;
      EXPECT_EQ(run.calls[i].flags, whole.calls[i].flags) << "call " << i;
    }
    EXPECT_TRUE(run.xfb == whole.xfb) << "XFB bytes differ with chunks of " << chunk;
  }
}

// Two draws of one indexed vertex array at physical 0x1234, a state change between them.
GxStream indexed_draws() {
  GxStream s;
  s.vertex_descriptor(2u << 9 | 1u << 13, 0).vertex_format(0, 1u | 4u << 1 | 1u << 13 | 5u << 14);
  // Four vertices of 12 bytes cover 0x1234 to 0x1263. That lies inside one page, so the range
  // asked about should be 0x1000 with a size of 0x1000.
  s.array_base(0, 0x1234).array_stride(0, 12);
  for (const u32 konst : {0x10u, 0x20u}) {
    s.bp(0xE1, konst);
    s.draw(kQuads, 0, 4);
    // Each vertex is five bytes: an index into the position array, then a direct white colour.
    for (u8 index = 0; index < 4; ++index) s.u8(index).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF);
  }
  return s;
}

// Two chunks of two draws make four lookups of one range. One question per chunk leaves two
// answers to the cache, which is where both bounds below come from.
TEST(NativeGxFifo, MemoryEpochsAreAskedOncePerChunkAndRangeOverWholePages) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "GPU tests run under scripts/with-display";
  NativeGxHost host{RENDERER_LIBRARY};
  ASSERT_TRUE(host) << host.error();
  host.track_epochs = true;
  ASSERT_TRUE(host.start());
  const GxStream draws = indexed_draws();
  const MorvikNativeGxApi* api = host.api();
  ASSERT_EQ(api->fifo(draws.span().data(), static_cast<u32>(draws.size())), 1u);
  // The same bytes again as a second chunk: the answer cached during the first chunk may be asked
  // for anew here, but not more than once.
  ASSERT_EQ(api->fifo(draws.span().data(), static_cast<u32>(draws.size())), 1u);
  ASSERT_EQ(api->drain(), 1u);
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(host.epoch_queries.empty());
  for (const auto& [address, size] : host.epoch_queries) {
    EXPECT_EQ(address, 0x1000u) << "rounded down to its page";
    EXPECT_EQ(size, 0x1000u) << "rounded up to whole pages";
  }
  const MorvikNativeGxStatus status = host.status();
  EXPECT_EQ(status.epoch_queries, host.epoch_queries.size());
  EXPECT_LE(host.epoch_queries.size(), 2u) << "one question per chunk for the same range";
  EXPECT_GE(status.epoch_cached, 2u) << "the second draw of each chunk is answered from the cache";
  EXPECT_EQ(status.failed, 0u);
}

// One indexed draw from an array in each of `pages` pages from 0x1000 on, and then the same draws again.
GxStream draws_over_pages(u32 pages) {
  GxStream s;
  s.vertex_descriptor(2u << 9 | 1u << 13, 0).vertex_format(0, 1u | 4u << 1 | 1u << 13 | 5u << 14);
  s.array_stride(0, 12);
  for (int pass = 0; pass < 2; ++pass) {
    for (u32 page = 1; page <= pages; ++page) {
      // Each array fills only the first 48 bytes of its page, so every draw has a range of its own
      // and none reaches into the next page.
      s.array_base(0, page * 0x1000);
      s.draw(kQuads, 0, 4);
      for (u8 index = 0; index < 4; ++index) s.u8(index).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF);
    }
  }
  return s;
}

// All 130 draws go in as one chunk, since a new chunk may ask again. The first 64 ranges are asked
// once and the last one in both passes, 66 questions in all. A cache that evicted entries to make
// room would ask again for some of the first 64.
TEST(NativeGxFifo, EpochCacheHoldsSixtyFourRangesAndAsksAgainForTheRest) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "GPU tests run under scripts/with-display";
  NativeGxHost host{RENDERER_LIBRARY};
  ASSERT_TRUE(host) << host.error();
  host.track_epochs = true;
  ASSERT_TRUE(host.start());
  const GxStream draws = draws_over_pages(65);
  ASSERT_EQ(host.api()->fifo(draws.span().data(), static_cast<u32>(draws.size())), 1u);
  // Counts exact matches of address and size, so a question over a wider range would not be
  // counted.
  const auto asked = [&](u32 address) {
    return std::count(host.epoch_queries.begin(), host.epoch_queries.end(), std::pair<u32, u32>{address, 0x1000});
  };
  for (u32 page = 1; page <= 64; ++page) EXPECT_EQ(asked(page * 0x1000), 1) << "page " << page << " is cached";
  EXPECT_EQ(asked(65 * 0x1000), 2) << "the sixty-fifth range finds the cache full";
  const MorvikNativeGxStatus status = host.status();
  EXPECT_EQ(status.epoch_queries, host.epoch_queries.size());
  EXPECT_EQ(status.failed, 0u);
  host.stop();
}

TEST(NativeGxFifo, CarriedBytesAndTheNewChunkStayWithinSixteenMebibytes) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "GPU tests run under scripts/with-display";
  NativeGxHost host{RENDERER_LIBRARY};
  ASSERT_TRUE(host) << host.error();
  ASSERT_TRUE(host.start());
  const MorvikNativeGxApi* api = host.api();
  // The first byte of a BP write waits for its other four; the zeros after them are NOPs.
  const u8 bp_write = 0x61;
  const std::vector<u8> zeros(0x1000000, 0);
  // Accepted and held back, because one byte is not yet a command.
  ASSERT_EQ(api->fifo(&bp_write, 1), 1u);
  // 1 + 0xFFFFFF is 0x1000000. The first four zeros complete the BP write and the rest are
  // single-byte commands, so nothing is carried into the next step.
  EXPECT_EQ(api->fifo(zeros.data(), 0xFFFFFF), 1u) << "one carried byte and a chunk make exactly the bound";
  ASSERT_EQ(api->fifo(&bp_write, 1), 1u);
  // Capturing starts after the accepted calls, so the text found is the refusal's.
  testing::internal::CaptureStderr();
  EXPECT_EQ(api->fifo(zeros.data(), 0x1000000), 0u) << "one byte past the bound";
  EXPECT_NE(
      testing::internal::GetCapturedStderr().find("morvik native GX: Retail FIFO carry exceeds bounded storage\n"),
      std::string::npos);
  const MorvikNativeGxStatus status = host.status();
  EXPECT_EQ(status.failed, 1u);
  // The accepted chunks add up to 1 + 0xFFFFFF + 1 = 0x1000001.
  EXPECT_EQ(status.fifo_bytes, 0x1000001u) << "the refused chunk is not counted";
  host.stop();
}

TEST(NativeGxFifo, SummaryCountsTheTimeSpentReadingCopiesBack) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "GPU tests run under scripts/with-display";
  NativeGxHost host{RENDERER_LIBRARY};
  ASSERT_TRUE(host) << host.error();
  ASSERT_TRUE(host.start());
  const GxStream stream = frame_stream();
  ASSERT_EQ(host.api()->fifo(stream.span().data(), static_cast<u32>(stream.size())), 1u);
  ASSERT_EQ(host.api()->drain(), 1u);
  // Read before the stop, so it is a lower bound for the total that the stop prints.
  const u64 waited = host.status().readback_ns;
  EXPECT_GT(waited, 0u) << "the display copies were read back";
  testing::internal::CaptureStderr();
  host.stop();
  const std::string report = testing::internal::GetCapturedStderr();
  const std::size_t at = report.find("readback_ms=");
  ASSERT_NE(at, std::string::npos) << report;
  // The label is 12 characters long; stod then reads the number and ends at the first character
  // that does not belong to it.
  const double printed_ms = std::stod(report.substr(at + 12));
  // Printed to the microsecond; stop itself may wait a little longer.
  EXPECT_GE(printed_ms * 1e6 + 1000, static_cast<double>(waited)) << report;
}

// A first session writes its copies straight to memory and supplies the expected bytes. A second
// one, fed the same chunks, keeps its copies until they are asked for by id.
TEST(NativeGxFifo, OwnedOutputWaitsForMaterialisationAndPresentsFromTheCopy) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "GPU tests run under scripts/with-display";
  sablon::platform::set_environment_variable("ORLITH_SYNC_PIPELINES", "1");
  NativeGxHost host{RENDERER_LIBRARY};
  ASSERT_TRUE(host) << host.error();
  const GxStream stream = frame_stream();
  const Outcome written = run_in_chunks(host, stream.span(), 32);

  host.calls.clear();
  // The first session left the same picture here; without clearing it the final comparison would
  // pass even if nothing were materialised.
  std::fill(host.mem1.begin(), host.mem1.end(), 0);
  ASSERT_TRUE(host.start(true));
  const MorvikNativeGxApi* api = host.api();
  for (std::size_t at = 0; at < stream.size(); at += 32) {
    ASSERT_EQ(api->fifo(stream.span().data() + at, static_cast<u32>(std::min<std::size_t>(32, stream.size() - at))),
              1u);
  }
  ASSERT_EQ(api->drain(), 1u);
  for (const HostCall& call : host.calls) {
    EXPECT_NE(call.kind, HostCall::Kind::WriteCopy) << "nothing is written before it is materialised";
  }
  // One for each display copy in the stream; the first session must have added none.
  ASSERT_EQ(host.owned.size(), 2u);
  const MorvikNativeGxCopy last = host.owned.back();
  EXPECT_EQ(last.address, kXfb);
  EXPECT_EQ(last.bytes_per_row, 1280u);
  EXPECT_EQ(last.rows, 480u);
  EXPECT_EQ(host.status().display_copies_retained, 2u);

  EXPECT_EQ(api->present_copy(last.copy_id, 640, 480, 1280), 1);
  EXPECT_EQ(api->present_copy(last.copy_id, 640, 480, 2048), 0) << "another stride";
  // The two spans together cover the whole copy, each half going to the place it came from.
  const MorvikNativeGxScanoutSpan halves[] = {{last.copy_id, 0, 0, kXfbBytes / 2, 0},
                                              {last.copy_id, kXfbBytes / 2, kXfbBytes / 2, kXfbBytes / 2, 0}};
  EXPECT_EQ(api->present_spans(halves, 2, 640, 480), 1);
  // Offset 4 plus 614400 bytes ends at 614404, four bytes beyond the copy.
  const MorvikNativeGxScanoutSpan past_the_copy[] = {{last.copy_id, 4, 0, kXfbBytes, 0}};
  EXPECT_EQ(api->present_spans(past_the_copy, 1, 640, 480), 0);
  // One by present_copy and one by present_spans; the two refused calls are not counted.
  EXPECT_EQ(host.status().copy_presents, 2u);

  ASSERT_EQ(api->materialize_copy(last.copy_id), 1u);
  const std::vector<u8> xfb(host.mem1.begin() + kXfb, host.mem1.begin() + kXfb + kXfbBytes);
  EXPECT_TRUE(xfb == written.xfb) << "the materialised bytes equal the written-through ones";
  // The ids are dead from here on. Presenting one is refused, but does not fail the session.
  for (const MorvikNativeGxCopy& copy : host.owned) api->release_copy(copy.copy_id);
  EXPECT_EQ(api->present_copy(last.copy_id, 640, 480, 1280), 0) << "released";
  EXPECT_EQ(host.status().failed, 0u);
  host.stop();
  EXPECT_EQ(host.status().failed, 0u);
}

// A display copy of the EFB's top-left width x height pixels that clears them to an opaque colour.
GxStream clearing_copy(u32 width, u32 height, u8 red, u8 green, u8 blue) {
  GxStream s;
  // Sizes are stored less one, and the stride in units of 32 bytes: 640 pixels give 1280 >> 5 =
  // 40, and 320 give 20. The width must be a multiple of 16 for the stride to come out whole.
  s.bp(0x49, 0).bp(0x4A, (width - 1) | (height - 1) << 10).bp(0x4B, kXfb >> 5).bp(0x4D, 2 * width >> 5);
  // Red shares its register with alpha and blue shares with green, so the three colours are spread
  // over two registers.
  s.bp(0x4E, 256).bp(0x4F, red | 0xFFu << 8).bp(0x50, blue | u32{green} << 8).bp(0x51, 0xFFFFFF);
  s.bp(0x52, 1u << 14 | 1u << 11);
  return s;
}

TEST(NativeGxFifo, PeeksSeeEveryCommandReceivedSoFar) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "GPU tests run under scripts/with-display";
  NativeGxHost host{RENDERER_LIBRARY};
  ASSERT_TRUE(host) << host.error();
  ASSERT_TRUE(host.start());
  const MorvikNativeGxApi* api = host.api();
  const auto feed = [&](const GxStream& s) { return api->fifo(s.span().data(), static_cast<u32>(s.size())); };
  u32 value = 0;
  // Covers the full 640 x 528 EFB, so every later peek has a known value. No drain follows: the
  // peek itself must bring the commands before it into effect.
  ASSERT_EQ(feed(clearing_copy(640, 528, 0x11, 0x22, 0x33)), 1u);
  // The EFB format keeps no alpha, so peeks read it as opaque.
  ASSERT_EQ(api->peek(0, 400, 300, &value), 1u);
  EXPECT_EQ(value, 0xFF112233u);
  ASSERT_EQ(api->peek(0, 639, 527, &value), 1u);
  EXPECT_EQ(value, 0xFF112233u);
  ASSERT_EQ(feed(clearing_copy(320, 240, 0xC0, 0x80, 0x40)), 1u);
  ASSERT_EQ(api->peek(0, 100, 100, &value), 1u);
  EXPECT_EQ(value, 0xFFC08040u) << "the clear since the last read";
  // Outside the 320 x 240 clear, so it keeps the first colour.
  ASSERT_EQ(api->peek(0, 400, 300, &value), 1u);
  EXPECT_EQ(value, 0xFF112233u);
  // The first column and the first row past the EFB, a kind that is not accepted, and no place for
  // the result. Each is refused without failing the session.
  EXPECT_EQ(api->peek(0, 640, 0, &value), 0u);
  EXPECT_EQ(api->peek(0, 0, 528, &value), 0u);
  EXPECT_EQ(api->peek(3, 0, 0, &value), 0u);
  EXPECT_EQ(api->peek(0, 0, 0, nullptr), 0u);
  EXPECT_EQ(host.status().failed, 0u);
  host.stop();
  EXPECT_EQ(api->peek(0, 100, 100, &value), 0u) << "no session";
}

}  // namespace
