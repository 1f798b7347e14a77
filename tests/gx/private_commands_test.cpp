/*
 * Feeds hand-built command streams to the decoder through own_process and checks the fields of
 * g_gxState and the draws that reach sink. layout_then puts a vertex layout before the command
 * under test and an alpha-compare write after it, so a wrong payload length shows up as a lost
 * write. Where stateDirty matters, the test clears it first and then looks at whether the command
 * set it.
 */
#include <cstring>

#include "gx_fixture.hpp"

namespace sablon::test {
namespace {

using orlith::gx::g_gxState;
using PrivateCommandsTest = GxTest;

u64 address_of(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Format 0 with a direct f32 XYZ position (12-byte vertices), and an alpha-compare write whose effect
// shows that decoding went on right after the command before it.
GxStream layout_then(const GxStream& command) {
  GxStream s;
  s.vertex_descriptor(kVcdPositionDirect, 0).vertex_format(0, kVatPositionXyzF32).raw(command.span());
  // The first comparison starts at bit 16, so decoding this word leaves alphaCompare.comp0 at 3.
  return s.bp(0xF3, 3u << 16);
}

GxStream& vertices(GxStream& s, int count) {
  for (int i = 0; i < 3 * count; ++i) s.f32(static_cast<float>(i));
  return s;
}

TEST_F(PrivateCommandsTest, ArrayCommandChangesTheArrayOnlyWhenSomethingDiffers) {
  GxStream set;
  // The low digit of the subcommand counts arrays from GX_VA_POS: 0x0010 is position itself and
  // 0x0015 below is GX_VA_TEX1. The payload is address, size and little-endian flag.
  set.private_command(0x0010).u64(address_of(memory.at(0x100))).u32(64).u8(1);
  own_process(set);
  const auto& array = g_gxState.arrays[GX_VA_POS];
  EXPECT_EQ(array.data, memory.at(0x100));
  EXPECT_EQ(array.size, 64u);
  EXPECT_TRUE(array.littleEndian);
  g_gxState.stateDirty = false;
  own_process(set);
  EXPECT_FALSE(g_gxState.stateDirty);
  GxStream big_endian;
  big_endian.private_command(0x0015).u64(address_of(memory.at(0x100))).u32(64).u8(0);
  own_process(big_endian);
  EXPECT_TRUE(g_gxState.stateDirty);
  EXPECT_FALSE(g_gxState.arrays[GX_VA_TEX1].littleEndian);
}

TEST_F(PrivateCommandsTest, TextureLoadCarriesItsIdentityAndMipmapBit) {
  auto& obj = g_gxState.texObjs[3];
  // Starts with a stale no-identity flag that a load must drop and a direct-colour flag that it
  // must keep. Loading with 1 and then 0 shows the mipmap bit being both set and cleared.
  obj.flags = kObjNoStableIdentity | kTexObjDirectColor;
  for (u8 mipmapped : {1, 0}) {
    GxStream s;
    s.private_command(0x0030).u8(3).u64(address_of(memory.at(0x200))).u32(8).u32(4).u32(GX_TF_C8).u32(2);
    s.u8(mipmapped).u32(7).u32(9);
    own_process(s);
    EXPECT_EQ(obj.flags, kTexObjDirectColor | (mipmapped ? kTexObjMipmapped : 0)) << int{mipmapped};
  }
  EXPECT_EQ(obj.data, memory.at(0x200));
  EXPECT_EQ(obj.width, 8u);
  EXPECT_EQ(obj.height, 4u);
  EXPECT_EQ(obj.format, static_cast<s32>(GX_TF_C8));
  EXPECT_EQ(obj.tlutSlot, 2u);
  EXPECT_EQ(obj.id, 7u);
  EXPECT_EQ(obj.generation, 9u);
}

TEST_F(PrivateCommandsTest, SizedDrawsTakeWholeVerticesAndAnEmptyOneOnlyItsHeader) {
  GxStream empty;
  empty.private_command(0x0040).u8(0x90).u32(0);
  own_process(layout_then(empty));
  EXPECT_EQ(g_gxState.alphaCompare.comp0, 3u);

  GxStream three;
  three.private_command(0x0040).u8(0x90).u32(36);
  vertices(three, 3);
  own_process(layout_then(three));
  morvik_orlith_retail_finish();
  ASSERT_EQ(sink.draws.size(), 1u);
  EXPECT_EQ(sink.draws[0].vertexCount, 3u);
  EXPECT_EQ(sink.draws[0].vertices.size(), 36u);

  GxStream ragged;
  // The 25 floats supply all 100 bytes, so the failure comes from the remainder, 100 = 8 * 12 + 4,
  // and not from a short stream.
  ragged.private_command(0x0040).u8(0x90).u32(100);
  for (int i = 0; i < 25; ++i) ragged.f32(0);
  EXPECT_DEATH(own_process(layout_then(ragged)),
               "GX_ORLITH_DRAW_SIZED: 100 bytes is not a whole number of size-12 vertices");
}

TEST_F(PrivateCommandsTest, IndexedDrawsRecordTheirHostOrderIndicesAndNothingWithoutAny) {
  GxStream none;
  // Three vertices follow although there are no indices; they must still be consumed for the next
  // command to decode.
  none.private_command(0x0041).u8(0x90).u16(3).u32(0);
  vertices(none, 3);
  own_process(layout_then(none));
  EXPECT_EQ(g_gxState.alphaCompare.comp0, 3u);
  EXPECT_TRUE(sink.draws.empty());

  const u16 indices[] = {2, 1, 0};
  u8 host_order[sizeof indices];
  // memcpy keeps the machine's own byte order, which is how this command carries its indices.
  std::memcpy(host_order, indices, sizeof indices);
  GxStream some;
  some.private_command(0x0041).u8(0x90).u16(3).u32(3).raw(host_order);
  vertices(some, 3);
  own_process(layout_then(some));
  ASSERT_EQ(sink.draws.size(), 1u);
  EXPECT_EQ(sink.draws[0].indices, (std::vector<u16>{2, 1, 0}));
  EXPECT_EQ(sink.draws[0].vertices.size(), 36u);

  GxStream strip;
  strip.private_command(0x0041).u8(0x98).u16(3).u32(3).raw(host_order);
  vertices(strip, 3);
  EXPECT_DEATH(own_process(layout_then(strip)), "GX_ORLITH_DRAW_INDEXED: primitive must be GX_TRIANGLES, got 152");
}

TEST_F(PrivateCommandsTest, UnknownSubcommandsAreSkippedAndDepthBiasSetsAllFive) {
  GxStream unknown;
  // This command has no payload, so skipping just its header lands on the next one.
  unknown.private_command(0x0003);
  own_process(layout_then(unknown));
  EXPECT_EQ(g_gxState.alphaCompare.comp0, 3u);

  GxStream bias;
  bias.private_command(0x1000).f32(1).f32(2).f32(3).f32(4).f32(5);
  g_gxState.stateDirty = false;
  own_process(bias);
  EXPECT_EQ(g_gxState.depthBias, 1.0f);
  EXPECT_EQ(g_gxState.depthBiasSlopeScale, 2.0f);
  EXPECT_EQ(g_gxState.depthBiasFrontCull, 3.0f);
  EXPECT_EQ(g_gxState.depthBiasSlopeScaleFrontCull, 4.0f);
  EXPECT_EQ(g_gxState.depthBiasClamp, 5.0f);
  EXPECT_TRUE(g_gxState.stateDirty);
}

}  // namespace
}  // namespace sablon::test
