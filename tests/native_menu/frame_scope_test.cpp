// An owned frame on a machine: begin, display copy and completion through stand-in renderer tables,
// with the earlier graphics brought to rest first and guest graphics inside the frame caught.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/big_endian.hpp"
#include "frame_fixture.hpp"
#include "machine/machine.hpp"
#include "native/menu/menu_digests.hpp"
#include "native/menu/menu_frame.hpp"
#include "native_menu/render_mode.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_code.hpp"
#include "runtime/native_hooks.hpp"

namespace {

// Owned frames are driven on a whole machine while plain callbacks record what the layer submits.
// A test calls begin(), usually enters a hook that sets a view, then enters drawing or state hooks
// and perhaps the completion, and compares guest memory, the layer's current view and the recorded
// draws. The recorder is reached through g_renderer, which SetUp points at the current test's own
// Renderer. Hooks that replace guest code are entered through enter(), which requires a result of
// 1; those that let the guest's code run are called directly and must return 0.
constexpr u32 kVideo = 0x80200000;
constexpr u32 kMode = 0x80200100;
constexpr u32 kViewport = 0x80200200;
constexpr u32 kXfb0 = 0x80400000;
constexpr u32 kXfb1 = 0x80500000;

// Collects what the layer submits. The byte and draw counts are also fed back to the layer through
// status() and scene_status(), so a test can pretend that the guest drew by changing them.
struct Renderer {
  u64 fifo_bytes = 0;
  u32 drains = 0;
  u32 completions = 0;
  std::vector<GcWiiNativeDisplayCopy> copies;
  std::vector<std::pair<u32, u32>> aspects;
  std::vector<std::vector<float>> meshes;  // the vertices of each mesh made, id = index + 1
  std::vector<u64> destroyed;
  std::vector<GcWiiNativeDraw> draws;
};
// The callbacks are plain function pointers without a context argument, so they find the recorder
// here.
Renderer* g_renderer = nullptr;

// Counts the bytes without decoding them; the total is what status() reports.
u32 fifo(const u8*, u32 length) {
  g_renderer->fifo_bytes += length;
  return 1;
}
// The comma operator records the call and then yields 1, the success value; the callbacks below
// use the same form.
u32 drain() { return ++g_renderer->drains, 1; }
void status(MorvikNativeGxStatus* out) { out->fifo_bytes = g_renderer->fifo_bytes; }
u32 display_copy(const GcWiiNativeDisplayCopy* copy) { return g_renderer->copies.push_back(*copy), 1; }
u32 complete(u32, u32) { return ++g_renderer->completions, 1; }
u32 aspect(u32 numerator, u32 denominator) { return g_renderer->aspects.emplace_back(numerator, denominator), 1; }

// Requires a quad of two triangles, 0 1 2 and 0 2 3, and copies the vertices so that tests can
// read them after the call. The id is the new size of the list, so ids start at 1 and 0 is not
// handed out.
u64 create_mesh(const GcWiiNativeMesh* mesh) {
  EXPECT_EQ(mesh->vertex_count, 4u);
  EXPECT_EQ(std::vector<u16>(mesh->indices, mesh->indices + mesh->index_count), (std::vector<u16>{0, 1, 2, 0, 2, 3}));
  g_renderer->meshes.emplace_back(mesh->vertices, mesh->vertices + 4 * kGcWiiNativeVertexFloats);
  return g_renderer->meshes.size();
}
u32 destroy_mesh(u64 id) { return g_renderer->destroyed.push_back(id), 1; }
u32 draw_mesh(const GcWiiNativeDraw* draw) { return g_renderer->draws.push_back(*draw), 1; }
// The keyboard scope relies on this count to learn whether anything was drawn while guest code
// ran.
void scene_status(GcWiiNativeRenderStatus* out) { out->draws_submitted = g_renderer->draws.size(); }
std::vector<GcWiiNativeTextureCopy> g_captures;
u32 capture_texture(const GcWiiNativeTextureCopy* copy) { return g_captures.push_back(*copy), 1; }

struct FrameScope;
float get_float(FrameScope& t, u32 a);

// Adds the renderer tables and a 640 x 456 video state to the machine fixture. Tear-down is
// inherited and runs before the members here are destroyed, so the tables and the recorder outlive
// the running layer.
struct FrameScope : MenuMachineFixture {
  Renderer renderer;
  MorvikNativeGxApi main{};
  GcWiiNativeRenderApi render{};
  GcWiiNativeFrameApi frame{};
  GcWiiNativeDisplayApi display{};
  WiiGxHost host{};

