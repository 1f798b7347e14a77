// A host that is not built from these headers reaches the renderer through byte offsets alone: it
// fills records, reads the status and calls slots at 8 + 8k. These tests take that host's view, with
// offsets written out from the interface's tables rather than taken from the headers.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "renderer_api/frame_api.hpp"
#include "renderer_api/gui_api.hpp"
#include "renderer_api/native_gx_api.hpp"
#include "renderer_api/plain_exports.hpp"
#include "renderer_api/presentation_api.hpp"
#include "renderer_api/render_api.hpp"
#include "renderer_api/session_api.hpp"
#include "renderer_api/window_api.hpp"

namespace {

// The copy goes through memcpy because record + offset need not be aligned for T and points at an
// object of another type, so a cast and dereference would be undefined. Nothing checks the bounds:
// offset + sizeof(T) must stay inside the record.
template <typename T>
T read_at(const void* record, std::size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const u8*>(record) + offset, sizeof value);
  return value;
}

// The vector must already reach offset + sizeof(T), since memcpy does not grow it. Callers spell
// out T so that the field's width, not the literal's type, decides how many bytes are written:
// write_at<u32>(bytes, 0, 13) stores four.
template <typename T>
void write_at(std::vector<u8>& bytes, std::size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// This reads sizeof(Record) bytes whatever the vector's length, so the vector must be at least
// that long, and Record must be trivially copyable.
template <typename Record>
Record from_bytes(const std::vector<u8>& bytes) {
  Record record;
  std::memcpy(&record, bytes.data(), sizeof record);
  return record;
}

TEST(RendererApiLayout, TheMainTableIsReadByOffset) {
  // Members the initialiser does not name become zero or null, which the loop over the empty slots
  // below relies on. The lambda captures nothing, so it converts to a plain function pointer.
  static constexpr MorvikNativeGxApi api = {
      .version = kMorvikNativeGxApiVersion,
      .capabilities = {kMorvikNativeGxCapabilities[0], kMorvikNativeGxCapabilities[1]},
      .present_spans = [](const MorvikNativeGxScanoutSpan*, u32 count, u32, u32) -> s32 {
        // The result depends on the second argument, so calling through the raw slot also shows
        // that the arguments arrive in order: a count of 3 gives 30.
        return static_cast<s32>(count) * 10;
      },
  };
  EXPECT_EQ(read_at<u32>(&api, 0), 13u);
  EXPECT_EQ(read_at<u32>(&api, 4), 0u);
  // Slot 8, at byte 72, holds data instead of a function pointer. Reading 0x302 means that its
  // lowest byte is 0x02, the next is 0x03 and the other six are zero.
  EXPECT_EQ(read_at<u64>(&api, 8 + 8 * 8), 0x302u);  // the capability word, little-endian
  EXPECT_TRUE(read_at<u8>(&api, 8 + 8 * 8 + kMorvikNativeGxIdleSkipByte) & kMorvikNativeGxIdleSkipBit);

  using Spans = s32 (*)(const MorvikNativeGxScanoutSpan*, u32, u32, u32);
  const auto present_spans = read_at<Spans>(&api, 8 + 8 * 12);
  ASSERT_NE(present_spans, nullptr);
  EXPECT_EQ(present_spans(nullptr, 3, 0, 0), 30);
  // Slots 8 and 12 are left out of the list because they hold the capability word and
  // present_spans.
  for (std::size_t slot : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 13}) {
    EXPECT_EQ(read_at<void*>(&api, 8 + 8 * slot), nullptr) << "slot " << slot;
  }
  // Fourteen slots after the 8-byte head make 120 bytes, so slot 13 is the last.
  EXPECT_EQ(sizeof api, 8 + 8 * 14u);
}

// The slot counts are written by hand, so adding or removing a slot in a header fails here until
// the count is changed too. Three slots, for example, must give 8 + 24 = 32 bytes.
TEST(RendererApiLayout, EveryAreaTableEndsAfterItsLastSlot) {
  struct Table {
    const char* name;
    std::size_t size;
    std::size_t slots;
  };
  const Table tables[] = {
      {"session", sizeof(GcWiiNativeSessionApi), 3},
      {"window", sizeof(GcWiiNativeWindowApi), 3},
      {"legacy window", sizeof(GcWiiNativeLegacyWindowApi), 2},
      {"display", sizeof(GcWiiNativeDisplayApi), 1},
      {"video", sizeof(GcWiiNativeVideoApi), 1},
      {"resolution", sizeof(GcWiiNativeResolutionApi), 2},
      {"presentation", sizeof(GcWiiNativePresentationApi), 6},
      {"legacy presentation", sizeof(GcWiiNativeLegacyPresentationApi), 5},
      {"render", sizeof(GcWiiNativeRenderApi), 4},
      {"gui", sizeof(GcWiiNativeGuiApi), 1},
      {"gui layers", sizeof(GcWiiNativeGuiLayersApi), 1},
      {"gui mask", sizeof(GcWiiNativeGuiMaskApi), 1},
      {"gui effects", sizeof(GcWiiNativeGuiEffectsApi), 4},
      {"gui program", sizeof(GcWiiNativeGuiProgramApi), 2},
      {"frame", sizeof(GcWiiNativeFrameApi), 4},
      {"capture", sizeof(GcWiiNativeCaptureApi), 1},
      {"output", sizeof(GcWiiNativeOutputApi), 1},
  };
  for (const Table& table : tables) EXPECT_EQ(table.size, 8 + 8 * table.slots) << table.name;

  // A version 1 host reads the legacy table's five slots where the version 2 table keeps them.
  EXPECT_EQ(offsetof(GcWiiNativeLegacyPresentationApi, presentation_read),
            offsetof(GcWiiNativePresentationApi, presentation_read));
  // Size checks cannot notice two slots trading places, so the member shared by both window tables
  // is compared by offset.
  EXPECT_EQ(offsetof(GcWiiNativeLegacyWindowApi, window_frame), offsetof(GcWiiNativeWindowApi, window_frame));
}

