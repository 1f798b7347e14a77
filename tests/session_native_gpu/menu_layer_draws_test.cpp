// The menu layer's draws on the GPU: panes, their materials, textures and fonts built in guest memory,
// prepared and submitted by the layout and text renderers through the renderer's own tables, and the EFB's
// pixels compared with the CPU model of the records the layer sent, blended as pictures are over the
// cleared EFB: every material family and the program path, the last with three coordinate sets of their
// own, a window and a TextBox. Every fixed family gives, pixel for pixel, what the program path gives for
// its equation. Each picture's frame is then copied to an XFB in guest memory by the frame layer's own
// display copy, whose YUY2 bytes equal the CPU model of the copy over the EFB read back, and, inside every
// texel's cell, the model of the copy over the TEV model's colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "native/menu/menu_frame.hpp"
#include "native/menu/menu_picture.hpp"
#include "native/menu/menu_text_draw.hpp"
#include "native_gpu_fixture.hpp"
#include "native_menu/font_fixture.hpp"
#include "native_menu/layout_fixture.hpp"
#include "renderer/session/bridge/bridge.hpp"
#include "renderer/session/bridge/efb_peeks.hpp"
#include "renderer/session/bridge/retained_copies.hpp"
#include "renderer/session/scene/native_scene.hpp"
#include "support/tev_model.hpp"
#include "support/yuy2_model.hpp"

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
constexpr u32 kXfb = 0x01000000;
constexpr u32 kXfbHeight = 456;
constexpr u32 kXfbBytes = 640 * kXfbHeight * 2;
// The render mode's vertical filter, with weight above and below each row.
constexpr std::array<u8, 7> kTaps{4, 8, 12, 16, 12, 8, 4};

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
GcWiiNativeGuiLayersDraw g_layers{};
GcWiiNativeGuiCutoutDraw g_cutout{};
GcWiiNativeGuiAddDraw g_add{};
GcWiiNativeGuiProductDraw g_product{};
std::vector<GcWiiNativeDraw> g_mesh_draws;
std::map<u64, std::vector<float>> g_mesh_vertices;
u32 draw_mesh(const GcWiiNativeDraw* d) {
  g_mesh_draws.push_back(*d);
  return g_slot = "mesh", morvik::draw_native_mesh(d);
}
u64 create_mesh(const GcWiiNativeMesh* m) {
  const u64 id = morvik::create_native_mesh(m);
  g_mesh_vertices[id].assign(m->vertices, m->vertices + kGcWiiNativeVertexFloats * m->vertex_count);
  return id;
}
std::vector<GcWiiNativeGuiDraw>* g_gui_draws = nullptr;
u32 draw_gui(const GcWiiNativeGuiDraw* d) {
  if (g_gui_draws != nullptr) g_gui_draws->push_back(*d);
  return g_slot = "gui", g_gui = *d, morvik::draw_native_gui(d);
}
u32 draw_program(const GcWiiNativeGuiProgramDraw* d) {
  return g_slot = "program", g_program = *d, morvik::draw_gui_program(d);
}
const GcWiiNativeRenderApi kRenderTable{
    1, 0, create_mesh, morvik::destroy_native_mesh, draw_mesh, morvik::native_scene_status};
u32 draw_mask(const GcWiiNativeGuiMaskDraw* d) { return g_slot = "mask", g_mask = *d, morvik::draw_native_gui_mask(d); }
const GcWiiNativeGuiApi kGuiTable{1, 0, draw_gui};
const GcWiiNativeGuiMaskApi kMaskTable{1, 0, draw_mask};
const GcWiiNativeGuiProgramApi kProgramTable{1, 0, morvik::create_gui_mesh, draw_program};
u32 draw_layers(const GcWiiNativeGuiLayersDraw* d) {
  return g_slot = "layers", g_layers = *d, morvik::draw_native_gui_layers(d);
}
u32 draw_cutout(const GcWiiNativeGuiCutoutDraw* d) {
  return g_slot = "cutout", g_cutout = *d, morvik::draw_gui_cutout(d);
}
u32 draw_add(const GcWiiNativeGuiAddDraw* d) { return g_slot = "add", g_add = *d, morvik::draw_gui_add(d); }
u32 draw_product(const GcWiiNativeGuiProductDraw* d) {
  return g_slot = "product", g_product = *d, morvik::draw_gui_product(d);
}
const GcWiiNativeGuiLayersApi kLayersTable{1, 0, draw_layers};
const GcWiiNativeGuiEffectsApi kEffectsTable{1, 0, morvik::create_gui_mesh, draw_cutout, draw_add, draw_product};

