/*
 * Works out the identity and file name of a texture for replacement lookup, and keeps the palettes
 * that palette textures need for it. A palette is copied when registered under its TLUT object and
 * copied again into a slot by load_tlut, so registering anew leaves a loaded slot unchanged until
 * the next load. Hashes cover only the base level and the range of palette entries in use. The
 * palette tables have no lock, so calls that touch them must not overlap.
 */
#include "renderer/orlith/textures/replacement_names.hpp"

#include <absl/container/flat_hash_map.h>
#include <fmt/format.h>
#include <xxhash.h>

#include <algorithm>
#include <array>
#include <vector>

#include "base/big_endian.hpp"
#include "renderer/orlith/gx/enums.hpp"
#include "renderer/orlith/gx/tex_buffer_size.hpp"

namespace orlith::gfx::texture_replacement {
namespace {

struct TlutMetadata {
  u32 byteSize = 0;
  u32 format = 0;
  u16 entryCount = 0;
  bool valid = false;
  std::vector<u8> data;
};

absl::flat_hash_map<const GXTlutObj_*, TlutMetadata> s_pendingTluts;
std::array<TlutMetadata, kTlutSlots> s_loadedTluts;

bool is_palette_format(u32 format) { return format >= 8 && format <= 10; }

// Addresses below kFirstHostAddress are not read as host pointers; they count as having no texels,
// which leaves the content hash at 0.
const u8* texel_address(const GXTexObj_& obj) {
  return reinterpret_cast<std::uintptr_t>(obj.data) >= kFirstHostAddress ? obj.data : nullptr;
}

}  // namespace

void register_tlut(const GXTlutObj_* tlut, const u8* data, u32 format, u16 entry_count) {
  if (tlut == nullptr || data == nullptr) return;
  TlutMetadata& record = s_pendingTluts[tlut];
  record.byteSize = u32{entry_count} * 2;
  record.format = format;
  record.entryCount = entry_count;
  record.valid = true;
  record.data.assign(data, data + record.byteSize);
}

void load_tlut(const GXTlutObj_* tlut, u32 slot) {
  if (slot >= kTlutSlots) return;
  const auto it = s_pendingTluts.find(tlut);
  // An object that was never registered empties the slot, so the palette loaded before it is not
  // matched any more.
  s_loadedTluts[slot] = it == s_pendingTluts.end() ? TlutMetadata{} : it->second;
}

void reset_tluts() {
  s_pendingTluts.clear();
  s_loadedTluts = {};
}

// The bytes are a view into the slot's own storage, good only until the slot is loaded again or
// the palettes are reset.
LoadedTlut loaded_tlut(u32 slot) {
  if (slot >= kTlutSlots) return {};
  const TlutMetadata& t = s_loadedTluts[slot];
  return {t.format, t.entryCount, t.valid, t.data};
}

TextureIdentity texture_identity(const GXTexObj_& obj) {
  TextureIdentity id;
  // The size fields hold the side minus one: mask, then add one, so that 1024 stays 1024.
  id.width = obj.width != 0 ? obj.width : (obj.image0 & 0x3FF) + 1;
  id.height = obj.height != 0 ? obj.height : ((obj.image0 >> 10) & 0x3FF) + 1;
  id.format = obj.format != -1 ? static_cast<u32>(obj.format) : (obj.image0 >> 20) & 0xF;
  id.palette = is_palette_format(id.format);
  id.baseLevelSize = texture_base_level_size(obj);
  const u8* data = texel_address(obj);
  if (id.baseLevelSize != 0 && data != nullptr) id.contentHash = XXH64(data, id.baseLevelSize, 0);
  return id;
}

u32 texture_base_level_size(const GXTexObj_& obj) {
  const u64 w = obj.width != 0 ? obj.width : (obj.image0 & 0x3FF) + 1;
  const u64 h = obj.height != 0 ? obj.height : ((obj.image0 >> 10) & 0x3FF) + 1;
  u64 size;
  switch (obj.format) {
    case 65: size = w * h; break;
    case 67: size = 2 * w * h; break;
    case 70: size = 4 * w * h; break;
    // Blocks of 4x4 texels take 8 bytes each, and partly covered blocks count whole: 5x5 texels
    // need 2 x 2 blocks, 32 bytes.
    case 78: size = (w + 3) / 4 * ((h + 3) / 4) * 8; break;
    default: {
      const u32 format = obj.format == -1 ? (obj.image0 >> 20) & 0xF : static_cast<u32>(obj.format);
      size = gx::tex_buffer_size(static_cast<u32>(w), static_cast<u32>(h), format, false, 0);
    }
  }
  // Zero stands for a size that does not fit 32 bits; the hashing functions then leave the texels
  // unread.
  return size > 0xFFFFFFFFu ? 0 : static_cast<u32>(size);
}

// Finds the smallest and largest index in the texels and hashes the entries from one to the other.
// Indices 3 to 10 hash 16 bytes from offset 6, so palettes that differ only outside that range
// give the same hash.
std::optional<u64> compute_referenced_tlut_hash(const GXTexObj_& obj, std::span<const u8> tlut) {
  const u8* data = texel_address(obj);
  const u32 size = texture_base_level_size(obj);
  const u32 format = obj.format != -1 ? static_cast<u32>(obj.format) : (obj.image0 >> 20) & 0xF;
  if (data == nullptr || tlut.empty() || size == 0 || !is_palette_format(format)) return std::nullopt;
  u32 smallest = 0xFFFF;
  u32 largest = 0;
  auto note = [&](u32 index) {
    smallest = std::min(smallest, index);
    largest = std::max(largest, index);
  };
  if (format == GX_TF_C4) {
    for (u32 i = 0; i < size; ++i) {
      note(data[i] >> 4);
      note(data[i] & 0xF);
    }
  } else if (format == GX_TF_C8) {
    for (u32 i = 0; i < size; ++i) note(data[i]);
  } else {
    for (u32 i = 0; i + 2 <= size; i += 2) note(sablon::load_be16(data + i) & 0x3FFF);
  }
  if (u64{largest + 1} * 2 > tlut.size()) return std::nullopt;
  return XXH64(tlut.data() + u64{smallest} * 2, u64{largest - smallest + 1} * 2, 0);
}

std::string build_texture_replacement_name(const GXTexObj_& obj) {
  const TextureIdentity id = texture_identity(obj);
  if (!id.palette) return fmt::format("tex1_{}x{}_{:016x}_{}.dds", id.width, id.height, id.contentHash, id.format);
  u64 tlut_hash = 0;
  if (obj.tlutSlot < kTlutSlots && s_loadedTluts[obj.tlutSlot].valid) {
    // A palette too short for the texels' largest index gives 0, which the name shows as sixteen
    // zeros, the same as for an empty slot.
    tlut_hash = compute_referenced_tlut_hash(obj, s_loadedTluts[obj.tlutSlot].data).value_or(0);
  }
  return fmt::format("tex1_{}x{}_{:016x}_{:016x}_{}.dds", id.width, id.height, id.contentHash, tlut_hash, id.format);
}

}  // namespace orlith::gfx::texture_replacement
