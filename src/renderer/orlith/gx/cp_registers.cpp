// CP register writes: the vertex descriptor, the vertex attribute formats of the eight vertex formats,
// and the array bases and strides.
#include "base/bit_field.hpp"
#include "renderer/orlith/gx/command_processor.hpp"
#include "renderer/orlith/gx/guest_address.hpp"
#include "renderer/orlith/gx/log_modules.hpp"

namespace orlith::gx::fifo {
namespace {

using sablon::BitField;

// Several of these are the first register of a group: the low bits of a VAT register select the
// vertex format, and those of an array register select the attribute. Writing 0x73 therefore sets
// part A of format 3.
constexpr u8 kMatrixIndexA = 0x30;
constexpr u8 kVcdLow = 0x50;
constexpr u8 kVcdHigh = 0x60;
constexpr u8 kVatA = 0x70;
constexpr u8 kVatB = 0x80;
constexpr u8 kVatC = 0x90;
constexpr u8 kArrayBase = 0xA0;
constexpr u8 kArrayStride = 0xB0;
constexpr u8 kFirstMirrored = 0xA0;

// A register listed here may skip a write that repeats its last value. Matrix index A is left out,
// so each write to it flushes the batch and is applied.
bool is_mirrored(u8 reg) {
  return reg == kVcdLow || reg == kVcdHigh || (reg >= kVatA && reg < 0x98) || reg >= kFirstMirrored;
}
bool changes_layout(u8 reg) { return reg == kVcdLow || reg == kVcdHigh || (reg >= kVatA && reg < 0x98); }

void set_fmt(u32 format, u32 attr, u32 cnt, u32 type, u32 frac) {
  g_gxState.vtxFmts[format][attr] = VtxAttrFmt{cnt, type, static_cast<u8>(frac)};
}

template <unsigned Pos, unsigned Bits>
u32 bits(u32 value) {
  return BitField<Pos, Bits>::get(value);
}

// Bit 0 and the eight bits after it are one-bit flags for the matrix indices; from bit 9 on each
// attribute takes two bits. For example, 0x2200 sets position and color 0 to 1 and leaves the rest
// at 0.
void apply_vcd_low(u32 v) {
  auto& desc = g_gxState.vtxDescs;
  desc[GX_VA_PNMTXIDX] = bits<0, 1>(v);
  for (u32 t = 0; t < 8; ++t) desc[GX_VA_TEX0MTXIDX + t] = (v >> (1 + t)) & 1;
  desc[GX_VA_POS] = bits<9, 2>(v);
  desc[GX_VA_NRM] = bits<11, 2>(v);
  desc[GX_VA_CLR0] = bits<13, 2>(v);
  desc[GX_VA_CLR1] = bits<15, 2>(v);
}

// Each texture coordinate takes two bits, lowest first: 0x0D gives TEX0 the value 1, TEX1 the
// value 3 and the others 0.
void apply_vcd_high(u32 v) {
  for (u32 t = 0; t < 8; ++t) g_gxState.vtxDescs[GX_VA_TEX0 + t] = (v >> (2 * t)) & 3;
}

// The register has no fraction bits for normals, so the fraction follows from the component type:
// 64 means 1.0 in the 8-bit types, 16384 in the 16-bit ones, and other types are not scaled.
u32 normal_frac(u32 type) { return type <= 1 ? 6 : type <= 3 ? 14 : 0; }

void apply_vat_a(u32 f, u32 v) {
  set_fmt(f, GX_VA_POS, bits<0, 1>(v), bits<1, 3>(v), bits<4, 5>(v));
  const u32 normal_type = bits<10, 3>(v);
  // Bit 31 overrides the count in bit 9 and makes an indexed normal carry three indices, which
  // changes the vertex size.
  const u32 normal_cnt = (v & 0x80000000u) ? GX_NRM_NBT3 : bits<9, 1>(v);
  set_fmt(f, GX_VA_NRM, normal_cnt, normal_type, normal_frac(normal_type));
  set_fmt(f, GX_VA_CLR0, bits<13, 1>(v), bits<14, 3>(v), 0);
  set_fmt(f, GX_VA_CLR1, bits<17, 1>(v), bits<18, 3>(v), 0);
  set_fmt(f, GX_VA_TEX0, bits<21, 1>(v), bits<22, 3>(v), bits<25, 5>(v));
}

void apply_vat_b(u32 f, u32 v) {
  set_fmt(f, GX_VA_TEX1, bits<0, 1>(v), bits<1, 3>(v), bits<4, 5>(v));
  set_fmt(f, GX_VA_TEX2, bits<9, 1>(v), bits<10, 3>(v), bits<13, 5>(v));
  set_fmt(f, GX_VA_TEX3, bits<18, 1>(v), bits<19, 3>(v), bits<22, 5>(v));
  // The format of TEX4 is split over two registers. Only count and type are written here, so a
  // fraction already set through part C survives, whichever part arrives first.
  auto& tex4 = g_gxState.vtxFmts[f][GX_VA_TEX4];
  tex4.cnt = bits<27, 1>(v);
  tex4.type = bits<28, 3>(v);
}

void apply_vat_c(u32 f, u32 v) {
  g_gxState.vtxFmts[f][GX_VA_TEX4].frac = static_cast<u8>(bits<0, 5>(v));
  set_fmt(f, GX_VA_TEX5, bits<5, 1>(v), bits<6, 3>(v), bits<9, 5>(v));
  set_fmt(f, GX_VA_TEX6, bits<14, 1>(v), bits<15, 3>(v), bits<18, 5>(v));
  set_fmt(f, GX_VA_TEX7, bits<23, 1>(v), bits<24, 3>(v), bits<27, 5>(v));
}

// On success the array takes the host pointer and the number of bytes available there, which later
// caps how much a draw stages. When the address does not resolve, the array keeps its previous
// binding.
void apply_array_base(u32 attr, u32 physical) {
  const u8* host = nullptr;
  u32 available = 0;
  if (!trelk::resolve_guest_address(physical, 1, trelk::AddressSpace::Physical, trelk::ResourceKind::Array, &host,
                                    &available)) {
    kFifoLog.error("Unable to resolve CP_REG_ARRAYBASE_ID attr={} physical=0x{:08X}", attr, physical);
    return;
  }
  VertexArray& array = g_gxState.arrays[attr];
  if (array.data == host && array.size == available && !array.littleEndian) return;
  array.data = host;
  array.size = available;
  array.littleEndian = false;
  // The staged copy holds bytes of the old array. Without this reset, stage_arrays would reuse it
  // for the new one.
  array.cachedRange = {};
  g_gxState.stateDirty = true;
}

// The staged range survives a new stride, since it is a plain copy from the array base; a draw
// that now reads further stages again by its extent.
void apply_array_stride(u32 attr, u32 value) {
  VertexArray& array = g_gxState.arrays[attr];
  const u8 stride = static_cast<u8>(value & 0xFF);
  if (array.stride == stride) return;
  array.stride = stride;
  g_gxState.stateDirty = true;
}

}  // namespace

void handle_cp(u8 reg, u32 value) {
  if (!is_mirrored(reg)) {
    machine_flush_batch();
    if (reg == kMatrixIndexA) {
      // The index counts matrix rows, three to a position matrix, so 30 selects matrix 10.
      g_gxState.currentPosMatrix = (value & 0x3F) / 3;
      g_gxState.stateDirty = true;
    }
    return;
  }
  // The valid flag is needed because the mirror starts at zero: without it, a first write of 0
  // would pass for a repeat and be dropped.
  if (machine_mirrors.cpValid[reg] && machine_mirrors.cp[reg] == value) return;
  machine_mirrors.cp[reg] = value;
  machine_mirrors.cpValid[reg] = 1;
  // Vertices already batched belong to the old register values, so they must be flushed before
  // anything below changes the state.
  machine_flush_batch();
  if (changes_layout(reg)) {
    invalidate_vertex_plans();
    // Forces vertex_size to compute again, as its remembered size was based on the old descriptor
    // or formats.
    g_gxState.lastVtxFmt = kNoVertexFormat;
    g_gxState.stateDirty = true;
  }
  if (reg == kVcdLow) {
    apply_vcd_low(value);
  } else if (reg == kVcdHigh) {
    apply_vcd_high(value);
  } else if (reg >= kVatA && reg < kVatA + 8) {
    apply_vat_a(reg - kVatA, value);
  } else if (reg >= kVatB && reg < kVatB + 8) {
    apply_vat_b(reg - kVatB, value);
  } else if (reg >= kVatC && reg < kVatC + 8) {
    apply_vat_c(reg - kVatC, value);
  } else if (reg >= kArrayBase && reg < kArrayBase + 16) {
    apply_array_base(reg - kArrayBase + GX_VA_POS, value);
  } else if (reg >= kArrayStride && reg < kArrayStride + 16) {
    apply_array_stride(reg - kArrayStride + GX_VA_POS, value);
  }
}

}  // namespace orlith::gx::fifo