  void SetUp() override {
    g_renderer = &renderer;
    set_up_code(7);
    // The code bytes must already be in place: the digests are taken from memory as it is now.
    ASSERT_TRUE(wii_menu_code_digests_of(cpu.get(), &digests));
    main.fifo = fifo;
    main.drain = drain;
    main.status = status;
    render.version = 1;
    render.create_native_mesh = create_mesh;
    render.destroy_native_mesh = destroy_mesh;
    render.draw_native_mesh = draw_mesh;
    render.native_scene_status = scene_status;
    frame.version = 1;
    frame.native_frame_display_copy = display_copy;
    frame.native_frame_complete = complete;
    display.version = 1;
    display.display_aspect = aspect;
    host = {.main = &main,
            .machine = machine.get(),
            .cpu = cpu.get(),
            .boot_title = kWiiMenuTitle,
            .menu_digests = &digests};
    ASSERT_TRUE(wii_menu_frame_start(&host, &render, &frame));
    // The display table is handed over separately, after the layer has started. Through it the
    // layer announces the aspect at a frame's beginning.
    wii_menu_frame_display(&display);
    put_menu_render_mode(cpu.get(), kVideo, kMode);
    // This word selects the frame buffer of the next copy: 0 takes the address at +8 and 1 the one
    // at +12, so copies go to kXfb1 by default.
    put32(kVideo + 4, 1);
    put32(kVideo + 8, kXfb0);
    put32(kVideo + 12, kXfb1);
    // Seven distinct filter taps, 10 to 16, so that a swapped or shifted tap shows up in the
    // display copy.
    for (u32 i = 0; i < 7; ++i) *at(kMode + 50 + i) = static_cast<u8>(10 + i);
    put32(kViewport, kMode);
    // This value makes the frame begin as 16:9; a test below shows that 2 is refused.
    put32(kViewport + 16, 1);
    cpu->gpr[3] = kViewport;
  }

  // Hooks that stand for a whole guest function return to lr, so tests pass their own lr where
  // they check the return. Hooks inside a function go on at a fixed address instead.
  std::string enter(u32 pc, u32 lr = 0x81300000) {
    cpu->pc = pc;
    cpu->lr = lr;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(wii_menu_frame_entry(cpu.get(), pc), 1u);
    return ::testing::internal::GetCapturedStderr();
  }
  std::string begin() {
    // Tests reuse r3 for other arguments, so the viewport is loaded again before each begin.
    cpu->gpr[3] = kViewport;
    ::testing::internal::CaptureStdout();
    const std::string line = enter(0x8133DE74);
    ::testing::internal::GetCapturedStdout();
    return line;
  }
};

float get_float(FrameScope& t, u32 a) { return std::bit_cast<float>(sablon::load_be32(t.at(a))); }

TEST_F(FrameScope, AFrameBeginsCopiesAndCompletes) {
  // A guest write left in the burst before the frame is padded out and pushed on.
  gcn_gp_cpu_write(machine.get(), 0x0C008000, 0x61000000, 4);
  // Four bytes wait in the 32-byte burst. Begin must flush them, or they would later count as
  // graphics issued inside the frame.
  ASSERT_EQ(machine->gp.fill, 4u);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(enter(0x8133DE74), "");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "{\"native_menu_display_aspect\":1,\"numerator\":16,\"denominator\":9}\n");
  EXPECT_EQ(cpu->pc, 0x81300000u);
  EXPECT_EQ(machine->gp.fill, 0u);
  // Earlier graphics are drained and completed once before the frame is owned.
  EXPECT_EQ(renderer.drains, 1u);
  EXPECT_EQ(renderer.completions, 1u);
  EXPECT_TRUE(wii_menu_frame_widescreen(&host));

  cpu->gpr[3] = kVideo;
  EXPECT_EQ(enter(0x8133DE78, 0x81300010), "");
  EXPECT_EQ(cpu->pc, 0x81300010u);
  ASSERT_EQ(renderer.copies.size(), 1u);
  const GcWiiNativeDisplayCopy& c = renderer.copies[0];
  // The stride is 640 * 2 = 1280 bytes. The structure is compared whole, so fields that this test
  // does not set must be zero in the copy as well.
  GcWiiNativeDisplayCopy expected{};
  expected.destination = kXfb1;
  expected.stride = 1280;
  expected.width = 640;
  expected.height = 456;
  expected.vertical_scale = 256;
  expected.copy_flags = 7;
  for (u32 i = 0; i < 7; ++i) expected.filter_taps[i] = 10 + i;
  expected.unused0[2] = 640;
  expected.unused0[3] = 456;
  expected.clear_depth = 0xFFFFFF;
  expected.clear_flags = 7;
  EXPECT_EQ(std::memcmp(&c, &expected, sizeof c), 0);

