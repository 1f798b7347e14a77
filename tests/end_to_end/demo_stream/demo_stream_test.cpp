// What the demo sends through the gather pipe is a well-formed GX stream that the renderer's decoder takes
// whole: a turning cube of 24 vertices each field, lit by the GPU and textured through a texture-times-
// colour stage, whose colour turns from white to orange after a click.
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

// A draw with the state it was drawn in.
struct Draw {
  u32 primitive;
  u32 format;
  u32 count;
  std::vector<u8> vertices;
  orlith::gx::Color4 material;
  orlith::gx::Mat3x4 position_matrix;
};

class Sink : public orlith::gx::FrameSink {
 public:
  void record_draw(const orlith::gx::GxDraw& draw) override {
    const orlith::gx::GXState& state = orlith::gx::g_gxState;
    draws.push_back({draw.primitive,
                     draw.vertexFormat,
                     draw.vertexCount,
                     {draw.vertices.begin(), draw.vertices.end()},
                     state.colorChannelStates[0].matColor,
                     state.posNrmMatrices[0].pos});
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

// A vertex of the demo's layout: position, normal and coordinate, each as big-endian floats.
constexpr u32 kVertexBytes = 32;
float vertex_float(const Draw& draw, u32 vertex, u32 index) {
  const u8* p = draw.vertices.data() + vertex * kVertexBytes + 4 * index;
  return std::bit_cast<float>(u32{p[0]} << 24 | u32{p[1]} << 16 | u32{p[2]} << 8 | p[3]);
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
  // Each face's four corners share one of the six axes as their normal.
  const Draw& first = sink.draws.front();
  for (u32 face = 0; face < 6; ++face) {
    float length = 0;
    for (u32 axis = 0; axis < 3; ++axis) {
      const float n = vertex_float(first, 4 * face, 3 + axis);
      length += n * n;
      for (u32 k = 1; k < 4; ++k) EXPECT_EQ(vertex_float(first, 4 * face + k, 3 + axis), n) << face;
    }
    EXPECT_EQ(length, 1.0f) << face;
  }
  // Lit by GX: one channel that takes its colour from the material register, a quarter of ambient light
  // and light 0's clamped diffuse share; the light stands far above, to the left and in front.
  const orlith::gx::GXState& state = orlith::gx::g_gxState;
  EXPECT_EQ(state.colorChannelConfigs[0].lightingEnabled, 1u);
  EXPECT_EQ(state.colorChannelConfigs[0].matSrc, 0u) << "material from the register";
  EXPECT_EQ(state.colorChannelConfigs[0].diffFn, 2u) << "clamped";
  EXPECT_EQ(state.colorChannelStates[0].lightMask & 1u, 1u);
  EXPECT_NEAR(state.colorChannelStates[0].ambColor[0], 0x40 / 255.0f, 1e-3);
  EXPECT_EQ(state.lights[0].pos[0], -4000.0f);
  EXPECT_EQ(state.lights[0].pos[1], 5600.0f);
  EXPECT_EQ(state.lights[0].pos[2], 7200.0f);
  EXPECT_NEAR(state.lights[0].color[0], 0xC0 / 255.0f, 1e-3);
  // White before the click, orange after it.
  EXPECT_EQ(first.material, (orlith::gx::Color4{1, 1, 1, 1}));
  const orlith::gx::Color4 orange{1, 0x80 / 255.0f, 0x20 / 255.0f, 1};
  for (u32 channel = 0; channel < 4; ++channel) {
    EXPECT_NEAR(sink.draws.back().material[channel], orange[channel], 1e-3) << channel;
  }
  // Turning: each frame's matrix differs from the one before, and keeps the cube 7 units out.
  for (std::size_t i = 1; i < sink.draws.size(); ++i) {
    EXPECT_NE(sink.draws[i].position_matrix, sink.draws[i - 1].position_matrix) << i;
    EXPECT_EQ(sink.draws[i].position_matrix[2][3], -7.0f) << i;
  }

  // Textured: one coordinate, one colour channel and one stage that samples map 0, the demo's 8 x 8
  // RGB565 checkerboard; depth tested less-or-equal; a perspective projection.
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
