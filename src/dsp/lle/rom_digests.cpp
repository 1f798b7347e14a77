/*
 * Sorts a pair of ROM digests into accepted, outdated or unknown by searching two built-in tables
 * and a list that callers fill while the process runs. Both digests must match within the same
 * entry.
 */
#include "dsp/lle/rom_digests.hpp"

#include <algorithm>
#include <array>

namespace DSP {
namespace {

// Known good dumps and the outdated free ROM sets; neither is shipped.
constexpr std::array<RomDigestPair, 0> kAcceptedPairs{};
constexpr std::array<RomDigestPair, 0> kOutdatedPairs{};

// Created on first use, so pairs can be added even during static initialization.
std::vector<RomDigestPair>& added_pairs() {
  static std::vector<RomDigestPair> pairs;
  return pairs;
}

template <typename Pairs>
bool contains(const Pairs& pairs, u32 irom, u32 coef) {
  return std::any_of(pairs.begin(), pairs.end(),
                     [&](const RomDigestPair& p) { return p.irom == irom && p.coef == coef; });
}

}  // namespace

RomVerdict ClassifyRomDigests(u32 irom_digest, u32 coef_digest) {
  // Accepted entries are searched first, so a pair that is also listed as outdated counts as
  // accepted.
  if (contains(kAcceptedPairs, irom_digest, coef_digest) || contains(added_pairs(), irom_digest, coef_digest)) {
    return RomVerdict::Accepted;
  }
  if (contains(kOutdatedPairs, irom_digest, coef_digest)) return RomVerdict::Outdated;
  return RomVerdict::Unknown;
}

void AddAcceptedRomDigests(RomDigestPair pair) { added_pairs().push_back(pair); }
void ClearAddedRomDigests() { added_pairs().clear(); }

}  // namespace DSP
