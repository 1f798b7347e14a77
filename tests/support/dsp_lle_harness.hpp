// A console around the low-level DSP reached only through the adapter's plain functions: main memory, ARAM
// and an interrupt counter behind the callbacks, a boot ROM and coefficient image written to files, and the
// boot ROM and filter microcode of our own that the tests and the benchmark run. Header-only.
#pragma once

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/adapter.hpp"
#include "dsp/hash.hpp"
#include "dsp/lle/rom_digests.hpp"
#include "dsp/tools/assembler.hpp"
#include "platform/path_text.hpp"

namespace dsp_lle_test {

inline std::vector<u16> assemble(std::string_view text) {
  DSP::DSPAssembler assembler(DSP::AssemblerSettings{});
  std::vector<u16> code;
  if (!assembler.Assemble(text, code)) return {};
  return code;
}

// Waits for a mail whose low half is the main-memory address of 256 words of code, copies them into IRAM
// and runs them.
inline constexpr std::string_view kBootRom = R"(
        ORG 0x8000
WAIT:   LR $AC0.M, @CMBH        ; mail present?
        ANDCF $AC0.M, #0x8000
        JLNZ WAIT
        LR $AX0.L, @CMBL
        SI @DSMAH, #0
        SR @DSMAL, $AX0.L
        SI @DSPA, #0
        SI @DSCR, #2            ; main memory to instruction memory
        SI @DSBL, #0x0200
        JMP 0
)";

// One output of the filter, the body of a BLOOPI that ends at LAST: four products of the samples at AR0 and
// the coefficients at AR3 summed in the product register, the 32-bit sum stored through AR2 and AR0 moved
// back to the next sample (IX0 = -3).
inline constexpr std::string_view kFilterStep = R"(
        CLRP
        NX'LD : $AX0.H, $AX1.H, @$AR0
        MADDX'LD $AX0.H, $AX1.H : $AX0.H, $AX1.H, @$AR0
        MADDX'LD $AX0.H, $AX1.H : $AX0.H, $AX1.H, @$AR0
        MADDX'LD $AX0.H, $AX1.H : $AX0.H, $AX1.H, @$AR0
        MADDX $AX0.H, $AX1.H
        MOVP $ACC0
        ADDARN $AR0, $IX0
        SRRI @$AR2, $AC0.M
LAST:   SRRI @$AR2, $AC0.L
)";

// Waits for a mail with the main-memory address A of a block: 20 samples at A, 4 coefficients at A + 0x80.
// Writes y[n] = c0 x[n] + c1 x[n+1] + c2 x[n+2] + c3 x[n+3] for n = 0..15 as 32-bit sums (high word first)
// to A + 0x100, then mails 0xDCD10000 and interrupts the CPU.
inline const std::string kFilterMicrocode = std::string(R"(
START:  LR $AC0.M, @CMBH
        ANDCF $AC0.M, #0x8000
        JLNZ START
        LR $AX0.L, @CMBL
        SI @DSMAH, #0
        SR @DSMAL, $AX0.L
        SI @DSPA, #0x0000
        SI @DSCR, #0            ; main memory to data memory
        SI @DSBL, #40
        MRR $AC0.M, $AX0.L
        ADDI $AC0.M, #0x0080
        SR @DSMAL, $AC0.M
        SI @DSPA, #0x0400
        SI @DSBL, #8
        ADDI $AC0.M, #0x0080
        MRR $AX1.L, $AC0.M      ; where the outputs go
        M0                      ; products are not doubled
        LRI $AR0, #0x0000
        LRI $AR3, #0x0400
        LRI $WR3, #3            ; AR3 walks the four coefficients round and round
        LRI $IX0, #-3
        LRI $AR2, #0x0200
FILTER: BLOOPI #16, LAST
)") + std::string(kFilterStep) + R"(        SI @DSMAH, #0
        SR @DSMAL, $AX1.L
        SI @DSPA, #0x0200
        SI @DSCR, #1            ; data memory to main memory
        SI @DSBL, #64
        SI @DMBH, #0xDCD1
        SI @DMBL, #0x0000
        SI @DIRQ, #1
        HALT
)";