  // The completion is a site inside a function and continues at the next instruction, whatever lr
  // holds.
  EXPECT_EQ(enter(0x8133DF24), "");
  EXPECT_EQ(cpu->pc, 0x8133DF28u);
  const WiiMenuFrameCounters counters = wii_menu_frame_counters();
  EXPECT_EQ(counters.begins, 1u);
  EXPECT_EQ(counters.copies, 1u);
  EXPECT_EQ(counters.completions, 1u);
  EXPECT_EQ(counters.views, 1u);
  EXPECT_EQ(counters.scope_fifo_bytes, 0u);
  EXPECT_EQ(cpu->halt, 0);
  WiiMenuView view{};
  // The completion gives up the frame, so asking for a view afterwards yields -1 and not the last
  // view.
  EXPECT_EQ(wii_menu_frame_current_view(cpu.get(), &view), -1) << "no frame owned";
}

// The aspect goes to the display when it changes, not at each begin, so two frames with one
// viewport record a single 16:9.
TEST_F(FrameScope, TheSameViewportAppliesItsAspectOnce) {
  begin();
  enter(0x8133DF24);
  begin();
  EXPECT_EQ(renderer.aspects, (std::vector<std::pair<u32, u32>>{{16, 9}}));
  put32(kViewport + 16, 2);
  EXPECT_EQ(begin(), "Native Menu frame unsupported: frame begin identity/mode\n");
}

// The byte count is compared with the one taken at begin. Without a begin there is nothing to
// compare, so 64 bytes of earlier graphics do not stop the run.
TEST_F(FrameScope, ACompletionWithoutABeginSkipsTheFifoCheck) {
  renderer.fifo_bytes = 64;
  EXPECT_EQ(enter(0x8133DF24), "");
  EXPECT_EQ(wii_menu_frame_counters().completions, 1u);
  EXPECT_EQ(cpu->pc, 0x8133DF28u);
}

// Inside an owned frame the layer does all the drawing, so growth of the byte count by 96 means
// that guest graphics got in. The run halts and the counter keeps the amount.
TEST_F(FrameScope, GuestGraphicsInsideTheFrameEndTheRun) {
  begin();
  renderer.fifo_bytes += 96;
  EXPECT_EQ(enter(0x8133DF24), "Native Menu frame unsupported: unowned graphics in frame\n");
  EXPECT_EQ(cpu->halt, 1);
  EXPECT_EQ(wii_menu_frame_counters().scope_fifo_bytes, 96u);
  EXPECT_EQ(wii_menu_frame_counters().uncovered, 1u);
}

TEST_F(FrameScope, ACopyRefusesAnUnalignedOrMissingFrameBuffer) {
  begin();
  cpu->gpr[3] = kVideo;
  // The cases are an address that is only 16-byte aligned, an index past the two buffers, and a
  // buffer at 0x817F0000 whose 583680 bytes would end at 0x8187E800, beyond MEM1's end at
  // 0x81800000.
  for (const auto& [index, address] : {std::pair{1u, kXfb1 + 16}, std::pair{2u, kXfb1}, std::pair{0u, 0x817F0000u}}) {
    put32(kVideo + 4, index);
    put32(kVideo + 8, 0x817F0000);  // 583680 bytes do not fit before the end of MEM1
    put32(kVideo + 12, address);
    // The previous refusal set halt, so it is cleared before the next case.
    cpu->halt = 0;
    EXPECT_EQ(enter(0x8133DE78), "Native Menu frame unsupported: frame copy mode/submission\n");
  }
  EXPECT_TRUE(renderer.copies.empty());
}

