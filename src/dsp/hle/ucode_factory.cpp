#include <stdexcept>

#include "dsp/hle/card_gba.hpp"
#include "dsp/hle/rom_ucode.hpp"
#include "dsp/hle/ucode.hpp"
#include "dsp/log.hpp"

namespace DSP::HLE {

std::unique_ptr<UCodeInterface> UCodeFactory(u32 crc, DSPHLE* dsphle, bool) {
  switch (crc) {
    case kRomSelector: LogInfo("Switching to ROM ucode"); return std::make_unique<ROMUCode>(dsphle, crc);
    case kInitSelector: LogInfo("Switching to INIT ucode"); return std::make_unique<INITUCode>(dsphle, crc);
    case 0x65D6CC6F: LogInfo("Switching to CARD ucode"); return std::make_unique<CARDUCode>(dsphle, crc);
    case 0xDD7E72D5: LogInfo("Switching to GBA ucode"); return std::make_unique<GBAUCode>(dsphle, crc);
    case kNoMicrocode: return nullptr;
    default: throw std::runtime_error("Unsupported DSP HLE microcode");
  }
}

}  // namespace DSP::HLE
