// Speed of guest code: the same compiled workloads translated, interpreted, and under the reference
// emulator in the same run; the library workloads (C that others wrote) also against the same C built for
// the host. Prints BENCH lines: figure, measured, target, ratio (>1 is better).
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "machine/dol/dol.hpp"
#include "platform/clock.hpp"
#include "runtime/dispatch.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"
#include "runtime/overlay_module.hpp"

// The library workloads built for the host.
extern "C" unsigned int run_library_workload(unsigned int which, unsigned int rounds);

namespace {

using namespace sablon;

std::vector<u8> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

u32 symbol(const std::string& name) {
  std::ifstream in(std::string(SABLON_GUEST_DIR) + "/bench_workloads.sym");
  std::string address, label;
  while (in >> address >> label) {
    if (label == name) return static_cast<u32>(std::stoul(address, nullptr, 16));
  }
  std::fprintf(stderr, "bench_guest_code: no symbol %s\n", name.c_str());
  std::exit(1);
}

struct Run {
  double seconds;
  u64 cycles;
  u32 result;
};

// The fastest runs seen at two lengths; their difference is the time and the cycles of the rounds
// between them.
struct Span {
  Run longer{1e9, 0, 0};
  Run shorter{1e9, 0, 0};
  void add(const Run& a, const Run& b) {
    if (a.seconds < longer.seconds) longer = a;
    if (b.seconds < shorter.seconds) shorter = b;
  }
  double seconds() const { return std::max(longer.seconds - shorter.seconds, 1e-6); }
  u64 cycles() const { return longer.cycles - shorter.cycles; }
};

Run run_guest(const machine::DolImage& dol, std::span<const u8> file, u32 which, u32 rounds, bool translated) {
  runtime::reset_native_code();
  CPUState cpu{};
  cpu_init(&cpu, kGcnMem1Size, kGcnMem2Size);
  for (const machine::DolSection& s : dol.sections) {
    u32 available = 0;
    std::memcpy(gcn_mem_resolve(&cpu, s.address, &available), file.data() + s.file_offset, s.size);
  }
  const u32 io = symbol("bench_io");
  mem_write32_legacy(&cpu, io, which);
  mem_write32_legacy(&cpu, io + 4, rounds);
  cpu.host_call = [](CPUState* guest, u32) {
    guest->halt = 1;
    return true;
  };
  if (translated) gcn_overlay_module_bind(&cpu, sablon_overlay_module());
  cpu.pc = dol.entry;
  cpu.msr = 0;
  const u64 start = platform::monotonic_ns();
  // Slices as the machine's main loop gives them: device deadlines at most 15360 cycles ahead.
  while (true) {
    cpu.deadline = cpu.cycles + 15360;
    const GcnRunEnd end = gcn_run(&cpu, ~0u);
    if (end != GcnRunEnd::kDeadline) {
      if (end != GcnRunEnd::kHalt) std::fprintf(stderr, "bench_guest_code: the workload stopped at %08x\n", cpu.pc);
      break;
    }
  }
  const double seconds = static_cast<double>(platform::monotonic_ns() - start) * 1e-9;
  const Run run{seconds, cpu.cycles, mem_read32_legacy(&cpu, io + 8)};
  cpu_free(&cpu);
  return run;
}

// The reference emulator runs Linux programs only; a Windows build measures its own runs, and scripts/bench
// compares them with the Linux build's.
#ifdef SABLON_REFERENCE_PROGRAM
constexpr bool kReference = true;

double time_reference(u32 which, u32 rounds, u32& result) {
  const std::string out = std::string(SABLON_REFERENCE_PROGRAM) + ".out";
  const std::string command =
      fmt::format("qemu-ppc -cpu 750cl '{}' {} {} > '{}'", SABLON_REFERENCE_PROGRAM, which, rounds, out);
  const u64 start = platform::monotonic_ns();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "bench_guest_code: qemu-ppc (from scripts/setup) failed\n");
    std::exit(1);
  }
  const double seconds = static_cast<double>(platform::monotonic_ns() - start) * 1e-9;
  std::ifstream in(out);
  std::string text;
  in >> text;
  result = static_cast<u32>(std::stoul(text, nullptr, 16));
  return seconds;
}
#else
constexpr bool kReference = false;

double time_reference(u32, u32, u32&) { return 0; }
#endif

void bench(std::string_view figure, double measured, double target) {
  std::printf("BENCH\t%.*s\t%.2f\t%.2f\t%.2f\n", static_cast<int>(figure.size()), figure.data(), measured, target,
              measured / target);
}

// A figure for which less is better: the ratio is the target over the measurement.
void bench_at_most(std::string_view figure, double measured, double target) {
  std::printf("BENCH\t%.*s\t%.2f\t<= %.2f\t%.2f\n", static_cast<int>(figure.size()), figure.data(), measured, target,
              target / measured);
}