// Patterns such as 0x1122334455667788 and 0xABCD have distinct bytes, so a read that is shifted,
// too narrow or in the wrong byte order gives another number.
TEST(RendererApiLayout, StatusFieldsSitWhereTheHostReadsThem) {
  MorvikNativeGxStatus status{};
  status.draws = 0x1122334455667788;
  status.failed = 1;
  status.close_requested = 1;
  // The two button bits combine to 0x1100, which the read at offset 48 expects as one u32.
  status.pad_buttons = kMorvikNativeGxPadA | kMorvikNativeGxPadStart;
  status.pad_stick_x = 0x80;
  status.pad_trigger_r = 0xFF;
  status.presents = 7;
  status.resident_texture_incompatible = 9;
  status.pointer_valid = 1;
  status.pointer_x = 0xABCD;
  status.pointer_y = 0x1234;

  EXPECT_EQ(sizeof status, 192u);
  EXPECT_EQ(read_at<u64>(&status, 8), 0x1122334455667788u);
  EXPECT_EQ(read_at<u32>(&status, 40), 1u);
  EXPECT_EQ(read_at<u32>(&status, 44), 1u);
  EXPECT_EQ(read_at<u32>(&status, 48), 0x1100u);
  EXPECT_EQ(read_at<u8>(&status, 52), 0x80);
  EXPECT_EQ(read_at<u8>(&status, 57), 0xFF);
  EXPECT_EQ(read_at<u64>(&status, 64), 7u);
  EXPECT_EQ(read_at<u64>(&status, 168), 9u);
  EXPECT_EQ(read_at<u32>(&status, 176), 1u);
  // The two coordinates are neighbouring 16-bit fields; a u32 read at 184 would merge them.
  EXPECT_EQ(read_at<u16>(&status, 184), 0xABCD);
  EXPECT_EQ(read_at<u16>(&status, 186), 0x1234);
}

