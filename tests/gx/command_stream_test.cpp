/*
 * Assembles GX command bytes with GxStream, sends them through feed, the morvik_orlith_retail
 * entry points or fifo::process, and checks the bytes consumed, the registers decoded into
 * g_gxState and the draws that reach the sink. A layout has to be sent before a draw with
 * vertices, because the decoder takes the vertex size from it. Triangle draws may wait in a batch
 * after morvik_orlith_retail_process, whereas after feed they have reached the sink. Bad guest
 * input surfaces as std::runtime_error, while an overrun in the library's own stream ends the
 * process.
 */
#include <functional>
#include <stdexcept>
#include <string>

#include "gx_fixture.hpp"
#include "renderer/orlith/gx/fifo_buffer.hpp"

namespace sablon::test {
namespace {

using orlith::gx::g_gxState;
namespace fifo = orlith::gx::fifo;

// Format 0 with a direct f32 XYZ position: 12-byte vertices.
GxStream position_only_layout() {
  GxStream s;
  s.vertex_descriptor(kVcdPositionDirect, 0).vertex_format(0, kVatPositionXyzF32);
  return s;
}

// Vertex v is (base + v, 1, 2), so a different base tells one draw's data from another's. The same
// stream is returned, which lets the next command be chained after the vertices.
GxStream& triangle_vertices(GxStream& s, u16 count, float base = 0) {
  for (u16 v = 0; v < count; ++v) s.f32(base + v).f32(1).f32(2);
  return s;
}

using CommandStreamTest = GxTest;

// A BP write takes five bytes, an opcode and a 32-bit word, so seven bytes hold one whole command
// and two bytes of the next. Only the whole one is consumed, and the caller must present the rest
// again from offset 5.
TEST_F(CommandStreamTest, ChunkEndingInsideACommandIsPresentedAgainAndDecodedOnce) {
  GxStream s;
  s.bp(0xF3, 0x3F0000).bp(0x4F, 0x00FF80);
  const auto& bytes = s.bytes();
  EXPECT_EQ(feed(std::span{bytes}.first(7)), 5u);  // stops at the second BP opcode
  EXPECT_EQ(g_gxState.alphaCompare.comp0, 7u);
  EXPECT_EQ(feed(std::span{bytes}.subspan(5)), 5u);
  EXPECT_FLOAT_EQ(g_gxState.clearColor[0], 0x80 / 255.0f);
  EXPECT_FLOAT_EQ(g_gxState.clearColor[3], 1.0f);
}

// The header is an opcode and a 16-bit count. With two bytes present the decoder can ask only for
// the 3-byte header; once the count of 3 is readable, it asks for 3 + 3 * 12 = 39 bytes. One byte
// short of that still consumes nothing.
TEST_F(CommandStreamTest, DrawOpcodeWithOnlyPartOfItsCountConsumesNothing) {
  feed(position_only_layout().span());
  const u8 partial[] = {0x90, 0x00};
  EXPECT_EQ(feed(partial), 0u);
  EXPECT_EQ(morvik_orlith_retail_required(partial, 2), 3u);
  GxStream s;
  s.draw(0x90, 0, 3);
  triangle_vertices(s, 3);
  EXPECT_EQ(morvik_orlith_retail_required(s.bytes().data(), 5), 3u + 36u);
  EXPECT_EQ(feed(std::span{s.bytes()}.first(s.size() - 1)), 0u);
  EXPECT_TRUE(sink.draws.empty());
}

// A count of zero must still advance past the three header bytes, or the stream would stall on the
// same opcode. The direct call to process covers the decoder without the chunk handling of feed.
TEST_F(CommandStreamTest, EmptyDrawsConsumeTheirHeaderAndRecordNothing) {
  feed(position_only_layout().span());
  for (u8 primitive : {0x80, 0x90, 0x98, 0xA0, 0xA8, 0xB8}) {
    GxStream s;
    s.draw(primitive, 0, 0);
    EXPECT_EQ(feed(s.span()), 3u) << int{primitive};
    fifo::process(s.span(), fifo::StreamSource::Guest);
  }
  EXPECT_TRUE(sink.draws.empty());
}

TEST_F(CommandStreamTest, RetailEntryRefusesOpcodesOutsideTheGuestFormat) {
  for (u8 opcode : {0x01, 0x09, 0x50, 0x57, 0x60, 0x62, 0x88, 0x8F, 0xC0, 0xFF}) {
    const u8 bytes[] = {opcode, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    try {
      morvik_orlith_retail_process(bytes, sizeof bytes);
      ADD_FAILURE() << "opcode " << int{opcode} << " accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Unsupported retail FIFO opcode");
    }
  }
  // 0x62 is still a BP write for the library's own stream.
  GxStream own;
  // The register number sits in the top byte and its value in the lower 24 bits, so 3 << 16 puts 3
  // into comp0.
  own.u8(0x62).u32(0xF3000000u | (3u << 16));
  fifo::process(own.span(), fifo::StreamSource::Library);
  EXPECT_EQ(g_gxState.alphaCompare.comp0, 3u);
}

// A descriptor of zero leaves the vertex with no attributes and so no size. The draw has to fail
// outright, since waiting for more bytes could never complete it.
TEST_F(CommandStreamTest, DrawWithoutVertexLayoutFailsTheChunk) {
  GxStream empty_layout;
  empty_layout.vertex_descriptor(0, 0).draw(0x90, 0, 3);
  try {
    feed(empty_layout.span());
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Retail draw has no live vertex layout");
  }
}

TEST_F(CommandStreamTest, LargeDrawWaitsForItsLastByteThenDecodesWhole) {
  feed(position_only_layout().span());
  GxStream s;
  s.draw(0x90, 0, 0xFFFF);
  triangle_vertices(s, 0xFFFF);
  const auto& bytes = s.bytes();
  // The whole command is 3 + 65535 * 12 = 786423 bytes. The cuts fall right after the header,
  // inside the vertices and one byte before the end; each consumes nothing, so a draw is never
  // decoded in pieces.
  for (std::size_t end : {std::size_t{3}, std::size_t{4096}, bytes.size() - 1}) {
    EXPECT_EQ(feed(std::span{bytes}.first(end)), 0u);
  }
  EXPECT_EQ(feed(bytes), bytes.size());
  ASSERT_EQ(sink.draws.size(), 1u);
  EXPECT_EQ(sink.draws[0].vertexCount, 0xFFFFu);
}

TEST_F(CommandStreamTest, GuestFormatNamingAnImpossibleComponentTypeFailsInsteadOfEndingTheProcess) {
  GxStream s;
  // The component type is the three-bit field above bit 0, where f32 is 4; 7 names no type. The
  // fault has to be an exception the host can catch, as the value comes from the guest.
  s.vertex_descriptor(kVcdPositionDirect, 0).vertex_format(0, 1u | 7u << 1).draw(0x90, 0, 3);
  EXPECT_THROW(feed(s.span()), std::runtime_error);
}

TEST_F(CommandStreamTest, SelfCallingDisplayListFailsOnTheSeventeenthCallAndLeavesNoDepthBehind) {
  GxStream list;
  list.call_display_list(0x1000, 32);
  std::vector<u8> padded = list.bytes();
  // The call itself is nine bytes, and the zeros that fill the list up to its announced 32 bytes
  // are NOPs. Address 0x80001000 reaches the same memory as 0x1000, so the list keeps calling
  // itself.
  padded.resize(32, 0);
  memory.write(0x1000, padded);
  GxStream s;
  s.call_display_list(0x80001000, 32);
  try {
    feed(s.span());
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Native retail display-list recursion exceeded");
  }
  // The depth counter is shared by later chunks, so it must unwind even when an exception leaves
  // the nested calls; a leftover count would make a later, valid call fail too early.
  EXPECT_EQ(fifo::s_display_list_depth, 0u);
}

// An address is looked up only when there is something to read: the same unresolvable address
// passes with size zero, and the call consumes its opcode, address and size, 1 + 4 + 4 bytes.
TEST_F(CommandStreamTest, DisplayListThatDoesNotResolveFails) {
  GxStream s;
  s.call_display_list(0x00F00000, 64);
  EXPECT_THROW(feed(s.span()), std::runtime_error);
  GxStream zero;
  zero.call_display_list(0x00F00000, 0);
  EXPECT_EQ(feed(zero.span()), 9u);
}

// Private commands carry host pointers, so accepting one from guest memory would let the guest
// choose which host address is read. The array's data pointer must still be null after the
// failure.
TEST_F(CommandStreamTest, GuestDisplayListCannotCarryPrivateCommands) {
  GxStream list;
  // A private array command naming a host pointer, exactly as the library's own stream would.
  list.private_command(0x0010).u64(0xDEADBEEF000).u32(64).u8(0);
  memory.write(0x2000, list.bytes());
  GxStream s;
  s.call_display_list(0x2000, static_cast<u32>(list.size()));
  EXPECT_THROW(feed(s.span()), std::runtime_error);
  EXPECT_EQ(g_gxState.arrays[GX_VA_POS].data, nullptr);
}

TEST_F(CommandStreamTest, UnknownOpcodesInsideAGuestDisplayListFail) {
  feed(position_only_layout().span());
  for (u8 opcode : {0x18, 0x58, 0x70, 0x88, 0xC0, 0xE0, 0xFF}) {
    const u8 list[] = {opcode, 0, 3, 0, 0, 0, 0, 0, 0};
    memory.write(0x3000, list);
    GxStream s;
    s.call_display_list(0x3000, sizeof list);
    EXPECT_THROW(feed(s.span()), std::runtime_error) << int{opcode};
  }
  EXPECT_TRUE(sink.draws.empty());
}

// At the end of a chunk, a partial command waits for more bytes. A display list has a fixed size,
// so nothing can complete it and the same shortage is an error.
TEST_F(CommandStreamTest, TruncatedCommandsInsideAGuestDisplayListFail) {
  GxStream xf;
  xf.u8(0x10).u32(0x000F0000);  // sixteen values announced, none present
  GxStream cp;
  cp.u8(0x08).u8(0x50);
  GxStream draw = position_only_layout();
  for (const GxStream* list : {&xf, &cp}) {
    memory.write(0x3000, list->bytes());
    GxStream s;
    s.call_display_list(0x3000, static_cast<u32>(list->size()));
    EXPECT_THROW(feed(s.span()), std::runtime_error);
    EXPECT_EQ(fifo::s_display_list_depth, 0u);
  }
  // The layout goes in first, so that the draw below fails for its missing vertices and not for a
  // missing layout.
  feed(draw.span());
  GxStream short_draw;
  short_draw.draw(0x90, 0, 3).f32(0);
  memory.write(0x3000, short_draw.bytes());
  GxStream s;
  s.call_display_list(0x3000, static_cast<u32>(short_draw.size()));
  EXPECT_THROW(feed(s.span()), std::runtime_error);
  EXPECT_TRUE(sink.draws.empty());
}

// Gives the text of the runtime_error that run throws, or a fixed phrase that matches no expected
// message when it returns normally. Other exception types pass through and fail the test.
std::string message_of(const std::function<void()>& run) {
  try {
    run();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

TEST_F(CommandStreamTest, GuestListFaultsAreReportedWithTheOwnStreamsSentence) {
  feed(position_only_layout().span());
  const auto call = [&](const GxStream& list) {
    memory.write(0x3000, list.bytes());
    GxStream s;
    s.call_display_list(0x3000, static_cast<u32>(list.size()));
    return message_of([&] { feed(s.span()); });
  };
  GxStream unknown;
  unknown.nop().u8(0x18);
  EXPECT_EQ(call(unknown), "command_processor: unknown opcode 0x18 at pos 1");
  // Three 12-byte vertices announced, four bytes present.
  GxStream lines;
  lines.draw(0xA8, 0, 3).f32(0);
  // The position is counted from the start of the list, just after the 3-byte header. The figure
  // after "have" is the whole list, 3 + 4 bytes, not what remains. Triangles take the batching
  // path and report in different words.
  EXPECT_EQ(call(lines), "draw vertex data overrun: need 36 bytes at pos 3, have 7");
  GxStream triangles;
  triangles.draw(0x90, 0, 3).f32(0);
  EXPECT_EQ(call(triangles), "Native retail batch vertex input truncated");
  EXPECT_TRUE(sink.draws.empty());
}

TEST_F(CommandStreamTest, OverrunInTheLibrarysOwnStreamEndsTheProcess) {
  fifo::process(position_only_layout().span(), fifo::StreamSource::Library);
  GxStream points;
  points.draw(0xB8, 0, 2).f32(0);
  // EXPECT_DEATH runs the statement in a child process, so the layout decoded above is there for
  // it and the abort leaves this process running.
  EXPECT_DEATH(fifo::process(points.span(), fifo::StreamSource::Library),
               "draw vertex data overrun: need 24 bytes at pos 3, have 7");
}

// No base has been set for the matrix array, so there is nothing to load from. The five command
// bytes are still consumed, nothing is thrown and the matrix keeps its zero.
TEST_F(CommandStreamTest, IndexedXfLoadOutsideItsArrayIsSkipped) {
  GxStream s;
  s.xf_indexed(0, 2, 0, 12);
  EXPECT_EQ(feed(s.span()), 5u);
  EXPECT_EQ(g_gxState.posNrmMatrices[0].pos[0][0], 0.0f);
}

TEST_F(CommandStreamTest, IndexedXfLoadReadsTheArrayAtIndexTimesStride) {
  GxStream matrix;
  for (int i = 0; i < 12; ++i) matrix.f32(static_cast<float>(i + 1));
  // Index 2 with a stride of 48 reads from 0x4000 + 96. The XF address 12 lies one matrix of
  // twelve floats in, so the values 1 to 12 land in matrix 1, from pos[0][0] to pos[2][3].
  memory.write(0x4000 + 2 * 48, matrix.bytes());
  GxStream s;
  s.array_base(12, 0x4000).array_stride(12, 48).xf_indexed(0, 2, 12, 12);
  feed(s.span());
  EXPECT_EQ(g_gxState.posNrmMatrices[1].pos[0][0], 1.0f);
  EXPECT_EQ(g_gxState.posNrmMatrices[1].pos[2][3], 12.0f);
}

// Batched triangles must be drawn with the state in force when they were sent, so a BP write that
// changes something flushes them first. The second draw's indices are shifted by 3 to follow the
// first.
TEST_F(CommandStreamTest, BatchedDrawsBecomeOneDrawBeforeAStateChangeTakesEffect) {
  feed(position_only_layout().span());
  GxStream s;
  s.draw(0x90, 0, 3);
  triangle_vertices(s, 3, 0).draw(0x90, 0, 3);
  triangle_vertices(s, 3, 10).bp(0x41, 0x1 | 4u << 8 | 5u << 5);
  morvik_orlith_retail_process(s.bytes().data(), static_cast<u32>(s.size()));
  ASSERT_EQ(sink.draws.size(), 1u);
  EXPECT_EQ(sink.draws[0].vertexCount, 6u);
  EXPECT_EQ(sink.draws[0].indices, (std::vector<u16>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(sink.draws[0].vertices.size(), 72u);
  EXPECT_EQ(g_gxState.blendMode, 1u);
  // The same write again neither flushes nor dirties.
  GxStream more;
  more.draw(0x90, 0, 3);
  triangle_vertices(more, 3).bp(0x41, 0x1 | 4u << 8 | 5u << 5);
  // Cleared by hand, so that any dirtying by the repeated write shows. The draw count stays at 1
  // because the new triangle is still waiting in its batch.
  g_gxState.stateDirty = false;
  morvik_orlith_retail_process(more.bytes().data(), static_cast<u32>(more.size()));
  EXPECT_EQ(sink.draws.size(), 1u);
  EXPECT_FALSE(g_gxState.stateDirty);
}

TEST_F(CommandStreamTest, IndexListsOfEachPrimitive) {
  struct Case {
    u32 primitive;
    u16 base;
    u16 count;
    std::vector<u16> expected;
  };
  // Every other strip triangle swaps its first two indices, as in 2, 1, 3, to keep the winding.
  // Lines give the six indices of one quad whatever the count. Seven triangle vertices give seven
  // indices here, as rounding down is left to the batch.
  const Case cases[] = {
      {0x90, 0, 7, {0, 1, 2, 3, 4, 5, 6}},       {0x80, 10, 4, {10, 11, 12, 12, 13, 10}},
      {0x98, 0, 5, {0, 1, 2, 2, 1, 3, 2, 3, 4}}, {0xA0, 0, 5, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
      {0xA8, 0, 6, {0, 1, 3, 3, 2, 0}},
  };
  for (const Case& c : cases) {
    std::vector<u16> out;
    fifo::prepare_idx_buffer(out, c.primitive, c.base, c.count);
    EXPECT_EQ(out, c.expected) << c.primitive;
  }
}

// Seven vertices make two triangles and two make none, so six indices remain, yet all nine
// vertices stay in the data. A batch that ends up without indices records no draw.
TEST_F(CommandStreamTest, BatchRoundsRunsDownButKeepsEveryVertex) {
  feed(position_only_layout().span());
  GxStream s;
  s.draw(0x90, 0, 7);
  triangle_vertices(s, 7).draw(0x90, 0, 2);
  triangle_vertices(s, 2);
  feed(s.span());
  ASSERT_EQ(sink.draws.size(), 1u);
  EXPECT_EQ(sink.draws[0].vertexCount, 9u);
  EXPECT_EQ(sink.draws[0].indices.size(), 6u);

  GxStream only_short;
  only_short.draw(0x90, 0, 2);
  triangle_vertices(only_short, 2);
  feed(only_short.span());
  EXPECT_EQ(sink.draws.size(), 1u);
}

TEST_F(CommandStreamTest, BatchFlushesOnFormatChangeAndOnPassing4096Vertices) {
  GxStream layout = position_only_layout();
  // Format 1 has the same layout as format 0, so the split below comes from the format number
  // alone.
  layout.vertex_format(1, kVatPositionXyzF32);
  feed(layout.span());
  GxStream s;
  s.draw(0x90, 0, 3);
  triangle_vertices(s, 3).draw(0x90, 1, 3);
  triangle_vertices(s, 3);
  feed(s.span());
  ASSERT_EQ(sink.draws.size(), 2u);
  EXPECT_EQ(sink.draws[1].format, 1u);

  // Joining 4095 and 3 would pass 4096, so the first batch is flushed. A single draw of 5000 is
  // not split: it forms its own batch, with 4998 indices ending at 4997.
  sink.draws.clear();
  GxStream big;
  big.draw(0x90, 0, 4095);
  triangle_vertices(big, 4095).draw(0x90, 0, 3);
  triangle_vertices(big, 3).draw(0x90, 0, 5000);
  triangle_vertices(big, 5000);
  feed(big.span());
  ASSERT_EQ(sink.draws.size(), 3u);
  EXPECT_EQ(sink.draws[0].vertexCount, 4095u);
  EXPECT_EQ(sink.draws[1].vertexCount, 3u);
  EXPECT_EQ(sink.draws[2].vertexCount, 5000u);
  EXPECT_EQ(sink.draws[2].indices.back(), 4997u);
}

// The waiting triangles are flushed before the lines, which keeps the stream's order. The six
// indices describe one quad, while the 72 bytes still hold all six line vertices.
TEST_F(CommandStreamTest, LinesAndPointsAreRecordedAtOnceAsUnitQuads) {
  feed(position_only_layout().span());
  GxStream s;
  s.draw(0x90, 0, 3);
  triangle_vertices(s, 3).draw(0xA8, 0, 6);
  triangle_vertices(s, 6);
  feed(s.span());
  ASSERT_EQ(sink.draws.size(), 2u);
  EXPECT_EQ(sink.draws[0].primitive, 0x90u);
  EXPECT_EQ(sink.draws[1].primitive, 0xA8u);
  EXPECT_EQ(sink.draws[1].indices, (std::vector<u16>{0, 1, 3, 3, 2, 0}));
  EXPECT_EQ(sink.draws[1].vertices.size(), 72u);
}

TEST_F(CommandStreamTest, IndexedArraysReportTheBytesTheirLastElementReaches) {
  // Position as an 8-bit index (f32 XYZ elements, 12 bytes), normal as a 16-bit three-index normal.
  GxStream layout;
  layout.vertex_descriptor(2u << 9 | 3u << 11, 0)
      .vertex_format(0, kVatPositionXyzF32 | 1u << 9 | 3u << 10 | 1u << 31)
      .array_stride(0, 12)
      .array_stride(1, 4);
  feed(layout.span());
  const auto& plan = fifo::machine_vertex_plan(0);
  ASSERT_EQ(plan.fieldCount, 2u);
  EXPECT_EQ(plan.fields[0].offset, 0u);
  EXPECT_EQ(plan.fields[1].offset, 1u);
  EXPECT_EQ(plan.fields[1].indexCount, 3u);
  // One byte of position index plus three 16-bit normal indices.
  EXPECT_EQ(plan.vertexSize, 7u);

  GxStream s;
  s.draw(0x90, 0, 3);
  // The highest position index, 7, is in the middle vertex, so the extent must come from the
  // maximum and not from the last index read.
  for (u8 index : {0, 7, 3}) s.u8(index).u16(0).u16(1).u16(2);
  feed(s.span());
  ASSERT_EQ(sink.draws.size(), 1u);
  EXPECT_EQ(sink.draws[0].extents[GX_VA_POS], 7u * 12 + 12);
  // A stride smaller than the element (three s16 components) still covers the element's tail.
  EXPECT_EQ(sink.draws[0].extents[GX_VA_NRM], 2u * 4 + 6);
}

// With a stride of zero, index 5 starts at byte 0, and the extent is the 12 bytes of the element
// itself.
TEST_F(CommandStreamTest, ZeroStrideArrayStillCoversOneElement) {
  GxStream layout;
  layout.vertex_descriptor(2u << 9, 0).vertex_format(0, kVatPositionXyzF32).array_stride(0, 0);
  GxStream s = layout;
  s.draw(0x90, 0, 3).u8(5).u8(5).u8(5);
  feed(s.span());
  ASSERT_EQ(sink.draws.size(), 1u);
  EXPECT_EQ(sink.draws[0].extents[GX_VA_POS], 12u);
}

// The bad opcode leaves a decoded triangle in the batch. Reset has to discard it, as finish would
// otherwise record it in the new session.
TEST_F(CommandStreamTest, NewSessionAfterAFailedChunkStartsClean) {
  feed(position_only_layout().span());
  GxStream s;
  s.draw(0x90, 0, 3);
  triangle_vertices(s, 3).u8(0xC0);  // an unsupported opcode after a batched draw
  EXPECT_THROW(morvik_orlith_retail_process(s.bytes().data(), static_cast<u32>(s.size())), std::runtime_error);
  morvik_orlith_retail_reset();
  morvik_orlith_retail_finish();
  EXPECT_TRUE(sink.draws.empty());
  feed(position_only_layout().span());
  GxStream next;
  next.draw(0x90, 0, 3);
  triangle_vertices(next, 3, 5);
  feed(next.span());
  ASSERT_EQ(sink.draws.size(), 1u);
  EXPECT_EQ(sink.draws[0].vertexCount, 3u);
}

// A pointer kept across a reset could let the next session's indexed draws read through the old
// session's array.
TEST_F(CommandStreamTest, RetailResetForgetsGuestArrayPointers) {
  GxStream s;
  s.array_base(0, 0x100).array_stride(0, 12);
  feed(s.span());
  ASSERT_NE(g_gxState.arrays[GX_VA_POS].data, nullptr);
  morvik_orlith_retail_reset();
  EXPECT_EQ(g_gxState.arrays[GX_VA_POS].data, nullptr);
  EXPECT_EQ(g_gxState.arrays[GX_VA_POS].size, 0u);
}

}  // namespace
}  // namespace sablon::test