// A stage that passes the previous colour and alpha on: with it, a fixed family's equation takes the
// program path.
constexpr char kPassStage[] = "ffffff00ff0f0061770700e100000000";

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

// One picture's material: its stages, colour registers 0 to 2, konst colour 0 (whose alpha is the
// cut-out's threshold), its map count, and whether sets 1 and 2 run mirrored.
struct Look {
  const char* stages;
  std::array<s16, 4> c1{200, 210, 220, 230};
  u32 maps = 1;
  bool mirrored = false;
  std::array<s16, 4> c2{0, 0, 0, 0};
  std::array<u8, 4> konst{0, 0, 0, 0};
  std::array<s16, 4> c0{10, 20, 30, 40};
};

// Bytes of two YUY2 images that differ by more than `tolerance`, only in pixel pairs where `compared`.
template <typename Compared>
u32 xfb_differences(const std::vector<u8>& got, const std::vector<u8>& want, s32 tolerance, Compared compared) {
  u32 differing = 0;
  for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
    const u32 pair = static_cast<u32>(i / 4);
    if (!compared(2 * (pair % 320), pair / 320)) continue;
    differing += std::abs(s32{got[i]} - s32{want[i]}) > tolerance;
  }
  return differing + static_cast<u32>(std::max(got.size(), want.size()) - std::min(got.size(), want.size()));
}

class MenuLayerDraws : public NativeGpuTest {
 protected:
  // The GPU bridge that display copies go through, writing them into this test's MEM1.
  void SetUp() override {
    NativeGpuTest::SetUp();
    if (HasFatalFailure()) return;
    copy_config_ = config_;
    copy_config_.host = this;
    copy_config_.write_copy = [](void* host, u32 address, const u8* bytes, u32 size, u32, u32, u32, u32) {
      auto* self = static_cast<MenuLayerDraws*>(host);
      const u32 offset = address & 0x1FFFFFFF;
      if (offset > self->mem1.size() || self->mem1.size() - offset < size) return false;
      std::memcpy(self->mem1.data() + offset, bytes, size);
      return true;
    };
    morvik::gpu_bridge::reset_peek_caches();
    morvik::gpu_bridge::initialize();
    ASSERT_TRUE(morvik::gpu_bridge::settle_framebuffer());
    morvik::gpu_bridge::CopyHost host;
    host.config = &copy_config_;
    host.machine_effect = [](const std::function<void()>& effect) { effect(); };
    host.resolve = [this](u32 address, u32 size) -> std::optional<std::span<const u8>> {
      const u32 offset = address & 0x1FFFFFFF;
      if (offset > mem1.size() || mem1.size() - offset < size) return std::nullopt;
      return std::span<const u8>(mem1.data() + offset, size);
    };
    host.after_copy = [] {};
    host.fail = [](const char* sentence) { NativeGpuTest::failures.emplace_back(sentence); };
    host.live = [] { return true; };
    morvik::gpu_bridge::install_copy_host(std::move(host));
  }
  void TearDown() override {
    morvik::gpu_bridge::uninstall_copy_host();
    morvik::gpu_bridge::finish();
    morvik::gpu_bridge::release();
    NativeGpuTest::TearDown();
  }

  // The frame layer's display copy of the EFB into the XFB, as the renderer's frame table takes it.
  std::vector<u8> copy_to_xfb() {
    std::fill_n(mem1.begin() + kXfb, kXfbBytes, u8{0xA5});
    const GcWiiNativeDisplayCopy record = wii_menu_frame_display_copy(0x80000000u | kXfb, kTaps.data());
    const auto resolves = [this](u32 address, u64 size) {
      const u64 offset = address & 0x1FFFFFFF;
      return offset + size <= mem1.size();
    };
    auto built = morvik::gpu_bridge::native_display_copy_command(&record, resolves);
    const auto* display = std::get_if<morvik::gpu_bridge::NativeDisplayCopy>(&built);
    EXPECT_NE(display, nullptr) << std::get<std::string>(built);
    if (display == nullptr) return {};
    morvik::gpu_bridge::display_readback(display->command, display->command.destination, display->stride,
                                         display->vertical_scale, display->filter);
    morvik::gpu_bridge::flush_display_copies();
    return {mem1.begin() + kXfb, mem1.begin() + kXfb + kXfbBytes};
  }

