// The one door from GX command streams into guest memory: a resolver function that the library
// interface installs while a native GX session is live, plus the texture geometry and lookups that
// sampled-texture resolution builds on.
#pragma once

#include "base/types.hpp"
#include "renderer/orlith/gx/records.hpp"

namespace orlith::gx::trelk {

enum class AddressSpace : u32 { DisplayList = 0, Physical = 2 };
enum class ResourceKind : u32 { DisplayList = 2, Array = 3, Texture = 4, Tlut = 5, CopyDestination = 6 };

// Fills the host pointer of the first byte and the number of bytes readable from there (at least
// `size`); returns false when the range is not guest memory.
using GuestAddressResolver = bool (*)(void* context, u32 address, u32 size, AddressSpace space, ResourceKind kind,
                                      const u8** host, u32* available);

void set_guest_address_resolver(GuestAddressResolver resolver, void* context);
void clear_guest_address_resolver();

bool resolve_guest_address(u32 address, u32 size, AddressSpace space, ResourceKind kind, const u8** host,
                           u32* available);

// Texture geometry of an object: explicit fields first, else the image word.
u32 texture_width(const GXTexObj_& obj);
u32 texture_height(const GXTexObj_& obj);
u32 texture_format(const GXTexObj_& obj);
bool texture_mipmapped(const GXTexObj_& obj);
// Levels the object samples: the whole part of its maximum LOD plus one when mipmapped, never more
// than the full chain of its size allows.
u32 texture_level_count(const GXTexObj_& obj);

u32 texture_byte_size(const GXTexObj_& obj);
bool resolve_texture_data(GXTexObj_& obj);
bool resolve_texture_tlut(u32 map, GXTlutObj_* out);

}  // namespace orlith::gx::trelk
