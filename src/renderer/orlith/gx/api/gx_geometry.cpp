// Vertex descriptors, attribute formats, arrays, texture coordinate generation, line and point sizes.
#include "renderer/orlith/gx/api/gx_api.hpp"
#include "renderer/orlith/gx/api/gx_mirror.hpp"
#include "renderer/orlith/gx/fifo_buffer.hpp"

using namespace orlith::gx::api;

namespace {

// Keeps the vertex layout in the shared mirror behind __gx and turns it into register commands.
// Descriptor and format setters only edit mirror words and raise dirty bits; __GXSetVCD and
// __GXSetVAT write those words to the FIFO later. Arrays, texture coordinate generators, matrix
// indices and line or point sizes are written at once. Setters sharing a word replace just their
// own bits, so the mirror must already hold the rest of it, which GXInit arranges.
constexpr u32 kCpVcdLow = 0x50;
constexpr u32 kCpVcdHigh = 0x60;
constexpr u32 kCpVatA = 0x70;
constexpr u32 kCpVatB = 0x80;
constexpr u32 kCpVatC = 0x90;
constexpr u32 kCpMatrixIndexA = 0x30;
constexpr u32 kCpMatrixIndexB = 0x40;
constexpr u32 kCpArrayStride = 0xB0;
constexpr u32 kXfVertexSpec = 0x1008;
constexpr u32 kXfMatrixIndexA = 0x1018;
constexpr u32 kXfMatrixIndexB = 0x1019;
constexpr u32 kXfNumTexGens = 0x103F;
constexpr u32 kXfTexGen0 = 0x1040;
constexpr u32 kXfPostTexGen0 = 0x1050;
constexpr u16 kPrivateArrayFirst = 0x0010;

// Matrix-index attributes use their own number as a one-bit position, while position, colours and
// texture coordinates have two-bit fields. Normals are only recorded here, so callers must run
// update_normal_field afterwards. Attributes outside the listed ranges change nothing.
void set_desc(u32 attr, u32 type) {
  GXData& gx = *__gx;
  if (attr <= GX_VA_TEX7MTXIDX) {
    gx.vtxDescLow = set_field(gx.vtxDescLow, attr, 1, type);
  } else if (attr == GX_VA_POS) {
    gx.vtxDescLow = set_field(gx.vtxDescLow, 9, 2, type);
  } else if (attr == GX_VA_NRM || attr == GX_VA_NBT) {
    (attr == GX_VA_NRM ? gx.normalPresent : gx.nbtPresent) = type != 0;
    // A zero type leaves the stored type alone, because GX_VA_NRM and GX_VA_NBT share it: setting
    // NBT to 2 and then NRM to 0 must still leave 2 for NBT.
    if (type != 0) gx.normalAttrType = type;
  } else if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1) {
    gx.vtxDescLow = set_field(gx.vtxDescLow, attr == GX_VA_CLR0 ? 13 : 15, 2, type);
  } else if (attr >= GX_VA_TEX0 && attr <= GX_VA_TEX7) {
    // Two bits per coordinate, so GX_VA_TEX3 lands in bits 6-7.
    gx.vtxDescHigh = set_field(gx.vtxDescHigh, 2 * (attr - GX_VA_TEX0), 2, type);
  }
}

// Both normal attributes share bits 11-12, so the field is worked out from both flags once all
// descriptors are in, and is zero only when neither is present.
void update_normal_field() {
  GXData& gx = *__gx;
  gx.vtxDescLow = set_field(gx.vtxDescLow, 11, 2, (gx.normalPresent || gx.nbtPresent) ? gx.normalAttrType : 0);
}