  // The model of the copy of an EFB whose pixel (x, y) is `rgb(x, y)`.
  template <typename Pixel>
  static std::vector<u8> xfb_model(Pixel&& rgb) {
    sablon::testing::CopyFilterModel filter;
    std::copy(kTaps.begin(), kTaps.end(), filter.taps.begin());
    filter.clamp_top = filter.clamp_bottom = true;
    return sablon::testing::display_copy_model(rgb, 0, 0, 640, kXfbHeight, filter);
  }

  // Copies the frame and compares the XFB with the model of the copy over the EFB read back (exactly) and
  // over `expected` (the colour of each texel's cell, within the EFB's own tolerance), where a pixel pair,
  // its left neighbour and the rows the filter reads lie inside one cell. Each comparison is also shown
  // to catch a broken expectation.
  void check_xfb(const std::string& name, const Image& efb,
                 const std::array<std::array<Rgba, kCells>, kCells>& expected) {
    const std::vector<u8>& xfb = last_xfb_ = copy_to_xfb();
    ASSERT_EQ(xfb.size(), kXfbBytes) << name;
    const auto read_back = [&efb](u32 x, u32 y) {
      const Rgba c = efb.at(x * efb.width / 640, y * efb.height / 528);
      return std::array<int, 3>{c[0], c[1], c[2]};
    };
    const auto everywhere = [](u32, u32) { return true; };
    EXPECT_EQ(xfb_differences(xfb, xfb_model(read_back), 0, everywhere), 0u)
        << name << ": XFB bytes that differ from the copy of the EFB read back";
    const auto cell_x = [](u32 x) { return x * kCells / 640; };
    const auto cell_y = [](u32 y) { return y * kCells / 528; };
    const auto inside = [&](u32 x, u32 y) {
      return x >= 1 && cell_x(x - 1) == cell_x(x + 1) && y >= 1 && y + 1 < kXfbHeight && cell_y(y - 1) == cell_y(y + 1);
    };
    const auto modelled = [&](s32 broken) {
      return [&expected, cell_x, cell_y, broken](u32 x, u32 y) {
        const Rgba& c = expected[cell_y(y)][cell_x(x)];
        return std::array<int, 3>{std::min(c[0] + broken, 255), c[1], c[2]};
      };
    };
    EXPECT_EQ(xfb_differences(xfb, xfb_model(modelled(0)), 1, inside), 0u)
        << name << ": XFB bytes inside the cells that differ from the copy of the TEV model";
    // A red off by 16 in the model, or one changed EFB pixel, is caught.
    EXPECT_GT(xfb_differences(xfb, xfb_model(modelled(16)), 1, inside), 0u) << name;
    const auto changed = [&](u32 x, u32 y) {
      std::array<int, 3> c = read_back(x, y);
      if (x == 321 && y == 200) c[1] ^= 0x40;
      return c;
    };
    EXPECT_GT(xfb_differences(xfb, xfb_model(changed), 0, everywhere), 0u) << name;
  }

