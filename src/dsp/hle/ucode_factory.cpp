/*
 * Turns a selector into a newly made microcode object. Fixed selectors and most checksums are
 * matched in the switch, while the Zelda family is recognised by its flag table, so a variant
 * added there is accepted here without another case. The checksum is passed to the constructor,
 * which lets one class serve several variants.
 */
#include <stdexcept>

#include "dsp/hle/aesnd.hpp"
#include "dsp/hle/asnd.hpp"
#include "dsp/hle/ax.hpp"
#include "dsp/hle/ax_wii.hpp"
#include "dsp/hle/card_gba.hpp"
#include "dsp/hle/rom_ucode.hpp"
#include "dsp/hle/ucode.hpp"
#include "dsp/hle/zelda.hpp"
#include "dsp/log.hpp"

namespace DSP::HLE {

// The last parameter is unnamed because the checksum alone decides, even between the AX and AXWii
// classes.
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
    case 0x002E5E41:
    case 0x008366AF:
    case 0x078066AB:
    case 0x2E5E4100:
    case 0x5AD4D933:
    case 0x84C680A9:
    case 0xA02A6131:
      LogInfo("CRC {:08x}: AESnd chosen (Homebrew)", crc);
      return std::make_unique<AESndUCode>(dsphle, crc);
    case 0x373A950E:
    case 0x5DBF8BF1:
    case 0x614DD145:
    case 0x8D69A19B:
    case 0xA81582E2:
    case 0xBAD876EF:
    case 0xCC2FD441:
    case 0xDBBEEB61:
    case 0xFA9C576F:
      LogInfo("CRC {:08x}: ASnd chosen (Homebrew)", crc);
      return std::make_unique<ASndUCode>(dsphle, crc);
    // Null is a regular result here, unlike the exception for an unknown checksum, so callers must
    // test the pointer before using it.
    case kNoMicrocode: return nullptr;
    default: break;
  }
  // Tests for the key and not for its flags, because a variant with flags 0 is valid. The
  // constructor looks in the same map, so its lookup succeeds for objects made here.
  if (UCODE_FLAGS.contains(crc)) return std::make_unique<ZeldaUCode>(dsphle, crc);
  throw std::runtime_error("Unsupported DSP HLE microcode");
}

}  // namespace DSP::HLE
