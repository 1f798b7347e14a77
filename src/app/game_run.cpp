#include "app/game_run.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <memory>

#include "ios/fs/wii_fs.hpp"
#include "machine/boot.hpp"
#include "machine/dol.hpp"
#include "machine/machine.hpp"
#include "machine/slice_loop.hpp"
#include "platform/clock.hpp"
#include "platform/file.hpp"
#include "runtime/dispatch.hpp"
#include "runtime/interpreter.hpp"
#include "runtime/native_code.hpp"

namespace sablon::app {
namespace {

// Larger than any program that fits in guest memory with its header.
constexpr u64 kMaxDolBytes = u64{kGcnMem1Size} + kGcnMem2Size + machine::kDolHeaderSize;

int start_failure(const std::string& sentence) {
  std::fprintf(stderr, "sablon-native: %s\n", sentence.c_str());
  return 2;
}

struct CpuDeleter {
  void operator()(CPUState* cpu) const {
    cpu_free(cpu);
    delete cpu;
  }
};
using CpuHandle = std::unique_ptr<CPUState, CpuDeleter>;

struct FsDeleter {
  void operator()(WiiFs* fs) const { wii_fs_unmount(fs); }
};
using FsHandle = std::unique_ptr<WiiFs, FsDeleter>;

void print_statistics(const CPUState* cpu, const WiiMachine* machine, machine::RunEnd end, int status, u64 wall_ns) {
  const GcnDispatchStats dispatch = gcn_dispatch_stats(cpu);
  std::printf(
      "{\"sablon_run\":\"end\",\"reason\":\"%s\",\"status\":%d,\"cycles\":%llu,\"pc\":\"%08x\","
      "\"translated_instructions\":%llu,\"interpreted_instructions\":%llu,\"page_binds\":%llu,"
      "\"page_misses\":%llu,\"fields\":%llu,\"ios_replies\":%llu,\"wall_ms\":%llu}\n",
      machine::run_end_name(end), status, static_cast<unsigned long long>(cpu->cycles), cpu->pc,
      static_cast<unsigned long long>(gcn_native_retired_instructions),
      static_cast<unsigned long long>(dispatch.interpreted), static_cast<unsigned long long>(dispatch.binds),
      static_cast<unsigned long long>(dispatch.misses), static_cast<unsigned long long>(machine->vi.fields),
      static_cast<unsigned long long>(machine->ios.replies), static_cast<unsigned long long>(wall_ns / 1'000'000));
  std::fflush(stdout);
}

}  // namespace

int run_game(const GameRunArgs& args) {
  const u64 started = platform::monotonic_ns();

  std::error_code error;
  const auto dol_file = platform::read_file(args.dol, error, kMaxDolBytes);
  if (!dol_file) return start_failure(fmt::format("cannot read the program {}: {}.", args.dol, error.message()));
  std::string reason;
  const auto dol = machine::parse_dol(*dol_file, {kGcnMem1Size, kGcnMem2Size}, reason);
  if (!dol) return start_failure(fmt::format("the program {} {}.", args.dol, reason));

  FsHandle fs;
  if (args.nand) {
    fs.reset(wii_fs_mount(args.nand->profile.c_str(), args.nand->uid, args.nand->gid));
    if (!fs) {
      return start_failure(fmt::format(
          "cannot mount the NAND profile {}: it is not a managed profile folder, holds a link, or cannot be set up.",
          args.nand->profile));
    }
  }

  CpuHandle cpu{new CPUState{}};
  if (!cpu_init(cpu.get(), kGcnMem1Size, kGcnMem2Size)) {
    return start_failure("cannot reserve the guest's 24 MiB MEM1 and 64 MiB MEM2.");
  }
  sablon::runtime::reset_native_code();
  machine::write_ios_low_memory(cpu.get(), args.ios_profile);
  machine::load_dol(cpu.get(), *dol, *dol_file);
  machine::enter_program(cpu.get(), dol->entry);

  auto wii = std::make_unique<WiiMachine>();
  if (!wii_machine_init(wii.get(), cpu.get())) return start_failure("cannot reserve the DSP's 16 MiB of auxiliary RAM.");
  wii->ios.file_system = fs.get();

  const machine::SliceLimits limits{args.max_cycles, args.stop_pc.value_or(~0u)};
  const machine::RunEnd end = machine::run_slices(wii.get(), limits, nullptr, nullptr);
  int status = cpu->halt ? 1 : 0;

  if (args.mem1_output) {
    if (!platform::durable_replace(*args.mem1_output, {cpu->mem1, cpu->mem1_size}, error)) {
      std::fprintf(stderr, "sablon-native: cannot write the MEM1 dump to %s: %s.\n", args.mem1_output->c_str(),
                   error.message().c_str());
      status = 2;
    }
  }
  print_statistics(cpu.get(), wii.get(), end, status, platform::monotonic_ns() - started);
  wii_machine_destroy(wii.get());
  wii.reset();
  fs.reset();
  cpu.reset();
  return status;
}

}  // namespace sablon::app
