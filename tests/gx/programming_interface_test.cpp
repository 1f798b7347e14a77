/*
 * Calls the GX programming interface and compares the bytes it appends to the FIFO buffer, the
 * mirror words in api::__gx and, after fifo::drain, the decoded g_gxState. Some calls write at
 * once; others, such as the cull mode and the vertex descriptors, only change the mirror and wait
 * for GXFlush. The fixture runs GXInit before each test, and its output stays queued until a drain
 * or clear_buffer. Tests therefore compare either the tail that one call wrote or the whole buffer
 * after clearing it. GxStream and bp_bytes build the expected streams.
 */
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/big_endian.hpp"
#include "gx_fixture.hpp"
#include "renderer/orlith/gx/api/gx_api.hpp"
#include "renderer/orlith/gx/api/gx_mirror.hpp"
#include "renderer/orlith/gx/fifo_buffer.hpp"

namespace sablon::test {
namespace {

using orlith::gx::g_gxState;
namespace fifo = orlith::gx::fifo;
namespace api = orlith::gx::api;

// Returns a copy, so the result outlives later calls that grow or clear the buffer.
std::vector<u8> buffer_bytes() { return {fifo::get_buffer_data(), fifo::get_buffer_data() + fifo::get_buffer_size()}; }

// Bytes a call appends to the buffer.
template <typename Call>
std::vector<u8> written_by(Call call) {
  // The start is kept as an offset and the data pointer read again after the call, because a
  // growing buffer may move. The call must not drain or clear, or the range would begin past its
  // end.
  const u32 before = fifo::get_buffer_size();
  call();
  return {fifo::get_buffer_data() + before, fifo::get_buffer_data() + fifo::get_buffer_size()};
}

std::vector<u8> bp_bytes(std::initializer_list<u32> words) {
  GxStream s;
  // A BP write is the opcode 0x61 and one word whose top byte is the register number, five bytes
  // in all. The size checks below rest on this: 10 bytes are two register writes.
  for (u32 w : words) s.u8(0x61).u32(w);
  return s.bytes();
}

class ProgrammingInterfaceTest : public GxTest {
 protected:
  void SetUp() override {
    GxTest::SetUp();
    GXInit(nullptr, 0);
  }
};

TEST_F(ProgrammingInterfaceTest, InitOpensWithTheFormatWordsAndRegisterDefaults) {
  GxStream expected;
  for (u8 f = 0; f < 8; ++f) expected.cp(static_cast<u8>(0x80 + f), 0x80000000);
  expected.xf(0x1000, {0x3F}).xf(0x1012, {1}).bp(0x58, 0x0F);
  // The clear values: alpha 0xFF and red 0x40 share the first word, the other two channels the
  // second, and the 24-bit depth fills the third.
  expected.bp(0x4F, 0xFF40).bp(0x50, 0x4040).bp(0x51, 0xFFFFFF);
  const auto bytes = buffer_bytes();
  ASSERT_GE(bytes.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.bytes().begin(), expected.bytes().end(), bytes.begin()));
  // The low four groups are still pending after init; the first GXFlush sends them and brings this
  // back to 0.
  EXPECT_EQ(api::__gx->dirtyGroups, 0x0Fu);
  EXPECT_EQ(GXGetCPUFifo(), GXGetGPFifo());
  const u32 size = fifo::get_buffer_size();
  // A repeated init must append nothing, or its defaults would be queued a second time.
  GXInit(nullptr, 0);
  EXPECT_EQ(fifo::get_buffer_size(), size);
}

TEST_F(ProgrammingInterfaceTest, InitDrainsIntoTheGxLibraryDefaults) {
  fifo::drain();
  EXPECT_EQ(fifo::get_buffer_size(), 0u);
  const auto& s = g_gxState;
  EXPECT_FLOAT_EQ(s.clearColor[0], 0x40 / 255.0f);
  EXPECT_FLOAT_EQ(s.clearColor[3], 1.0f);
  EXPECT_EQ(s.clearDepth, 0xFFFFFFu);
  // The coplanar call's masked generation-mode write applies the whole register from its zeroed
  // mirror: no texgens, one TEV stage, no culling.
  EXPECT_EQ(s.numTexGens, 0u);
  // The register holds the stage count less one, so a zeroed field means one stage.
  EXPECT_EQ(s.numTevStages, 1u);
  EXPECT_EQ(s.cullMode, orlith::gx::kCullNone);
  for (u32 t = 0; t < 8; ++t) {
    EXPECT_EQ(s.texGens[t].type, orlith::gx::kTexGenMtx2x4);
    EXPECT_EQ(s.texGens[t].src, orlith::gx::kTexGenSrcTex0 + t);
    EXPECT_EQ(s.texGens[t].mtx, 60u);
    EXPECT_EQ(s.texGens[t].postMtx, 125u);
  }
  EXPECT_EQ(s.posNrmMatrices[0].pos[0][0], 1.0f);
  EXPECT_EQ(s.posNrmMatrices[0].nrm[2][2], 1.0f);
  // Matrices 60 and 125 lie outside matrix memory; the shaders take them as identity.
  EXPECT_EQ(s.texMtxs[9][0][0], 0.0f);
  EXPECT_EQ(s.postTexMtxs[19][1][1], 0.0f);
  EXPECT_FLOAT_EQ(s.logicalViewport.width, 640);
  EXPECT_FLOAT_EQ(s.logicalViewport.height, 480);
  EXPECT_EQ(s.colorChannelConfigs[0].matSrc, 1u);
  EXPECT_EQ(s.colorChannelConfigs[3].attnFn, 2u);
  EXPECT_FLOAT_EQ(s.colorChannelStates[0].matColor[0], 1.0f);
  EXPECT_FLOAT_EQ(s.colorChannelStates[1].ambColor[3], 0.0f);
  // Init pairs a stage with the map and coordinate of its own number up to 7; stage 8 has none,
  // which the decoder shows as map 0xFF.
  EXPECT_EQ(s.tevStages[0].texMapId, 0u);
  EXPECT_EQ(s.tevStages[7].texCoordId, 7u);
  EXPECT_EQ(s.tevStages[8].texMapId, 0xFFu);
  EXPECT_EQ(s.tevStages[0].colorD, 8u);  // preset 3: texture colour
  EXPECT_EQ(s.tevStages[0].alphaD, 4u);
  EXPECT_EQ(s.tevStages[0].colorOp.clamp, 1u);
  EXPECT_EQ(s.tevStages[5].kcSel, 6u);
  EXPECT_EQ(s.tevSwapTable[2].r, 1u);
  EXPECT_EQ(s.tevSwapTable[2].a, 3u);
  // Comparison 7 passes every value; the depth function 3 further down is less-or-equal.
  EXPECT_EQ(s.alphaCompare.comp0, 7u);
  EXPECT_EQ(s.blendMode, 0u);
  EXPECT_EQ(s.blendSrcFactor, 4u);
  EXPECT_EQ(s.blendDstFactor, 5u);
  EXPECT_TRUE(s.colorUpdate && s.alphaUpdate && s.depthCompare && s.depthUpdate);
  EXPECT_EQ(s.depthFunc, 3u);
  EXPECT_TRUE(s.zCompareBeforeTexture);
  EXPECT_EQ(s.dstAlpha, 0xFFFFFFFFu);
  EXPECT_EQ(s.pixelFormat, 0u);
  // Line widths and point sizes count sixths of a pixel, so 6 is one pixel.
  EXPECT_EQ(s.lineWidth, 6u);
  EXPECT_EQ(s.pointSize, 6u);
  // Scissor corners of a 640 x 480 frame at the hardware origin 342.
  EXPECT_EQ(s.bpRegs[0x20] & 0xFFFFFF, 342u | 342u << 12);
  // The second corner is inclusive, hence 479 and 639 instead of 480 and 640. The vertical
  // position sits in the low bits and the horizontal one from bit 12.
  EXPECT_EQ(s.bpRegs[0x21] & 0xFFFFFF, (342u + 479) | (342u + 639) << 12);
}

TEST_F(ProgrammingInterfaceTest, FlushAfterInitSendsScalesMaskGenModeAndDescriptor) {
  // Only the queued bytes go; the dirty groups live in the mirror, so the flush still has init's
  // deferred state to send.
  fifo::clear_buffer();
  GXFlush();
  GxStream expected;
  expected.bp(0x30, 0).bp(0x31, 0).bp(0x0F, 0);
  expected.u8(0x61).u32(api::__gx->genModeWord);
  // 0x200 is bit 9 of the low descriptor word, a direct position with no other attribute.
  expected.cp(0x50, 0x200).cp(0x60, 0).xf(0x1008, {0});
  EXPECT_EQ(buffer_bytes(), expected.bytes());
  EXPECT_EQ(api::__gx->dirtyGroups, 0u);
  fifo::clear_buffer();
  GXFlush();
  EXPECT_EQ(fifo::get_buffer_size(), 0u);
}

TEST_F(ProgrammingInterfaceTest, DeferredStateReachesTheDecoderAtFlush) {
  GXSetCullMode(1);
  GXSetNumTevStages(3);
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_INDEX8);
  GXSetVtxAttrFmt(2, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(2, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  // Without this flush the drain would decode only what the calls had written at once, and the
  // deferred values would still sit in the mirror.
  GXFlush();
  fifo::drain();
  EXPECT_EQ(g_gxState.cullMode, orlith::gx::kCullFront);
  EXPECT_EQ(g_gxState.numTevStages, 3u);
  EXPECT_EQ(g_gxState.vtxDescs[GX_VA_POS], GX_DIRECT);
  EXPECT_EQ(g_gxState.vtxDescs[GX_VA_CLR0], GX_INDEX8);
  EXPECT_EQ(g_gxState.vtxFmts[2][GX_VA_CLR0].type, GX_RGBA8);
  // Twelve bytes of f32 position and one byte of colour index.
  EXPECT_EQ(fifo::calculate_last_vtx_size(2), 13u);
}

TEST_F(ProgrammingInterfaceTest, NormalDescriptorKeepsTheLastTypeWhileEitherNormalIsPresent) {
  // Both normal attributes share the two bits from bit 11. The type 3 given last replaces 2, and
  // clearing one attribute does not bring back the type of the other; the field drops to 0 only
  // once both are gone.
  GXSetVtxDesc(GX_VA_NRM, 2);
  GXSetVtxDesc(GX_VA_NBT, 3);
  EXPECT_EQ((api::__gx->vtxDescLow >> 11) & 3, 3u);
  GXSetVtxDesc(GX_VA_NBT, 0);
  EXPECT_EQ((api::__gx->vtxDescLow >> 11) & 3, 3u);
  GXSetVtxDesc(GX_VA_NRM, 0);
  EXPECT_EQ((api::__gx->vtxDescLow >> 11) & 3, 0u);
  GXSetVtxAttrFmt(1, GX_VA_NRM, GX_NRM_NBT3, GX_S16, 0);
  // NBT3 needs bit 9 for the nine-component normal and bit 31 for its three separate indices; the
  // component type, 3 for GX_S16, starts at bit 10. Going back to GX_NRM_XYZ must clear both
  // flags.
  EXPECT_EQ(api::__gx->vtxFmtWordA[1] & (1u << 9 | 1u << 31 | 7u << 10), 1u << 9 | 1u << 31 | 3u << 10);
  GXSetVtxAttrFmt(1, GX_VA_NRM, GX_NRM_XYZ, GX_S16, 0);
  EXPECT_EQ(api::__gx->vtxFmtWordA[1] & (1u << 9 | 1u << 31), 0u);
}

TEST_F(ProgrammingInterfaceTest, SetArrayWritesThePrivateArrayCommandAndTheStride) {
  // The address is never read through. It is wider than 32 bits to show that the whole pointer
  // travels in the command.
  const auto* p = reinterpret_cast<const void*>(std::uintptr_t{0x123456789ABC});
  GxStream expected;
  // The private command has no room for the stride, so that follows as a CP write. GX_VA_TEX3 is
  // array 7 in both, giving 0x0017 and 0xB7.
  expected.private_command(0x0017).u64(0x123456789ABC).u32(4096).u8(0).cp(0xB7, 8);
  EXPECT_EQ(written_by([&] { GXSetArray(GX_VA_TEX3, p, 4096, 8, 0); }), expected.bytes());
  fifo::drain();
  EXPECT_EQ(g_gxState.arrays[GX_VA_TEX3].data, static_cast<const u8*>(p));
  EXPECT_EQ(g_gxState.arrays[GX_VA_TEX3].stride, 8u);
  EXPECT_FALSE(g_gxState.arrays[GX_VA_TEX3].littleEndian);
}

TEST_F(ProgrammingInterfaceTest, TexCoordGenWords) {
  const auto words = written_by([] { GXSetTexCoordGen2(0, 1, 4, 33, false, 125); });
  const u32 index_word = api::__gx->matrixIndexWord0;
  EXPECT_EQ((index_word >> 6) & 0x3F, 33u);
  GxStream expected;
  // Source row 5 from bit 7 gives 0x280, and post matrix 125 is stored relative to 64 as 0x3D. The
  // matrix index word goes out twice because the CP and the XF each keep a copy.
  expected.xf(0x1040, {0x280}).xf(0x1050, {0x3D}).cp(0x30, index_word).xf(0x1018, {index_word});
  EXPECT_EQ(words, expected.bytes());
  const auto emboss = written_by([] { GXSetTexCoordGen2(1, 4, 12, 60, false, 125); });
  // The emboss word is bit 4 for the type, row 5 as 5 << 7 = 0x280 and light 2 as 2 << 15 =
  // 0x10000. It starts at byte 5, after the opcode and the header.
  EXPECT_EQ(sablon::load_be32(emboss.data() + 5), 0x00010290u);
}

TEST_F(ProgrammingInterfaceTest, TevCalls) {
  EXPECT_EQ(written_by([] { GXSetTevOp(0, 7); }).size(), 10u);
  GXSetTevOp(1, 0);
  EXPECT_EQ(api::__gx->tevColorWords[1] & 0xFFFF, 0xF80Fu);  // inputs 15, 8, previous colour 0, 15
  // Operation 13 is a comparison, so bias and scale are not taken from the arguments: the bias
  // field is forced to 3, and 13 itself is split into bit 0 at 18 and the next two bits, 2, at 20.
  EXPECT_EQ(written_by([] { GXSetTevColorOp(2, 13, 1, 1, 1, 0); }),
            bp_bytes({0xC4000000u | 3u << 16 | 1u << 18 | 1u << 19 | 2u << 20}));
  const auto order = written_by([] {
    GXSetTevOrder(0, 0, 0, GX_COLOR0A0);
    GXSetTevOrder(1, 1, 1, GX_COLOR0A0);
  });
  // Two stages share an order word, the even one in the low twelve bits. The second call must
  // therefore resend what the first stored for stage 0; its word is read at byte 6, past the first
  // write and one opcode.
  EXPECT_EQ(sablon::load_be32(order.data() + 6), 0x28000000u | 1u << 6 | (1u | 1u << 3 | 1u << 6) << 12);
  EXPECT_EQ(written_by([] { GXSetTevOrder(8, 0xFF, 0xFF, GX_COLOR_NULL); }),
            bp_bytes({0x2C000000u | 7u << 7 | (api::__gx->tevOrderWords[4] & 0xFFF000)}));
  // Bit 8 marks the map as disabled. The mirror keeps the full 0x101, while the order word gets
  // map 1 with its enable bit 6 clear.
  GXSetTevOrder(3, 0, 0x101, GX_COLOR0A0);
  EXPECT_EQ(api::__gx->tevTexMaps[3], 0x101u);
  EXPECT_EQ((api::__gx->tevOrderWords[1] >> 12) & 0x7F, 1u);
  const auto swap = written_by([] { GXSetTevSwapModeTable(0, 0, 1, 2, 3); });
  // Each channel takes two bits: red 0 and green 1 give 0x4 in the first word, blue 2 and alpha 3
  // give 0xE in the second.
  EXPECT_EQ(swap[4] & 0xF, 0x4);
  EXPECT_EQ(swap[9] & 0xF, 0xE);
}

TEST_F(ProgrammingInterfaceTest, IndirectCalls) {
  EXPECT_EQ(written_by([] { GXSetTevDirect(5); }), bp_bytes({0x15000000}));
  const f32 m[2][3] = {{0.5f, 0, 0}, {0, 0.5f, 0}};
  // Entries are scaled by 1024 into eleven bits, so 0.5 becomes 0x200. The exponent 0 is stored as
  // 17 and split two bits per word from bit 22: 1, 0 and 1, lowest first.
  EXPECT_EQ(written_by([&] { GXSetIndTexMtx(1, m, 0); }), bp_bytes({0x06400200, 0x07100000, 0x08400000}));
  const f32 edge[2][3] = {{-0.25f, 1.0f, 0}, {0, 0, 0}};
  const auto words = written_by([&] { GXSetIndTexMtx(2, edge, 0); });
  // -0.25 becomes -256, which is 0x700 in eleven bits; 1.0 becomes 1024 and is passed on unclamped
  // as 0x400.
  EXPECT_EQ(sablon::load_be32(words.data() + 1) & 0x7FF, 0x700u);
  EXPECT_EQ(sablon::load_be32(words.data() + 6) & 0x7FF, 0x400u);
  const auto tile = written_by([] { GXSetTevIndTile(0, 0, 64, 100, 8, 8, 0, 1, 0, 0); });
  // The three matrix words take the first 15 bytes, so the stage command starts after byte 16. A
  // tile of 64 selects wrap code 3, while 100 matches no wrap size and gets code 6.
  const u32 command = sablon::load_be32(tile.data() + 16);
  EXPECT_EQ((command >> 13) & 7, 3u);
  EXPECT_EQ((command >> 16) & 7, 6u);
  GXSetIndTexCoordScale(1, 3, 2);
  // Each stage has one byte with S in the low nibble and T in the high one, so 3 and 2 read as
  // 0x23.
  EXPECT_EQ((api::__gx->indScaleWord0 >> 8) & 0xFF, 0x23u);
  GXSetIndTexOrder(3, 5, 6);
  // Each stage takes six bits, map below coordinate, which puts stage 3 at bits 18 and 21.
  EXPECT_EQ((api::__gx->indOrderWord >> 18) & 7, 6u);
  EXPECT_EQ((api::__gx->indOrderWord >> 21) & 7, 5u);
}

TEST_F(ProgrammingInterfaceTest, BpMaskFollowsTheIndirectStagesMaps) {
  GXSetNumIndStages(2);
  GXSetIndTexOrder(0, 0, 1);
  GXSetIndTexOrder(1, 0, 1);
  fifo::clear_buffer();
  __GXUpdateBPMask();
  // Both stages sample map 1, so the mask is the single bit 1 << 1. Sending it again unchanged
  // writes nothing.
  EXPECT_EQ(buffer_bytes(), bp_bytes({0x0F000002}));
  fifo::clear_buffer();
  __GXUpdateBPMask();
  EXPECT_EQ(fifo::get_buffer_size(), 0u);
}

TEST_F(ProgrammingInterfaceTest, ScaleRefreshSendsTheLoadedSizesOfCoordinatesWithoutAManualScale) {
  GXTexObj_ wide{};
  // The address only fills the object: the load is cleared from the buffer before anything could
  // be decoded.
  GXInitTexObj(&wide, 0x80001000, 640, 64, GX_TF_I8, 1, 0, 0);  // S repeats, T clamps
  GXLoadTexObj(&wide, 3);
  GXSetNumTevStages(3);
  GXSetTevOrder(0, 1, 0x103, GX_COLOR0A0);  // a disabled map still names map 3
  GXSetTevOrder(1, 4, 0x1FF, GX_COLOR0A0);  // no map: skipped
  GXSetTevOrder(2, 2, 3, GX_COLOR0A0);      // coordinate 2 has a manual scale
  GXSetTexCoordScaleManually(2, 1, 16, 16);
  fifo::clear_buffer();
  __GXSetSUTexRegs();
  // Coordinate 1: width - 1 = 639 with the repeat bit 16, height - 1 = 63 without.
  EXPECT_EQ(buffer_bytes(), bp_bytes({0x32000000u | 639 | 1u << 16, 0x33000000u | 63}));
  // With all eight coordinates scaled by hand, nothing is left for the refresh to send.
  for (u32 coord = 0; coord < 8; ++coord) GXSetTexCoordScaleManually(coord, 1, 1, 1);
  fifo::clear_buffer();
  __GXSetSUTexRegs();
  EXPECT_EQ(fifo::get_buffer_size(), 0u);
}

TEST_F(ProgrammingInterfaceTest, PixelCalls) {
  // Types 2 and 10 differ only in bit 3, and both must produce the same words.
  EXPECT_EQ(written_by([] { GXSetFog(2, 0, 1, 0.1f, 1, GXColor{}); }),
            written_by([] { GXSetFog(10, 0, 1, 0.1f, 1, GXColor{}); }));
  // Subtraction, mode 3, sets the blend bit 0 together with bit 11; logic operations, mode 2, set
  // bit 1 alone.
  GXSetBlendMode(3, 4, 5, 0);
  EXPECT_EQ(api::__gx->blendModeWord & (1u | 2u | 1u << 11), 1u | 1u << 11);
  GXSetBlendMode(2, 4, 5, 0);
  EXPECT_EQ(api::__gx->blendModeWord & (1u | 2u | 1u << 11), 2u);
  // Format 0 is already in force after init, so the call stays silent. Changing to 2 writes the
  // control word, keeps its bit 6, and also sets bit 9 of the generation mode in the mirror.
  EXPECT_EQ(written_by([] { GXSetPixelFmt(0, 0); }).size(), 0u);
  EXPECT_EQ(written_by([] { GXSetPixelFmt(2, 0); }), bp_bytes({0x43000002u | (api::__gx->peControlWord & 0x40)}));
  EXPECT_EQ((api::__gx->genModeWord >> 9) & 1, 1u);
  // Entering format 5 takes two words; asking for it again leaves out one of them but still sends
  // the other.
  EXPECT_EQ(written_by([] { GXSetPixelFmt(5, 0); }).size(), 10u);
  EXPECT_EQ(written_by([] { GXSetPixelFmt(5, 0); }).size(), 5u);
  EXPECT_EQ(written_by([] { GXSetFieldMask(1, 0); }), bp_bytes({0x44000002}));
}

TEST_F(ProgrammingInterfaceTest, FogAndRangeWords) {
  // near 1, far 2, start 0, end 1: A = 2, B = 2 (normalised to 1.0 with one halving, shift 2), C = 0;
  // A is sent divided by 1 << 2, as 0.5's top twenty bits.
  EXPECT_EQ(written_by([] { GXSetFog(1, 0, 1, 1, 2, GXColor{0x12, 0x34, 0x56, 0x78}); }),
            bp_bytes({0xEE03F000, 0xEF80001E, 0xF0000002, 0xF1200000, 0xF2123456}));
  // Equal near and far: A 0, B 0.5, shift 1.
  EXPECT_EQ(written_by([] { GXSetFog(0, 0, 1, 5, 5, GXColor{}); }),
            bp_bytes({0xEE000000, 0xEF40000F, 0xF0000001, 0xF1000000, 0xF2000000}));
  const u16 table[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // Two table entries share a word, the second from bit 12. In the last word the centre 100 + 342
  // = 0x1BA is joined by the enable bit 10 to make 0x5BA.
  EXPECT_EQ(written_by([&] { GXSetFogRangeAdj(1, 100, table); }),
            bp_bytes({0xE9002001, 0xEA004003, 0xEB006005, 0xEC008007, 0xED00A009, 0xE80005BA}));
  // 2000 + 342 = 0x926: bit 10 becomes the enable flag, bit 11 stays; the table is not read when off.
  const auto enabled = written_by([] { GXSetFogRangeAdj(1, 2000, std::array<u16, 10>{}.data()); });
  EXPECT_EQ(std::vector<u8>(enabled.end() - 5, enabled.end()), bp_bytes({0xE8000D26}));
  EXPECT_EQ(written_by([] { GXSetFogRangeAdj(0, 2000, nullptr); }), bp_bytes({0xE8000926}));
}

TEST_F(ProgrammingInterfaceTest, FieldModeWritesTheAspectWordAroundTheFieldModeRegister) {
  GXSetFieldMode(0, 1);
  EXPECT_TRUE(api::__gx->linePointSizeWord & (1u << 22));
  // Cleared by hand so that the final check can show the call itself setting it.
  api::__gx->bpWritePending = 0;
  const auto words = written_by([] { GXSetFieldMode(1, 0); });
  const u32 mask_word = api::__gx->indTexMapMaskWord;
  // The mask word goes out on both sides of the 0x68 write, and the aspect bit must reach the line
  // and point word first.
  EXPECT_EQ(words, bp_bytes({api::__gx->linePointSizeWord, mask_word, 0x68000001, mask_word}));
  EXPECT_EQ(api::__gx->linePointSizeWord >> 24, 0x22u);
  EXPECT_FALSE(api::__gx->linePointSizeWord & (1u << 22));
  EXPECT_EQ(api::__gx->bpWritePending, 1u);  // set by the texture-state flushes
}

TEST_F(ProgrammingInterfaceTest, TevColourRegistersAlphaTestAndSwapBits) {
  const GXColor c{0x11, 0x22, 0x33, 0x44};
  // Register 1 uses the pair 0xE2 and 0xE3: red with alpha from bit 12, then blue with green from
  // bit 12. Constant colours, checked next, use the same layout with bit 23 set to tell them
  // apart.
  EXPECT_EQ(written_by([&] { GXSetTevColor(1, c); }), bp_bytes({0xE2044011, 0xE3022033}));
  EXPECT_EQ(written_by([&] { GXSetTevKColor(2, c); }), bp_bytes({0xE4844011, 0xE5822033}));
  // Components are cut to eleven bits: -1 becomes 0x7FF and -1024 becomes 0x400.
  EXPECT_EQ(written_by([] { GXSetTevColorS10(3, GXColorS10{-1, 0x3FF, -1024, 5}); }),
            bp_bytes({0xE60057FF, 0xE73FF400}));
  EXPECT_EQ(written_by([] { GXSetAlphaCompare(4, 0x80, 2, 6, 0x7F); }), bp_bytes({0xF3B47F80}));
  // The alpha inputs keep the swap selections in bits 0-3.
  GXSetTevSwapMode(2, 1, 2);
  // The inputs 1, 2, 3, 4 sit at bits 13, 10, 7 and 4 and make 0x29C0; swap selections 1 and 2 add
  // the low 9.
  EXPECT_EQ(written_by([] { GXSetTevAlphaIn(2, 1, 2, 3, 4); }), bp_bytes({0xC5000000u | 0x29C9}));
  EXPECT_EQ(written_by([] { GXSetNumTevStages(1); }).size(), 0u);
}

TEST_F(ProgrammingInterfaceTest, TwoMatrixBumpWritesThreeStages) {
  // Stages 3 to 5 are registers 0x13 to 0x15. Matrix 1 is sent as its S variant 5 and then its T
  // variant 9, and the last two stages carry bit 20 to add the previous stage's result.
  EXPECT_EQ(written_by([] { GXSetTevIndBumpST(3, 2, 1); }), bp_bytes({0x1306CA72, 0x1416D272, 0x15100002}));
  GXSetIndTexCoordScale(2, 5, 6);
  const u32 scale1 = api::__gx->indScaleWord1;
  EXPECT_EQ(scale1 & 0xFF, 0x65u);
  // There is no field for stage 4, so the second scale word goes out just as it stood.
  EXPECT_EQ(written_by([] { GXSetIndTexCoordScale(4, 1, 1); }), bp_bytes({scale1}));
}

TEST_F(ProgrammingInterfaceTest, ManualTexCoordScalesAndTheirBits) {
  // Sizes are stored less one, 0x3F for 64 and 0x1F for 32, in the coordinate's pair of registers
  // starting at 0x30 + 2 * 2.
  EXPECT_EQ(written_by([] { GXSetTexCoordScaleManually(2, 1, 64, 32); }), bp_bytes({0x3400003F, 0x3500001F}));
  EXPECT_EQ(written_by([] { GXSetTexCoordCylWrap(2, 1, 0); }), bp_bytes({0x3402003F, 0x3500001F}));
  // A coordinate the setup unit scales itself keeps the bits in the mirror and writes nothing.
  EXPECT_EQ(written_by([] { GXSetTexCoordBias(3, 1, 1); }).size(), 0u);
  EXPECT_EQ(api::__gx->texCoordScaleWordsT[3], 0x37010000u);
  EXPECT_EQ(written_by([] { GXSetTexCoordScaleManually(2, 0, 64, 32); }).size(), 0u);
  EXPECT_EQ(api::__gx->manualScaleMask, 0u);

  GXTexObj_ empty;
  GXInitTexObjCI(&empty, 0, 0, 0, GX_TF_C4, 0, 0, 1, 4);
  EXPECT_EQ(empty.mode1, 0xF000u);  // the highest set bit of 0 is -1: LOD -16 as a byte
  EXPECT_EQ(empty.flags, 1u);
  EXPECT_EQ(empty.tlutSlot, 4u);
}

TEST_F(ProgrammingInterfaceTest, FogRoundTripsThroughTheDecoder) {
  GXSetFog(4, 10, 100, 1, 1000, GXColor{255, 128, 0, 0});
  fifo::drain();
  // A = n f / ((f - n)(e - s)), B = f / (f - n), C = s / (e - s), as the hardware evaluates them.
  const f32 a = (1.0f * 1000) / ((1000 - 1) * (100.0f - 10));
  const f32 b = 1000.0f / (1000 - 1);
  // The tolerance is relative because A is only about 0.011 and loses low mantissa bits when it is
  // sent as twenty bits.
  EXPECT_NEAR(g_gxState.fog.a, a, a * 1e-3f);
  EXPECT_NEAR(g_gxState.fog.b, b, 1e-5f);
  EXPECT_NEAR(g_gxState.fog.c, 10.0f / 90, 1e-3f);
  EXPECT_EQ(g_gxState.fog.type, 4u);
}

TEST_F(ProgrammingInterfaceTest, CullScissorClipAndCoplanar) {
  EXPECT_EQ(written_by([] { GXSetCullMode(1); }).size(), 0u);
  // The register numbers the two faces the other way round, so 1 is stored as 2 and 2 as 1. No
  // bytes appear because the word waits for a flush.
  EXPECT_EQ((api::__gx->genModeWord >> 14) & 3, 2u);
  GXSetCullMode(2);
  EXPECT_EQ((api::__gx->genModeWord >> 14) & 3, 1u);
  const std::vector<u8> clip = {0x10, 0x00, 0x00, 0x10, 0x05, 0x00, 0x00, 0x00, 0x01};
  EXPECT_EQ(written_by([] { GXSetClipMode(1); }), clip);
  const auto coplanar = written_by([] { GXSetCoPlanar(1); });
  // Register 0xFE limits the next BP write to the bits it names, here bit 19, so the
  // generation-mode write that follows leaves the other hardware fields alone.
  EXPECT_EQ(std::vector<u8>(coplanar.begin(), coplanar.begin() + 5), (std::vector<u8>{0x61, 0xFE, 0x08, 0x00, 0x00}));
  fifo::clear_buffer();
  GXSetScissor(10, 20, 1, 1);
  fifo::drain();
  // With inclusive corners a 1 x 1 scissor has both at the same point.
  EXPECT_EQ(g_gxState.bpRegs[0x20] & 0xFFFFFF, g_gxState.bpRegs[0x21] & 0xFFFFFF);
}

TEST_F(ProgrammingInterfaceTest, TextureObjects) {
  GXTexObj_ obj;
  GXInitTexObj(&obj, 0x100000, 640, 528, GX_TF_RGBA8, 0, 0, 0);
  EXPECT_EQ(obj.mode0, 0x90u);
  EXPECT_EQ(obj.mode1, 0u);
  // Width and height are stored less one, with the format from bit 20.
  EXPECT_EQ(obj.image0, 639u | 527u << 10 | 6u << 20 | 0xFFu << 24);
  EXPECT_EQ(obj.flags, 2u);
  GXTexObj_ mip;
  GXInitTexObj(&mip, 0x100000, 256, 64, GX_TF_RGBA8, 0, 0, 1);
  EXPECT_EQ(mip.mode0 & 0xFF, 0xD0u);
  // The largest LOD is kept in sixteenths from bit 8: 256 texels wide allow level 8, so 8 * 16 =
  // 0x80.
  EXPECT_EQ(mip.mode1, 0x8000u);
  EXPECT_EQ(mip.flags, 3u);
  EXPECT_EQ(mip.id, obj.id + 1);
  GXInitTexObjLOD(&obj, 1, 1, 12.5f, 0, 5.0f, 0, 0, 0);
  // The bias is clamped just below 4 and kept in 1/32 steps, so 5.0 ends at 0x7F and -5.0 at 0x80.
  // The minimum LOD of 12.5 is clamped to 10, which is 160 sixteenths.
  EXPECT_EQ((obj.mode0 >> 9) & 0xFF, 0x7Fu);
  EXPECT_EQ(obj.mode1 & 0xFF, 160u);
  GXInitTexObjLOD(&obj, 1, 1, 0, 0, -5.0f, 0, 0, 0);
  EXPECT_EQ((obj.mode0 >> 9) & 0xFF, 0x80u);
}

TEST_F(ProgrammingInterfaceTest, TextureLoadsReachTheStateWithTheirIdentity) {
  static u8 texels[64 * 64 * 4];
  GXTexObj_ obj;
  GXInitTexObjCI(&obj, reinterpret_cast<std::uintptr_t>(texels), 64, 32, GX_TF_C8, 1, 0, 0, 3);
  // The load must still report 64, so it cannot depend on this field; the packed image0 word holds
  // the size as well.
  obj.width = 0;
  const auto words = written_by([&] { GXLoadTexObj(&obj, 5); });
  // Maps 4 to 7 use a second register bank, where map 5 starts at 0xA1 and each kind of register
  // is 4 further on. An indexed texture needs seven words, the last naming its palette.
  for (u32 i = 0; i < 7; ++i) EXPECT_EQ(words[5 * i + 1], 0xA1 + 4 * i) << i;
  fifo::drain();
  const auto& loaded = g_gxState.texObjs[5];
  EXPECT_EQ(loaded.data, texels);
  EXPECT_EQ(loaded.width, 64u);
  EXPECT_EQ(loaded.format, static_cast<s32>(GX_TF_C8));
  EXPECT_EQ(loaded.id, obj.id);
  EXPECT_EQ(loaded.flags & kObjNoStableIdentity, 0);
  EXPECT_EQ(g_gxState.mapTlutTmem[5], 3u);

  GXTexObj_ direct;
  GXInitTexObj(&direct, reinterpret_cast<std::uintptr_t>(texels), 8, 8, GX_TF_RGBA8, 0, 0, 0);
  // A direct-colour texture has no palette word, leaving six BP writes. The private load command
  // adds a 3-byte header and 34 bytes: 1 for the map, 8 for the address, 16 for size, format and
  // palette, 1 for mipmaps and 8 for identity.
  EXPECT_EQ(written_by([&] { GXLoadTexObj(&direct, 0); }).size(), 6 * 5 + 3 + 34u);
}

TEST_F(ProgrammingInterfaceTest, TlutLoad) {
  static u8 palette[512];
  GXTlutObj_ tlut;
  GXInitTlutObj(&tlut, reinterpret_cast<std::uintptr_t>(palette), GX_TL_RGB5A3, 256);
  const auto words = written_by([&] { GXLoadTlut(&tlut, 3); });
  EXPECT_EQ(words[1], 0x0F);
  // The address bits of this word stay zero, yet the drain below finds the real pointer, so that
  // travels separately. The load is enclosed by two 0x0F mask writes.
  EXPECT_EQ(sablon::load_be32(words.data() + 6), 0x64000000u);
  EXPECT_EQ(sablon::load_be32(words.data() + 11), 0x65000000u | 3u | 255u << 10);
  EXPECT_EQ(words[16], 0x0F);
  fifo::drain();
  EXPECT_EQ(g_gxState.tlutObjs[3].data, palette);
  EXPECT_EQ(g_gxState.tlutObjs[3].numEntries, 256u);
  EXPECT_EQ(g_gxState.tlutObjs[3].format, GX_TL_RGB5A3);
}

TEST_F(ProgrammingInterfaceTest, TexBufferSizes) {
  // RGBA8 uses 64 bytes per 4 x 4 tile: 160 * 132 * 64 = 1351680.
  EXPECT_EQ(GXGetTexBufferSize(640, 528, 6, 0, 0), 1351680u);
  EXPECT_EQ(GXGetTexBufferSize(1, 1, 0, 1, 4), 32u);
  EXPECT_EQ(GXGetTexBufferSize(8, 8, 1, 1, 0), 0u);
  // Three levels of 8 x 8 tiles at 32 bytes: 128 for 16 x 16, then one whole tile each for 8 x 8
  // and 4 x 4.
  EXPECT_EQ(GXGetTexBufferSize(16, 16, 14, 1, 3), 192u);
  EXPECT_EQ(GXGetTexBufferSize(0, 16, 1, 0, 0), 0u);
}

TEST_F(ProgrammingInterfaceTest, TransformCalls) {
  const auto viewport = written_by([] { GXSetViewport(0, 0, 640, 528, 0, 1); });
  // Half the width, minus half the height and the 24-bit depth range come first, then the centre
  // offset by 340: 320 + 340 and 264 + 340.
  const f32 expected[6] = {320, -264, 16777215, 660, 604, 16777215};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(std::bit_cast<f32>(sablon::load_be32(viewport.data() + 5 + 4 * i)), expected[i]) << i;
  }
  const auto jitter = written_by([] { GXSetViewportJitter(0, 0, 640, 528, 0, 1, 0); });
  // Field 0 moves the viewport up by half a line, from 604 to 603.5.
  EXPECT_EQ(std::bit_cast<f32>(sablon::load_be32(jitter.data() + 5 + 16)), 603.5f);
  const f32 identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  auto header = [](const std::vector<u8>& b) { return sablon::load_be32(b.data() + 1); };
  // The upper half of the header is the word count less one, the lower half the address.
  // Identifiers from 64 on are post matrices at 0x500, four words per row: 125 gives 0x500 + 61 *
  // 4 = 0x5F4.
  EXPECT_EQ(header(written_by([&] { GXLoadTexMtxImm(identity, 64, 0); })), 11u << 16 | 0x500);
  EXPECT_EQ(header(written_by([&] { GXLoadTexMtxImm(identity, 60, 0); })), 11u << 16 | 0xF0);
  EXPECT_EQ(header(written_by([&] { GXLoadTexMtxImm(identity, 125, 1); })), 7u << 16 | 0x5F4);
  EXPECT_EQ(header(written_by([&] { GXLoadNrmMtxImm(identity, 3); })), 8u << 16 | 0x409);
  f32 m[4][4] = {};
  // Every element gets its own value, so taking the wrong one would show in the stream.
  for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = static_cast<f32>(i + 1);
  // Seven words from 0x1020: m00, m02, m11, m12, m22, m23 and the type word.
  GxStream perspective;
  perspective.u8(0x10).u32(6u << 16 | 0x1020).f32(1).f32(3).f32(6).f32(7).f32(11).f32(12).u32(2);
  EXPECT_EQ(written_by([&] { GXSetProjection(m, 2); }), perspective.bytes());
  // Negative zero must count as zero when the projection type is chosen from the first element.
  const f32 ortho[7] = {-0.0f, 1, 2, 3, 4, 5, 6};
  GxStream orthographic;
  orthographic.u8(0x10).u32(6u << 16 | 0x1020).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).u32(0);
  EXPECT_EQ(written_by([&] { GXSetProjectionv(ortho); }), orthographic.bytes());
  const f32 pm[7] = {0, 1, 0, 1, 0, -1, 0};
  const f32 vp[6] = {0, 0, 640, 480, 0, 1};
  // Moves the origin to z = -1, where the perspective divide is by 1 and the point lands in the
  // viewport's centre.
  const f32 eye_minus_one[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -1}};
  f32 sx, sy, sz;
  GXProject(0, 0, 0, eye_minus_one, pm, vp, &sx, &sy, &sz);
  EXPECT_FLOAT_EQ(sx, 320);
  EXPECT_FLOAT_EQ(sy, 240);
}

