#include <stdexcept>

#include "dsp/hle/ax.hpp"
#include "dsp/hle/ax_wii.hpp"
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
    case 0x07F88145:
    case 0x3389A79E:
    case 0x3AD3B7AC:
    case 0x3DAF59B9:
    case 0x4E8A8B21:
    case 0xE2136399: LogInfo("CRC {:08x}: AX ucode chosen", crc); return std::make_unique<AXUCode>(dsphle, crc);
    case 0x2EA36CE6:
    case 0x347112BA:
    case 0x4CC52064:
    case 0x5EF56DA3:
    case 0x7699AF32:
    case 0xADBC06BD:
    case 0xD9C4BF34:
    case 0xFA450138: LogInfo("CRC {:08x}: Wii - AXWii chosen", crc); return std::make_unique<AXWiiUCode>(dsphle, crc);
    case kNoMicrocode: return nullptr;
    default: throw std::runtime_error("Unsupported DSP HLE microcode");
  }
}

}  // namespace DSP::HLE
