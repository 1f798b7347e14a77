#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "machine/dol/dol.hpp"
#include "runtime/dispatch.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"
#include "runtime/overlay_module.hpp"
#include "runtime/random_program.hpp"

namespace sablon::testing {
namespace {

struct Outcome {
  std::vector<u8> output;
  u64 cycles;
  std::vector<u64> device_log;
  u64 misses;  // pages whose bytes no longer matched their translation: the sequences patched them
};

Outcome run(bool translated) {
  runtime::reset_native_code();
  std::ifstream in(SABLON_RANDOM_DOL, std::ios::binary);
  const std::vector<u8> file{std::istreambuf_iterator<char>(in), {}};
  std::string error;
  const auto dol = machine::parse_dol(file, machine::kWiiDolMemory, error);
  EXPECT_TRUE(dol) << error;
  CPUState cpu{};
  EXPECT_TRUE(cpu_init(&cpu, kGcnMem1Size, kGcnMem2Size));
  for (const machine::DolSection& s : dol->sections) {
    u32 available = 0;
    std::memcpy(gcn_mem_resolve(&cpu, s.address, &available), file.data() + s.file_offset, s.size);
  }
  if (translated) {
    EXPECT_TRUE(gcn_overlay_module_bind(&cpu, sablon_overlay_module()));
  }
  cpu.pc = dol->entry;
  cpu.msr = kMsrFp | kMsrPr;
  RandomDevice device;
  cpu.device_read = &RandomDevice::read;
  cpu.device_write = &RandomDevice::write;
  cpu.device_context = &device;
  Outcome outcome{run_linux_program(cpu), cpu.cycles, std::move(device.log), gcn_dispatch_stats(&cpu).misses};
  if (translated) {
    EXPECT_GT(gcn_dispatch_stats(&cpu).native_calls, 0u);
  }
  cpu_free(&cpu);
  return outcome;
}

TEST(RandomTranslated, SequencesGiveTheInterpretersStateBitForBit) {
  const Outcome interpreted = run(false);
  const Outcome translated = run(true);
  ASSERT_FALSE(interpreted.output.empty());
  EXPECT_EQ(translated.cycles, interpreted.cycles);
  // The sequences reached the devices and patched translated code.
  EXPECT_FALSE(interpreted.device_log.empty());
  EXPECT_EQ(translated.device_log, interpreted.device_log);
  EXPECT_GT(translated.misses, 0u);
  ASSERT_EQ(translated.output.size(), interpreted.output.size());
  const u32 stride = kStateRecordSize + kBufferSize;
  for (u32 offset = 0; offset < interpreted.output.size(); offset += 4) {
    ASSERT_EQ(std::memcmp(&translated.output[offset], &interpreted.output[offset], 4), 0)
        << "sequence " << offset / stride << ", byte " << offset % stride;
  }
}

}  // namespace
}  // namespace sablon::testing
