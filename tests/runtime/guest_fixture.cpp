/*
 * Turns assembly text into guest machine code and runs it on a fresh processor for each test.
 * run_program assembles the source, load copies the bytes into guest RAM and records where they
 * end, and gcn_run is then called until the closing branch or a final exception. SetUp and
 * TearDown clear the code marks, which processors share, so that none carry over between tests.
 */
#include "guest_fixture.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "runtime/dispatch.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"
#include "support/tool_outputs.hpp"

namespace sablon::testing {

namespace {

std::vector<u8> run_assembler(const std::string& source) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("sablon-as-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                   "-" + std::to_string(reinterpret_cast<std::uintptr_t>(&source)));
  // The scope closes the stream, so the whole source is on disk before the assembler reads it.
  fs::create_directories(dir);
  {
    std::ofstream out(dir / "code.s");
    out << "  .text\n" << source << "\n";
  }
  const std::string command = "powerpc-linux-gnu-as -mbroadway -many -o '" + (dir / "code.o").string() + "' '" +
                              (dir / "code.s").string() + "' && powerpc-linux-gnu-objcopy -O binary -j .text '" +
                              (dir / "code.o").string() + "' '" + (dir / "code.bin").string() + "'";
  const int status = std::system(command.c_str());
  std::vector<u8> bytes;
  if (status == 0) {
    std::ifstream in(dir / "code.bin", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  fs::remove_all(dir);
  // A failure here does not return, so the caller still gets an empty vector.
  EXPECT_EQ(status, 0) << "the cross assembler (from scripts/setup) refused:\n" << source;
  return bytes;
}

}  // namespace

std::vector<u8> assemble(const std::string& source) {
  return tool_output("powerpc-linux-gnu-as -mbroadway -many\n" + source,
                     [&]() -> std::optional<std::vector<u8>> {
                       std::vector<u8> bytes = run_assembler(source);
                       if (bytes.empty()) return std::nullopt;
                       return bytes;
                     })
      .value_or(std::vector<u8>{});
}

void GuestTest::SetUp() {
  runtime::reset_native_code();
  ASSERT_TRUE(cpu_init(&cpu, kGcnMem1Size, kGcnMem2Size));
  cpu.msr = kMsrFp;
}

void GuestTest::TearDown() {
  cpu_free(&cpu);
  runtime::reset_native_code();
}

void GuestTest::load(u32 address, const std::vector<u8>& code) {
  u32 available = 0;
  u8* p = gcn_mem_resolve(&cpu, address, &available);
  ASSERT_NE(p, nullptr);
  ASSERT_GE(available, code.size());
  std::copy(code.begin(), code.end(), p);
  cpu.pc = address;
  code_end = address + static_cast<u32>(code.size());
}

void GuestTest::run_program(const std::string& source, u64 deadline) {
  const std::vector<u8> code = assemble(source + "\n  b .\n");
  ASSERT_FALSE(code.empty());
  load(0x80003000, code);
  cpu.deadline = deadline;
  // With a deadline of 100 the run is cut at 100, 200 and so on and resumed each time; with 0 a
  // deadline end is final.
  while (true) {
    const GcnRunEnd end = gcn_run(&cpu, code_end - 4);
    if (end == GcnRunEnd::kDeadline && deadline != 0) {
      cpu.deadline += deadline;
      continue;
    }
    if (end == GcnRunEnd::kException) {
      cpu.pending_exceptions = 0;
      // Vectors such as 0xC00 lie below the program, so the run stops there and the test can
      // inspect PC and SRR0.
      if (cpu.pc >= 0x80003000) continue;
    }
    break;
  }
}

}  // namespace sablon::testing
