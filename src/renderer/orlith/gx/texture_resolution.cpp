/*
 * Resolves the maps a draw samples one at a time. A map whose object still matches its binding is
 * left alone; otherwise the format and the presence of an EFB copy at its address choose between
 * binding the copy, a direct upload, a GPU palette conversion and a CPU palette expansion. These
 * paths end in `bind`, which gets an empty handle when there is nothing to show. A pending cache
 * clear is taken before the static cache is searched, and the search uses the identity the frame
 * sink may have assigned.
 */
#include "renderer/orlith/gx/texture_resolution.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/gx/enum_format.hpp"
#include "renderer/orlith/gx/frame_sink.hpp"
#include "renderer/orlith/gx/guest_address.hpp"
#include "renderer/orlith/gx/state.hpp"
#include "renderer/orlith/gx/texture_cache.hpp"
#include "renderer/orlith/textures/replacement_registry.hpp"
#include "renderer/orlith/textures/texture_convert.hpp"
#include "renderer/orlith/textures/texture_objects.hpp"

namespace orlith::gx {
namespace {

constexpr u32 kTlutSlotCount = 20;

// The range test relies on the palette formats having consecutive values.
bool is_palette_format(u32 format) { return format >= GX_TF_C4 && format <= GX_TF_C14X2; }
bool resolved(const GXTexObj_& obj) { return reinterpret_cast<std::uintptr_t>(obj.data) >= kFirstHostAddress; }

// The palette layout of a TLUT, refused when the guest's two-bit field names the reserved value.
u32 palette_texture_format(u32 tlut_format) {
  if (tlut_format > GX_TL_RGB5A3) {
    throw std::runtime_error(
        fmt::format("tlut_texture_format: unsupported tlut format {}", static_cast<GXTlutFmt>(tlut_format)));
  }
  return gfx::tlut_texture_format(tlut_format);
}

// Reads the real format before the handle is moved away. An empty handle still records the object,
// so the early return in `resolve_map` also applies to a map that resolved to nothing.
void bind(u32 map, const GXTexObj_& obj, gfx::TextureHandle texture) {
  TextureBind& slot = g_gxState.boundTextures[map];
  slot.texObj = obj;
  if (!texture) {
    slot.texObj.format = static_cast<s32>(GX_TF_RGBA8);
  } else {
    slot.texObj.format = static_cast<s32>(texture->gxFormat == gfx::kNoGxFormat ? GX_TF_RGBA8_PC : texture->gxFormat);
  }
  slot.texture = std::move(texture);
}

struct Geometry {
  u32 width, height, format, levels, bytes;
};

// Uploads take the levels of objects flagged as mipmapped only: a host object whose filter alone asks for
// mipmaps may carry its first level alone. Guest textures get the flag from their filter on resolution.
Geometry geometry_of(const GXTexObj_& obj) {
  const u32 levels = (obj.flags & kTexObjMipmapped) != 0 ? trelk::texture_level_count(obj) : 1;
  return {trelk::texture_width(obj), trelk::texture_height(obj), trelk::texture_format(obj), levels,
          trelk::texture_byte_size(obj)};
}

// U: the copy the caches and replacement lookup see, with the identity the session gives guest memory.
GXTexObj_ identified_copy(const GXTexObj_& t, const Geometry& g) {
  // Identity is changed on a copy only, so the binding keeps the ids of the loaded object, which
  // `resolve_map` compares on the next draw.
  GXTexObj_ u = t;
  if (frame_sink().retail_texture(u.data, g.bytes, g.width, g.height, g.format, g.levels, &u.id, &u.generation)) {
    // An identity supplied by the sink makes the texture cacheable even if the loaded object was
    // marked as having none.
    u.flags &= static_cast<u8>(~kObjNoStableIdentity);
  }
  return u;
}

// Chooses the palette for a map. A texture without an id asks for the map's own palette first,
// while one with an id prefers its TLUT slot and falls back to the map's palette. The slot number
// is checked before it indexes the table, so 20 and above skip it. With no palette the result is
// empty and the caller binds nothing.
std::optional<GXTlutObj_> select_palette(u32 map, const GXTexObj_& t) {
  GXTlutObj_ tmem;
  if (t.id == 0 && trelk::resolve_texture_tlut(map, &tmem)) return tmem;
  if (t.tlutSlot < kTlutSlotCount && g_gxState.tlutObjs[t.tlutSlot].data != nullptr) {
    return g_gxState.tlutObjs[t.tlutSlot];
  }
  if (trelk::resolve_texture_tlut(map, &tmem)) return tmem;
  return std::nullopt;
}

// Palette entries are two bytes each, so 256 entries span 512 bytes.
std::span<const u8> palette_bytes(const GXTlutObj_& p) { return {p.data, std::size_t{p.numEntries} * 2}; }

void resolve_direct(u32 map, const GXTexObj_& t) {
  if (!resolved(t)) return bind(map, t, {});
  const Geometry g = geometry_of(t);
  // A reserved format code in the guest's image register: there are no texels to read, so nothing is bound.
  if (!gfx::is_convertible_format(g.format)) return bind(map, t, {});
  FrameSink& sink = frame_sink();
  // A texture the sink already owns for this memory is bound at once, ahead of the static cache
  // and replacements.
  if (auto owned = sink.retail_owned(t.data, g.bytes, g.width, g.height, g.format, g.levels)) {
    return bind(map, t, std::move(owned));
  }
  sink.retail_observe(t.data, g.bytes);
  const GXTexObj_ u = identified_copy(t, g);
  // Must come before the lookup: a clear carried out later would invalidate the iterator, and one
  // left pending would let a stale entry be found.
  take_static_texture_cache_clear();
  if (u.id != 0) {
    const auto it = s_textureObjectCaches.find(u.id);
    // The entry must also have palette id 0; one stored under the same id through a palette holds
    // different colours.
    if (it != s_textureObjectCaches.end() && it->second.texture && it->second.generation == u.generation &&
        it->second.tlutId == 0) {
      return bind(map, t, it->second.texture);
    }
  }
  gfx::TextureHandle x;
  // Replacements are looked up only after a cache miss, and the result is cached like an upload.
  if (auto replacement = gfx::texture_replacement::find_replacement(u)) {
    x = std::move(*replacement);
  } else {
    x = gfx::new_static_texture_2d(g.width, g.height, g.levels, g.format, {u.data, g.bytes}, false,
                                   "GX Static Texture");
  }
  // The cache gets its own copy of the handle before `bind` takes the original. An object with id
  // 0 is turned away inside the store.
  if ((u.flags & kObjNoStableIdentity) == 0) store_cached_texture(u, x, 0, 0);
  bind(map, t, std::move(x));
}

// Converts an EFB copy holding palette indexes on the GPU. The palette upload is cached by id,
// generation and format, and the converted target by source texture, size and format under that
// palette. A conversion is queued only when the copy or the palette has changed since the last
// one.
void resolve_dynamic_palette(u32 map, const GXTexObj_& t, const GXState::CopyTextureRef& copy, const GXTlutObj_& p) {
  // Runs first, so a refused layout throws before any cache entry is touched.
  const u32 layout = palette_texture_format(p.format);
  gfx::TextureHandle palette;
  if (p.id != 0) {
    const auto it = s_tlutObjectCaches.find(p.id);
    if (it != s_tlutObjectCaches.end() && it->second.texture && it->second.generation == p.generation &&
        it->second.format == p.format) {
      palette = it->second.texture;
    }
  }
  if (!palette) {
    if (p.id != 0) {
      TlutObjectCache& entry = s_tlutObjectCaches[p.id];
      // The palette's contents or layout changed, so both its GPU conversions and the static
      // textures expanded through the old colours are dropped before the new upload is stored.
      entry.dynamicPalettes.clear();
      for (u32 dependent : entry.dependents) s_textureObjectCaches.erase(dependent);
      entry.dependents.clear();
    }
    // A load's count reaches 32752 entries, past what a device may hold in one row; indexes beyond the
    // row read zero in the conversion, as indexes past a short palette do.
    const u32 max_side = gfx::max_texture_side();
    // With a limit of 8192, a load of 32752 entries uploads 8192 of them, 16384 bytes. A reported
    // side of 0 applies no limit.
    const u32 entries = max_side != 0 ? std::min<u32>(p.numEntries, max_side) : p.numEntries;
    palette =
        gfx::new_static_texture_2d(entries, 1, 1, layout, {p.data, std::size_t{entries} * 2}, true, "Loaded TLUT");
    if (p.id != 0) {
      TlutObjectCache& entry = s_tlutObjectCaches[p.id];
      entry.texture = palette;
      entry.generation = p.generation;
      entry.format = p.format;
    }
  }
  // flat_hash_map moves its elements when it grows, so this reference and `target` below must not
  // be held across an insert into their maps.
  TlutObjectCache& entry = s_tlutObjectCaches[p.id];
  const u32 format = trelk::texture_format(t);
  DynamicPaletteEntry& target = entry.dynamicPalettes[DynamicPaletteKey{copy.texture.get(), trelk::texture_width(t),
                                                                        trelk::texture_height(t), format}];
  if (!target.texture) {
    // The target takes the size of the copy's texture, not of the guest's texture object; the two
    // can differ.
    target.texture = gfx::new_conv_texture(copy.texture->size.width, copy.texture->size.height, GX_TF_RGBA8,
                                           "GX Dynamic Palette Texture");
  }
  // A new target starts with count 0 and generation 0, so a first copy with count 1 is converted.
  // When the count goes from 3 to 4, the same target is converted again; while both numbers hold,
  // it is reused as it is.
  if (copy.count != target.sourceCount || p.generation != target.tlutGeneration) {
    gfx::tex_palette_conv::ConvRequest request;
    request.variant = format == GX_TF_C4 ? 2 : 1;
    request.indexTexture = copy.texture;
    request.target = target.texture;
    request.tlutTexture = palette;
    gfx::queue_palette_conv(std::move(request));
    target.sourceCount = copy.count;
    target.tlutGeneration = p.generation;
  }
  bind(map, t, target.texture);
}

void resolve_static_palette(u32 map, const GXTexObj_& t, const GXTlutObj_& p) {
  // Called only for its exception: a reserved layout has to be refused before the texels are
  // expanded.
  palette_texture_format(p.format);
  const Geometry g = geometry_of(t);
  FrameSink& sink = frame_sink();
  sink.retail_observe(t.data, g.bytes);
  const GXTexObj_ u = identified_copy(t, g);
  take_static_texture_cache_clear();
  if (u.id != 0) {
    const auto it = s_textureObjectCaches.find(u.id);
    // The colours depend on both objects, so a hit needs the texture's generation and the
    // palette's id, generation and layout to match. A new palette over unchanged indexes is
    // therefore a miss.
    if (it != s_textureObjectCaches.end() && it->second.texture && it->second.generation == u.generation &&
        it->second.tlutId == p.id && it->second.tlutGeneration == p.generation && it->second.tlutFormat == p.format) {
      return bind(map, t, it->second.texture);
    }
  }
  gfx::TextureHandle x;
  if (auto replacement = gfx::texture_replacement::find_replacement(u, p)) {
    x = std::move(*replacement);
  } else {
    const gfx::ConvertedTexture colors = gfx::convert_texture_palette(
        g.format, g.width, g.height, g.levels, {u.data, g.bytes}, p.format, p.numEntries, palette_bytes(p));
    // An expansion that yields no data binds nothing and is not cached.
    if (colors.data.empty()) return bind(map, t, {});
    x = gfx::new_static_texture_2d(g.width, g.height, g.levels, GX_TF_RGBA8_PC,
                                   {colors.data.data(), colors.data.size()}, false, "GX Static Palette Texture");
    // The upload sees only expanded colours, so the converter's verdict on the levels is carried
    // over here; a replacement does not pass through this line.
    x->hasArbitraryMips = colors.hasArbitraryMips;
  }
  // Both objects need a stable identity, since a later hit is judged by the ids and generations of
  // the two.
  if ((u.flags & kObjNoStableIdentity) == 0 && (p.flags & kObjNoStableIdentity) == 0) {
    store_cached_texture(u, x, p.id, p.generation, p.format);
  }
  bind(map, t, std::move(x));
}

void resolve_map(u32 map) {
  // Address resolution works on a copy, which keeps it from changing the loaded object in the GX
  // state.
  GXTexObj_ t = g_gxState.texObjs[map];
  trelk::resolve_texture_data(t);
  const GXTexObj_& bound = g_gxState.boundTextures[map].texObj;
  // The binding keeps the object it was made from, and its sampler is built from that: a new wrap, filter or
  // LOD on the same object and generation must bind again (the caches still give the same texture).
  if (t.id != 0 && t.id == bound.id && t.generation == bound.generation && t.mode0 == bound.mode0 &&
      t.mode1 == bound.mode1) {
    return;
  }
  const bool palette = is_palette_format(trelk::texture_format(t));
  const auto copy = g_gxState.copyTexturesByPointer.find(t.data);
  const bool has_copy = copy != g_gxState.copyTexturesByPointer.end();
  // An EFB copy at this address takes precedence over the guest bytes there, and a format without
  // a palette can bind it directly.
  if (has_copy && !palette) return bind(map, t, copy->second.texture);
  if (!palette) return resolve_direct(map, t);
  const auto p = select_palette(map, t);
  if (!p) return bind(map, t, {});
  // This comes before the host address check because the indexes are read from the copy's texture,
  // not through `t.data`.
  if (has_copy) {
    if (!copy->second.texture) return bind(map, t, {});
    return resolve_dynamic_palette(map, t, copy->second, *p);
  }
  if (!resolved(t)) return bind(map, t, {});
  resolve_static_palette(map, t, *p);
}

}  // namespace

void resolve_sampled_textures(const ShaderInfo& info) {
  for (u32 map = 0; map < 8; ++map) {
    // A map the shader does not sample keeps its earlier binding.
    if (info.sampledTextures & (1u << map)) resolve_map(map);
  }
}

}  // namespace orlith::gx