// In 16:9 the view is 832 units wide while the height stays 456, hence the scale of 2 / 832. The
// layer also writes the projection and the identity model back to guest memory, where guest code
// can read them.
TEST_F(FrameScope, TheWideOrthographicViewSpansTheWideScreen) {
  begin();
  put32(0x81089800, 0x40000000);  // the guest's model, replaced by the identity
  EXPECT_EQ(enter(0x81362ACC, 0x81300020), "");
  EXPECT_EQ(cpu->pc, 0x81300020u);
  WiiMenuView view{};
  ASSERT_EQ(wii_menu_frame_current_view(cpu.get(), &view), 1);
  EXPECT_EQ(view.projection[0], 2.0f / 832);
  EXPECT_EQ(view.projection[5], 2.0f / 456);
  // These are the bits of -0.005 in single precision; comparing bits catches a difference in the
  // last place.
  EXPECT_EQ(std::bit_cast<u32>(view.projection[10]), 0xBBA3D70Au);
  EXPECT_EQ(view.projection[11], -0.5f);
  EXPECT_EQ(view.projection[15], 1.0f);
  // The sixteen projection floats take 64 bytes from 0x810897C0, so they end exactly where the
  // model begins at 0x81089800.
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(get_float(*this, 0x810897C0 + 4 * i), view.projection[i]) << i;
  float model[12];
  ASSERT_EQ(wii_menu_frame_current_model(cpu.get(), model), 1);
  EXPECT_EQ(model[0], 1.0f);
  EXPECT_EQ(get_float(*this, 0x81089800), 1.0f);
  // The low bits of fpscr select the rounding mode. The view is refused when it is not
  // round-to-nearest, as the computed values could then differ in their last bits.
  cpu->fpscr = 1;  // rounding towards zero
  EXPECT_EQ(enter(0x81362ACC), "Native Menu frame unsupported: orthographic view\n");
}

// Two identical quads share one mesh, while a new colour builds a second mesh and destroys the
// first. Three draws therefore leave two meshes made and id 1 destroyed.
TEST_F(FrameScope, UtilityQuadsKeepOneMeshWhileTheirVerticesStay) {
  begin();
  // Sets the 640-unit view that the utility quads are drawn with, as the projection checked below
  // shows.
  enter(0x81362BFC);
  constexpr u32 kBox = 0x80210000;
  constexpr u32 kColor = 0x80210020;
  const float box[4] = {10, 20, 110, 70};
  for (u32 i = 0; i < 4; ++i) put32(kBox + 4 * i, std::bit_cast<u32>(box[i]));
  put32(kColor, 0xFF8000FF);
  cpu->gpr[3] = kBox;
  cpu->gpr[4] = kColor;
  EXPECT_EQ(enter(0x81362D3C), "");
  EXPECT_EQ(enter(0x81362D3C), "");
  ASSERT_EQ(renderer.meshes.size(), 1u);
  const std::vector<float>& v = renderer.meshes[0];
  // A vertex is nine floats: position, RGBA colour and two texture coordinates. The colour
  // 0xFF8000FF becomes 1, 128 / 255, 0, 1.
  EXPECT_EQ(std::vector<float>(v.begin(), v.begin() + 9), (std::vector<float>{10, 20, 0, 1, 128 / 255.0f, 0, 1, 0, 0}));
  // Vertex 2 starts at float 18 and is the corner opposite vertex 0.
  EXPECT_EQ(v[9 * 2], 110.0f);
  EXPECT_EQ(v[9 * 2 + 1], 70.0f);
  put32(kColor, 0x00FF00FF);
  EXPECT_EQ(enter(0x81362D3C), "");
  EXPECT_EQ(renderer.meshes.size(), 2u);
  EXPECT_EQ(renderer.destroyed, (std::vector<u64>{1}));
  ASSERT_EQ(renderer.draws.size(), 3u);
  const GcWiiNativeDraw& d = renderer.draws[2];
  EXPECT_EQ(d.mesh_id, 2u);
  EXPECT_EQ(d.flags, kGcWiiNativeDrawBlend);
  EXPECT_EQ(d.projection[0][0], 2.0f / 640);
  EXPECT_EQ(d.scissor_width, 640);
  EXPECT_EQ(d.scissor_height, 456);
  EXPECT_EQ(wii_menu_frame_counters().utility_quads, 3u);
  // The box's second x now equals its first. Such a box is refused, unlike a proper box under an
  // empty scissor, which is accepted and draws nothing.
  put32(kBox + 8, std::bit_cast<u32>(10.0f));  // no width
  EXPECT_EQ(enter(0x81362D3C), "Native Menu frame unsupported: utility draw input/submission\n");
}

