/*
 * Derives size, format and level count of a texture object from its explicit fields or register
 * words, and turns its guest address into a host pointer through one installed resolver. The
 * resolver and its context are file-level globals, set and cleared as a pair; while none is
 * installed, guest lookups fail. resolve_texture_data needs the geometry first, because it asks
 * the resolver for exactly that many bytes.
 */
#include "renderer/orlith/gx/guest_address.hpp"

#include <algorithm>
#include <bit>

#include "renderer/orlith/gx/state.hpp"
#include "renderer/orlith/gx/tex_buffer_size.hpp"

namespace orlith::gx::trelk {
namespace {

GuestAddressResolver g_resolve_guest_address = nullptr;
void* g_resolve_guest_user = nullptr;

constexpr u32 kMaxResolvedSide = 0xFFFF;
constexpr u32 kGuestAddressMask = 0x1FFFFFE0;

bool min_filter_uses_mips(u32 mode0) {
  const u32 filter = (mode0 >> 5) & 7;
  return filter == 1 || filter == 2 || filter == 5 || filter == 6;
}

}  // namespace

void set_guest_address_resolver(GuestAddressResolver resolver, void* context) {
  g_resolve_guest_address = resolver;
  g_resolve_guest_user = context;
}

void clear_guest_address_resolver() { set_guest_address_resolver(nullptr, nullptr); }

bool resolve_guest_address(u32 address, u32 size, AddressSpace space, ResourceKind kind, const u8** host,
                           u32* available) {
  // Outputs are cleared before the checks, so a refused call leaves a null pointer and zero bytes
  // instead of old values.
  if (host != nullptr) *host = nullptr;
  if (available == nullptr) return false;
  *available = 0;
  if (g_resolve_guest_address == nullptr || host == nullptr || size == 0) return false;
  return g_resolve_guest_address(g_resolve_guest_user, address, size, space, kind, host, available);
}

u32 texture_width(const GXTexObj_& obj) { return obj.width != 0 ? obj.width : (obj.image0 & 0x3FF) + 1; }
u32 texture_height(const GXTexObj_& obj) { return obj.height != 0 ? obj.height : ((obj.image0 >> 10) & 0x3FF) + 1; }
u32 texture_format(const GXTexObj_& obj) {
  return obj.format != -1 ? static_cast<u32>(obj.format) : (obj.image0 >> 20) & 0xF;
}
bool texture_mipmapped(const GXTexObj_& obj) {
  return (obj.flags & kTexObjMipmapped) != 0 || min_filter_uses_mips(obj.mode0);
}

u32 texture_level_count(const GXTexObj_& obj) {
  if (!texture_mipmapped(obj)) return 1;
  // The maximum LOD is in sixteenths: a field of 80 gives 80 / 16 + 1 = 6 levels. A 16 x 8 texture
  // has bit_width(16) = 5 levels in its full chain, so 5 is returned.
  const u32 requested = ((obj.mode1 >> 8) & 0xFF) / 16 + 1;
  const u32 longest = std::max({texture_width(obj), texture_height(obj), 1u});
  const u32 full_chain = static_cast<u32>(std::bit_width(longest));
  return std::min(requested, full_chain);
}

u32 texture_byte_size(const GXTexObj_& obj) {
  const u32 width = texture_width(obj);
  const u32 height = texture_height(obj);
  if (width == 0 || height == 0 || width > kMaxResolvedSide || height > kMaxResolvedSide) return 0;
  const bool mipmapped = texture_mipmapped(obj);
  const u32 levels = mipmapped ? texture_level_count(obj) : 0;
  return tex_buffer_size(width, height, texture_format(obj), mipmapped, levels);
}

bool resolve_texture_data(GXTexObj_& obj) {
  // Data at or above kFirstHostAddress is already a host pointer and is kept; lower values go
  // through the guest lookup.
  if (reinterpret_cast<std::uintptr_t>(obj.data) >= kFirstHostAddress) return true;
  if (obj.image0 == 0xFFFFFFFF) return false;
  const u32 size = texture_byte_size(obj);
  if (size == 0 || g_resolve_guest_address == nullptr) return false;
  const u8* host = nullptr;
  u32 available = 0;
  if (!g_resolve_guest_address(g_resolve_guest_user, (obj.image3 << 5) & kGuestAddressMask, size,
                               AddressSpace::Physical, ResourceKind::Texture, &host, &available)) {
    return false;
  }
  // The object is written only after the resolver succeeds, so a failed lookup leaves it
  // unchanged.
  obj.data = host;
  obj.id = 0;
  obj.generation = 0;
  obj.flags |= kObjNoStableIdentity;
  if (min_filter_uses_mips(obj.mode0)) obj.flags |= kTexObjMipmapped;
  return true;
}

bool resolve_texture_tlut(u32 map, GXTlutObj_* out) {
  if (out == nullptr || map > 7) return false;
  if (g_gxState.mapTlutBound[map] == 0) return false;
  const u32 offset = g_gxState.mapTlutTmem[map];
  if (offset > 1023) return false;
  *out = g_gxState.tmemTluts[offset];
  // The record is already copied out here, so the caller may use it only when the result is true.
  if (out->data == nullptr || out->numEntries == 0) return false;
  // The format belongs to the map's binding, so two maps can read the same TMEM entries in
  // different formats.
  out->format = g_gxState.mapTlutFormat[map];
  return true;
}

}  // namespace orlith::gx::trelk