  // A pane over the whole EFB whose material has `maps` maps, map n read through coordinate set n. Set 0
  // runs 0..1 over the quad; sets 1 and 2 equal it, or, mirrored, run right to left and bottom to top.
  void build(const Look& look, const std::string& stages) {
    mirrored_ = look.mirrored;
    GuestMemory layout;
    const u32 stage_count = static_cast<u32>(stages.size() / 32);
    const u32 maps = look.maps;
    const MaterialAt at =
        material(layout, kMaterial, kStorage, Shape{.maps = maps, .generators = maps, .stages = stage_count});
    for (u32 n = 0; n < maps; ++n) {
      texture_object(layout, at.textures + 32 * n, 6, kCells, kCells, kImages[n]);
      layout.put(at.generators + 4 * n, {1, static_cast<u8>(4 + n), 60, 0});
    }
    layout.put(at.stages, hex(stages.c_str()));
    color_register(layout, at, 0, look.c0);
    color_register(layout, at, 1, look.c1);
    color_register(layout, at, 2, look.c2);
    layout.put(kMaterial + 60, {look.konst[0], look.konst[1], look.konst[2], look.konst[3]});
    PaneSpec pane;
    pane.material = kMaterial;
    pane.set_storage = kSets;
    pane.width = 640;
    pane.height = 528;
    pane.position = 4;
    pane.sets = static_cast<u8>(maps);
    picture_pane(layout, kPane, pane);
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};  // guest order: top-left, top-right, ...
    for (u32 set = 1; set < maps; ++set) {
      for (u32 k = 0; k < 4; ++k) {
        const bool flip_u = look.mirrored && set == 1, flip_v = look.mirrored && set == 2;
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

  // Map n's texel in cell (cx, cy), read through set n.
  Rgba texel_through_set(u32 map, u32 cx, u32 cy) const {
    if (mirrored_ && map == 1) return texel_of(1, kCells - 1 - cx, cy);
    if (mirrored_ && map == 2) return texel_of(2, cx, kCells - 1 - cy);
    return texel_of(map, cx, cy);
  }

  // The renderer's plan for what the layer last sent.
  static const gx::DrawPlan* sent_plan() {
    if (g_slot == "gui") return morvik::prepare_gui(g_gui);
    if (g_slot == "mask") return morvik::prepare_gui_mask(g_mask);
    if (g_slot == "layers") return morvik::prepare_gui_layers(g_layers);
    if (g_slot == "cutout") return morvik::prepare_gui_cutout(g_cutout);
    if (g_slot == "add") return morvik::prepare_gui_add(g_add);
    if (g_slot == "product") return morvik::prepare_gui_product(g_product);
    return morvik::prepare_gui_program(g_program);
  }

  // Draws the pane, compares the centre of every texel's cell with the model of the sent record, and
  // returns the EFB. `slots` names the material's map that the record binds at each of its texture slots.
  Image check(const std::string& name, const char* slot, std::array<u32, 3> slots = {0, 1, 2}) {
    const WiiMenuGuestAccess access{&mem1, read_mem1, nullptr};
    WiiMenuNative* context = wii_menu_native_create(&access, &kRenderTable);
    EXPECT_NE(context, nullptr);
    if (context == nullptr) return {};
    EXPECT_EQ(wii_menu_native_gui(context, &kGuiTable), 1);
    EXPECT_EQ(wii_menu_native_gui_program(context, &kProgramTable), 1);
    EXPECT_EQ(wii_menu_native_gui_mask(context, &kMaskTable), 1);
    EXPECT_EQ(wii_menu_native_gui_layers(context, &kLayersTable), 1);
    EXPECT_EQ(wii_menu_native_gui_effects(context, &kEffectsTable), 1);
    const WiiMenuView view = efb_view();
    g_slot.clear();
    EXPECT_EQ(wii_menu_native_draw_picture(context, kPane, kInfo, &view), 1) << name;
    EXPECT_EQ(g_slot, slot) << name;
    const Image efb = read_efb();
    const gx::DrawPlan* plan = sent_plan();
    EXPECT_NE(plan, nullptr) << name;
    std::array<std::array<Rgba, kCells>, kCells> expected_cells{};
    for (u32 cy = 0; plan != nullptr && cy < kCells; ++cy) {
      for (u32 cx = 0; cx < kCells; ++cx) {
        TevPixelInputs in;
        for (u32 k = 0; k < 3; ++k) in.texel[k] = texel_through_set(slots[k], cx, cy);
        in.color0 = {255, 255, 255, 255};
        const TevResult want = run_tev_model(plan->pipeline_key.shader, plan->pixel, in);
        EXPECT_FALSE(want.discarded) << name;
        // Pictures blend by their alpha over the EFB's opaque black, in the GPU's 8-bit unorm arithmetic.
        const s32 a = want.color[3];
        const Rgba expected{want.color[0] * a / 255, want.color[1] * a / 255, want.color[2] * a / 255,
                            a * a / 255 + 255 - a};
        const u32 px = (2 * cx + 1) * efb.width / (2 * kCells);
        const u32 py = (2 * cy + 1) * efb.height / (2 * kCells);
        expected_cells[cy][cx] = expected;
        const Rgba got = efb.at(px, py);
        for (u32 k = 0; k < 4; ++k) {
          EXPECT_LE(std::abs(got[k] - expected[k]), 1)
              << name << " texel " << cx << "," << cy << " component " << k << ": " << got[k] << " for " << expected[k];
        }
      }
    }
    if (plan != nullptr) check_xfb(name, efb, expected_cells);
    wii_menu_native_destroy(context);
    next_frame();
    return efb;
  }

 private:
  bool mirrored_ = false;
  MorvikNativeGxConfig copy_config_{};

 protected:
  std::vector<u8> last_xfb_;  // of the last check
};

TEST_F(MenuLayerDraws, TwoColourMaskAndProgramPicturesMatchTheModel) {
  struct Case {
    const char* name;
    Look look;
    const char* slot;
  } cases[] = {
      {"interpolated colours", {"0004000042f80061772700e100000000"}, "gui"},
      {"texture alpha", {"00040000ff2f0061177400e100000000"}, "gui"},
      {"a colour past the fixed family's range", {"0004000042f80061772700e100000000", {300, 210, 220, 230}}, "program"},
      {"a mask over the picture",
       {"0004000042f80061777700e100000000010401000ff80061177400e100000000", {200, 210, 220, 230}, 2},
       "mask"},
      {"two maps the fixed families do not draw",
       {"0004000042f80061777700e10000000001040100ffff0061774700e100000000", {200, 210, 220, 230}, 2},
       "program"},
      // Three maps through three coordinate sets of their own, each stage after the first averaging in the
      // next map.
      {"three coordinate sets",
       {"00ff0000ff8f00017747000100000000"
        "01ff010080fd00017707000100000000"
        "02ff020080fd00017707000100000000",
        {200, 210, 220, 230},
        3,
        true},
       "program"},
  };
  for (const Case& c : cases) {
    build(c.look, c.look.stages);
    check(c.name, c.slot);
  }
}

// The layered, cut-out, added and product families, each through mirrored coordinate sets where it has
// more than one map, and then the same equation with a stage that passes its result on, which only the
// program path draws: both match the model, and their EFBs and XFBs are equal byte for byte.
TEST_F(MenuLayerDraws, EveryFixedFamilyMatchesTheModelAndTheProgramPath) {
  struct Case {
    const char* name;
    Look look;
    const char* slot;
    std::array<u32, 3> slots = {0, 1, 2};
  } cases[] = {
      {"layered",
       {"0004000042f80061772700e100000000"
        "010401006f080061770700e100000000"
        "02040200ef080061770700e100000000",
        {200, 210, 220, 230},
        3,
        true,
        {90, 60, 30, 0},
        {40, 80, 120, 0}},
       "layers"},
      {"cut out",
       {"0004000042f800f864740ee100000000"
        "00040000ff0f0061577000e100000000",
        {200, 210, 220, 230},
        1,
        false,
        {0, 0, 0, 0},
        {0, 0, 0, 170}},
       "cutout"},
      {"added",
       {"0004000024f80061757700e100000000"
        "010401006f080061757700e100000000",
        {200, 210, 220, 230},
        2,
        true,
        {70, 40, 20, 0}},
       "add"},
      {"product",
       {"00040000ffff0061774700e100000000"
        "01040100ff8f0061477000e100000000",
        {255, 255, 255, 255},
        2,
        true},
       "product",
       {1, 0, 2}},
  };
  for (const Case& c : cases) {
    build(c.look, c.look.stages);
    const Image fixed = check(c.name, c.slot, c.slots);
    const std::vector<u8> fixed_xfb = last_xfb_;
    build(c.look, std::string(c.look.stages) + kPassStage);
    const Image program = check(std::string(c.name) + " on the program path", "program");
    EXPECT_EQ(fixed_xfb, last_xfb_) << c.name << ": the two paths' XFBs differ";
    ASSERT_EQ(fixed.rgba.size(), program.rgba.size()) << c.name;
    u32 differing = 0;
    for (std::size_t i = 0; i < fixed.rgba.size(); ++i) differing += fixed.rgba[i] != program.rgba[i];
    EXPECT_EQ(differing, 0u) << c.name << ": bytes of the EFB that differ between the two paths";
  }
}

// A quad the layer sent, in EFB pixels, with the coordinates at its corners.
struct Corner {
  float x, y, u, v;
};
using Quad = std::array<Corner, 4>;

// The quads of a mesh of four vertices each, through the draw's model-view matrix and projection.
std::vector<Quad> quads_of(const GcWiiNativeDraw& draw, const std::vector<float>& vertices) {
  std::vector<Quad> quads(vertices.size() / (4 * kGcWiiNativeVertexFloats));
  for (std::size_t q = 0; q < quads.size(); ++q) {
    for (u32 k = 0; k < 4; ++k) {
      const float* p = &vertices[(4 * q + k) * kGcWiiNativeVertexFloats];
      const auto row = [&](u32 r) {
        return draw.model_view[r][0] * p[0] + draw.model_view[r][1] * p[1] + draw.model_view[r][2] * p[2] +
               draw.model_view[r][3];
      };
      quads[q][k] = {320 + row(0) * draw.projection[0][0] * 320, 264 - row(1) * draw.projection[1][1] * 264, p[7],
                     p[8]};
    }
  }
  return quads;
}

struct Bounds {
  float x0, y0, x1, y1;
  bool covers(float x, float y) const { return x > x0 && x < x1 && y > y0 && y < y1; }
};
Bounds bounds_of(const Quad& q) {
  Bounds b{q[0].x, q[0].y, q[0].x, q[0].y};
  for (const Corner& k : q) b = {std::min(b.x0, k.x), std::min(b.y0, k.y), std::max(b.x1, k.x), std::max(b.y1, k.y)};
  return b;
}

// One mesh draw of the layer: its record, its quads and the plan the renderer made for it.
struct SentQuads {
  const gx::DrawPlan* plan;
  std::vector<Quad> quads;
};

// Compares pixel centres inside every quad, except where another of `all` covers them too or a texel edge
// passes near (there the GPU's rounding may pick either side), with the model of its draw and the texel
// that its coordinates pick: `texel(draw, s, t)` for texel coordinates s and t, or none where it is not
// to be compared. Returns how many were compared.
template <typename Texel>
u32 compare_quads(const Image& efb, const std::vector<SentQuads>& sent, const std::vector<u32>& sizes, Texel texel,
                  const std::vector<Bounds>& all) {
  u32 compared = 0;
  for (std::size_t n = 0; n < sent.size(); ++n) {
    const u32 width = sizes[2 * n], height = sizes[2 * n + 1];
    for (const Quad& q : sent[n].quads) {
      const Bounds b = bounds_of(q);
      const auto corner_at = [&](float x, float y) {
        for (const Corner& k : q) {
          if (std::abs(k.x - x) < 1e-3f && std::abs(k.y - y) < 1e-3f) return k;
        }
        ADD_FAILURE() << "a quad that is not a rectangle on the screen";
        return q[0];
      };
      const Corner top_left = corner_at(b.x0, b.y0), top_right = corner_at(b.x1, b.y0),
                   bottom_left = corner_at(b.x0, b.y1);
      for (u32 py = static_cast<u32>(std::max(0.0f, b.y0)); py < std::min(528.0f, b.y1); ++py) {
        for (u32 px = static_cast<u32>(std::max(0.0f, b.x0)); px < std::min(640.0f, b.x1); px += 3) {
          const float x = px + 0.5f, y = py + 0.5f;
          if (!b.covers(x, y)) continue;
          u32 covering = 0;
          for (const Bounds& other : all) covering += other.covers(x, y);
          if (covering != 1) continue;
          const float fx = (x - b.x0) / (b.x1 - b.x0), fy = (y - b.y0) / (b.y1 - b.y0);
          const float s = (top_left.u + fx * (top_right.u - top_left.u) + fy * (bottom_left.u - top_left.u)) * width;
          const float t = (top_left.v + fx * (top_right.v - top_left.v) + fy * (bottom_left.v - top_left.v)) * height;
          if (width != 0 && (std::abs(s - std::round(s)) < 0.1f || std::abs(t - std::round(t)) < 0.1f)) continue;
          const std::optional<Rgba> picked = texel(n, s, t);
          if (!picked) continue;
          TevPixelInputs in;
          in.texel[0] = *picked;
          in.color0 = {255, 255, 255, 255};
          const TevResult want = run_tev_model(sent[n].plan->pipeline_key.shader, sent[n].plan->pixel, in);
          const s32 a = want.color[3];
          const Rgba expected{want.color[0] * a / 255, want.color[1] * a / 255, want.color[2] * a / 255,
                              a * a / 255 + 255 - a};
          const Rgba got = efb.at(px, py);
          for (u32 k = 0; k < 4; ++k) {
            EXPECT_LE(std::abs(got[k] - expected[k]), 1)
                << "pixel " << px << "," << py << " component " << k << ": " << got[k] << " for " << expected[k];
          }
          ++compared;
        }
      }
    }
  }
  return compared;
}

u32 wrapped(float a, u32 size) {
  const s32 i = static_cast<s32>(std::floor(a)) % static_cast<s32>(size);
  return static_cast<u32>(i < 0 ? i + static_cast<s32>(size) : i);
}

// A window over the whole EFB with one frame of a 16 x 16 texture that repeats: its content and the four
// parts around it, each drawn by the renderer from the quad the layer sent: the parts match the model with
// the texel their coordinates pick, the content is the white of its vertex colours.
TEST_F(MenuLayerDraws, AWindowsContentAndFramePartsMatchTheModel) {
  constexpr u32 kSize = 16;
  const WindowAt at{};
  GuestMemory layout;
  const u32 frame = window_frame_material(layout, at, 0, kSize);
  texture_object(layout, at.frame_storage, 6, kSize, kSize, kImages[0], 0x5);  // repeat in s and t, nearest
  window_pane(layout, at, {{0, frame}}, 1);
  layout.putf(at.pane + 76, 640);
  layout.putf(at.pane + 80, 528);
  layout.put8(at.pane + 204, 4);  // centred
  draw_info(layout, kInfo);
  std::memcpy(mem1.data(), layout.access().read(&layout, GuestMemory::kBase, GuestMemory::kSize), GuestMemory::kSize);
  put_rgba8(kImages[0], kSize, kSize, [](u32 x, u32 y) { return texel_of(0, x, y); });

  const WiiMenuGuestAccess access{&mem1, read_mem1, nullptr};
  WiiMenuNative* context = wii_menu_native_create(&access, &kRenderTable);
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(wii_menu_native_gui(context, &kGuiTable), 1);
  g_mesh_draws.clear();
  g_mesh_vertices.clear();
  const WiiMenuView view = efb_view();
  ASSERT_EQ(wii_menu_native_draw_window(context, at.pane, kInfo, &view), 1);
  ASSERT_EQ(g_mesh_draws.size(), 5u) << "the content and four parts";
  const Image efb = read_efb();
  // Each part's plan is made and compared before the next, as a plan stays valid until its mesh's next use.
  u32 compared = 0;
  for (const GcWiiNativeDraw& draw : g_mesh_draws) {
    const SentQuads sent{morvik::native_scene().prepare(draw), quads_of(draw, g_mesh_vertices.at(draw.mesh_id))};
    ASSERT_NE(sent.plan, nullptr);
    ASSERT_EQ(sent.quads.size(), 1u);
    if (draw.texture.width == 0) {
      // The content has no texture: its plain material and white vertex colours give opaque white.
      const Bounds b = bounds_of(sent.quads[0]);
      EXPECT_NEAR(b.x1 - b.x0, 640 - 2 * kSize, 1e-3);
      EXPECT_NEAR(b.y1 - b.y0, 528 - 2 * kSize, 1e-3);
      for (u32 py = static_cast<u32>(b.y0) + 1; py + 1 < b.y1; py += 5) {
        for (u32 px = static_cast<u32>(b.x0) + 1; px + 1 < b.x1; px += 5) {
          EXPECT_EQ(efb.at(px, py), (Rgba{255, 255, 255, 255})) << "content pixel " << px << "," << py;
        }
      }
      continue;
    }
    compared += compare_quads(efb, {sent}, {kSize, kSize},
                              [](std::size_t, float s, float t) {
                                return std::optional<Rgba>(texel_of(0, wrapped(s, kSize), wrapped(t, kSize)));
                              },
                              {bounds_of(sent.quads[0])});
  }
  EXPECT_GT(compared, 1000u);
  wii_menu_native_destroy(context);
}

// A TextBox of 30 glyphs from two I4 sheets of many intensities: every glyph's
// quad, drawn through the two-colour table, matches the model with the sheet's texel it picks.
TEST_F(MenuLayerDraws, ATextBoxsGlyphsMatchTheModel) {
  constexpr u32 kBox = 0x80110000, kBoxMaterial = 0x80120000, kText = 0x80130000;
  GuestMemory layout;
  font_test::text_box(layout, kBox, kBoxMaterial, kText, kInfo);
  // Its material runs from black to white by the texel, so that every texel shows.
  material(layout, kBoxMaterial, 0x80140000, Shape{});
  layout.putf(kBox + 76, 640);
  layout.putf(kBox + 80, 200);
  layout.put8(kBox + 204, 4);  // centred
  std::memcpy(mem1.data(), layout.access().read(&layout, GuestMemory::kBase, GuestMemory::kSize), GuestMemory::kSize);
  // I4 sheets of 128 x 64 in tiles of 8 x 8, two texels a byte, the first in the high nibble.
  // The intensity is the same over each block of 3 x 3 texels, and only a block's middle texel is compared:
  // the glyphs are filtered linearly, and at a texel's centre the GPU's own sub-texel rounding mixes in a
  // little of its neighbours.
  const auto intensity = [](u32 sheet, u32 x, u32 y) { return (3 * (x / 3) + 5 * (y / 3) + 7 * sheet) % 16; };
  for (u32 sheet = 0; sheet < 2; ++sheet) {
    u8* texels = mem1.data() + (font_test::kTexels & 0x1FFFFFFF) + sheet * font_test::kSheetBytes;
    for (u32 y = 0; y < 64; ++y) {
      for (u32 x = 0; x < 128; ++x) {
        u8& byte = texels[((y / 8) * 16 + x / 8) * 32 + (y % 8) * 4 + (x % 8) / 2];
        byte = static_cast<u8>(x % 2 == 0 ? (byte & 0x0F) | intensity(sheet, x, y) << 4
                                          : (byte & 0xF0) | intensity(sheet, x, y));
      }
    }
  }
  const WiiMenuGuestAccess access{&mem1, read_mem1, nullptr};
  WiiMenuTextNative* text = wii_menu_text_create(&access, &kRenderTable, &kGuiTable);
  ASSERT_NE(text, nullptr);
  g_mesh_vertices.clear();
  std::vector<GcWiiNativeGuiDraw> draws;
  g_gui_draws = &draws;
  const WiiMenuView view = efb_view();
  ASSERT_EQ(wii_menu_text_draw(text, kBox, kInfo, &view), 1);
  g_gui_draws = nullptr;
  ASSERT_EQ(draws.size(), 6u) << "one draw for each run of glyphs on one sheet";
  const Image efb = read_efb();
  std::vector<SentQuads> sent;
  std::vector<u32> sizes;
  std::vector<u32> sheets;
  u32 glyphs = 0;
  for (const GcWiiNativeGuiDraw& d : draws) {
    sent.push_back({nullptr, quads_of(d.draw, g_mesh_vertices.at(d.draw.mesh_id))});
    sizes.insert(sizes.end(), {128, 64});
    sheets.push_back(((d.draw.texture.address & 0x1FFFFFFF) - (font_test::kTexels & 0x1FFFFFFF)) /
                     font_test::kSheetBytes);
    glyphs += static_cast<u32>(sent.back().quads.size());
    EXPECT_EQ(d.draw.texture.filter, 1u) << "glyphs are filtered linearly";
  }
  EXPECT_EQ(glyphs, 30u);
  std::vector<Bounds> all;
  for (const SentQuads& d : sent) {
    for (const Quad& q : d.quads) all.push_back(bounds_of(q));
  }
  // The plans are made one draw at a time, each compared apart from where any glyph overlaps another.
  u32 compared = 0;
  for (std::size_t n = 0; n < draws.size(); ++n) {
    sent[n].plan = morvik::prepare_gui(draws[n]);
    ASSERT_NE(sent[n].plan, nullptr);
    compared += compare_quads(
        efb, {sent[n]}, {128, 64},
        [&](std::size_t, float s, float t) -> std::optional<Rgba> {
          const u32 x = wrapped(s, 128), y = wrapped(t, 64);
          if (x % 3 != 1 || y % 3 != 1) return std::nullopt;
          const s32 i = static_cast<s32>(intensity(sheets[n], x, y) * 17);
          return Rgba{i, i, i, i};
        },
        all);
  }
  EXPECT_GT(compared, 500u);
  wii_menu_text_destroy(text);
}

}  // namespace
}  // namespace native_test