inline constexpr u32 kMicrocodeAddress = 0x1000;
inline constexpr u32 kBlockAddress = 0x2000;

class Console {
 public:
  static constexpr u32 kRamSize = 0x10000;
  static constexpr u32 kAramSize = 0x10000;

  // Tests run as parallel processes, so the folder name must differ between processes too.
  Console()
      : folder_(std::filesystem::temp_directory_path() /
                ("dsp-lle-" + std::to_string(std::random_device{}()) + "-" + std::to_string(counter()++))) {}
  ~Console() {
    ferrant_dsp_adapter_destroy(adapter);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Writes the images, accepts their pair and brings the adapter up.
  bool start(std::span<const u16> rom_program, std::span<const u16> coef_words = {}) {
    std::array<u16, 4096> rom{};
    std::array<u16, 2048> coef{};
    std::copy_n(rom_program.begin(), std::min(rom_program.size(), rom.size()), rom.begin());
    std::copy_n(coef_words.begin(), std::min(coef_words.size(), coef.size()), coef.begin());
    DSP::AddAcceptedRomDigests({digest(rom), digest(coef)});
    std::filesystem::create_directories(folder_);
    write_big_endian(folder_ / "rom.bin", rom);
    write_big_endian(folder_ / "coef.bin", coef);
    adapter = ferrant_dsp_adapter_create(sablon::platform::path_to_utf8((folder_ / "rom.bin")).c_str(),
                                         sablon::platform::path_to_utf8((folder_ / "coef.bin")).c_str(), this, read_ram,
                                         write_ram, read_aram, write_aram, written, interrupt);
    return adapter != nullptr;
  }

  void put(u32 address, std::span<const u16> words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
      ram[(address + 2 * i) % kRamSize] = static_cast<u8>(words[i] >> 8);
      ram[(address + 2 * i + 1) % kRamSize] = static_cast<u8>(words[i]);
    }
  }
  std::vector<u16> get(u32 address, std::size_t count) const {
    std::vector<u16> words(count);
    for (std::size_t i = 0; i < count; ++i) {
      words[i] = static_cast<u16>(ram[(address + 2 * i) % kRamSize] << 8 | ram[(address + 2 * i + 1) % kRamSize]);
    }
    return words;
  }

  // The image files that start() wrote.
  std::filesystem::path rom_path() const { return folder_ / "rom.bin"; }
  std::filesystem::path coef_path() const { return folder_ / "coef.bin"; }

  std::vector<u8> ram = std::vector<u8>(kRamSize);
  std::vector<u8> aram = std::vector<u8>(kAramSize);
  int interrupts = 0;
  u32 bytes_reported = 0;
  FerrantDspAdapter* adapter = nullptr;

 private:
  static std::atomic<int>& counter() {
    static std::atomic<int> n{0};
    return n;
  }
  template <std::size_t N>
  static u32 digest(const std::array<u16, N>& words) {
    return Common::HashAdler32({reinterpret_cast<const u8*>(words.data()), N * 2});
  }
  template <std::size_t N>
  static void write_big_endian(const std::filesystem::path& path, const std::array<u16, N>& words) {
    std::ofstream out(path, std::ios::binary);
    for (const u16 w : words) {
      const char bytes[2] = {static_cast<char>(w >> 8), static_cast<char>(w)};
      out.write(bytes, 2);
    }
  }
  static Console& self(void* context) { return *static_cast<Console*>(context); }
  static u8 read_ram(void* c, u32 address) { return self(c).ram[address % kRamSize]; }
  static void write_ram(void* c, u32 address, u8 value) { self(c).ram[address % kRamSize] = value; }
  static u8 read_aram(void* c, u32 address) { return self(c).aram[address % kAramSize]; }
  static void write_aram(void* c, u32 address, u8 value) { self(c).aram[address % kAramSize] = value; }
  static void written(void* c, u32, u32 length) { self(c).bytes_reported += length; }
  static void interrupt(void* c) { self(c).interrupts += 1; }

  std::filesystem::path folder_;
};

}  // namespace dsp_lle_test
