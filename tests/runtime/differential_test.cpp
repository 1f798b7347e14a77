/*
 * Runs generated PowerPC programs both in this runtime and under qemu-ppc, and compares the state
 * each one writes out after every sequence. A seed determines the source text, which is assembled
 * into an ELF file for the reference and a flat image for the runtime. Both outputs are arrays of
 * equal-sized records, so a difference can be traced to one sequence and printed with its source.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <tuple>

#include "base/big_endian.hpp"
#include "guest_fixture.hpp"
#include "random_program.hpp"
#include "runtime/dispatch.hpp"
#include "runtime/fpu.hpp"
#include "runtime/memory.hpp"
#include "support/tool_outputs.hpp"

namespace sablon::testing {
namespace {

// The reset comes first so that it cannot undo the image, PC or MSR set after it. The MSR enables
// floating point and selects user mode, matching a program that runs as an ordinary Linux process
// under the reference.
std::vector<u8> run_here(CPUState& cpu, const std::vector<u8>& image) {
  cpu_reset(&cpu);
  u32 available = 0;
  u8* base = gcn_mem_resolve(&cpu, kProgramBase, &available);
  std::copy(image.begin(), image.end(), base);
  cpu.pc = kProgramBase;
  cpu.msr = kMsrFp | kMsrPr;
  return run_linux_program(cpu);
}

std::vector<u8> run_reference(const std::string& elf, const std::string& directory) {
  const std::string out = directory + "/reference.out";
  // The quotes keep paths with spaces whole in the shell. A failed run is reported but does not
  // stop here; the size check in compare_records then catches missing output.
  const std::string command = "qemu-ppc -cpu 750cl '" + elf + "' > '" + out + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << "qemu-ppc (from scripts/setup) failed";
  std::ifstream in(out, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The reference model never reports a rounding that increased the magnitude (FR), and sets FX whenever
// an exception occurs, where the architecture sets it only when a sticky bit goes from 0 to 1. Both are
// checked against hand-worked values in the floating-point tests instead.
constexpr u32 kFpscrCompared = ~(kFpscrFr | kFpscrFx);
// This is the top bit of CR field 1. Since FX is not compared in the FPSCR, its copy here must be
// left out as well.
constexpr u32 kCrFieldOneFx = 0x08000000;  // the record forms copy FX there

// A record holds 32 words of general registers, 32 doubles from byte 128, CR at 384, XER at 388
// and FPSCR at 396, all big-endian, followed by the memory buffer. The sizes must match first,
// because the loop indexes both outputs by the length of ours.
void compare_records(const std::vector<u8>& ours, const std::vector<u8>& reference, const std::string& source) {
  ASSERT_EQ(ours.size(), reference.size());
  const u32 stride = kStateRecordSize + kBufferSize;
  for (u32 k = 0; k * stride < ours.size(); ++k) {
    const u8* a = ours.data() + k * stride;
    const u8* b = reference.data() + k * stride;
    std::string differences;
    char line[160];
    for (u32 r = 0; r < 32; ++r) {
      // The generated code loads its registers through r1, as in lwz 31,124(1), so it holds an
      // address and not a result.
      if (r == 1) continue;
      if (load_be32(a + 4 * r) != load_be32(b + 4 * r)) {
        std::snprintf(line, sizeof line, " r%u %08x/%08x", r, load_be32(a + 4 * r), load_be32(b + 4 * r));
        differences += line;
      }
    }
    for (u32 f = 0; f < 32; ++f) {
      // Registers are compared as bits, not as doubles, so the sign of zero and the payload of a
      // NaN count, and equal NaNs match.
      if (load_be64(a + 128 + 8 * f) != load_be64(b + 128 + 8 * f)) {
        std::snprintf(line, sizeof line, " f%u %016llx/%016llx", f,
                      static_cast<unsigned long long>(load_be64(a + 128 + 8 * f)),
                      static_cast<unsigned long long>(load_be64(b + 128 + 8 * f)));
        differences += line;
      }
    }
    // FPRF is undefined after fctiw and fctiwz, and the two models leave different values there, also
    // in the CR fields that mcrfs copies FPCC to.
    const std::string marker = "record" + std::to_string(k) + "@l\n";
    // The load of r31 is the last of the register loads, so the sequence body follows it and runs
    // up to the addis. The newline in the marker keeps record1 from matching record10. These
    // strings must stay in step with what random_program emits.
    const auto start = source.find("lwz 31,124(1)\n", source.find(marker));
    const auto end = source.find("addis 1,1,1", start);
    const std::string sequence = source.substr(start, end - start);
    // The search for fctiw also finds fctiwz, which contains it.
    const bool converts = sequence.find("fctiw") != std::string::npos;
    u32 cr_compared = ~kCrFieldOneFx;
    for (auto at = sequence.find("mcrfs "); converts && at != std::string::npos; at = sequence.find("mcrfs ", at + 1)) {
      // In "mcrfs 3,4" the digit at +6 is the target CR field and ",4" at +7 names FPCC as the
      // source. Field 3 then drops out of the comparison through 0xF0000000 >> 12 = 0x000F0000.
      // Without a conversion in the sequence the loop does not run and all fields count.
      if (sequence.compare(at + 7, 2, ",4") == 0) cr_compared &= ~(0xF0000000u >> (4 * (sequence[at + 6] - '0')));
    }
    const std::tuple<const char*, u32, u32> words[] = {{"cr", 384, cr_compared}, {"xer", 388, ~0u}};
    for (auto [name, offset, mask] : words) {
      // XOR leaves a one where the two words differ, and the mask then removes the bits that are
      // not compared.
      if ((load_be32(a + offset) ^ load_be32(b + offset)) & mask) {
        std::snprintf(line, sizeof line, " %s %08x/%08x", name, load_be32(a + offset), load_be32(b + offset));
        differences += line;
      }
    }
    const u32 compared = kFpscrCompared & (converts ? ~kFpscrFprf : ~0u);
    const u32 fa = load_be32(a + 396) & compared;
    const u32 fb = load_be32(b + 396) & compared;
    if (fa != fb) {
      std::snprintf(line, sizeof line, " fpscr %08x/%08x", fa, fb);
      differences += line;
    }
    for (u32 m = 0; m < kBufferSize; m += 4) {
      if (load_be32(a + kStateRecordSize + m) != load_be32(b + kStateRecordSize + m)) {
        std::snprintf(line, sizeof line, " mem+%u %08x/%08x", m, load_be32(a + kStateRecordSize + m),
                      load_be32(b + kStateRecordSize + m));
        differences += line;
      }
    }
    if (!differences.empty()) {
      // ADD_FAILURE lets the loop go on, so one run lists every sequence that differs.
      ADD_FAILURE() << "sequence " << k << " (ours/reference):" << differences << "\n" << sequence;
    }
  }
}

class Differential : public GuestTest {
 protected:
  // Building comes before the reference run because build_program sets the ELF path that qemu-ppc
  // is given. The fixed seed makes a failure repeatable.
  void check(const RandomProgramOptions& options, u32 seed) {
    namespace fs = std::filesystem;
    // The seed and the fixture's address keep the working directories of different checks apart.
    const fs::path dir = fs::temp_directory_path() / ("sablon-differential-" + std::to_string(seed) + "-" +
                                                      std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::create_directories(dir);
    std::mt19937 random(seed);
    const std::string source = random_program(random, options);
    std::string elf;
    const auto image = tool_output("powerpc-linux-gnu-as -many, ld -static, objcopy -O binary\n" + source,
                                   [&]() -> std::optional<std::vector<u8>> {
                                     std::vector<u8> bytes;
                                     if (!build_program(source, dir.string(), elf, bytes)) return std::nullopt;
                                     return bytes;
                                   });
    ASSERT_TRUE(image) << "the cross tools (from scripts/setup) failed";
    const auto reference = tool_output("qemu-ppc -cpu 750cl\n" + source, [&]() -> std::optional<std::vector<u8>> {
      return run_reference(elf, dir.string());
    });
    ASSERT_TRUE(reference);
    const std::vector<u8> ours = run_here(cpu, *image);
    compare_records(ours, *reference, source);
    // Mismatched records still reach this cleanup, because an ASSERT in compare_records returns
    // only from that function. A failed ASSERT in this method returns earlier and leaves the
    // directory in place.
    fs::remove_all(dir);
  }
};

TEST_F(Differential, IntegerSequencesAgreeWithTheReference) {
  for (u32 seed : {1u, 2u, 3u})
    check({.sequences = 64, .length = 32, .integer = true, .floating = false, .memory = true}, seed);
}

TEST_F(Differential, FloatingPointSequencesAgreeWithTheReference) {
  for (u32 seed : {11u, 12u, 13u})
    check({.sequences = 64, .length = 24, .integer = false, .floating = true, .memory = true}, seed);
}

TEST_F(Differential, MixedSequencesAgreeWithTheReference) {
  // The kinds of instruction are not named here, so the defaults of RandomProgramOptions decide
  // the mix.
  for (u32 seed : {21u, 22u}) check({.sequences = 64, .length = 32}, seed);
}

// Calls to other pages, nested, recursing thousands deep and returning elsewhere, as ordinary user code.
TEST_F(Differential, SequencesThatCallOtherPagesAgreeWithTheReference) {
  for (u32 seed : {31u, 32u}) check({.sequences = 48, .length = 32, .floating = false, .calls = true}, seed);
}

}  // namespace
}  // namespace sablon::testing