// Spreads one attribute's count, type and fraction over the three words of format f, which must be
// below 8. set_field cuts values to their field width. The fraction is ignored for normals and
// colours.
void set_fmt(u32 f, u32 attr, u32 cnt, u32 type, u32 frac) {
  GXData& gx = *__gx;
  u32& a = gx.vtxFmtWordA[f];
  u32& b = gx.vtxFmtWordB[f];
  u32& c = gx.vtxFmtWordC[f];
  switch (attr) {
    case GX_VA_POS: a = set_field(set_field(set_field(a, 0, 1, cnt), 1, 3, type), 4, 5, frac); break;
    case GX_VA_NRM:
    case GX_VA_NBT:
      a = set_field(a, 10, 3, type);
      // The three-index form needs the count bit and bit 31 together. The other branch clears bit
      // 31, so a format can be switched back from it.
      if (cnt == GX_NRM_NBT3) {
        a = set_field(set_field(a, 9, 1, 1), 31, 1, 1);
      } else {
        a = set_field(set_field(a, 9, 1, cnt), 31, 1, 0);
      }
      break;
    case GX_VA_CLR0: a = set_field(set_field(a, 13, 1, cnt), 14, 3, type); break;
    case GX_VA_CLR1: a = set_field(set_field(a, 17, 1, cnt), 18, 3, type); break;
    case GX_VA_TEX0: a = set_field(set_field(set_field(a, 21, 1, cnt), 22, 3, type), 25, 5, frac); break;
    case GX_VA_TEX1: b = set_field(set_field(set_field(b, 0, 1, cnt), 1, 3, type), 4, 5, frac); break;
    case GX_VA_TEX2: b = set_field(set_field(set_field(b, 9, 1, cnt), 10, 3, type), 13, 5, frac); break;
    case GX_VA_TEX3: b = set_field(set_field(set_field(b, 18, 1, cnt), 19, 3, type), 22, 5, frac); break;
    // This attribute straddles two words: count and type fill bits 27-30 of b, and the fraction
    // starts c. Bit 31 of b stays untouched, which preserves the bit GXInit sets there.
    case GX_VA_TEX4:
      b = set_field(set_field(b, 27, 1, cnt), 28, 3, type);
      c = set_field(c, 0, 5, frac);
      break;
    case GX_VA_TEX5: c = set_field(set_field(set_field(c, 5, 1, cnt), 6, 3, type), 9, 5, frac); break;
    case GX_VA_TEX6: c = set_field(set_field(set_field(c, 14, 1, cnt), 15, 3, type), 18, 5, frac); break;
    case GX_VA_TEX7: c = set_field(set_field(set_field(c, 23, 1, cnt), 24, 3, type), 27, 5, frac); break;
    default: break;
  }
}

struct SourceRow {
  u32 row;
  u32 form;
};

// Maps a generator source to its input row and form. Geometric sources use form 1, the others form
// 0. Texture inputs start at row 5, so kTexGenSrcTex0 + 3 gives row 8; unlisted sources fall back
// to row 5.
SourceRow source_row(u32 src) {
  switch (src) {
    case orlith::gx::kTexGenSrcPosition: return {0, 1};
    case orlith::gx::kTexGenSrcNormal: return {1, 1};
    case orlith::gx::kTexGenSrcBinormal: return {3, 1};
    case orlith::gx::kTexGenSrcTangent: return {4, 1};
    case orlith::gx::kTexGenSrcColor0:
    case orlith::gx::kTexGenSrcColor1: return {2, 0};
    default:
      if (src >= orlith::gx::kTexGenSrcTex0 && src < orlith::gx::kTexGenSrcTexCoord0) {
        return {5 + src - orlith::gx::kTexGenSrcTex0, 0};
      }
      return {5, 0};
  }
}

}  // namespace

void GXSetVtxDesc(u32 attr, u32 type) {
  set_desc(attr, type);
  update_normal_field();
  __gx->dirtyGroups |= kDirtyVcd;
}

// The list must end with a GX_VA_NULL entry, the only thing that stops the loop. The normal field
// is settled once, after the last entry.
void GXSetVtxDescv(const GXVtxDescList* list) {
  for (; list->attr != GX_VA_NULL; ++list) set_desc(list->attr, list->type);
  update_normal_field();
  __gx->dirtyGroups |= kDirtyVcd;
}

