// What the demo sends through the gather pipe is a well-formed GX stream that the renderer's decoder takes
// whole: a turning, lit, textured cube of 24 vertices each field, through a texture-times-colour stage,
// whose colour turns from white to orange after a click.
#include <gtest/gtest.h>

#include <bit>
#include <fstream>

#include "end_to_end/demo_profile.hpp"
#include "renderer/orlith/gx/command_processor.hpp"
#include "renderer/orlith/gx/fifo_buffer.hpp"
#include "renderer/orlith/gx/frame_sink.hpp"
#include "renderer/orlith/gx/guest_address.hpp"
#include "renderer/orlith/gx/state.hpp"

namespace sablon::end_to_end {
namespace {

using sablon::testing::TemporaryFolder;

struct Draw {
  u32 primitive;
  u32 format;
  u32 count;
  std::vector<u8> vertices;
};

class Sink : public orlith::gx::FrameSink {
 public:
  void record_draw(const orlith::gx::GxDraw& draw) override {
    draws.push_back(
        {draw.primitive, draw.vertexFormat, draw.vertexCount, {draw.vertices.begin(), draw.vertices.end()}});
  }
  std::vector<Draw> draws;
};

// Guest memory as the run left it, for the texels the stream names.
std::vector<u8>* g_mem1 = nullptr;
bool resolve(void*, u32 address, u32 size, orlith::gx::trelk::AddressSpace, orlith::gx::trelk::ResourceKind,
             const u8** host, u32* available) {
  const u32 offset = address & 0x1FFFFFFF;
  if (offset >= g_mem1->size() || g_mem1->size() - offset < size) return false;
  *host = g_mem1->data() + offset;
  *available = static_cast<u32>(g_mem1->size() - offset);
  return true;
}

// A vertex of the demo's layout: position (three floats), colour (four bytes), coordinate (two floats).
constexpr u32 kVertexBytes = 24;
struct Rgb {
  u8 r, g, b;
  bool operator==(const Rgb&) const = default;
};
Rgb colour_of(const Draw& draw, u32 vertex) {
  const u8* c = draw.vertices.data() + vertex * kVertexBytes + 12;
  return {c[0], c[1], c[2]};
}
// The brightest face: the one that turns most towards the light.
Rgb brightest(const Draw& draw) {
  Rgb best{0, 0, 0};
  for (u32 v = 0; v < draw.count; ++v) {
    const Rgb c = colour_of(draw, v);
    if (c.r + c.g + c.b > best.r + best.g + best.b) best = c;
  }
  return best;
}

TEST(DemoStream, IsWellFormedAndDrawsTheTurningLitTexturedCube) {
  TemporaryFolder folder("demo-stream");
  DemoProfile demo(folder.path());
  std::ofstream(folder.path() / "input.txt") << "0 0x0000 512 384\n150000000 0x0800 512 384\n";
  const auto fifo_path = folder.path() / "fifo.bin";
  const auto dump_path = folder.path() / "mem1.bin";
  platform::ProcessOptions options;
  options.environment = {{"GCN_AUDIO", "0"},
                         {"SABLON_UNPACED", "1"},
                         {"MORVIK_RENDER_HIDDEN", "1"},
                         {"STAND_IN_RENDERER_FIFO", fifo_path.string()},
                         {"SABLON_INPUT_SCRIPT", (folder.path() / "input.txt").string()},
                         {"SABLON_SYNC_CYCLES", "20000000"}};
  auto arguments = demo.arguments("300000000", dump_path);
  for (const std::string& extra : {std::string("--gx"), std::string(STAND_IN_RENDERER),
                                   (folder.path() / "data").string(), (folder.path() / "cache").string()}) {
    arguments.push_back(extra);
  }
  const auto run = run_program(arguments, options);
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<u8> mem1 = read_dump(dump_path);
  const std::vector<u8> stream = read_dump(fifo_path);
  ASSERT_GT(stream.size(), 0u);
  const auto symbols = guest_symbols("demo");
  const u32 frames = dump_word(mem1, symbols.at("demo_frames"));

  orlith::gx::reset_gx_state();
  orlith::gx::fifo::discard_batch();
  morvik_orlith_retail_reset();
  Sink sink;
  orlith::gx::set_frame_sink(&sink);
  g_mem1 = &mem1;
  orlith::gx::trelk::set_guest_address_resolver(&resolve, nullptr);
  const u32 consumed = morvik_orlith_retail_process(stream.data(), static_cast<u32>(stream.size()));
  morvik_orlith_retail_finish();
  orlith::gx::set_frame_sink(nullptr);
  orlith::gx::trelk::clear_guest_address_resolver();

  // Every byte is part of a command (the stream ends with no-operations that fill its last burst).
  EXPECT_EQ(consumed, stream.size());
  // One cube a frame, and perhaps the one the run ended on.
  ASSERT_GE(sink.draws.size(), frames);
  ASSERT_LE(sink.draws.size(), frames + 1);
  ASSERT_GE(sink.draws.size(), 10u);
  for (const Draw& draw : sink.draws) {
    // Quads, as drawn or as the triangles the decoder makes of them.
    EXPECT_TRUE(draw.primitive == 0x80u || draw.primitive == 0x90u) << draw.primitive;
    EXPECT_EQ(draw.format, 0u);
    ASSERT_EQ(draw.count, 24u);
    ASSERT_EQ(draw.vertices.size(), 24u * kVertexBytes);
  }
  // Lit: the faces take different shades of one colour; each face's four corners share theirs.
  const Draw& first = sink.draws.front();
  std::vector<Rgb> faces;
  for (u32 face = 0; face < 6; ++face) {
    for (u32 k = 1; k < 4; ++k) EXPECT_EQ(colour_of(first, 4 * face + k), colour_of(first, 4 * face));
    faces.push_back(colour_of(first, 4 * face));
  }
  std::sort(faces.begin(), faces.end(), [](Rgb a, Rgb b) { return a.r < b.r; });
  EXPECT_GT(faces.back().r, faces.front().r + 60) << "a face towards the light, another away from it";
  const Rgb white = brightest(first);
  EXPECT_EQ(white.r, white.g);
  EXPECT_EQ(white.g, white.b);
  // After the click the cube is orange: red above green above blue.
  const Rgb orange = brightest(sink.draws.back());
  EXPECT_GT(orange.r, orange.g);
  EXPECT_GT(orange.g, orange.b);
  // Turning: the shading of the first frame is not that of the one before the click.
  const Draw& before_click = sink.draws[sink.draws.size() / 3];
  EXPECT_FALSE(brightest(before_click) == white && colour_of(before_click, 0) == colour_of(first, 0) &&
               colour_of(before_click, 8) == colour_of(first, 8));

  // Textured: one coordinate, one colour channel and one stage that samples map 0, the demo's 8 x 8
  // RGB565 checkerboard; depth tested less-or-equal; a perspective projection.
  const orlith::gx::GXState& state = orlith::gx::g_gxState;
  EXPECT_EQ(state.numTexGens, 1u);
  EXPECT_EQ(state.numChans, 1u);
  EXPECT_EQ(state.numTevStages, 1u);
  EXPECT_EQ(state.texObjs[0].width, 8u);
  EXPECT_EQ(state.texObjs[0].height, 8u);
  EXPECT_EQ((state.bpRegs[0x88] >> 20) & 0xF, 4u) << "RGB565";
  EXPECT_EQ((state.bpRegs[0x94] & 0xFFFFFF) << 5, symbols.at("texture") & 0x1FFFFFFF);
  EXPECT_EQ(state.depthFunc, 3u);
  EXPECT_EQ(state.projectionType, 0u);
}

}  // namespace
}  // namespace sablon::end_to_end
