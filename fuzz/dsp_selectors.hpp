// Every microcode selector the high-level DSP recognises, for the DSP fuzz targets.
#pragma once

#include <array>

#include "base/types.hpp"

namespace dsp_fuzz {

// The DSP targets take the first input byte modulo the table size as an index, build the host from
// the wii flag and boot the crc on it. Byte 50, for example, gives 50 % 46 = 4, the entry
// 0x3AD3B7AC.
struct Selector {
  u32 crc;
  bool wii;
};

// The size must change with the list: too many entries fail to compile, but missing ones are
// silently filled with crc 0. Reordering changes which selector an existing input picks.
inline constexpr std::array<Selector, 46> kSelectors{{
    // CARD, GBA
    {0x65D6CC6F, false},
    {0xDD7E72D5, false},
    // AX
    {0x07F88145, false},
    {0x3389A79E, false},
    {0x3AD3B7AC, false},
    {0x3DAF59B9, false},
    {0x4E8A8B21, false},
    {0xE2136399, false},
    // AX for Wii
    {0x2EA36CE6, true},
    {0x347112BA, true},
    {0x4CC52064, true},
    {0x5EF56DA3, true},
    {0x7699AF32, true},
    {0xADBC06BD, true},
    {0xD9C4BF34, true},
    {0xFA450138, true},
    // Zelda
    {0x24B22038, false},
    {0x267FD05A, false},
    {0x2FCDF1EC, false},
    {0x42F64AC4, false},
    {0x4BE6A5CB, false},
    {0x56D36052, false},
    {0x6BA3B3EA, false},
    {0x6C3F6F94, true},
    {0x6CA33A6D, false},
    {0x86840740, false},
    {0xB7EB9A9C, true},
    {0xD643001F, true},
    {0xDF059F68, false},
    {0xEAEB38CC, true},
    // AESnd
    {0x002E5E41, true},
    {0x008366AF, true},
    {0x078066AB, true},
    {0x2E5E4100, true},
    {0x5AD4D933, true},
    {0x84C680A9, true},
    {0xA02A6131, true},
    // ASnd
    {0x373A950E, true},
    {0x5DBF8BF1, true},
    {0x614DD145, true},
    {0x8D69A19B, true},
    {0xA81582E2, true},
    {0xBAD876EF, true},
    {0xCC2FD441, true},
    {0xDBBEEB61, true},
    {0xFA9C576F, true},
}};

}  // namespace dsp_fuzz
