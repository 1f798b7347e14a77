// The frame layer on a processor whose memory holds stand-in menu code at the hooked ranges, proved
// against a digest table computed from those bytes: the hook sites' work, their yields at the slice
// deadline, the failure lines of a changed byte and the counters printed at stop.
#include <gtest/gtest.h>

#include <string>

#include "base/big_endian.hpp"
#include "native/menu/menu_digests.hpp"
#include "native/menu/menu_frame.hpp"
#include "native_menu/render_mode.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"
#include "runtime/native_hooks.hpp"

namespace {

// Each test places the processor at a hook address with chosen registers, calls the frame layer's
// entry and checks where the processor ends up and what was printed. A result of 0 means the layer
// did not take the address; 1 means it did, whether it worked, yielded or refused. A refusal
// prints one line, sets halt and leaves pc at the site. SetUp must fill the proved ranges before
// computing their digests and must do both before starting the layer, since the hooks compare
// guest code with that table.
constexpr u32 kModeHolder = 0x80200000;
constexpr u32 kMode = 0x80200100;

// Reports success for every frame completion, so the layer has a provider to call.
u32 complete(u32, u32) { return 1; }

// The layer keeps pointers or state from one start to the next stop, so each test starts it in
// SetUp and stops it in TearDown before the processor's memory is freed.
struct FrameHook : ::testing::Test {
  CPUState cpu{};
  WiiMenuCodeDigests digests{};
  GcWiiNativeRenderApi render{};
  GcWiiNativeFrameApi frame{};
  WiiGxHost host{};

  void SetUp() override {
    ASSERT_TRUE(cpu_init(&cpu, kGcnMem1Size, kGcnMem2Size));
    u32 seed = 0x1234567;
    for (const WiiMenuCodeRange& range : kWiiMenuProvedRanges) {
      for (u32 i = 0; i < range.length; ++i) {
        // The u32 product wraps modulo 2^32. The byte is taken from bits 16 to 23 because the low
        // bits of such a generator repeat after very short periods.
        seed = seed * 1103515245 + 12345;
        *at(range.address + i) = static_cast<u8>(seed >> 16);
      }
    }
    // The digests describe the bytes just written; a later change to a proved range makes the
    // matching hook refuse.
    ASSERT_TRUE(wii_menu_code_digests_of(&cpu, &digests));
    render.version = 1;
    frame.version = 1;
    frame.native_frame_complete = complete;
    host.cpu = &cpu;
    host.boot_title = kWiiMenuTitle;
    host.menu_digests = &digests;
    ASSERT_TRUE(wii_menu_frame_start(&host, &render, &frame));
    // The menu's render mode.
    put_menu_render_mode(&cpu, kModeHolder, kMode);
  }
  // Stopping prints the counters, which are captured here to keep the test output quiet. Tests
  // that have already stopped the layer come through here as well, so a second stop has to be
  // harmless.
  void TearDown() override {
    ::testing::internal::CaptureStdout();
    wii_menu_frame_stop();
    ::testing::internal::GetCapturedStdout();
    sablon::runtime::reset_native_code();
    cpu_free(&cpu);
  }

  // Gives the host pointer for a guest address without checking it, so callers must pass mapped
  // addresses.
  u8* at(u32 a) {
    u32 available = 0;
    return gcn_mem_resolve(&cpu, a, &available);
  }
  // Guest memory is big-endian, so words and halfwords go through the store helpers and not
  // through a cast pointer.
  void put32(u32 a, u32 v) { sablon::store_be32(at(a), v); }
  void put16(u32 a, u16 v) { sablon::store_be16(at(a), v); }

