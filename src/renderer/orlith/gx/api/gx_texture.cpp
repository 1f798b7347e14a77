// Texture and palette objects, their loads into texture maps and palette slots, and the manual texture
// coordinate scales of the setup unit.
#include <algorithm>
#include <bit>
#include <cmath>

#include "renderer/orlith/gx/api/gx_api.hpp"
#include "renderer/orlith/gx/api/gx_mirror.hpp"
#include "renderer/orlith/gx/fifo_buffer.hpp"
#include "renderer/orlith/gx/log_modules.hpp"
#include "renderer/orlith/textures/replacement_names.hpp"

using namespace orlith::gx::api;

namespace {

// Identities handed to texture and palette objects, counting up from 1. Zero stays out of use: the
// register decoder stores id 0 for a texture whose identity it does not know, and a counter that
// has come round to 0 is how running out of ids is noticed.
u32 sNextTexObjId = 1;
u32 sNextTlutObjId = 1;

// Register numbers by texture map, one table for each register word. Maps 0 to 3 lie in the block
// at 0x80 and maps 4 to 7 in the block at 0xA0, so image0 of map 5 is register 0xA9;
// tex_register() in bp_registers.cpp undoes the same layout.
constexpr u8 GXTexMode0Ids[8] = {0x80, 0x81, 0x82, 0x83, 0xA0, 0xA1, 0xA2, 0xA3};
constexpr u8 GXTexMode1Ids[8] = {0x84, 0x85, 0x86, 0x87, 0xA4, 0xA5, 0xA6, 0xA7};
constexpr u8 GXTexImage0Ids[8] = {0x88, 0x89, 0x8A, 0x8B, 0xA8, 0xA9, 0xAA, 0xAB};
constexpr u8 GXTexImage1Ids[8] = {0x8C, 0x8D, 0x8E, 0x8F, 0xAC, 0xAD, 0xAE, 0xAF};
constexpr u8 GXTexImage2Ids[8] = {0x90, 0x91, 0x92, 0x93, 0xB0, 0xB1, 0xB2, 0xB3};
constexpr u8 GXTexImage3Ids[8] = {0x94, 0x95, 0x96, 0x97, 0xB4, 0xB5, 0xB6, 0xB7};
constexpr u8 GXTexTlutIds[8] = {0x98, 0x99, 0x9A, 0x9B, 0xB8, 0xB9, 0xBA, 0xBB};
// Turns a filter number into the three-bit code kept in mode0 bits 5-7, so filter 5 becomes 6.
// filter_code() gives 0 for numbers past the end of the table.
constexpr u32 GX2HWFiltConv[6] = {0, 4, 1, 5, 2, 6};

constexpr u16 kPrivateLoadTexture = 0x0030;
constexpr u16 kPrivateLoadTlut = 0x0031;

u32 filter_code(u32 filter) { return filter < std::size(GX2HWFiltConv) ? GX2HWFiltConv[filter] : 0; }

// Level of detail in sixteenths, held to 0 through 10: 2.5 becomes 40 and the largest result is
// 160.
u32 lod_byte(f32 lod) { return static_cast<u32>(std::clamp(lod, 0.0f, 10.0f) * 16.0f) & 0xFF; }

// Bias in steps of 1/32 as a two's complement byte. The upper limit is 3.99 and not 4 because 4 *
// 32 = 128 would read back as -128; 3.99 gives 127, and -0.5 gives -16, stored as 0xF0.
u32 bias_byte(f32 bias) {
  f32 b = std::max(-4.0f, bias);
  if (b > 3.99f) b = 3.99f;
  return static_cast<u32>(static_cast<s32>(b * 32.0f)) & 0xFF;
}

// Resets the whole object and gives it a new id, so the LOD, filter, wrap and user data setters
// have to run after it or their values are lost.
void init_tex_obj(GXTexObj_* obj, u64 data, u16 width, u16 height, u32 format, u32 wrap_s, u32 wrap_t, u8 mipmap) {
  *obj = GXTexObj_{};
  obj->image0 = 0xFFFFFFFF;
  obj->format = static_cast<s32>(format);
  obj->flags = kTexObjDirectColor;
  obj->width = width;
  obj->height = height;
  if (sNextTexObjId == 0) orlith::gx::kGxLog.fatal("texObj ID overflow");
  obj->id = sNextTexObjId++;
  obj->generation = 1;
  // The starting minification code is 4, or 6 with mipmaps, the same codes filter_code() yields
  // for filters 1 and 5. Bit 4 selects the magnification filter the setters write for mag_filter
  // 1.
  obj->mode0 = (wrap_s & 3) | (wrap_t & 3) << 2 | 1u << 4 | (mipmap ? 6u : 4u) << 5;
  if (mipmap) {
    obj->flags = kTexObjDirectColor | kTexObjMipmapped;
    const u32 longest = std::max(width, height);
    // The top level is the whole part of log2 of the longer side, in sixteenths: 256 has bit width
    // 9, which gives 8 * 16 = 128. With both sides zero the value is -16, stored as 0xF0.
    const s32 max_lod = longest == 0 ? -16 : (static_cast<s32>(std::bit_width(longest)) - 1) * 16;
    obj->mode1 = (static_cast<u32>(max_lod) & 0xFF) << 8;
  }
  obj->data = reinterpret_cast<const u8*>(static_cast<std::uintptr_t>(data));
  // The size fields hold ten bits of size minus one, exact only up to 1024, which is why the
  // object also keeps the full width, height and format. The 0xFF on top holds the place of the
  // register number until GXLoadTexObj() fills it in.
  obj->image0 = ((u32{width} - 1) & 0x3FF) | ((u32{height} - 1) & 0x3FF) << 10 | (format & 0xF) << 20 | 0xFFu << 24;
}

}  // namespace