// This goes the other way from the status test: bytes are written by offset and read by field
// name. The vectors start zeroed, so whatever is not written reads as zero.
TEST(RendererApiLayout, RecordsFilledByteWiseReadBackThroughTheirFields) {
  // The start record as a host without these headers would fill it.
  std::vector<u8> config_bytes(144);
  write_at<u32>(config_bytes, 0, 13);
  write_at<u32>(config_bytes, 32, 1);
  write_at<u32>(config_bytes, 48, 0x1800000);
  // The vector's own address serves only as a recognisable pointer value; it is compared and never
  // followed.
  write_at<const void*>(config_bytes, 56, &config_bytes);
  const auto config = from_bytes<MorvikNativeGxConfig>(config_bytes);
  EXPECT_EQ(config.version, kMorvikNativeGxConfigVersion);
  EXPECT_EQ(config.hidden, 1u);
  EXPECT_EQ(config.mem1_size, kMorvikNativeGxMem1Size);
  EXPECT_EQ(config.host, &config_bytes);

  // A draw: signed scissor, viewport floats and the texture block after the flags.
  std::vector<u8> draw_bytes(208);
  write_at<u64>(draw_bytes, 0, 42);
  write_at<u32>(draw_bytes, 8, kGcWiiNativeDrawBlend | kGcWiiNativeDrawDepthTest);
  // The texture block starts at 12, right after the flags, so its size lies at 16 and its filter
  // at 52. The model-view matrix follows at 56.
  write_at<u32>(draw_bytes, 12 + 4, 2048);  // texture byte size
  write_at<u32>(draw_bytes, 12 + 40, 1);    // texture filter
  // Matrices are stored row by row with four columns, so [2][3] is element 2 * 4 + 3 = 11, at byte
  // 100. It is the last of twelve floats, which puts the projection at 104, where element 15 is
  // [3][3].
  write_at<float>(draw_bytes, 56 + 4 * 11, 3.5f);
  write_at<float>(draw_bytes, 104 + 4 * 15, 1.0f);
  write_at<float>(draw_bytes, 188, 0.75f);
  // Negative values show that the scissor fields are signed and keep their sign on the way
  // through.
  write_at<s32>(draw_bytes, 192, -8);
  write_at<s32>(draw_bytes, 204, -1);
  const auto draw = from_bytes<GcWiiNativeDraw>(draw_bytes);
  EXPECT_EQ(draw.mesh_id, 42u);
  EXPECT_EQ(draw.flags, 3u);
  EXPECT_EQ(draw.texture.size, 2048u);
  EXPECT_EQ(draw.texture.filter, 1u);
  EXPECT_EQ(draw.model_view[2][3], 3.5f);
  EXPECT_EQ(draw.projection[3][3], 1.0f);
  EXPECT_EQ(draw.depth_far, 0.75f);
  EXPECT_EQ(draw.scissor_x, -8);
  EXPECT_EQ(draw.scissor_height, -1);

  // A program draw's last stage and its swap bytes.
  std::vector<u8> program_bytes(sizeof(GcWiiNativeGuiProgramDraw));
  write_at<u32>(program_bytes, 216, 16);
  program_bytes[572 + 7] = 4;                                // generator 7's texture-coordinate set
  // A generator matrix is two rows of three floats, 24 bytes, so byte 20 is rows[1][2]. For
  // generator 7 that is 580 + 168 + 20 = 768, the last float before the register colours at 772.
  write_at<float>(program_bytes, 580 + 24 * 7 + 20, -2.0f);  // generator 7, ty
  write_at<s32>(program_bytes, 772 + 16 * 3 + 12, -1024);    // register colour 3, alpha
  // Stages are 32 bytes each, so the sixteenth starts at 1380. Checking the last one makes an
  // error in the stage size add up fifteen times, and byte 31 is the very end of that stage.
  const std::size_t last_stage = 900 + 32 * 15;
  program_bytes[last_stage + 3] = 15;   // colour input d
  program_bytes[last_stage + 22] = 31;  // konst colour select
  program_bytes[last_stage + 31] = 3;   // rasterised swap, alpha
  const auto program = from_bytes<GcWiiNativeGuiProgramDraw>(program_bytes);
  EXPECT_EQ(program.stage_count, 16u);
  EXPECT_EQ(program.texcoord_sets[7], 4);
  EXPECT_EQ(program.generator_matrices[7].rows[1][2], -2.0f);
  EXPECT_EQ(program.register_colors[3].a, -1024);
  EXPECT_EQ(program.stages[15].color_inputs[3], 15);
  EXPECT_EQ(program.stages[15].konst_color_select, 31);
  EXPECT_EQ(program.stages[15].raster_swap[3], 3);

  // The product draw continues after the mask draw's four padding bytes.
  std::vector<u8> product_bytes(sizeof(GcWiiNativeGuiProductDraw));
  // The mask mode at 312 ends at 316, the padding runs to 320, and second_set comes next. The base
  // matrix starts at 324, so its rows[1][2] lies at 324 + 20 = 344.
  write_at<u32>(product_bytes, 312, kGcWiiNativeMaskRasterColor);
  write_at<u32>(product_bytes, 320, 1);
  write_at<float>(product_bytes, 344, 0.5f);
  const auto product = from_bytes<GcWiiNativeGuiProductDraw>(product_bytes);
  EXPECT_EQ(product.mask_draw.mask_mode, 2u);
  EXPECT_EQ(product.second_set, 1u);
  EXPECT_EQ(product.base_matrix.rows[1][2], 0.5f);

  // Display copy: the clear block follows the seven taps and sixteen unread bytes.
  std::vector<u8> copy_bytes(112);
  // The seventh tap occupies bytes 64 to 67; sixteen more bytes lead to the clear block at 84.
  write_at<u32>(copy_bytes, 40 + 4 * 6, 63);
  write_at<u32>(copy_bytes, 84, 255);
  write_at<u32>(copy_bytes, 100, 0xFFFFFF);
  write_at<u32>(copy_bytes, 104, kGcWiiNativeClearColor | kGcWiiNativeClearDepth);
  const auto copy = from_bytes<GcWiiNativeDisplayCopy>(copy_bytes);
  EXPECT_EQ(copy.filter_taps[6], 63u);
  EXPECT_EQ(copy.clear_red, 255u);
  EXPECT_EQ(copy.clear_depth, 0xFFFFFFu);
  EXPECT_EQ(copy.clear_flags, 5u);

  // Spans travel as an array of 24-byte elements.
  std::vector<u8> span_bytes(48);
  write_at<u64>(span_bytes, 24, 5);
  write_at<u32>(span_bytes, 24 + 12, 1280);
  write_at<u32>(span_bytes, 24 + 16, 1280);
  // The array must be at least as large as span_bytes, because the copy takes its length from the
  // vector. The first element stays zero, so the values can only come from the second, at byte 24.
  std::array<MorvikNativeGxScanoutSpan, 2> spans;
  std::memcpy(spans.data(), span_bytes.data(), span_bytes.size());
  EXPECT_EQ(spans[1].copy_id, 5u);
  EXPECT_EQ(spans[1].offset, 1280u);
  EXPECT_EQ(spans[1].size, 1280u);
}

}  // namespace
