// What identifies a GX texture for replacement: its size, format, the hash of its base level and, for
// palette textures, the hash of the palette entries its texels reference. Also the palettes the game
// registers with its TLUT objects and loads into the twenty TLUT slots, from which those hashes are taken.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "base/types.hpp"
#include "renderer/orlith/gx/records.hpp"

namespace orlith::gfx::texture_replacement {

inline constexpr u32 kTlutSlots = 20;

void register_tlut(const GXTlutObj_* tlut, const u8* data, u32 format, u16 entry_count);
void load_tlut(const GXTlutObj_* tlut, u32 slot);
// Forgets every registered and loaded palette.
void reset_tluts();

struct LoadedTlut {
  u32 format = 0;
  u16 entryCount = 0;
  bool valid = false;
  std::span<const u8> bytes;
};
LoadedTlut loaded_tlut(u32 slot);

struct TextureIdentity {
  u32 width = 0;
  u32 height = 0;
  u32 format = 0;
  bool palette = false;
  u32 baseLevelSize = 0;
  u64 contentHash = 0;
};

u32 texture_base_level_size(const GXTexObj_& obj);
TextureIdentity texture_identity(const GXTexObj_& obj);
std::optional<u64> compute_referenced_tlut_hash(const GXTexObj_& obj, std::span<const u8> tlut);
std::string build_texture_replacement_name(const GXTexObj_& obj);

}  // namespace orlith::gfx::texture_replacement