// A thumbnail wholly off the screen leaves a scissor without area, under which utility quads draw
// nothing and the guest goes on.
TEST_F(FrameScope, AThumbnailOffTheScreenClipsEverythingAndQuadsUnderItDrawNothing) {
  begin();
  enter(0x81362BFC);
  constexpr u32 kPane = 0x80230000;
  constexpr u32 kInfo = 0x80231000;
  constexpr u32 kA = 0x80232000;
  constexpr u32 kB = 0x80233000;
  // The position is reached through two pointers, info + 48 and then +20, while the half sizes 20
  // and 10 sit in the pane itself.
  put32(kInfo + 48, kA);
  put32(kA + 20, kB);
  const auto putf = [this](u32 a, float v) { put32(a, std::bit_cast<u32>(v)); };
  // The rectangle would run from about x = -466 to -433, wholly left of the frame, so clipping
  // leaves no width.
  putf(kB + 44, -1000);  // far left of the frame
  putf(kB + 48, 0);
  putf(kPane + 208, 20);
  putf(kPane + 212, 10);
  cpu->gpr[3] = kPane;
  cpu->gpr[4] = kInfo;
  EXPECT_EQ(enter(0x813ADFDC, 0x81300030), "");
  EXPECT_EQ(cpu->pc, 0x81300030u);
  WiiMenuView view{};
  ASSERT_EQ(wii_menu_frame_current_view(cpu.get(), &view), 1);
  EXPECT_EQ(view.scissor_width, 0);
  EXPECT_EQ(view.scissor_height, 0);

  constexpr u32 kBox = 0x80210000;
  const float box[4] = {10, 20, 110, 70};
  for (u32 i = 0; i < 4; ++i) putf(kBox + 4 * i, box[i]);
  cpu->gpr[3] = kBox;
  // The colour pointer may as well be the box, since nothing is drawn and the colour cannot show.
  cpu->gpr[4] = kBox;
  EXPECT_EQ(enter(0x81362D3C, 0x81300040), "");
  EXPECT_EQ(cpu->pc, 0x81300040u);
  EXPECT_EQ(cpu->halt, 0);
  // The hook returned to lr without halting, so an empty scissor counts as success, yet it neither
  // submits a draw nor adds to the quad counter.
  EXPECT_TRUE(renderer.draws.empty());
  EXPECT_EQ(wii_menu_frame_counters().utility_quads, 0u);

  // On the screen: (px - sw) x k + 320 - 1 with k = 16:9's 0.7692308.
  putf(kB + 44, 0);
  cpu->gpr[3] = kPane;
  cpu->gpr[4] = kInfo;
  EXPECT_EQ(enter(0x813ADFDC), "");
  ASSERT_EQ(wii_menu_frame_current_view(cpu.get(), &view), 1);
  // Here -20 * 0.7692308 + 319 is about 303.6, which the cast truncates to 303; the width is about
  // 32.8 and becomes 32. Only x is scaled for the wide screen, so y and height come straight from
  // the half height of 10.
  EXPECT_EQ(view.scissor_x, static_cast<s32>(-20 * 0.7692308f + 320 - 1));
  EXPECT_EQ(view.scissor_y, 228 - 10 - 1);
  EXPECT_EQ(view.scissor_width, static_cast<s32>(2 * 20 * 0.7692308f + 2));
  EXPECT_EQ(view.scissor_height, 22);
}