void GXClearVtxDesc() {
  // Bit 9 puts the value 1 in the two-bit position field, so position stays enabled while every
  // other attribute is off.
  __gx->vtxDescLow = 0x200;
  __gx->vtxDescHigh = 0;
  __gx->normalPresent = 0;
  __gx->nbtPresent = 0;
  __gx->dirtyGroups |= kDirtyVcd;
}

void GXSetVtxAttrFmt(u32 format, u32 attr, u32 cnt, u32 type, u8 frac) {
  set_fmt(format, attr, cnt, type, frac);
  __gx->dirtyGroups |= kDirtyVat;
  // One bit per format, so format 3 sets 0x08 and __GXSetVAT can skip formats that did not change.
  __gx->dirtyVtxFmtMask |= static_cast<u8>(1u << format);
}

void GXSetVtxAttrFmtv(u32 format, const GXVtxAttrFmtList* list) {
  for (; list->attr != GX_VA_NULL; ++list) set_fmt(format, list->attr, list->cnt, list->type, list->frac);
  __gx->dirtyGroups |= kDirtyVat;
  __gx->dirtyVtxFmtMask |= static_cast<u8>(1u << format);
}

// Sends the array's address, size and byte-order flag as one private command, then the stride as a
// register write. The vertex data itself is not copied into the stream. NBT shares slot 1 with the
// plain normal.
void GXSetArray(u32 attr, const void* data, u32 size, u8 stride, u8 little_endian) {
  const u32 n = attr == GX_VA_NBT ? 1 : attr - GX_VA_POS;
  write_private(static_cast<u16>(kPrivateArrayFirst + n));
  orlith::gx::fifo::write_u64(reinterpret_cast<std::uintptr_t>(data));
  orlith::gx::fifo::write_u32(size);
  orlith::gx::fifo::write_u8(little_endian);
  write_cp(static_cast<u8>(kCpArrayStride + n), stride);
}

// Builds the generator word, the post-transform word and the matrix selection for one coordinate.
// For coordinate 2 in GXInit, the source is row 7, form 0, so the generator word is 7 << 7, or
// 0x380.
void GXSetTexCoordGen2(u32 coord, u32 func, u32 src, u32 mtx, bool normalize, u32 post_mtx) {
  const SourceRow source = source_row(src);
  u32 word = 0;
  if (func == orlith::gx::kTexGenMtx2x4 || func == orlith::gx::kTexGenMtx3x4) {
    word = source.form << 2 | source.row << 7 | (func == orlith::gx::kTexGenMtx3x4 ? 2u : 0u);
  } else if (func >= orlith::gx::kTexGenBump0 && func < orlith::gx::kTexGenSrtg) {
    // Bump generators take another texture coordinate as input, kept in bits 12-14, and the light
    // number from the function's offset in bits 15-17.
    word = 1u << 4 | source.form << 2 | source.row << 7 | ((src - orlith::gx::kTexGenSrcTexCoord0) & 7) << 12 |
           ((func - orlith::gx::kTexGenBump0) & 7) << 15;
  } else if (func == orlith::gx::kTexGenSrtg) {
    // The row is fixed at the colour row here; the source only chooses between type 2 for colour 0
    // and type 3 for anything else.
    word = source.form << 2 | 2u << 7 | (src == orlith::gx::kTexGenSrcColor0 ? 2u : 3u) << 4;
  }
  write_xf(kXfTexGen0 + coord, word);
  // The post matrix is stored relative to the first post matrix. It must not be below that one,
  // since the unsigned subtraction would wrap into the other bits.
  write_xf(kXfPostTexGen0 + coord, static_cast<u32>(normalize) << 8 | (post_mtx - orlith::gx::kFirstPostTexMtx));
  // Coordinates 0-3 start at bit 6 of word 0 and 4-7 at bit 0 of word 1, six bits each; coordinate
  // 5 uses bits 6-11 of word 1.
  if (coord < 4) {
    __gx->matrixIndexWord0 = set_field(__gx->matrixIndexWord0, 6 + 6 * coord, 6, mtx);
  } else {
    __gx->matrixIndexWord1 = set_field(__gx->matrixIndexWord1, 6 * (coord - 4), 6, mtx);
  }
  // Adding 1 turns the coordinate number into its matrix-index attribute, so the word just edited
  // is the one sent.
  __GXSetMatrixIndex(coord + 1);
}