TEST_F(ProgrammingInterfaceTest, LightingCalls) {
  GXLightObj_ light{};
  // A cutoff beyond 90 degrees turns the spot off, leaving the constant 1. Exactly 90 is still a
  // spot, and a0 is tiny but not zero because the cosine of the rounded angle is about -4.4e-8.
  GXInitLightSpot(&light, 90.5f, 2);
  EXPECT_EQ(light.a0, 1.0f);
  GXInitLightSpot(&light, 90, 2);
  EXPECT_NEAR(light.a0, 4.4e-8f, 1e-8f);
  EXPECT_FLOAT_EQ(light.a1, 1.0f);
  // The attenuation a0 + a1 x + a2 x^2 of the sharp and ring spots is zero at the cutoff cosine.
  for (u32 fn : {4u, 5u}) {
    GXInitLightSpot(&light, 30, fn);
    const f32 cr = std::cos(30 * 3.1415927f / 180);
    EXPECT_NEAR(light.a0 + light.a1 * cr + light.a2 * cr * cr, 0.0f, 1e-3f) << fn;
  }
  // A zero cutoff, an unknown function and function 0 must each fall back to constant attenuation.
  for (auto [cutoff, fn] : {std::pair{0.0f, 2u}, {30.0f, 7u}, {30.0f, 0u}}) {
    GXInitLightSpot(&light, cutoff, fn);
    EXPECT_EQ((std::array{light.a0, light.a1, light.a2}), (std::array{1.0f, 0.0f, 0.0f})) << cutoff << " " << fn;
  }
  GXInitLightDistAttn(&light, 10, 0.5f, 2);
  // Function 2 splits the falloff evenly: 0.5 * (1 - 0.5) / (0.5 * 10) = 0.05, and once more
  // divided by 10 for k2. Function 3 puts it all in the square term.
  EXPECT_FLOAT_EQ(light.k1, 0.05f);
  EXPECT_FLOAT_EQ(light.k2, 0.005f);
  GXInitLightDistAttn(&light, 10, 0.5f, 3);
  EXPECT_EQ(light.k1, 0.0f);
  EXPECT_FLOAT_EQ(light.k2, 0.01f);
  GXInitSpecularDir(&light, 0, 0, -1);
  EXPECT_EQ((std::array{light.nx, light.ny, light.nz, light.pz}), (std::array{0.0f, 0.0f, 1.0f, 1048576.0f}));
  GxStream ambient;
  ambient.xf(0x100B, {0x01020304});
  EXPECT_EQ(written_by([] { GXSetChanAmbColor(GX_ALPHA1, GXColor{1, 2, 3, 4}); }), ambient.bytes());
  EXPECT_EQ(api::__gx->ambientColorWords[1], 0x01020304u);
  GXInitLightDistAttn(&light, 100, 0.5f, 1);
  EXPECT_FLOAT_EQ(light.k1, 0.01f);
  GXInitLightDistAttn(&light, 100, 1.0f, 1);
  EXPECT_EQ(light.k1, 0.0f);
  GXInitLightDir(&light, 0, 0, 1);
  // Directions are stored negated, so even a zero component comes back as negative zero.
  EXPECT_TRUE(std::signbit(light.nx));
  EXPECT_EQ(light.nz, -1.0f);
  // The half vector between this direction and the viewer has length zero; the result must be 0,
  // not a division by zero.
  GXInitSpecularDir(&light, 0, 0, 1);
  EXPECT_EQ(light.nz, 0.0f);
  EXPECT_EQ(light.pz, -1048576.0f);
  GXInitLightColor(&light, GXColor{1, 2, 3, 4});
  const auto words = written_by([&] { GXLoadLightObjImm(&light, 0x10); });
  // Mask 0x10 is light 4, at 0x600 + 4 * 16. Sixteen words are sent, the colour being the fourth.
  EXPECT_EQ(sablon::load_be32(words.data() + 1), 15u << 16 | 0x640);
  EXPECT_EQ(sablon::load_be32(words.data() + 5 + 12), 0x01020304u);
  EXPECT_EQ(written_by([] { GXSetChanAmbColor(GX_COLOR0A0, GXColor{}); }).size(), 18u);
  const auto ctrl = written_by([] { GXSetChanCtrl(GX_COLOR1A1, 1, 0, 1, 0x81, 2, 1); });
  EXPECT_EQ(sablon::load_be32(ctrl.data() + 1), 0x100Fu);
  // Material source 1, enable 2 and light 0 as 4 make 7; diffuse 2 adds 0x100, attenuation 1 adds
  // 0x600, and light 7 adds 0x4000. The combined channel writes one register for colour and one
  // for alpha.
  EXPECT_EQ(sablon::load_be32(ctrl.data() + 5), 0x4707u);
  EXPECT_EQ(sablon::load_be32(ctrl.data() + 10), 0x1011u);
  EXPECT_EQ(sablon::load_be32(written_by([] { GXSetChanCtrl(GX_COLOR0, 1, 1, 0, 0xFF, 1, 0); }).data() + 5), 0x7AFEu);
}

