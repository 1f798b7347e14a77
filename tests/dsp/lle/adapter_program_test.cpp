#include <gtest/gtest.h>

#include <vector>

#include "support/dsp_lle_harness.hpp"

namespace {

using dsp_lle_test::Console;

// The filter as plain arithmetic: 32-bit sums of products of signed 16-bit values.
std::vector<u16> reference_filter(const std::vector<u16>& x, const std::vector<u16>& c) {
  std::vector<u16> out;
  for (int n = 0; n < 16; ++n) {
    s64 sum = 0;
    for (int k = 0; k < 4; ++k) sum += s64{static_cast<s16>(x[n + k])} * static_cast<s16>(c[k]);
    out.push_back(static_cast<u16>(static_cast<u64>(sum) >> 16));
    out.push_back(static_cast<u16>(sum));
  }
  return out;
}

TEST(DspLowLevelAdapter, BootsOurRomAndRunsAFilterMicrocodeThroughThePlainFunctions) {
  const std::vector<u16> rom = dsp_lle_test::assemble(dsp_lle_test::kBootRom);
  const std::vector<u16> microcode = dsp_lle_test::assemble(dsp_lle_test::kFilterMicrocode);
  ASSERT_GT(rom.size(), 0x8000u);
  ASSERT_FALSE(microcode.empty());
  ASSERT_LE(microcode.size(), 256u);

  Console console;
  ASSERT_TRUE(console.start(std::span(rom).subspan(0x8000)));
  EXPECT_EQ(ferrant_dsp_adapter_is_hle(console.adapter), 0);
  EXPECT_EQ(ferrant_dsp_adapter_read_control(console.adapter), 0x0804);  // INIT and HALT until released
  EXPECT_EQ(ferrant_dsp_adapter_run_cycles(console.adapter, 100), 0);

  std::vector<u16> x(20);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<u16>(i * 0x0F37 + 0x8123);  // wraps into negatives
  const std::vector<u16> c{0x7FFF, 0x8000, 0x1234, 0xFEDC};
  console.put(dsp_lle_test::kMicrocodeAddress, microcode);
  console.put(dsp_lle_test::kBlockAddress, x);
  console.put(dsp_lle_test::kBlockAddress + 0x80, c);

  ferrant_dsp_adapter_write_control(console.adapter, 0);
  ferrant_dsp_adapter_write_cpu_mailbox(console.adapter, dsp_lle_test::kMicrocodeAddress);
  EXPECT_EQ(ferrant_dsp_adapter_run_cycles(console.adapter, 2000), 0);
  EXPECT_EQ(ferrant_dsp_adapter_peek_cpu_mailbox(console.adapter) >> 31, 0u);  // the ROM took its mail

  ferrant_dsp_adapter_write_cpu_mailbox(console.adapter, dsp_lle_test::kBlockAddress);
  ferrant_dsp_adapter_run_cycles(console.adapter, 5000);

  EXPECT_EQ(console.get(dsp_lle_test::kBlockAddress + 0x100, 32), reference_filter(x, c));
  EXPECT_EQ(console.bytes_reported, 64u);
  EXPECT_EQ(console.interrupts, 1);
  EXPECT_EQ(ferrant_dsp_adapter_peek_dsp_mailbox(console.adapter), 0xDCD10000u);
  EXPECT_EQ(ferrant_dsp_adapter_read_dsp_mailbox_low(console.adapter), 0x0000);
  EXPECT_EQ(ferrant_dsp_adapter_peek_dsp_mailbox(console.adapter), 0x5CD10000u);  // read: valid bit gone
  EXPECT_NE(ferrant_dsp_adapter_read_control(console.adapter) & 0x0004, 0);       // halted
}

TEST(DspLowLevelAdapter, RefusesWhatItCannotRun) {
  const std::vector<u16> rom{0x0021};
  Console console;
  EXPECT_EQ(ferrant_dsp_adapter_create(nullptr, "x", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  // A pair that nobody accepted: the images are fine in size but unknown.
  DSP::ClearAddedRomDigests();
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "dsp-lle-missing";
  EXPECT_EQ(ferrant_dsp_adapter_create((folder / "none.bin").c_str(), (folder / "none.bin").c_str(), nullptr,
                                       [](void*, u32) -> u8 { return 0; }, [](void*, u32, u8) {},
                                       [](void*, u32) -> u8 { return 0; }, [](void*, u32, u8) {}, nullptr, nullptr),
            nullptr);
  EXPECT_TRUE(console.start(rom));
  EXPECT_EQ(ferrant_dsp_adapter_save_state(console.adapter, nullptr), 0u);
}

}  // namespace