void GXInitTexObj(GXTexObj_* obj, u64 data, u16 width, u16 height, u32 format, u32 wrap_s, u32 wrap_t, u8 mipmap) {
  init_tex_obj(obj, data, width, height, format, wrap_s, wrap_t, mipmap);
}

void GXInitTexObjCI(GXTexObj_* obj, u64 data, u16 width, u16 height, u32 format, u32 wrap_s, u32 wrap_t, u8 mipmap,
                    u32 tlut_name) {
  init_tex_obj(obj, data, width, height, format, wrap_s, wrap_t, mipmap);
  // With this flag cleared, GXLoadTexObj() also sends the palette register of the map, built from
  // tlutSlot.
  obj->flags &= static_cast<u8>(~kTexObjDirectColor);
  obj->tlutSlot = tlut_name;
}

void GXInitTexObjLOD(GXTexObj_* obj, u32 min_filter, u32 mag_filter, f32 min_lod, f32 max_lod, f32 lod_bias,
                     u8 bias_clamp, u8 edge_lod, u32 max_aniso) {
  u32 mode0 = set_field(obj->mode0, 9, 8, bias_byte(lod_bias));
  mode0 = set_field(mode0, 4, 1, mag_filter == 1);
  mode0 = set_field(mode0, 5, 3, filter_code(min_filter));
  // The hardware bit is the inverse of the argument: edge_lod 1 stores 0 in bit 8.
  mode0 = set_field(mode0, 8, 1, (edge_lod ^ 1) & 1);
  mode0 = set_field(mode0, 17, 2, 0);
  mode0 = set_field(mode0, 19, 2, max_aniso);
  mode0 = set_field(mode0, 21, 1, bias_clamp);
  obj->mode0 = mode0;
  obj->mode1 = set_field(set_field(obj->mode1, 0, 8, lod_byte(min_lod)), 8, 8, lod_byte(max_lod));
}

void GXInitTexObjData(GXTexObj_* obj, u64 data) {
  obj->data = reinterpret_cast<const u8*>(static_cast<std::uintptr_t>(data));
  // The id stays the same and the generation moves on, so the pair tells new image data from old
  // data in the same object.
  ++obj->generation;
}

void GXInitTexObjWrapMode(GXTexObj_* obj, u32 wrap_s, u32 wrap_t) {
  obj->mode0 = set_field(set_field(obj->mode0, 0, 2, wrap_s), 2, 2, wrap_t);
}

void GXInitTexObjTlut(GXTexObj_* obj, u32 tlut_name) { obj->tlutSlot = tlut_name; }