// The count is needed in two places: the XF register gets it now, while the general mode word is
// only marked dirty.
void GXSetNumTexGens(u8 count) {
  __gx->genModeWord = set_field(__gx->genModeWord, 0, 4, count);
  write_xf(kXfNumTexGens, count);
  __gx->dirtyGroups |= kDirtyGenMode;
}

void GXInvalidateVtxCache() { orlith::gx::fifo::write_u8(0x48); }

// Line width, point size, their texture offsets and the half-aspect bit of GXSetFieldMode share
// one word, so it is edited in the mirror and sent whole.
void GXSetLineWidth(u8 width, u32 tex_offset) {
  __gx->linePointSizeWord = set_field(set_field(__gx->linePointSizeWord, 0, 8, width), 16, 3, tex_offset);
  write_bp(__gx->linePointSizeWord);
  __gx->bpWritePending = 1;
}

void GXSetPointSize(u8 size, u32 tex_offset) {
  __gx->linePointSizeWord = set_field(set_field(__gx->linePointSizeWord, 8, 8, size), 19, 3, tex_offset);
  write_bp(__gx->linePointSizeWord);
  __gx->bpWritePending = 1;
}

void GXEnableTexOffsets(u32 coord, bool line, bool point) {
  u32& word = __gx->texCoordScaleWordsS[coord];
  word = set_field(set_field(word, 18, 1, line), 19, 1, point);
  write_bp(word);
  __gx->bpWritePending = 1;
}

// Sends the descriptor words with a matching summary of how many colours, normals and coordinates
// each vertex carries. One colour, a plain normal and two coordinates give 1 | 1 << 2 | 2 << 4, or
// 0x25. kDirtyVcd is not cleared here.
void __GXSetVCD() {
  GXData& gx = *__gx;
  write_cp(kCpVcdLow, gx.vtxDescLow);
  write_cp(kCpVcdHigh, gx.vtxDescHigh);
  const u32 colors = (((gx.vtxDescLow >> 13) & 3) != 0) + (((gx.vtxDescLow >> 15) & 3) != 0);
  const u32 normals = gx.nbtPresent ? 2 : gx.normalPresent ? 1 : 0;
  u32 coords = 0;
  for (u32 t = 0; t < 8; ++t) coords += ((gx.vtxDescHigh >> (2 * t)) & 3) != 0;
  write_xf(kXfVertexSpec, colors | normals << 2 | coords << 4);
  gx.bpWritePending = 0;
}

// Sends all three words of each flagged format, then clears the mask so that unchanged formats are
// not sent again.
void __GXSetVAT() {
  GXData& gx = *__gx;
  for (u32 f = 0; f < 8; ++f) {
    if ((gx.dirtyVtxFmtMask & (1u << f)) == 0) continue;
    write_cp(static_cast<u8>(kCpVatA + f), gx.vtxFmtWordA[f]);
    write_cp(static_cast<u8>(kCpVatB + f), gx.vtxFmtWordB[f]);
    write_cp(static_cast<u8>(kCpVatC + f), gx.vtxFmtWordC[f]);
  }
  gx.dirtyVtxFmtMask = 0;
}

// The same index word goes to both the CP and XF registers, which keeps the two copies equal.
// Attributes above GX_VA_TEX3MTXIDX live in word 1.
void __GXSetMatrixIndex(u32 attr) {
  if (attr > GX_VA_TEX3MTXIDX) {
    write_cp(kCpMatrixIndexB, __gx->matrixIndexWord1);
    write_xf(kXfMatrixIndexB, __gx->matrixIndexWord1);
  } else {
    write_cp(kCpMatrixIndexA, __gx->matrixIndexWord0);
    write_xf(kXfMatrixIndexA, __gx->matrixIndexWord0);
  }
  __gx->bpWritePending = 0;
}