// The guest library's state functions mirrored into the frame's view inside an owned frame only.
TEST_F(FrameScope, OverlayHooksMirrorTheGuestsStateInsideAFrame) {
  constexpr u32 kR2 = 0x80600000;
  constexpr u32 kGx = 0x80610000;
  constexpr u32 kOut = 0x80620000;
  cpu->gpr[2] = kR2;
  // The guest library keeps its state in a block found through a pointer at r2 - 28136. The hooks
  // update that block as well as the view, so guest code that reads it back still finds consistent
  // values.
  put32(kR2 - 28136, kGx);
  put32(kGx + 552, 0xABCDE0);
  // Starts with all bits set so that the clearing of this halfword by the depth hook is visible.
  put16(kGx + 2, 0xFFFF);
  put32(kGx + 328, 0xFFFFFFFF);
  cpu->gpr[3] = 1;
  cpu->gpr[4] = 3;
  cpu->gpr[5] = 1;
  // Before a frame is owned the hook must leave the call alone: result 0 and pc unchanged.
  cpu->pc = 0x81547810;
  EXPECT_EQ(wii_menu_frame_entry(cpu.get(), 0x81547810), 0u) << "outside a frame the guest runs";
  EXPECT_EQ(cpu->pc, 0x81547810u);
  begin();
  enter(0x81362BFC);

  cpu->gpr[3] = 1;
  cpu->gpr[4] = 3;
  cpu->gpr[5] = 1;
  EXPECT_EQ(enter(0x81547810, 0x81300050), "");
  EXPECT_EQ(cpu->pc, 0x81300050u);
  // The depth enable goes to bit 0, the function to bits 1 to 3 and the write enable to bit 4.
  // With 1, 3 and 1 the low bits become 0x17 and the bits above stay, giving 0xABCDF7.
  EXPECT_EQ(sablon::load_be32(at(kGx + 552)), 0xABCDE0u | 1 | 3 << 1 | 1 << 4);
  EXPECT_EQ(sablon::load_be16(at(kGx + 2)), 0u);
  WiiMenuView view{};
  ASSERT_EQ(wii_menu_frame_current_view(cpu.get(), &view), 1);
  EXPECT_EQ(view.depth_flags, 6u);
  EXPECT_EQ(view.depth_function, 3u);

  struct Scissor {
    u32 x, y, width, height;
    bool accepted;
  };
  // Edges are stored in 11 bits with an offset of 342, less one for the inclusive far edge. 1705 +
  // 1 + 341 = 2047 still fits, whereas a width of 2 gives 2048 and is refused. An empty width is
  // refused too.
  for (const Scissor c : {Scissor{1705, 0, 1, 10, true}, Scissor{1705, 0, 2, 10, false}, Scissor{0, 0, 0, 10, false},
                          Scissor{16, 8, 100, 50, true}}) {
    cpu->gpr[3] = c.x;
    cpu->gpr[4] = c.y;
    cpu->gpr[5] = c.width;
    cpu->gpr[6] = c.height;
    cpu->halt = 0;
    EXPECT_EQ(enter(0x81547FA8), c.accepted ? "" : "Native Menu frame unsupported: overlay clip state\n");
  }
  // The top edge sits in the low bits and the left edge 12 bits higher: 350 and 358. The mask
  // 0xFF800800 marks the bits outside both fields, which must keep their earlier ones.
  EXPECT_EQ(sablon::load_be32(at(kGx + 328)), (8u + 342) | (16u + 342) << 12 | 0xFF800800u);
  EXPECT_EQ(sablon::load_be32(at(kGx + 332)), (8u + 50 + 341) | (16u + 100 + 341) << 12);
  // The getter writes through four pointers, and the result must be the original rectangle with
  // the offsets taken off again.
  for (u32 r = 0; r < 4; ++r) cpu->gpr[3 + r] = kOut + 4 * r;
  EXPECT_EQ(enter(0x81548010), "");
  for (u32 r = 0; r < 4; ++r) EXPECT_EQ(sablon::load_be32(at(kOut + 4 * r)), (std::array<u32, 4>{16, 8, 100, 50}[r]));

  const float viewport[6] = {4, 6, 320, 240, 0.25f, 0.75f};
  for (u32 i = 0; i < 6; ++i) cpu->fpr[1 + i].ps0 = viewport[i];
  cpu->pc = 0x81547F2C;
  // The view is updated although the result is 0: the hook records the viewport and then lets the
  // guest's function do its own work.
  EXPECT_EQ(wii_menu_frame_entry(cpu.get(), 0x81547F2C), 0u) << "the guest's function runs as well";
  cpu->gpr[3] = kOut;
  EXPECT_EQ(enter(0x81547F58), "");
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(get_float(*this, kOut + 4 * i), viewport[i]);
  cpu->fpr[5].ps0 = 0.8;  // near past far
  EXPECT_EQ(enter(0x81547F2C), "Native Menu frame unsupported: overlay viewport\n");

  // An orthographic projection in, its vector out.
  constexpr u32 kMatrix = 0x80630000;
  // Each entry holds its position plus one, so the values in the vector tell which entries were
  // taken.
  for (u32 i = 0; i < 16; ++i) put32(kMatrix + 4 * i, std::bit_cast<u32>(static_cast<float>(i + 1)));
  cpu->gpr[3] = kMatrix;
  cpu->gpr[4] = 1;
  cpu->pc = 0x81547C30;
  EXPECT_EQ(wii_menu_frame_entry(cpu.get(), 0x81547C30), 0u);
  cpu->gpr[3] = kOut;
  EXPECT_EQ(enter(0x81547CE0), "");
  // The first value is the projection type given in r4; the rest are entries 0, 3, 5, 7, 10 and 11
  // of the matrix.
  const float expected[7] = {1, 1, 4, 6, 8, 11, 12};
  for (u32 i = 0; i < 7; ++i) EXPECT_EQ(get_float(*this, kOut + 4 * i), expected[i]) << i;
}