// A workload's translated guest cycles per second, the figure that the builds for each system share.
void bench_cycle_rate(std::string_view name, const Span& native) {
  bench(fmt::format("translated {}: guest cycles per second (M)", name),
        static_cast<double>(native.cycles()) / native.seconds() * 1e-6, 1458.0);
}

double time_host(u32 which, u32 rounds, u32& result) {
  const u64 start = platform::monotonic_ns();
  result = run_library_workload(which, rounds);
  return static_cast<double>(platform::monotonic_ns() - start) * 1e-9;
}

// A library workload: the C of others, built for the guest, for the reference and for the host. Each side
// runs its own number of rounds, sized to take a tenth of a second or so, and the figures compare the time
// of one round.
struct LibraryWorkload {
  const char* name;
  u32 which;  // as run_library_workload numbers them
  u32 translated_rounds;
  u32 reference_rounds;
  u32 host_rounds;
  double host_target;       // translated time over the host's, at most
  double reference_target;  // speed over the reference emulator, at least
};

bool bench_library(const machine::DolImage& dol, std::span<const u8> file, const LibraryWorkload& w, bool brief) {
  const u32 which = w.which + 4;
  // The brief run only checks that every side still builds, runs and agrees: one round each, no timing
  // (its figures mean nothing).
  const u32 translated_rounds = brief ? 0 : w.translated_rounds;
  const u32 reference_rounds = brief ? 0 : w.reference_rounds;
  const u32 host_rounds = brief ? 0 : w.host_rounds;
  Span native;
  double reference_longer = 1e9, reference_shorter = 1e9, host_longer = 1e9, host_shorter = 1e9;
  u32 reference_result = 0, host_result = 0, ignored = 0;
  for (int attempt = 0; attempt < (brief ? 1 : 5); ++attempt) {
    const Run longer = run_guest(dol, file, which, translated_rounds + 1, true);
    native.add(longer, brief ? longer : run_guest(dol, file, which, 1, true));
    if (kReference) {
      reference_longer = std::min(reference_longer, time_reference(which, reference_rounds + 1, reference_result));
      reference_shorter = std::min(reference_shorter, time_reference(which, 1, ignored));
    }
    host_longer = std::min(host_longer, time_host(w.which, host_rounds + 1, host_result));
    host_shorter = std::min(host_shorter, time_host(w.which, 1, ignored));
  }
  // Translated against interpreted over two rounds (one in the brief run, whose translated run serves
  // again), cycles and result, and against the reference over its rounds. The host's floating-point code
  // may round differently, so its result is not compared.
  const Run check = brief || !kReference ? native.longer : run_guest(dol, file, which, reference_rounds + 1, true);
  const Run translated = brief ? native.shorter : run_guest(dol, file, which, 2, true);
  const Run interpreted = run_guest(dol, file, which, brief ? 1 : 2, false);
  if ((kReference && check.result != reference_result) || translated.cycles != interpreted.cycles ||
      translated.result != interpreted.result) {
    std::fprintf(stderr,
                 "bench_guest_code: %s disagrees: translated %08x (%llu cycles), interpreted %08x (%llu cycles); "
                 "over the reference's rounds translated %08x, reference %08x\n",
                 w.name, translated.result, static_cast<unsigned long long>(translated.cycles), interpreted.result,
                 static_cast<unsigned long long>(interpreted.cycles), check.result, reference_result);
    return false;
  }
  const double translated_round = native.seconds() / std::max(translated_rounds, 1u);
  const double reference_round = std::max(reference_longer - reference_shorter, 1e-6) / std::max(reference_rounds, 1u);
  const double host_round = std::max(host_longer - host_shorter, 1e-9) / std::max(host_rounds, 1u);
  bench_at_most(fmt::format("translated {}: time over the host build (x)", w.name), translated_round / host_round,
                w.host_target);
  if (kReference) {
    bench(fmt::format("translated {}: speed over qemu-ppc (x)", w.name), reference_round / translated_round,
          w.reference_target);
  }
  bench_cycle_rate(w.name, native);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* refusal = runtime::overlay_processor_refusal()) {
    std::fprintf(stderr, "bench_guest_code: %s\n", refusal);
    return 1;
  }
  const bool brief = argc > 1 && std::string_view(argv[1]) == "--brief";
  std::string error;
  const auto file = read_file(std::string(SABLON_GUEST_DIR) + "/bench_workloads.dol");
  const auto dol = machine::parse_dol(file, machine::kWiiDolMemory, error);
  if (!dol) {
    std::fprintf(stderr, "bench_guest_code: %s\n", error.c_str());
    return 1;
  }
  // For profiling: `--run WHICH ROUNDS` runs one workload, translated (workloads from 4 on are the library
  // ones), and prints its result and cycles.
  if (argc == 4 && std::string_view(argv[1]) == "--run") {
    const Run run =
        run_guest(*dol, file, static_cast<u32>(std::atoi(argv[2])), static_cast<u32>(std::atoi(argv[3])), true);
    std::printf("%08x %llu cycles %.3f s\n", run.result, static_cast<unsigned long long>(run.cycles), run.seconds);
    return 0;
  }
  struct Workload {
    const char* name;
    u32 which;
    u32 rounds;
    double target;  // speed over the reference emulator, at least (1.5 for every workload, or more)
  };
  const Workload workloads[] = {{"hashing", 0, 6, 1.5},
                                {"compression", 1, 6, 1.5},
                                {"calls across pages", 2, 6, 1.5},
                                {"single-precision maths", 3, 6, 4.0}};
  u64 translated_cycles = 0;
  double translated_seconds = 0;
  const u32 reference_rounds = brief ? 4 : 100;
  for (const Workload& w : workloads) {
    const u32 rounds = brief ? 1 : w.rounds;
    // The translated runs take a small part of the others' time, so they run five times as many rounds:
    // a few milliseconds of work would leave the figure to the machine's passing swings.
    const u32 native_rounds = brief ? 1 : 5 * w.rounds;
    // Each side is timed at one round and at `rounds` more, and the difference is the work: the set-up
    // around the rounds (the guest's filling of its data, binding pages, the reference's start-up) is
    // left out of both alike. The fastest of a few runs of each length counts, on a machine others share.
    Span native;
    Span interpreted;
    double reference_longer = 1e9;
    double reference_shorter = 1e9;
    u32 reference_result = 0;
    for (int attempt = 0; attempt < (brief ? 1 : 7); ++attempt) {
      native.add(run_guest(*dol, file, w.which, native_rounds + 1, true), run_guest(*dol, file, w.which, 1, true));
      interpreted.add(run_guest(*dol, file, w.which, rounds + 1, false), run_guest(*dol, file, w.which, 1, false));
      // The reference runs many more rounds still, so that the machine's noise stays small next to the work;
      // its time is scaled back to the translated rounds.
      u32 one_round_result = 0;
      if (kReference) {
        reference_longer = std::min(reference_longer, time_reference(w.which, reference_rounds + 1, reference_result));
        reference_shorter = std::min(reference_shorter, time_reference(w.which, 1, one_round_result));
      }
    }
    const double reference = std::max(reference_longer - reference_shorter, 1e-6) * native_rounds / reference_rounds;
    const Run check = kReference ? run_guest(*dol, file, w.which, reference_rounds + 1, true) : Run{};
    const Run same_length = run_guest(*dol, file, w.which, rounds + 1, true);
    if ((kReference && check.result != reference_result) || same_length.cycles != interpreted.longer.cycles ||
        same_length.result != interpreted.longer.result) {
      std::fprintf(stderr,
                   "bench_guest_code: %s disagrees: translated %08x (%llu cycles), interpreted %08x (%llu cycles); "
                   "over the reference's rounds translated %08x, reference %08x\n",
                   w.name, same_length.result, static_cast<unsigned long long>(same_length.cycles),
                   interpreted.longer.result, static_cast<unsigned long long>(interpreted.longer.cycles), check.result,
                   reference_result);
      return 1;
    }
    translated_cycles += native.cycles();
    translated_seconds += native.seconds();
    if (kReference) {
      bench(fmt::format("translated {}: speed over qemu-ppc (x)", w.name), reference / native.seconds(), w.target);
    }
    bench_cycle_rate(w.name, native);
    bench(fmt::format("interpreted {}: guest instructions per second (M)", w.name),
          static_cast<double>(interpreted.cycles()) / interpreted.seconds() * 1e-6, 100.0);
  }
  bench("translated: guest cycles per second over twice the console's 729 M (M)",
        static_cast<double>(translated_cycles) / translated_seconds * 1e-6, 1458.0);
  // The aims over the host build: 3 for 32-bit integer work, 4 for the 64-bit xxHash family (the 32-bit
  // guest does each 64-bit multiply, add and rotate in 32-bit words), 8 for single-precision work.
  const LibraryWorkload library[] = {
      {"xxHash family (XXH32, XXH64, XXH3 64 and 128)", 0, 40, 200, 1000, 4.0, 1.5},
      {"PNG encode and decode", 1, 4, 10, 20, 3.0, 1.5},
      {"JPEG encode and decode", 2, 8, 6, 100, 3.0, 1.5},
      {"quicksort of 16384 words", 3, 20, 60, 60, 3.0, 1.5},
      {"gradient noise (single precision)", 4, 4, 3, 100, 8.0, 1.5},
  };
  for (const LibraryWorkload& w : library) {
    if (!bench_library(*dol, file, w, brief)) return 1;
  }
  return 0;
}