  // The hook's result with what it printed to standard error.
  std::pair<u32, std::string> enter(u32 pc) {
    // The site is both stored in pc and passed as an argument: the hook moves pc on success, and
    // the tests compare it with the site afterwards.
    cpu.pc = pc;
    ::testing::internal::CaptureStderr();
    const u32 result = wii_menu_frame_entry(&cpu, pc);
    return {result, ::testing::internal::GetCapturedStderr()};
  }
};

// Each refused start must leave the layer stopped, or the final start with valid tables would fail
// as "already started".
TEST_F(FrameHook, StartsOnlyOnceWithATableAndVersionOneTables) {
  EXPECT_FALSE(wii_menu_frame_start(&host, &render, &frame)) << "already started";
  ::testing::internal::CaptureStdout();
  wii_menu_frame_stop();
  ::testing::internal::GetCapturedStdout();
  WiiGxHost bare = host;
  bare.menu_digests = nullptr;
  EXPECT_FALSE(wii_menu_frame_start(&bare, &render, &frame));
  frame.version = 2;
  EXPECT_FALSE(wii_menu_frame_start(&host, &render, &frame));
  frame.version = 1;
  EXPECT_FALSE(wii_menu_frame_start(&host, nullptr, &frame));
  EXPECT_TRUE(wii_menu_frame_start(&host, &render, &frame));
}

TEST_F(FrameHook, AnswersOnlyItsOwnProcessorAndKnownSites) {
  CPUState other{};
  EXPECT_EQ(wii_menu_frame_entry(&other, 0x81334328), 0u);
  EXPECT_EQ(enter(0x81334330).first, 0u) << "no site";
  // An address the layer does not take costs no cycles.
  EXPECT_EQ(cpu.cycles, 0u);
}

// A result of 1 alone does not prove that work was done. With cycles equal to the deadline the
// hook yields, leaving pc and cycles alone so that the site is entered again in the next slice.
// Without a deadline the same site advances pc by 4 and charges one cycle.
TEST_F(FrameHook, YieldsAtTheSliceDeadlineWithNothingChanged) {
  cpu.cycles = 500;
  cpu.deadline = 500;
  const auto [result, line] = enter(0x81334328);
  EXPECT_EQ(result, 1u);
  EXPECT_EQ(cpu.pc, 0x81334328u);
  EXPECT_EQ(cpu.cycles, 500u);
  EXPECT_EQ(line, "");
  cpu.deadline = 0;  // none
  EXPECT_EQ(enter(0x81334328).first, 1u);
  EXPECT_EQ(cpu.pc, 0x8133432Cu);
  EXPECT_EQ(cpu.cycles, 501u);
}

// The first and last byte of each range are flipped in turn, which shows that the digest covers
// the range to both ends. Restoring the byte must make the same site work again without restarting
// the layer, so a failed proof is not remembered.
TEST_F(FrameHook, AChangedByteInAProvedRangeStopsTheRunAndTheProofReturnsWithTheBytes) {
  struct Case {
    u32 pc;
    WiiMenuDigest range;
    const char* line;
  };
  const Case cases[] = {
      {0x81334328, kWiiMenuDigestTitleGraphics,
       "Native Menu frame unsupported: title graphics initialization identity\n"},
      {0x8133DF74, kWiiMenuDigestRenderModeSetup,
       "Native Menu frame unsupported: render-mode graphics setup identity\n"},
      {0x8133E230, kWiiMenuDigestRenderModeSetupLate,
       "Native Menu frame unsupported: render-mode graphics setup identity\n"},
      {0x8136A83C, kWiiMenuDigestNamedLayoutDraw, "Native Menu frame unsupported: named layout draw identity\n"},
      {0x813AB1E0, kWiiMenuDigestChannelSceneView,
       "Native Menu frame unsupported: channel scene view restore identity\n"},
  };
  // The render-mode sites find the mode through r31. Without it they would still refuse after the
  // code bytes are restored.
  cpu.gpr[31] = kModeHolder;
  u64 uncovered = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const WiiMenuCodeRange& range = kWiiMenuProvedRanges[c.range];
    for (const u32 offset : {0u, range.length - 1}) {
      u8& byte = *at(range.address + offset);
      byte ^= 0x40;
      // A refusal sets halt, so it is cleared before each entry to show that this entry set it.
      cpu.halt = 0;
      const auto [result, line] = enter(c.pc);
      EXPECT_EQ(result, 1u);
      EXPECT_EQ(line, c.line);
      EXPECT_EQ(cpu.halt, 1);
      EXPECT_EQ(cpu.pc, c.pc);
      EXPECT_EQ(wii_menu_frame_counters().uncovered, ++uncovered);
      // Flipping the same bit again restores the original byte, since x ^ 0x40 ^ 0x40 = x.
      byte ^= 0x40;
      cpu.halt = 0;
      EXPECT_EQ(enter(c.pc), (std::pair<u32, std::string>{1, ""}));
      EXPECT_NE(cpu.pc, c.pc);
    }
  }
}

// The hooks jump over guest set-up code, from 0x8133DF74 to 0x8133DFB0 for example, which is valid
// only while r31 leads to the expected mode. Each change below spoils one field or pointer and
// must be refused.
TEST_F(FrameHook, RenderModeSetUpIsSkippedOnlyForTheMenusMode) {
  cpu.gpr[31] = kModeHolder;
  EXPECT_EQ(enter(0x8133DF74).first, 1u);
  EXPECT_EQ(cpu.pc, 0x8133DFB0u);
  EXPECT_EQ(enter(0x8133DFE4).first, 1u);
  EXPECT_EQ(cpu.pc, 0x8133DFE8u);
  EXPECT_EQ(enter(0x8133E230).first, 1u);
  EXPECT_EQ(cpu.pc, 0x8133E26Cu);
  struct Change {
    u32 address;
    u32 value;
    bool half;
  };
  for (const Change c : {Change{kMode + 6, 480, true}, Change{kMode + 20, 0, false}, Change{kMode, 1, false},
                         Change{kModeHolder, kMode + 2, false}, Change{kModeHolder, 0, false}}) {
    // Saves the whole aligned word even for a halfword change: kMode + 6 is saved and restored as
    // the word at kMode + 4.
    const u32 before = sablon::load_be32(at(c.address & ~3u));
    c.half ? put16(c.address, static_cast<u16>(c.value)) : put32(c.address, c.value);
    cpu.halt = 0;
    EXPECT_EQ(enter(0x8133DFC0), (std::pair<u32, std::string>{1,
                                                              "Native Menu frame unsupported: render-mode "
                                                              "graphics setup mode\n"}));
    EXPECT_EQ(cpu.halt, 1);
    put32(c.address & ~3u, before);
  }
  // The holder address itself is misaligned here, while the memory behind it is intact again.
  cpu.gpr[31] = 0x80200002;
  EXPECT_EQ(enter(0x8133DFC0).second, "Native Menu frame unsupported: render-mode graphics setup mode\n");
}

