#include <gtest/gtest.h>

#include <array>

#include "ax_harness.hpp"

namespace {

using namespace dsp_test;

constexpr u32 kAx = 0x3389A79E;

// A table that is not a linear interpolation: every row weights the newest sample alone.
std::vector<u8> newest_tap_table() {
  std::vector<u8> image(4096, 0);
  for (int row = 0; row < 512; ++row) sablon::store_be16(&image[2 * (row * 4 + 3)], 0x4000);
  return image;
}

// One frame of a polyphase voice over a ramp; the left channel.
std::vector<s16> polyphase_frame(DspMachine& machine) {
  AxHarness ax{machine};
  for (int i = 0; i < 400; ++i) sablon::store_be16(machine.aram.get() + 2 * (0x2000 + i), static_cast<u16>(i * 40));
  Block block{DSP::HLE::kGameCubeVoice};
  block.pcm16(0x2000, 0x2000 + 399, false);
  block.words[DSP::HLE::kGameCubeVoice.resampler] = 0;
  block.set32(DSP::HLE::kGameCubeVoice.ratio, 0x10000);
  block.words[6] = 0x0001;
  block.volume(DSP::HLE::kMainLeft, 0x8000);
  ax.put_block(AxHarness::kBlocks, block);
  ax.run_list(AxHarness::gamecube_frame());
  return channel({machine.guest(AxHarness::kOutput), machine.guest(AxHarness::kOutput) + 640}, 1);
}

TEST(AxCoefficients, TheLoadedTableShapesPolyphaseVoicesAndNoTableMeansLinear) {
  const auto table = newest_tap_table();
  std::vector<s16> with_table, without_table;
  {
    DspMachine machine{false, &table};
    ASSERT_TRUE(machine.boot(kAx));
    machine.drain();
    with_table = polyphase_frame(machine);
  }
  {
    DspMachine machine{false};
    ASSERT_TRUE(machine.boot(kAx));
    machine.drain();
    without_table = polyphase_frame(machine);
  }
  // Newest tap at one half: sample k is (40 k * 0x4000) >> 15. Linear at unity: the oldest of four.
  EXPECT_EQ(with_table[10], (40 * 10 * 0x4000) >> 15);
  EXPECT_EQ(without_table[10], 40 * 7);
}

// Taps and samples at -32768 make pairs of products whose sum is 2^31, one past the signed 32-bit range.
// Every sample is -32768: taps (-32768, -32768, 32767, 32767) sum to 2^31 - 2^31 + 65536, which is 2 after
// the shift; four taps of -32768 sum to 2^32, which clamps to 32767.
TEST(AxCoefficients, ExtremeTapsSumInFullPrecision) {
  struct Case {
    std::array<s16, 4> row;
    s16 expected;
  };
  for (const Case& c : {Case{{-32768, -32768, 32767, 32767}, 2}, Case{{-32768, -32768, -32768, -32768}, 32767}}) {
    std::vector<u8> table(4096);
    for (int i = 0; i < 2048; ++i) sablon::store_be16(&table[2 * i], static_cast<u16>(c.row[i % 4]));
    DspMachine machine{false, &table};
    ASSERT_TRUE(machine.boot(kAx));
    machine.drain();
    AxHarness ax{machine};
    for (int i = 0; i < 400; ++i) sablon::store_be16(machine.aram.get() + 2 * (0x2000 + i), 0x8000);
    Block block{DSP::HLE::kGameCubeVoice};
    block.pcm16(0x2000, 0x2000 + 399, false);
    block.words[DSP::HLE::kGameCubeVoice.resampler] = 0;
    block.words[6] = 0x0001;
    block.volume(DSP::HLE::kMainLeft, 0x8000);
    ax.put_block(AxHarness::kBlocks, block);
    const auto left = channel(ax.play_gamecube_frame(), 1);
    for (int k = 3; k < 160; ++k) ASSERT_EQ(left[k], c.expected) << k;
  }
}

TEST(AxCoefficients, SnapshotsNeedTheSameTableOrNone) {
  const auto table = newest_tap_table();
  std::vector<u8> with_table, without_table;
  {
    DspMachine machine{false, &table};
    ASSERT_TRUE(machine.boot(kAx));
    machine.drain();
    with_table = machine.snapshot();
  }
  {
    DspMachine machine{false};
    ASSERT_TRUE(machine.boot(kAx));
    machine.drain();
    without_table = machine.snapshot();
    // A snapshot made with a table cannot be restored where the table is missing.
    CapturedOutput output;
    EXPECT_EQ(gcn_dsp_engine_restore(machine.engine, with_table.data(), static_cast<u32>(with_table.size())), 0);
    EXPECT_TRUE(output.contains("Could not find the DSP polyphase resampling coefficients used by the savestate."));
    EXPECT_EQ(machine.snapshot(), without_table);
    EXPECT_FALSE(machine.failed());
  }
  {
    // One made without a table drops the table of the engine it is restored into.
    DspMachine machine{false, &table};
    ASSERT_TRUE(machine.boot(kAx));
    machine.drain();
    ASSERT_EQ(gcn_dsp_engine_restore(machine.engine, without_table.data(), static_cast<u32>(without_table.size())), 1);
    EXPECT_EQ(polyphase_frame(machine)[10], 40 * 7);
  }
}

}  // namespace