// The keyboard draws as guest code inside its scope; the frame's view comes back after it, and the
// completion tells the host whether it drew.
TEST_F(FrameScope, TheKeyboardScopeRestoresTheViewAndPublishesWhetherItDrew) {
  constexpr u32 kR2 = 0x80600000;
  constexpr u32 kGx = 0x80610000;
  cpu->gpr[2] = kR2;
  put32(kR2 - 28136, kGx);
  begin();
  enter(0x81362BFC);
  // Opens the keyboard scope. Drawing between this entry and 0x81355B88 belongs to the guest's
  // code.
  cpu->pc = 0x81355B68;
  EXPECT_EQ(wii_menu_frame_entry(cpu.get(), 0x81355B68), 0u) << "the keyboard's own code runs";
  cpu->gpr[3] = 0;
  cpu->gpr[4] = 7;
  cpu->gpr[5] = 0;
  enter(0x81547810);              // the keyboard's depth mode
  // Raises the count from scene_status() as a real keyboard draw would; the scope notices the
  // difference.
  renderer.draws.emplace_back();  // one keyboard draw
  // Closes the scope, brings back the frame's view and continues at 0x81355B98, past the code that
  // the hook replaces.
  EXPECT_EQ(enter(0x81355B88), "");
  EXPECT_EQ(cpu->pc, 0x81355B98u);
  WiiMenuView view{};
  ASSERT_EQ(wii_menu_frame_current_view(cpu.get(), &view), 1);
  EXPECT_EQ(view.depth_flags, 6u) << "the restoring depth mode";
  EXPECT_EQ(view.projection[0], 2.0f / 640);
  // Visibility is published by the frame's completion, so a host that asks in the middle of a
  // frame still sees the earlier answer.
  EXPECT_FALSE(wii_menu_frame_keyboard_visible(&host));
  enter(0x8133DF24);
  EXPECT_TRUE(wii_menu_frame_keyboard_visible(&host));
  // Closing a scope that is not open is refused, which catches an end without its beginning.
  EXPECT_EQ(enter(0x81355B88), "Native Menu frame unsupported: keyboard view restoration scope\n");
}

// A line becomes a box widened by t on both sides across its direction, with t = width / k1 * k2 =
// 2 / 2 * 3 = 3. The vertical line at x = 10 thus spans 7 to 13. A line without length is widened
// like a horizontal one, has no area and is accepted without a draw.
TEST_F(FrameScope, KeyboardLinesWidenAcrossTheirLength) {
  constexpr u32 kR2 = 0x80600000;
  constexpr u32 kColor = 0x80640000;
  const auto putf = [this](u32 a, float v) { put32(a, std::bit_cast<u32>(v)); };
  cpu->gpr[2] = kR2;
  putf(kR2 - 30000, 0.5f);  // k0
  putf(kR2 - 29992, 2.0f);  // k1
  putf(kR2 - 29996, 3.0f);  // k2
  put32(kColor, 0xFFFFFFFF);
  begin();
  enter(0x81362BFC);
  struct Case {
    float x0, y0, x1, y1;
    float box[4];  // the drawn corners (x0, y0) and (x1, y1), or none
  };
  const Case cases[] = {
      {10, 20, 10, 80, {7, 20, 13, 80}},  // vertical: t = 2 / 2 x 3
      {10, 20, 90, 20, {10, 17, 90, 23}},
      {10, 20, 10, 20, {10, 17, 10, 23}},  // no length: nothing drawn
  };
  for (const Case& c : cases) {
    cpu->gpr[3] = 2;
    cpu->gpr[4] = kColor;
    const float f[5] = {c.x0, c.y0, c.x1, c.y1, 0.25f};
    for (u32 i = 0; i < 5; ++i) cpu->fpr[1 + i].ps0 = f[i];
    // Cleared for each case so that index 0 is this line's mesh; the draws keep accumulating and
    // are compared with the count taken before.
    renderer.meshes.clear();
    const std::size_t before = renderer.draws.size();
    EXPECT_EQ(enter(0x81445904, 0x81300060), "");
    EXPECT_EQ(cpu->pc, 0x81300060u);
    const bool drawn = c.box[0] != c.box[2] && c.box[1] != c.box[3];
    ASSERT_EQ(renderer.draws.size(), before + (drawn ? 1 : 0));
    if (!drawn) continue;
    ASSERT_EQ(renderer.meshes.size(), 1u);
    const std::vector<float>& v = renderer.meshes[0];
    // Compares vertex 0 with its depth, which came in f5, and then x and y of the opposite corner,
    // vertex 2.
    EXPECT_EQ((std::array<float, 5>{v[0], v[1], v[2], v[18], v[19]}),
              (std::array<float, 5>{c.box[0], c.box[1], 0.25f, c.box[2], c.box[3]}));
    const GcWiiNativeDraw& d = renderer.draws.back();
    EXPECT_EQ(d.flags, kGcWiiNativeDrawBlend | kGcWiiNativeDrawDepthTest | kGcWiiNativeDrawDepthWrite |
                           kGcWiiNativeDrawDepthAlways);
    // The vertical offset in the model matrix is k0.
    EXPECT_EQ(d.model_view[1][3], 0.5f);
  }
}