TEST_F(ProgrammingInterfaceTest, DisplayListCaptureDropsWhatDoesNotFitAndPadsToThirtyTwo) {
  // The 0xEE fill makes bytes that the capture never touched recognisable.
  std::vector<u8> list(64, 0xEE);
  fifo::begin_display_list(list.data(), 40);
  for (int i = 0; i < 33; ++i) fifo::write_u8(0x48);
  fifo::write_u64(0x1234567812345678);  // would pass byte 40: dropped
  // The 33 bytes round up to a reported 64, but the zero padding stops at the 40-byte limit, so
  // byte 40 keeps its fill.
  EXPECT_EQ(fifo::end_display_list(), 64u);
  EXPECT_EQ(list[32], 0x48);
  EXPECT_EQ(list[33], 0x00);
  EXPECT_EQ(list[39], 0x00);
  EXPECT_EQ(list[40], 0xEE);
  EXPECT_FALSE(fifo::in_display_list());
}

TEST_F(ProgrammingInterfaceTest, BufferGrowsByDoublingPastItsCapacity) {
  fifo::init();
  const u32 capacity = fifo::get_buffer_capacity();
  for (u32 i = 0; i < capacity; ++i) fifo::write_u8(0);
  // Filling the buffer exactly must not grow it; only the next byte does.
  EXPECT_EQ(fifo::get_buffer_capacity(), capacity);
  fifo::write_u8(0);
  EXPECT_EQ(fifo::get_buffer_capacity(), 2 * capacity);
  EXPECT_EQ(fifo::get_buffer_size(), capacity + 1);
}

