/*
 * Runs one program file twice, once interpreted and once with its translated pages bound, and
 * checks that both runs leave the same bytes and cycle count. Each run gets its own CPU state and
 * logging device, so the two share neither memory nor log. The loader must finish before the
 * device is attached and the program started, and the results are gathered into an Outcome before
 * the CPU's memory is released.
 */
#include "random_run.hpp"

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

void load_random_dol(CPUState& cpu, const std::string& path, bool translated, bool paired) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<u8> file{std::istreambuf_iterator<char>(in), {}};
  std::string error;
  const auto dol = machine::parse_dol(file, machine::kWiiDolMemory, error);
  ASSERT_TRUE(dol) << error;
  ASSERT_TRUE(cpu_init(&cpu, kGcnMem1Size, kGcnMem2Size));
  for (const machine::DolSection& s : dol->sections) {
    u32 available = 0;
    std::memcpy(gcn_mem_resolve(&cpu, s.address, &available), file.data() + s.file_offset, s.size);
  }
  if (translated) {
    EXPECT_TRUE(gcn_overlay_module_bind(&cpu, sablon_overlay_module()));
  }
  cpu.pc = dol->entry;
  // HID2 and the GQRs, which paired work sets, are supervisor registers.
  cpu.msr = paired ? kMsrFp : kMsrFp | kMsrPr;
}

Outcome run_random_dol(const std::string& path, bool translated, bool paired) {
  runtime::reset_native_code();
  CPUState cpu{};
  load_random_dol(cpu, path, translated, paired);
  // A failed ASSERT in the loader returns only from the loader, so it has to be noticed here
  // before the program runs. The empty Outcome then fails the check for empty output in
  // expect_same_output.
  if (::testing::Test::HasFatalFailure()) return {};
  RandomDevice device;
  cpu.device_read = &RandomDevice::read;
  cpu.device_write = &RandomDevice::write;
  cpu.device_context = &device;
  std::vector<u8> output = run_linux_program(cpu);
  const GcnDispatchStats stats = gcn_dispatch_stats(&cpu);
  // The log is moved out because the device is local to this run.
  Outcome outcome{std::move(output), cpu.cycles, std::move(device.log), stats.misses, stats.native_calls};
  cpu_free(&cpu);
  return outcome;
}

void expect_wholly_translated_run_like_interpreted(const std::string& path, bool paired) {
  const Outcome interpreted = run_random_dol(path, false, paired);
  const Outcome translated = run_random_dol(path, true, paired);
  EXPECT_GT(translated.native_calls, 0u);
  EXPECT_EQ(translated.misses, 0u) << "every sequence ran translated";
  expect_same_output(translated, interpreted, paired);
}

void expect_same_output(const Outcome& translated, const Outcome& interpreted, bool paired) {
  // Two empty outputs would otherwise compare equal and pass without testing anything.
  ASSERT_FALSE(interpreted.output.empty());
  EXPECT_EQ(translated.cycles, interpreted.cycles);
  ASSERT_EQ(translated.output.size(), interpreted.output.size());
  // The stride only turns an offset into a position for the message: offset stride + 8 reads as
  // sequence 1, byte 8. A wrong `paired` would mislabel a difference, not hide it.
  const u32 stride = kStateRecordSize + kBufferSize + (paired ? kPairedRecordSize : 0);
  for (u32 offset = 0; offset < interpreted.output.size(); offset += 4) {
    ASSERT_EQ(std::memcmp(&translated.output[offset], &interpreted.output[offset], 4), 0)
        << "sequence " << offset / stride << ", byte " << offset % stride << " (the second halves from byte "
        << kStateRecordSize + kBufferSize << ")";
  }
}

}  // namespace sablon::testing
