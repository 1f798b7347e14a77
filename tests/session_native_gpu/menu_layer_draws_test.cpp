// The menu layer's pictures drawn by the renderer on the GPU: a pane, its material and texture built in
// guest memory, prepared and submitted by the layout renderer through the renderer's own tables, and each
// texel's pixel in the EFB compared with the CPU model of the record the layer sent, blended as pictures
// are over the cleared EFB: the two-colour family, the mask family and the program path, the last with
// three coordinate sets of their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "native/menu/menu_picture.hpp"
#include "native_gpu_fixture.hpp"
#include "native_menu/layout_fixture.hpp"
#include "renderer/session/scene/native_scene.hpp"
#include "support/tev_model.hpp"

namespace native_test {
namespace {

namespace gx = gxnative::gxcore;
using namespace layout_test;

constexpr u32 kPane = 0x80100000;
constexpr u32 kMaterial = 0x80200000;
constexpr u32 kStorage = 0x80300000;
constexpr u32 kSets = 0x80400000;
constexpr u32 kInfo = 0x80010000;
constexpr u32 kCells = 4;

// Distinct texel values for map n.
Rgba texel_of(u32 map, u32 x, u32 y) {
  return {static_cast<s32>((37 * x + 71 * y + 13 * map) % 256), static_cast<s32>((90 + 53 * y + 29 * map) % 256),
          static_cast<s32>((200 + 17 * x * y + 61 * map) % 256),
          static_cast<s32>((255 - 45 * x - 11 * y - 7 * map) % 256)};
}
constexpr u32 kImages[3] = {0x00500000, 0x00510000, 0x00520000};

// What the layer last sent, and through which slot.
std::string g_slot;
GcWiiNativeGuiDraw g_gui{};
GcWiiNativeGuiProgramDraw g_program{};
GcWiiNativeGuiMaskDraw g_mask{};
u32 draw_mesh(const GcWiiNativeDraw* d) { return g_slot = "mesh", morvik::draw_native_mesh(d); }
u32 draw_gui(const GcWiiNativeGuiDraw* d) { return g_slot = "gui", g_gui = *d, morvik::draw_native_gui(d); }
u32 draw_program(const GcWiiNativeGuiProgramDraw* d) {
  return g_slot = "program", g_program = *d, morvik::draw_gui_program(d);
}
const GcWiiNativeRenderApi kRenderTable{
    1, 0, morvik::create_native_mesh, morvik::destroy_native_mesh, draw_mesh, morvik::native_scene_status};
u32 draw_mask(const GcWiiNativeGuiMaskDraw* d) { return g_slot = "mask", g_mask = *d, morvik::draw_native_gui_mask(d); }
const GcWiiNativeGuiApi kGuiTable{1, 0, draw_gui};
const GcWiiNativeGuiMaskApi kMaskTable{1, 0, draw_mask};
const GcWiiNativeGuiProgramApi kProgramTable{1, 0, morvik::create_gui_mesh, draw_program};

const u8* read_mem1(void* context, u32 address, u32 length) {
  auto* memory = static_cast<std::vector<u8>*>(context);
  const u64 physical = address & 0x1FFFFFFF;
  return physical + length <= memory->size() ? memory->data() + physical : nullptr;
}

// The whole EFB in layout units centred on the origin, depth always passing.
WiiMenuView efb_view() {
  WiiMenuView v{};
  v.projection[0] = 1.0f / 320;
  v.projection[5] = -1.0f / 264;  // layout y runs down the screen
  v.projection[10] = 1;
  v.projection[15] = 1;
  v.viewport_width = 640;
  v.viewport_height = 528;
  v.depth_far = 1;
  v.scissor_width = 640;
  v.scissor_height = 528;
  v.depth_function = 7;
  return v;
}

class MenuLayerDraws : public NativeGpuTest {
 protected:
  bool mirrored_ = false;
  // A pane over the whole EFB whose material has `maps` maps, map n read through coordinate set n, and the
  // stages `stages`. Set 0 runs 0..1 over the quad; sets 1 and 2 equal it, or, `mirrored`, run right to
  // left and bottom to top.
  void build(const char* stages, std::array<s16, 4> c0, std::array<s16, 4> c1, u32 maps = 1, bool mirrored = false) {
    mirrored_ = mirrored;
    GuestMemory layout;
    const u32 stage_count = static_cast<u32>(std::strlen(stages) / 32);
    const MaterialAt at =
        material(layout, kMaterial, kStorage, Shape{.maps = maps, .generators = maps, .stages = stage_count});
    for (u32 n = 0; n < maps; ++n) {
      texture_object(layout, at.textures + 32 * n, 6, kCells, kCells, kImages[n]);
      layout.put(at.generators + 4 * n, {1, static_cast<u8>(4 + n), 60, 0});
    }
    layout.put(at.stages, hex(stages));
    color_register(layout, at, 0, c0);
    color_register(layout, at, 1, c1);
    PaneSpec look;
    look.material = kMaterial;
    look.set_storage = kSets;
    look.width = 640;
    look.height = 528;
    look.position = 4;
    look.sets = static_cast<u8>(maps);
    picture_pane(layout, kPane, look);
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};  // guest order: top-left, top-right, ...
    for (u32 set = 1; set < maps; ++set) {
      for (u32 k = 0; k < 4; ++k) {
        const bool flip_u = mirrored && set == 1, flip_v = mirrored && set == 2;
        layout.putf(kSets + 32 * set + 8 * k, flip_u ? 1 - corners[k][0] : corners[k][0]);
        layout.putf(kSets + 32 * set + 8 * k + 4, flip_v ? 1 - corners[k][1] : corners[k][1]);
      }
    }
    draw_info(layout, kInfo);
    std::memcpy(mem1.data(), layout.access().read(&layout, GuestMemory::kBase, GuestMemory::kSize), GuestMemory::kSize);
    for (u32 n = 0; n < 3; ++n) {
      put_rgba8(kImages[n], kCells, kCells, [n](u32 x, u32 y) { return texel_of(n, x, y); });
    }
  }