// The descriptor gives x, y, width and height as halfwords, then the format at +8 and the
// destination at +16. A capture needs an owned frame and a provider that has been handed over.
TEST_F(FrameScope, AChannelCaptureCopiesTheDescribedRectangle) {
  GcWiiNativeCaptureApi capture{1, 0, capture_texture};
  wii_menu_frame_capture(&capture);
  g_captures.clear();
  constexpr u32 kDescriptor = 0x80650000;
  put16(kDescriptor, 8);
  put16(kDescriptor + 2, 16);
  put16(kDescriptor + 4, 128);
  put16(kDescriptor + 6, 96);
  put32(kDescriptor + 8, 6);
  put32(kDescriptor + 16, 0x00700000);
  cpu->gpr[3] = kDescriptor;
  cpu->gpr[4] = 1;
  EXPECT_EQ(enter(0x8136339C), "Native Menu frame unsupported: channel texture capture identity/provider\n")
      << "outside a frame";
  begin();
  // begin() left the viewport in r3, so the descriptor has to be loaded again.
  cpu->gpr[3] = kDescriptor;
  cpu->halt = 0;
  EXPECT_EQ(enter(0x8136339C, 0x81300070), "");
  EXPECT_EQ(cpu->pc, 0x81300070u);
  ASSERT_EQ(g_captures.size(), 1u);
  const GcWiiNativeTextureCopy& c = g_captures[0];
  EXPECT_EQ((std::array<u32, 6>{c.destination, c.x, c.y, c.width, c.height, c.format}),
            (std::array<u32, 6>{0x00700000, 8, 16, 128, 96, 6}));
  // With 2 in r4 the capture is refused even inside a frame and with the same descriptor.
  cpu->gpr[4] = 2;
  EXPECT_EQ(enter(0x8136339C), "Native Menu frame unsupported: channel texture capture identity/provider\n");
}

// The alpha in the colour's low byte decides the draw: 255 draws without blending, 128 blends and
// 0 draws nothing, so the count stays at 2 after the third case. No frame is begun, so the fader
// also works outside one.
TEST_F(FrameScope, TheFaderDrawsByItsAlpha) {
  constexpr u32 kFader = 0x80220000;
  const float rect[4] = {0, 0, 640, 528};
  for (u32 i = 0; i < 4; ++i) put32(kFader + 20 + 4 * i, std::bit_cast<u32>(rect[i]));
  cpu->gpr[3] = kFader;
  struct Case {
    u32 color;
    std::size_t draws;
    u32 flags;
  };
  for (const Case c : {Case{0x000000FF, 1, 0}, Case{0x00000080, 2, kGcWiiNativeDrawBlend}, Case{0x00000000, 2, 0}}) {
    put32(kFader + 16, c.color);
    EXPECT_EQ(enter(0x815F7170), "");
    ASSERT_EQ(renderer.draws.size(), c.draws);
    if (c.color & 0xFF) {
      EXPECT_EQ(renderer.draws.back().flags, c.flags);
    }
  }
  // The last recorded draw is still the half-transparent one. Its height of 528 comes from the
  // fader's own rectangle and not from the 456-line render mode.
  const GcWiiNativeDraw& d = renderer.draws.back();
  EXPECT_EQ(d.viewport_height, 528.0f);
  EXPECT_EQ(d.scissor_height, 528);
  EXPECT_EQ(d.projection[2][2], -1.0f);
  EXPECT_EQ(d.projection[2][3], -1.0f);
  // Full alpha makes sure that the fader would draw, so the refusal comes from the fractional
  // height of 528.5.
  put32(kFader + 16, 0xFF);
  put32(kFader + 32, std::bit_cast<u32>(528.5f));
  EXPECT_EQ(enter(0x815F7170), "Native Menu frame unsupported: fader input/submission\n");
}

}  // namespace
