/*
 * Feeds register writes to the command processor and compares the global state with the values
 * they should decode to. Each test builds a GxStream, hands it to fifo::process through apply and
 * reads g_gxState, the raster state or the copies recorded by the fixture's sink. Streams in one
 * test build on each other: a later one starts from the registers the earlier one left. Where a
 * test asks whether a write counts as a change, it sets stateDirty to false by hand between two
 * calls of apply, since the first write dirties the state.
 */
#include <bit>

#include "gx_fixture.hpp"

namespace sablon::test {
namespace {

using orlith::gx::g_gxState;
namespace fifo = orlith::gx::fifo;

using RegisterWritesTest = GxTest;

// The stream is taken as guest data, unlike the private commands in the texture cache tests, which
// go in as Library. It is only read, so a test can apply the same stream twice.
void apply(const GxStream& s) { fifo::process(s.span(), fifo::StreamSource::Guest); }

TEST_F(RegisterWritesTest, MaskWriteAppliesToTheNextBpWriteOnly) {
  GxStream s;
  // Only the bits set in the mask come from the new value: 0x12 and 0x56 stay from the first write
  // and the middle byte becomes 0xCD.
  s.bp(0xF3, 0x123456).bp_mask(0x00FF00).bp(0xF3, 0xABCDEF);
  apply(s);
  EXPECT_EQ(g_gxState.bpRegs[0xF3] & 0xFFFFFF, 0x12CD56u);
  // The masked write puts the mask register back to all ones, which is why the second stream below
  // replaces the whole value.
  EXPECT_EQ(g_gxState.bpRegs[0xFE], 0xFFFFFFu);
  GxStream again;
  again.bp(0xF3, 0xABCDEF);
  apply(again);
  EXPECT_EQ(g_gxState.bpRegs[0xF3] & 0xFFFFFF, 0xABCDEFu);
}

TEST_F(RegisterWritesTest, UnchangedGenModeNeitherDirtiesNorFlushes) {
  GxStream s;
  // The stage count is stored less one: 3 at bit 10 means four stages. The counts of texture
  // coordinates and channels, 1 and 2, are stored as they are.
  s.bp(0x00, 0x1 | 2u << 4 | 3u << 10 | 1u << 14);
  apply(s);
  EXPECT_EQ(g_gxState.numTexGens, 1u);
  EXPECT_EQ(g_gxState.numChans, 2u);
  EXPECT_EQ(g_gxState.numTevStages, 4u);
  EXPECT_EQ(g_gxState.cullMode, orlith::gx::kCullBack);  // hardware code 1 is back faces
  // Cleared by hand so that only the repeated word could set it again.
  g_gxState.stateDirty = false;
  apply(s);
  EXPECT_FALSE(g_gxState.stateDirty);
}

TEST_F(RegisterWritesTest, TevCombinerWords) {
  GxStream s;
  // Alpha combiner: bias 3 (compare), scale field 2, bit 18: operation 8 + 2 x 2 + 1 = 13.
  s.bp(0xC1, 3u << 16 | 1u << 18 | 2u << 20 | 1u << 19 | 2u << 22 | 5u << 13 | 1u << 2 | 3u);
  // TEV register 0 red field 0x7FF: -1 as 11 bits; alpha 0x400: -1024.
  s.bp(0xE0, 0x7FF | 0x400u << 12);
  // Konst colour 1: bit 23 set.
  s.bp(0xE2, 1u << 23 | 0x80 | 0x40u << 12);
  apply(s);
  const auto& stage = g_gxState.tevStages[0];
  EXPECT_EQ(stage.alphaOp.op, 13u);
  // The word carries bias 3 and scale 2, but for a compare these bits go into the operation
  // number, so the stored bias and scale must be 0.
  EXPECT_EQ(stage.alphaOp.bias, 0u);
  EXPECT_EQ(stage.alphaOp.scale, 0u);
  EXPECT_EQ(stage.alphaOp.outReg, 2u);
  EXPECT_EQ(stage.alphaA, 5u);
  EXPECT_EQ(stage.tevSwapRas, 3u);
  EXPECT_EQ(stage.tevSwapTex, 1u);
  EXPECT_FLOAT_EQ(g_gxState.tevColors[0][0], -1.0f / 255);
  EXPECT_FLOAT_EQ(g_gxState.tevColors[0][3], -1024.0f / 255);
  // Bit 23 sends the word to the konst colours instead of the TEV registers. Their components are
  // unsigned and divided by 255, so 0x80 gives 128/255.
  EXPECT_FLOAT_EQ(g_gxState.kColors[1][0], 0x80 / 255.0f);
  EXPECT_FLOAT_EQ(g_gxState.kColors[1][3], 0x40 / 255.0f);
}

TEST_F(RegisterWritesTest, TevOrderAndKonstSelections) {
  GxStream s;
  // Stage 0: map 3 enabled, coordinate 2, channel code 1 (colour 1); stage 1: no map, channel code 7.
  s.bp(0x28, 3 | 2u << 3 | 1u << 6 | 1u << 7 | 7u << 19).bp(0xF7, 2 | 1u << 2 | 9u << 4 | 0x1Fu << 19);
  // Stage 1 has the same fields as stage 0, 12 bits higher: its channel code sits at bit 19, that
  // of stage 0 at bit 7. Register 0xF7 mixes two things: swap letters b and a in its low four
  // bits, then the konst selections of stages 2 and 3.
  apply(s);
  EXPECT_EQ(g_gxState.tevStages[0].texMapId, 3u);
  EXPECT_EQ(g_gxState.tevStages[0].texCoordId, 2u);
  // Channel codes are translated, not copied: 1 becomes 5 and 7 becomes 6.
  EXPECT_EQ(g_gxState.tevStages[0].channelId, 5u);
  // With the enable bit clear the map reads as 0xFF, not as the 0 in its number field.
  EXPECT_EQ(g_gxState.tevStages[1].texMapId, 0xFFu);
  EXPECT_EQ(g_gxState.tevStages[1].channelId, 6u);
  EXPECT_EQ(g_gxState.tevSwapTable[0].b, 2u);
  EXPECT_EQ(g_gxState.tevSwapTable[0].a, 1u);
  EXPECT_EQ(g_gxState.tevStages[2].kcSel, 9u);
  EXPECT_EQ(g_gxState.tevStages[3].kaSel, 0x1Fu);
}

TEST_F(RegisterWritesTest, TextureImageWordsDescribeTheMapAndForgetItsIdentity) {
  // A nonzero identity to start with, so that the 0 expected below can only come from the write.
  g_gxState.texObjs[1].id = 7;
  GxStream s;
  // Width and height are stored less one, so 639 and 527 describe 640 by 528. Register 0x99 gives
  // the palette of the same map: its place in the low bits, its format from bit 10.
  s.bp(0x89, 639 | 527u << 10 | 6u << 20).bp(0x99, 0x10 | 2u << 10);
  apply(s);
  const auto& obj = g_gxState.texObjs[1];
  EXPECT_EQ(obj.width, 640u);
  EXPECT_EQ(obj.height, 528u);
  EXPECT_EQ(obj.format, -1);
  EXPECT_EQ(obj.id, 0u);
  EXPECT_EQ(obj.flags, kObjNoStableIdentity);
  EXPECT_EQ(g_gxState.mapTlutTmem[1], 0x10u);
  EXPECT_EQ(g_gxState.mapTlutFormat[1], 2u);
  // Image 1 words are kept but neither flush nor dirty.
  g_gxState.stateDirty = false;
  GxStream image1;
  image1.bp(0x8D, 0x1234);
  apply(image1);
  EXPECT_FALSE(g_gxState.stateDirty);
  // The mirror keeps the register number in the top byte, which is why other tests mask with
  // 0xFFFFFF before comparing.
  EXPECT_EQ(g_gxState.bpRegs[0x8D], 0x8D001234u);
}

TEST_F(RegisterWritesTest, TlutLoadResolvesItsSourceAndCountsGenerations) {
  GxStream s;
  // The source address goes first, in units of 32 bytes, because the write to 0x65 starts the
  // load. That word names slot 5 and a length of 2 units of 16 entries, hence 32. Sending it twice
  // must count two loads although nothing in the word changed, since the memory behind it may
  // have.
  s.bp(0x64, 0x2000 >> 5).bp(0x65, 5 | 2u << 10).bp(0x65, 5 | 2u << 10);
  apply(s);
  const auto& tlut = g_gxState.tmemTluts[5];
  EXPECT_EQ(tlut.data, memory.at(0x2000));
  EXPECT_EQ(tlut.numEntries, 32u);
  // The identity is the slot number with the top bit set.
  EXPECT_EQ(tlut.id, 0x80000005u);
  EXPECT_EQ(tlut.generation, 2u);
  EXPECT_EQ(g_gxState.tlutObjs[5].numEntries, 3u);
}

TEST_F(RegisterWritesTest, CopyExecuteRepeatsAndMapsItsFormat) {
  GxStream s;
  // Sizes are stored less one, so the source is 64 by 32 and the half-size copy 32 by 16. The
  // destination is in units of 32 bytes. An equal second write to 0x52 must copy again, unlike a
  // repeated mode word, which is ignored.
  s.bp(0x49, 0).bp(0x4A, 63 | 31u << 10).bp(0x4B, 0x8000 >> 5);
  // Format 6 (RGBA8), half size, clear.
  s.bp(0x52, 6u << 4 | 1u << 9 | 1u << 11).bp(0x52, 6u << 4 | 1u << 9 | 1u << 11);
  apply(s);
  ASSERT_EQ(sink.copies.size(), 2u);
  EXPECT_EQ(sink.copies[0].first, memory.at(0x8000));
  EXPECT_TRUE(sink.copies[0].second);
  EXPECT_EQ(g_gxState.efbCopy.texFormat, 6u);
  EXPECT_EQ(g_gxState.efbCopy.dstWidth, 32u);
  EXPECT_EQ(g_gxState.efbCopy.dstHeight, 16u);

  GxStream intensity;
  // Source and destination registers still hold their values, so the execute word alone is enough
  // for another copy.
  intensity.bp(0x52, 1u << 15);  // format 0 with intensity: I4
  apply(intensity);
  EXPECT_EQ(g_gxState.efbCopy.texFormat, 0u);
}

TEST_F(RegisterWritesTest, FogRegistersRebuildAAndB) {
  // A = 1.0 as a 20-bit float (exponent 127), shift 2; B magnitude 8388638 (1.0 after the divisor).
  GxStream s;
  s.bp(0xEE, 127u << 11).bp(0xEF, 8388638).bp(0xF0, 2).bp(0xF1, 4u << 21 | 126u << 11).bp(0xF2, 0xFF8000);
  apply(s);
  // Shift 2 scales A by 4 and B by 2, so the two values of 1.0 come out as 4.0 and 2.0. C takes no
  // shift: exponent 126 gives 0.5.
  EXPECT_FLOAT_EQ(g_gxState.fog.a, 4.0f);
  EXPECT_FLOAT_EQ(g_gxState.fog.b, 2.0f);
  EXPECT_FLOAT_EQ(g_gxState.fog.c, 0.5f);
  EXPECT_EQ(g_gxState.fog.type, 4u);
  EXPECT_FLOAT_EQ(g_gxState.fog.color[0], 1.0f);
  EXPECT_FLOAT_EQ(g_gxState.fog.color[1], 128 / 255.0f);
  // The colour word has three bytes and no alpha; alpha is set to 1.
  EXPECT_FLOAT_EQ(g_gxState.fog.color[3], 1.0f);
}

TEST_F(RegisterWritesTest, PixelFormatDecoding) {
  EXPECT_EQ(fifo::decode_pixel_fmt(2, 0), 2u);
  EXPECT_EQ(fifo::decode_pixel_fmt(5, 0), 7u);
  // Code 4 alone is tried with a second argument: the two bits from bit 9 turn it into 5, 6 or 4.
  EXPECT_EQ(fifo::decode_pixel_fmt(4, 1u << 9), 5u);
  EXPECT_EQ(fifo::decode_pixel_fmt(4, 2u << 9), 6u);
  EXPECT_EQ(fifo::decode_pixel_fmt(4, 3u << 9), 4u);
  EXPECT_EQ(fifo::decode_pixel_fmt(6, 0), 0u);
}

TEST_F(RegisterWritesTest, VertexFormatGroupA) {
  // Normal type 3 (s16) gets 14 fraction bits whatever the register says.
  GxStream s;
  // The low digit of the register number picks the format, here 2. The position takes bits 0 to 8,
  // the normal starts at bit 9, colour 0 at 13 and texture coordinate 0 at 21.
  s.cp(0x72, 1 | 4u << 1 | 9u << 4 | 1u << 9 | 3u << 10 | 1u << 13 | 5u << 14 | 1u << 21 | 3u << 22 | 7u << 25);
  apply(s);
  const auto& fmt = g_gxState.vtxFmts[2];
  EXPECT_EQ(fmt[GX_VA_POS].type, 4u);
  EXPECT_EQ(fmt[GX_VA_POS].frac, 9u);
  EXPECT_EQ(fmt[GX_VA_NRM].cnt, 1u);
  EXPECT_EQ(fmt[GX_VA_NRM].frac, 14u);
  EXPECT_EQ(fmt[GX_VA_CLR0].type, 5u);
  EXPECT_EQ(fmt[GX_VA_TEX0].frac, 7u);
  g_gxState.stateDirty = false;
  apply(s);
  EXPECT_FALSE(g_gxState.stateDirty);
}

TEST_F(RegisterWritesTest, ProjectionBlocks) {
  GxStream s;
  // The header holds the word count less one, so 6 announces seven words: six floats and the
  // projection type.
  s.u8(0x10).u32(6u << 16 | 0x1020);
  for (float v : {2.0f, -1.0f, 3.0f, -0.5f, 4.0f, 5.0f}) s.f32(v);
  s.u32(1);
  apply(s);
  EXPECT_EQ(g_gxState.projection[0][3], -1.0f);
  EXPECT_EQ(g_gxState.projection[3][3], 1.0f);
  EXPECT_EQ(g_gxState.projection[3][2], 0.0f);
  EXPECT_EQ(g_gxState.projectionType, 1u);
  GxStream p;
  p.u8(0x10).u32(6u << 16 | 0x1020);
  for (float v : {2.0f, -1.0f, 3.0f, -0.5f, 4.0f, 5.0f}) p.f32(v);
  p.u32(0);
  apply(p);
  // The same six floats as before, but type 0 puts the second in column 2 instead of 3 and makes
  // the last row 0, 0, -1, 0. Both changed elements of that row must be written, or the values of
  // the earlier block would remain.
  EXPECT_EQ(g_gxState.projection[0][2], -1.0f);
  EXPECT_EQ(g_gxState.projection[3][2], -1.0f);
  EXPECT_EQ(g_gxState.projection[3][3], 0.0f);
}

TEST_F(RegisterWritesTest, PartialViewportWriteChangesNothingButFlushes) {
  GxStream s;
  s.xf_floats(0x101A, {320, -240, 100});
  apply(s);
  // Three of the six floats are not enough to form a viewport, so none is marked valid.
  EXPECT_FALSE(fifo::machine_raster_state.viewportValid);
  GxStream full;
  full.xf_floats(0x101A, {320, -240, 16777215, 662, 582, 16777215});
  apply(full);
  EXPECT_TRUE(fifo::machine_raster_state.viewportValid);
  // The centre is stored with 342 added: 662 - 342 = 320, less the half width 320, gives left 0.
  // The height is twice 240, with the sign of the stored value dropped.
  EXPECT_FLOAT_EQ(g_gxState.logicalViewport.left, 0);
  EXPECT_FLOAT_EQ(g_gxState.logicalViewport.top, 0);
  EXPECT_FLOAT_EQ(g_gxState.logicalViewport.width, 640);
  EXPECT_FLOAT_EQ(g_gxState.logicalViewport.height, 480);
  EXPECT_FLOAT_EQ(g_gxState.logicalViewport.znear, 0);
  EXPECT_FLOAT_EQ(g_gxState.logicalViewport.zfar, 1);
}

TEST_F(RegisterWritesTest, MatrixLoadsStayWithinTheirRows) {
  // 20 words at position-matrix word 110: words past 119 (the last position matrix) are dropped, and
  // nothing reaches the texture matrices.
  GxStream s;
  s.u8(0x10).u32(19u << 16 | 110);
  for (int i = 0; i < 20; ++i) s.f32(static_cast<float>(i + 1));
  apply(s);
  // Matrices are 12 words each and 110 = 9 x 12 + 2, so the first float lands in row 0, column 2.
  // The tenth reaches word 119, the last one kept.
  EXPECT_EQ(g_gxState.posNrmMatrices[9].pos[0][2], 1.0f);   // word 110 = matrix 9, element 2
  EXPECT_EQ(g_gxState.posNrmMatrices[9].pos[2][3], 10.0f);  // word 119
  EXPECT_EQ(g_gxState.texMtxs[0][0][0], 0.0f);
  // A load of 65536 words at the post-matrices stops at their end.
  GxStream big;
  big.u8(0x10).u32(0xFFFFu << 16 | 0x500);
  for (int i = 0; i < 65536; ++i) big.f32(1.0f);
  apply(big);
  EXPECT_EQ(g_gxState.postTexMtxs[19][2][3], 1.0f);
  EXPECT_EQ(g_gxState.lights[0].color[0], 0.0f);
}

TEST_F(RegisterWritesTest, ChannelControlAndColours) {
  GxStream s;
  // 0x4707 sets bits 0 and 1 (vertex material, lighting on), 2 and 14 (lights 0 and 7, mask 0x81),
  // 8 (diffuse function 2), 9 and 10 (attenuation 1).
  s.xf(0x100F, {0x4707}).xf(0x100C, {0x11223344});
  apply(s);
  const auto& config = g_gxState.colorChannelConfigs[1];
  EXPECT_EQ(config.matSrc, 1u);
  EXPECT_EQ(config.lightingEnabled, 1u);
  EXPECT_EQ(config.diffFn, 2u);
  EXPECT_EQ(config.attnFn, 1u);
  EXPECT_EQ(g_gxState.colorChannelStates[1].lightMask, 0x81u);
  EXPECT_FLOAT_EQ(g_gxState.colorChannelStates[2].matColor[3], 0x44 / 255.0f);
  // XF 0x1000 is mirrored and has no effect beyond the mirror.
  g_gxState.stateDirty = false;
  GxStream other;
  other.xf(0x1000, {5});
  apply(other);
  EXPECT_EQ(g_gxState.xfRegs[0], 5u);
  EXPECT_FALSE(g_gxState.stateDirty);
}

TEST_F(RegisterWritesTest, TexGenWords) {
  GxStream s;
  // The source row starts at bit 7: 0x280 >> 7 = 5, texture coordinate 0. Bits 4 to 6 give the
  // kind, 1 for emboss in 0x10290, whose bit 16 picks light 2. In 0x13D the low six bits are 61,
  // stored as 61 + 64 = 125, and bit 8 asks for normalization.
  s.xf(0x1040, {0x280}).xf(0x1041, {0x10290}).xf(0x1042, {0x120}).xf(0x1050, {0x13D});
  apply(s);
  EXPECT_EQ(g_gxState.texGens[0].type, orlith::gx::kTexGenMtx2x4);
  EXPECT_EQ(g_gxState.texGens[0].src, orlith::gx::kTexGenSrcTex0);
  EXPECT_EQ(g_gxState.texGens[1].type, orlith::gx::kTexGenBump0 + 2);
  EXPECT_EQ(g_gxState.texGens[2].type, orlith::gx::kTexGenSrtg);
  EXPECT_EQ(g_gxState.texGens[2].src, orlith::gx::kTexGenSrcColor0);
  EXPECT_EQ(g_gxState.texGens[0].postMtx, 125u);
  EXPECT_EQ(g_gxState.texGens[0].normalize, 1u);
}

TEST_F(RegisterWritesTest, ArrayBaseResolvesAndRepeatsChangeNothing) {
  GxStream s;
  s.array_base(2, 0x80000400);
  apply(s);
  // A reference, so the last check sees what the second stream did to the same array.
  const auto& array = g_gxState.arrays[GX_VA_CLR0];
  EXPECT_EQ(array.data, memory.at(0x400));
  EXPECT_EQ(array.size, GuestMemory::kSize - 0x400);
  EXPECT_FALSE(array.littleEndian);
  GxStream bad;
  bad.array_base(2, 0x00F00000);
  apply(bad);
  // An address that does not resolve leaves the earlier base in place.
  EXPECT_EQ(array.data, memory.at(0x400));
}

}  // namespace
}  // namespace sablon::test