  // Draws the pane and compares the centre of every texel's cell with the model of the sent record.
  void check(const char* name, const char* slot) {
    const WiiMenuGuestAccess access{&mem1, read_mem1, nullptr};
    WiiMenuNative* context = wii_menu_native_create(&access, &kRenderTable);
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(wii_menu_native_gui(context, &kGuiTable), 1);
    ASSERT_EQ(wii_menu_native_gui_program(context, &kProgramTable), 1);
    ASSERT_EQ(wii_menu_native_gui_mask(context, &kMaskTable), 1);
    const WiiMenuView view = efb_view();
    g_slot.clear();
    ASSERT_EQ(wii_menu_native_draw_picture(context, kPane, kInfo, &view), 1) << name;
    ASSERT_EQ(g_slot, slot) << name;
    const Image efb = read_efb();
    const gx::DrawPlan* plan = g_slot == "gui"    ? morvik::prepare_gui(g_gui)
                               : g_slot == "mask" ? morvik::prepare_gui_mask(g_mask)
                                                  : morvik::prepare_gui_program(g_program);
    ASSERT_NE(plan, nullptr) << name;
    for (u32 cy = 0; cy < kCells; ++cy) {
      for (u32 cx = 0; cx < kCells; ++cx) {
        TevPixelInputs in;
        in.texel[0] = texel_of(0, cx, cy);
        in.texel[1] = mirrored_ ? texel_of(1, kCells - 1 - cx, cy) : texel_of(1, cx, cy);
        in.texel[2] = mirrored_ ? texel_of(2, cx, kCells - 1 - cy) : texel_of(2, cx, cy);
        in.color0 = {255, 255, 255, 255};
        const TevResult want = run_tev_model(plan->pipeline_key.shader, plan->pixel, in);
        ASSERT_FALSE(want.discarded);
        // Pictures blend by their alpha over the EFB's opaque black, in the GPU's 8-bit unorm arithmetic.
        const s32 a = want.color[3];
        const Rgba expected{want.color[0] * a / 255, want.color[1] * a / 255, want.color[2] * a / 255,
                            a * a / 255 + 255 - a};
        const u32 px = (2 * cx + 1) * efb.width / (2 * kCells);
        const u32 py = (2 * cy + 1) * efb.height / (2 * kCells);
        const Rgba got = efb.at(px, py);
        for (u32 k = 0; k < 4; ++k) {
          EXPECT_LE(std::abs(got[k] - expected[k]), 1)
              << name << " texel " << cx << "," << cy << " component " << k << ": " << got[k] << " for " << expected[k];
        }
      }
    }
    wii_menu_native_destroy(context);
    next_frame();
  }
};

TEST_F(MenuLayerDraws, TwoColourMaskAndProgramPicturesMatchTheModel) {
  struct Case {
    const char* name;
    const char* stage;
    std::array<s16, 4> c1;
    const char* slot;
    u32 maps = 1;
    bool mirrored = false;
  } cases[] = {
      {"interpolated colours", "0004000042f80061772700e100000000", {200, 210, 220, 230}, "gui"},
      {"texture alpha", "00040000ff2f0061177400e100000000", {200, 210, 220, 230}, "gui"},
      {"a colour past the fixed family's range", "0004000042f80061772700e100000000", {300, 210, 220, 230}, "program"},
      {"a mask over the picture",
       "0004000042f80061777700e100000000010401000ff80061177400e100000000",
       {200, 210, 220, 230},
       "mask",
       2},
      {"two maps the fixed families do not draw",
       "0004000042f80061777700e10000000001040100ffff0061774700e100000000",
       {200, 210, 220, 230},
       "program",
       2},
      // Three maps through three coordinate sets of their own, each stage after the first averaging in the
      // next map.
      {"three coordinate sets",
       "00ff0000ff8f00017747000100000000"
       "01ff010080fd00017707000100000000"
       "02ff020080fd00017707000100000000",
       {200, 210, 220, 230},
       "program",
       3,
       true},
  };
  for (const Case& c : cases) {
    build(c.stage, {10, 20, 30, 40}, c.c1, c.maps, c.mirrored);
    check(c.name, c.slot);
  }
}

}  // namespace
}  // namespace native_test
