// The boot ROM and coefficient images the low-level core accepts, by the Adler-32 digests of their bytes
// as held in memory. The program ships with no entries, so it accepts no ROM; a caller that brings its own
// images adds their pair first.
#pragma once

#include <span>
#include <vector>

#include "base/types.hpp"

namespace DSP {

struct RomDigestPair {
  u32 irom;
  u32 coef;
};

enum class RomVerdict { Accepted, Outdated, Unknown };

RomVerdict ClassifyRomDigests(u32 irom_digest, u32 coef_digest);
// Pairs accepted in addition to the built-in ones, for this process.
void AddAcceptedRomDigests(RomDigestPair pair);
void ClearAddedRomDigests();

}  // namespace DSP