void GXInitTexObjFilter(GXTexObj_* obj, u32 min_filter, u32 mag_filter) {
  obj->mode0 = set_field(set_field(obj->mode0, 4, 1, mag_filter == 1), 5, 3, filter_code(min_filter));
}

void GXInitTexObjMaxLOD(GXTexObj_* obj, f32 lod) { obj->mode1 = set_field(obj->mode1, 8, 8, lod_byte(lod)); }
void GXInitTexObjMinLOD(GXTexObj_* obj, f32 lod) { obj->mode1 = set_field(obj->mode1, 0, 8, lod_byte(lod)); }
void GXInitTexObjLODBias(GXTexObj_* obj, f32 bias) { obj->mode0 = set_field(obj->mode0, 9, 8, bias_byte(bias)); }
void GXInitTexObjBiasClamp(GXTexObj_* obj, u8 clamp) { obj->mode0 = set_field(obj->mode0, 21, 1, clamp); }
void GXInitTexObjEdgeLOD(GXTexObj_* obj, u8 edge_lod) { obj->mode0 = set_field(obj->mode0, 8, 1, edge_lod ^ 1); }
void GXInitTexObjMaxAniso(GXTexObj_* obj, u32 aniso) { obj->mode0 = set_field(obj->mode0, 19, 2, aniso); }
void GXInitTexObjUserData(GXTexObj_* obj, u64 user) { obj->userData = user; }
u64 GXGetTexObjUserData(const GXTexObj_* obj) { return obj->userData; }

void GXInitTlutObj(GXTlutObj_* tlut, u64 data, u32 format, u16 entries) {
  *tlut = GXTlutObj_{};
  tlut->tlutReg = format << 10;
  // Register 0x64 with a source address of zero; the real host pointer travels in the private
  // packet that GXLoadTlut() sends.
  tlut->loadReg = 0x64000000;
  tlut->numEntries = entries;
  tlut->data = reinterpret_cast<const u8*>(static_cast<std::uintptr_t>(data));
  tlut->format = format;
  if (sNextTlutObjId == 0) orlith::gx::kGxLog.fatal("tlutObj ID overflow");
  tlut->id = sNextTlutObjId++;
  tlut->generation = 1;
  orlith::gfx::texture_replacement::register_tlut(tlut, tlut->data, format, entries);
}

void GXInitTlutObjData(GXTlutObj_* tlut, u64 data) {
  tlut->data = reinterpret_cast<const u8*>(static_cast<std::uintptr_t>(data));
  ++tlut->generation;
}

// Sends the object's registers for one map, then a private packet with what the registers cannot
// hold. The register numbers depend on the map, so they are written into the object at each load.
// `map` indexes tables of eight and must be 0 to 7.
void GXLoadTexObj(GXTexObj_* obj, u32 map) {
  obj->mode0 = set_field(obj->mode0, 24, 8, GXTexMode0Ids[map]);
  obj->mode1 = set_field(obj->mode1, 24, 8, GXTexMode1Ids[map]);
  obj->image0 = set_field(obj->image0, 24, 8, GXTexImage0Ids[map]);
  obj->image3 = set_field(obj->image3, 24, 8, GXTexImage3Ids[map]);
  write_bp(obj->mode0);
  write_bp(obj->mode1);
  write_bp(obj->image0);
  write_bp(u32{GXTexImage1Ids[map]} << 24);
  write_bp(u32{GXTexImage2Ids[map]} << 24);
  write_bp(obj->image3);
  if ((obj->flags & kTexObjDirectColor) == 0) write_bp(u32{GXTexTlutIds[map]} << 24 | (obj->tlutSlot & 0xFFFFFF));
  __gx->texImage0Words[map] = obj->image0;
  __gx->texMode0Words[map] = obj->mode0;
  __gx->dirtyGroups |= kDirtySuTexRegs;
  __gx->bpWritePending = 1;
  namespace fifo = orlith::gx::fifo;
  // The packet has to follow the register writes, because decoding image0 or image3 clears the
  // data pointer, id and generation of the map.
  write_private(kPrivateLoadTexture);
  fifo::write_u8(static_cast<u8>(map));
  fifo::write_u64(reinterpret_cast<std::uintptr_t>(obj->data));
  // Size and format come from the object where it has them, since image0 would cut a width of 2048
  // down to 1024. A zero size or a format of -1 falls back to the image0 fields.
  fifo::write_u32(obj->width != 0 ? obj->width : (obj->image0 & 0x3FF) + 1);
  fifo::write_u32(obj->height != 0 ? obj->height : ((obj->image0 >> 10) & 0x3FF) + 1);
  fifo::write_u32(obj->format != -1 ? static_cast<u32>(obj->format) : (obj->image0 >> 20) & 0xF);
  fifo::write_u32(obj->tlutSlot);
  fifo::write_u8(obj->flags & kTexObjMipmapped);
  fifo::write_u32(obj->id);
  fifo::write_u32(obj->generation);
}

