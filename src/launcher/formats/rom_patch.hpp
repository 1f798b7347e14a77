// The patch engines of fan translations and fixes: IPS, IPS32 and BPS, applied to a whole image in
// memory. Sources and patches are only read; on success `out` holds the new image, on refusal it is
// left empty. Sizes a patch declares are checked against the patch and the memory at hand: a patch
// never makes these functions throw.
#pragma once

#include <span>
#include <vector>

#include "base/types.hpp"

enum class PatchFormat : int { Unknown = 0, Ips = 1, Ips32 = 2, Bps = 3 };

PatchFormat ips_detect_format(std::span<const u8> patch);
bool ips_apply(std::span<const u8> source, std::span<const u8> patch, std::vector<u8>& out);
bool bps_apply(std::span<const u8> source, std::span<const u8> patch, std::vector<u8>& out);
// Chooses the engine by the patch's first bytes; anything unknown goes to the IPS engine, which refuses it.
bool rom_patch_apply(std::span<const u8> source, std::span<const u8> patch, std::vector<u8>& out);