TEST_F(ProgrammingInterfaceTest, DrawDoneCallbackAndViConfiguration) {
  // Static, so the lambda needs no capture and can convert to a plain function pointer.
  static int calls = 0;
  EXPECT_EQ(GXSetDrawDoneCallback([] { ++calls; }), nullptr);
  GXDrawDone();
  EXPECT_EQ(calls, 1);
  EXPECT_NE(GXSetDrawDoneCallback(nullptr), nullptr);
  GXDrawDone();
  EXPECT_EQ(calls, 1);

  // Counts are compared with this starting value because earlier work may already have asked for
  // resizes.
  const u32 before = orlith::vi::resize_requests();
  GXRenderModeObj mode = GXNtsc480IntDf;
  VIConfigure(&mode);
  // The default mode matches the size in force, and repeating it changes nothing either.
  VIConfigure(&mode);
  EXPECT_EQ(orlith::vi::resize_requests(), before);
  mode.efbLines = 528;
  VIConfigure(&mode);
  EXPECT_EQ(orlith::vi::resize_requests(), before + 1);
  EXPECT_EQ(orlith::vi::configured_fb_size().height, 528u);
  // A null mode goes back to 480 lines, which is a change from 528 and so counts as another
  // resize.
  VIConfigure(nullptr);
  EXPECT_EQ(orlith::vi::configured_fb_size().height, 480u);
  EXPECT_EQ(orlith::vi::resize_requests(), before + 2);
}

}  // namespace
}  // namespace sablon::test