void GXLoadTlut(const GXTlutObj_* tlut, u32 name) {
  __GXFlushTextureState();
  // The source register goes first, because decoding the 0x65 write starts the load and reads the
  // stored 0x64 value. The entry count is packed minus one from bit 10, above the slot name.
  write_bp(tlut->loadReg);
  write_bp(0x65000000u | (((name & 0xFFF003FFu) | (static_cast<u32>(tlut->numEntries) - 1) << 10) & 0xFFFFFF));
  __GXFlushTextureState();
  orlith::gfx::texture_replacement::load_tlut(tlut, name);
  namespace fifo = orlith::gx::fifo;
  write_private(kPrivateLoadTlut);
  fifo::write_u8(static_cast<u8>(name));
  fifo::write_u64(reinterpret_cast<std::uintptr_t>(tlut->data));
  fifo::write_u32(tlut->format);
  fifo::write_u16(tlut->numEntries);
  fifo::write_u32(tlut->id);
  fifo::write_u32(tlut->generation);
}

void __GXFlushTextureState() {
  write_bp(__gx->indTexMapMaskWord);
  __gx->bpWritePending = 1;
}

void GXInvalidateTexAll() {}

void GXSetTexCoordScaleManually(u32 coord, u8 enable, u16 s_scale, u16 t_scale) {
  __gx->manualScaleMask = static_cast<u8>(set_field(__gx->manualScaleMask, coord, 1, enable));
  // Turning manual scaling off only clears the mask bit; the scale words keep their last values
  // and nothing is sent.
  if (!enable) return;
  // Scales are stored minus one, so 256 goes out as 255. Only the low 16 bits change, which keeps
  // the bias and cylinder wrap bits above them.
  __gx->texCoordScaleWordsS[coord] = set_field(__gx->texCoordScaleWordsS[coord], 0, 16, static_cast<u32>(s_scale) - 1);
  __gx->texCoordScaleWordsT[coord] = set_field(__gx->texCoordScaleWordsT[coord], 0, 16, static_cast<u32>(t_scale) - 1);
  write_bp(__gx->texCoordScaleWordsS[coord]);
  write_bp(__gx->texCoordScaleWordsT[coord]);
  __gx->bpWritePending = 1;
}

namespace {

void set_scale_bit(u32 coord, u32 bit, u8 s_enable, u8 t_enable) {
  __gx->texCoordScaleWordsS[coord] = set_field(__gx->texCoordScaleWordsS[coord], bit, 1, s_enable);
  __gx->texCoordScaleWordsT[coord] = set_field(__gx->texCoordScaleWordsT[coord], bit, 1, t_enable);
  // Without manual scaling the bit is only remembered in the mirror words. It reaches the stream
  // with the next write of those words, for instance from GXSetTexCoordScaleManually().
  if ((__gx->manualScaleMask & (1u << coord)) == 0) return;
  write_bp(__gx->texCoordScaleWordsS[coord]);
  write_bp(__gx->texCoordScaleWordsT[coord]);
  __gx->bpWritePending = 1;
}

}  // namespace

void GXSetTexCoordCylWrap(u32 coord, u8 s_enable, u8 t_enable) { set_scale_bit(coord, 17, s_enable, t_enable); }
void GXSetTexCoordBias(u32 coord, u8 s_enable, u8 t_enable) { set_scale_bit(coord, 16, s_enable, t_enable); }