// The hook carries out the guest's call itself: pc goes to the allocator and lr to the instruction
// after the site. The size is 640 * 456 * 2 = 583680 bytes.
TEST_F(FrameHook, FramebufferAllocationKeepsTheSizeAtTheGuestsAlignment) {
  cpu.gpr[27] = kModeHolder;
  cpu.gpr[3] = 583680;
  cpu.gpr[5] = 32;
  cpu.gpr[29] = 1;
  cpu.gpr[31] = 4;
  EXPECT_EQ(enter(0x8133E2D4).first, 1u);
  EXPECT_EQ(cpu.pc, 0x815F80D4u);
  EXPECT_EQ(cpu.lr, 0x8133E2D8u);
  EXPECT_EQ(cpu.gpr[3], 583680u);
  EXPECT_EQ(cpu.gpr[5], 32u);
  EXPECT_EQ(wii_menu_frame_counters().isolated_buffers, 0u);
  // r29 holds index 1, so r31 must be 4; a mismatch means that the registers do not describe one
  // buffer slot.
  cpu.gpr[31] = 0;  // not 4 x the index
  EXPECT_EQ(enter(0x8133E2D4).second, "Native Menu frame unsupported: framebuffer allocation identity/mode\n");
}

// The method is found through three loads: root pane at layout + 20, table at the root's first
// word, method at table + 20. lr stays untouched, so the method returns straight to the hook's
// caller.
TEST_F(FrameHook, LayoutDrawCallsTheRootPanesDrawMethod) {
  constexpr u32 kLayout = 0x80300000;
  constexpr u32 kRoot = 0x80310000;
  constexpr u32 kTable = 0x80320000;
  constexpr u32 kMethod = 0x81400000;
  put32(kLayout + 20, kRoot);
  put32(kRoot, kTable);
  put32(kTable + 20, kMethod);
  cpu.gpr[3] = kLayout;
  cpu.lr = 0x81234568;
  EXPECT_EQ(enter(0x8136A79C).first, 1u);
  EXPECT_EQ(cpu.pc, kMethod);
  EXPECT_EQ(cpu.gpr[3], kRoot);
  EXPECT_EQ(cpu.gpr[4], kLayout + 664);
  EXPECT_EQ(cpu.lr, 0x81234568u);
  EXPECT_EQ(cpu.cycles, 1u);

  struct Case {
    u32 layout;
    u32 root;  // r4 at the second site
    const char* line;
  };
  const Case cases[] = {
      {kLayout + 2, kRoot, "Native Menu frame unsupported: layout object\n"},
      {kLayout, 0, "Native Menu frame unsupported: layout root pane\n"},
      {kLayout, kTable, "Native Menu frame unsupported: layout pane table\n"},       // its first word is 0
      {0x81FFFF00, kRoot, "Native Menu frame unsupported: layout draw dispatch\n"},  // 664 past the end
  };
  // The second site takes the root from r4 and not from the layout. Halt is not cleared between
  // cases, and each one still prints its own line and is counted.
  for (const Case& c : cases) {
    cpu.gpr[3] = c.layout;
    cpu.gpr[4] = c.root;
    EXPECT_EQ(enter(0x8136A88C), (std::pair<u32, std::string>{1, c.line}));
  }
  EXPECT_EQ(wii_menu_frame_counters().uncovered, 4u);
}

// One entry succeeds and one fails before the stop, so the set-up and uncovered counters are 1 and
// the other counters are 0. The text is compared whole, which fixes the field names, their order
// and the line breaks.
TEST_F(FrameHook, StopPrintsTheCountersAsThreeLines) {
  cpu.gpr[31] = kModeHolder;
  enter(0x81334328);
  enter(0x8136A79C);  // layout 0: uncovered
  ::testing::internal::CaptureStdout();
  wii_menu_frame_stop();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "{\"native_menu_sdk_setup\":1,\"retired_initialization_writes\":0,\"retired_texture_binding_writes\":0,"
            "\"retired_shutdown_padding_writes\":0}\n"
            "{\"native_menu_frame\":1,\"initializers\":0,\"begins\":0,\"copies\":0,\"completions\":0,\"views\":0,"
            "\"utility_quads\":0,\"isolated_buffers\":0,\"uncovered\":1,\"failed\":0,\"scope_fifo_bytes\":0}\n"
            "{\"native_menu_transforms\":1,\"admitted\":0,\"declined\":0}\n");
  // Once stopped, the layer no longer takes even a known site.
  EXPECT_EQ(wii_menu_frame_entry(&cpu, 0x81334328), 0u) << "stopped";
}

}  // namespace
