/*
 * Draws each kind of GUI record on the GPU and compares the result with a software model of the
 * texture stages. For each kind, the record is filled twice with the same values: once for the
 * slot that draws it, once for the builder whose plan gives the model its shader key and
 * constants. Two adjoining quads are drawn per kind, so the same comparison also covers merged
 * draws. The whole run is made with batching on and again with it off.
 */
#include <gtest/gtest.h>

#include <functional>

#include "native_gpu_fixture.hpp"
#include "renderer/gxcore/native/native_state.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "support/native_draw_records.hpp"
#include "support/tev_model.hpp"

namespace native_test {
namespace {

namespace gx = gxnative::gxcore;

// Each half of the screen therefore shows two of the four texel columns.
constexpr std::uint32_t kCells = 4;  // textures are 4 x 4 texels stretched over each quad

// Distinct, non-trivial texel values for map n.
Rgba texel_of(std::uint32_t map, std::uint32_t x, std::uint32_t y) {
  // The factors differ by channel and map, so a mixed-up channel, map or axis gives a visible
  // difference. Map 0 at (0, 0) is {0, 90, 200, 255}. Alpha never drops below 255 - 135 - 33 - 14
  // = 73 for the maps and texels in use, so the unsigned subtraction does not wrap.
  return {static_cast<std::int32_t>((37 * x + 71 * y + 13 * map) % 256),
          static_cast<std::int32_t>((90 + 53 * y + 29 * map) % 256),
          static_cast<std::int32_t>((200 + 17 * x * y + 61 * map) % 256),
          static_cast<std::int32_t>((255 - 45 * x - 11 * y - 7 * map) % 256)};
}

// A quad over the left (half 0) or right (half 1) of the clip space, or the whole of it (half 2).
std::vector<float> half_quad(int half, Rgba colour) {
  const float x0 = half == 1 ? 0.0f : -1.0f;
  const float x1 = half == 0 ? 0.0f : 1.0f;
  // The coordinates are split just as the positions are, so the two halves together show the
  // texture once across the screen.
  const float u0 = half == 1 ? 0.5f : 0.0f;
  const float u1 = half == 0 ? 0.5f : 1.0f;
  const float r = colour[0] / 255.0f, g = colour[1] / 255.0f, b = colour[2] / 255.0f, a = colour[3] / 255.0f;
  // Four vertices of nine floats each: position, colour, coordinates. The lower edge has v = 1 and
  // the upper edge v = 0, so texel row 0 is at the top, as the pixel lookup in check_kinds
  // expects.
  return {x0, -1, 0, r, g, b, a, u0, 1, x1, -1, 0, r, g, b, a, u1, 1,
          x1, 1,  0, r, g, b, a, u1, 0, x0, 1,  0, r, g, b, a, u0, 0};
}

const std::vector<std::uint16_t> kQuad{0, 1, 2, 0, 2, 3};

// One kind of GUI draw: fills a record for a mesh and base texture, draws it through its slot and builds
// the same plan again for the model.
struct GuiKind {
  const char* name;
  // The draw result is the slot's own return value, which is 1 for an accepted draw.
  std::function<u32(u64 mesh, const std::array<GcWiiNativeTexture, 3>& textures)> draw;
  std::function<const gx::DrawPlan*(u64 mesh, const std::array<GcWiiNativeTexture, 3>& textures)> plan;
};

// Hides the record type behind two functions that all kinds share. Callers name Record explicitly,
// which lets a lambda without captures convert to the fill pointer; the type could not be deduced
// from the lambda.
template <typename Record>
GuiKind kind(const char* name, u32 (*slot)(const Record*), gx::DrawPlan* (*builder)(const Record&),
             void (*fill)(Record&, u64, const std::array<GcWiiNativeTexture, 3>&)) {
  return {name,
          [=](u64 mesh, const auto& t) {
            // Value-initialised, so fields that a fill leaves out are zero. The plan function
            // below starts the same way and therefore describes the same draw.
            Record r{};
            fill(r, mesh, t);
            return slot(&r);
          },
          [=](u64 mesh, const auto& t) -> const gx::DrawPlan* {
            Record r{};
            fill(r, mesh, t);
            return builder(r);
          }};
}

// Leaves coordinates unchanged, so the second and third textures are sampled at the same texel as
// the base one and a single (x, y) serves all three maps in the model.
constexpr GcWiiNativeTextureMatrix kIdentity{{{1, 0, 0}, {0, 1, 0}}};

std::vector<GuiKind> gui_kinds() {
  using T = std::array<GcWiiNativeTexture, 3>;
  std::vector<GuiKind> kinds;
  kinds.push_back(kind<GcWiiNativeGuiDraw>("gui untextured", morvik::draw_native_gui, morvik::prepare_gui,
                                           [](auto& r, u64 m, const T&) {
                                             // Takes no texture from the set, so this kind covers
                                             // the path where the colours and the raster alone
                                             // decide the result.
                                             r.draw = draw_of(m);
                                             r.color1 = {9, 8, 7, 6};
                                             r.color2 = {200, 100, 50, 170};
                                           }));
  kinds.push_back(
      kind<GcWiiNativeGuiDraw>("gui", morvik::draw_native_gui, morvik::prepare_gui, [](auto& r, u64 m, const T& t) {
        r.draw = draw_of(m);
        r.draw.texture = t[0];
        r.color1 = {20, 40, 60, 80};
        r.color2 = {250, 180, 120, 255};
      }));
  kinds.push_back(kind<GcWiiNativeGuiLayersDraw>("layers", morvik::draw_native_gui_layers, morvik::prepare_gui_layers,
                                                 [](auto& r, u64 m, const T& t) {
                                                   // The only kind here that uses all three maps, which
                                                   // is why the texture set has three.
                                                   r.draw = draw_of(m);
                                                   r.draw.texture = t[0];
                                                   r.texture1 = t[1];
                                                   r.texture2 = t[2];
                                                   r.color1 = {0, 10, 20, 30};
                                                   r.color2 = {255, 128, 64, 200};
                                                   r.color3 = {30, 60, 90, 120};
                                                   r.color4 = {5, 50, 100, 150};
                                                   r.texture1_matrix = kIdentity;
                                                   r.texture2_matrix = kIdentity;
                                                 }));
  for (u32 mode = 0; mode < 3; ++mode) {
    static const char* names[] = {"mask keep", "mask modulate", "mask raster"};
    // The fill is a plain function pointer and so cannot capture mode; each mode needs a lambda of
    // its own. The unary plus turns the three lambdas into that pointer type, because the
    // conditional operator cannot otherwise find a common type for them.
    kinds.push_back(kind<GcWiiNativeGuiMaskDraw>(names[mode], morvik::draw_native_gui_mask, morvik::prepare_gui_mask,
                                                 mode == 0   ? +[](GcWiiNativeGuiMaskDraw& r, u64 m, const T& t) {
                                                   r.draw = draw_of(m), r.draw.texture = t[0], r.mask = t[1];
                                                   r.mask_matrix = kIdentity, r.color1 = {1, 2, 3, 4};
                                                   r.color2 = {240, 230, 220, 210}, r.constant_alpha = 99;
                                                   r.mask_mode = 0;
                                                 }
                                                 : mode == 1 ? +[](GcWiiNativeGuiMaskDraw& r, u64 m, const T& t) {
                                                   r.draw = draw_of(m), r.draw.texture = t[0], r.mask = t[1];
                                                   r.mask_matrix = kIdentity, r.color1 = {1, 2, 3, 4};
                                                   r.color2 = {240, 230, 220, 210}, r.constant_alpha = 99;
                                                   r.mask_mode = 1;
                                                 }
                                                             : +[](GcWiiNativeGuiMaskDraw& r, u64 m, const T& t) {
                                                                 r.draw = draw_of(m), r.draw.texture = t[0], r.mask = t[1];
                                                                 r.mask_matrix = kIdentity, r.color1 = {1, 2, 3, 4};
                                                                 r.color2 = {240, 230, 220, 210}, r.constant_alpha = 99;
                                                                 r.mask_mode = 2;
                                                               }));
  }
  kinds.push_back(kind<GcWiiNativeGuiCutoutDraw>("cutout", morvik::draw_gui_cutout, morvik::prepare_gui_cutout,
                                                 [](auto& r, u64 m, const T& t) {
                                                   r.draw = draw_of(m);
                                                   r.draw.texture = t[0];
                                                   r.color1 = {255, 0, 0, 0};
                                                   r.color2 = {0, 0, 255, 255};
                                                   // Alpha in map 0 runs from 255 at (0, 0) to 87 at
                                                   // (3, 3): texel (2, 2) has 143 and (2, 3) has 132,
                                                   // so the texture has values on both sides of this
                                                   // threshold.
                                                   r.alpha_threshold = 140;
                                                 }));
  kinds.push_back(
      kind<GcWiiNativeGuiAddDraw>("add", morvik::draw_gui_add, morvik::prepare_gui_add, [](auto& r, u64 m, const T& t) {
        r.draw = draw_of(m);
        r.draw.texture = t[0];
        r.texture2 = t[1];
        r.color1 = {10, 20, 30, 40};
        r.color2 = {100, 90, 80, 70};
        r.color3 = {128, 64, 32, 16};
        r.texture2_matrix = kIdentity;
      }));
  kinds.push_back(kind<GcWiiNativeGuiProductDraw>("product", morvik::draw_gui_product, morvik::prepare_gui_product,
                                                  [](auto& r, u64 m, const T& t) {
                                                    // This record wraps a whole mask record, so the
                                                    // draw, mask and colours are set one level further
                                                    // in.
                                                    r.mask_draw.draw = draw_of(m);
                                                    r.mask_draw.draw.texture = t[0];
                                                    r.mask_draw.mask = t[1];
                                                    r.mask_draw.mask_matrix = kIdentity;
                                                    r.mask_draw.color1 = {50, 60, 70, 80};
                                                    r.mask_draw.color2 = {90, 100, 110, 120};
                                                    r.mask_draw.constant_alpha = 180;
                                                    r.mask_draw.mask_mode = 1;
                                                  }));
  kinds.push_back(kind<GcWiiNativeGuiProgramDraw>(
      "program", morvik::draw_gui_program, morvik::prepare_gui_program, [](auto& r, u64 m, const T& t) {
        r.draw = draw_of(m);
        r.texture_count = 2;
        // Both stages read generator 0, so the two maps share one set of coordinates.
        r.generator_count = 1;
        r.stage_count = 2;
        r.textures[0] = t[0];
        r.textures[1] = t[1];
        r.generator_matrices[0] = kIdentity;
        // Register colours are signed and wider than a byte. The values -300, 500 and 1023 show
        // whether stage 0 really passes its unclamped result on to stage 1.
        r.register_colors[1] = {-300, 500, 1023, 64};
        r.konst_colors[2] = {33, 66, 99, 132};
        // Stage 0: C0 + TEXC x KONST(K2) on map 1, unclamped; stage 1: compare greater of TEXC against
        // prev per component on map 0, alpha TEXA x RASA halved.
        r.stages[0] = {{15, 8, 14, 2}, 0,           0, 1, 0, 0, {7, 4, 6, 1}, 0, 1, 0, 0, 0, 1, 1, 0, 0, 14, 30,
                       {0, 1, 2, 3},   {0, 1, 2, 3}};
        r.stages[1] = {{8, 0, 12, 15}, 0,           3, 3, 1, 0, {7, 4, 5, 7}, 0, 0, 3, 1, 0, 1, 0, 0, 0, 0, 0,
                       {2, 1, 0, 3},   {0, 1, 2, 3}};
      }));
  return kinds;
}

class GuiDrawsTest : public NativeGpuTest {
 protected:
  std::array<GcWiiNativeTexture, 3> textures() {
    std::array<GcWiiNativeTexture, 3> t;
    for (std::uint32_t n = 0; n < 3; ++n) {
      // The maps go to 0x10000, 0x20000 and 0x30000; each is only 64 bytes long, so they cannot
      // overlap.
      t[n] = put_rgba8(0x10000 * (n + 1), kCells, kCells,
                       [n](std::uint32_t x, std::uint32_t y) { return texel_of(n, x, y); });
    }
    return t;
  }

  // Draws every kind over two half quads in one frame and compares the centres of each half's texels with
  // the model; returns the number of merged draws.
  void check_kinds(bool batching, std::uint32_t* merged) {
    // Copies the current settings and changes batching alone, so the two runs differ in nothing
    // else. The ASSERT macros need a function returning void, so the merge count goes out through
    // the pointer.
    orlith::gfx::gxcore::NativeSettings settings = orlith::gfx::gxcore::settings();
    settings.batching = batching;
    orlith::gfx::gxcore::testing::override_settings(&settings);
    const auto t = textures();
    // Every vertex has this colour, so interpolation leaves it unchanged and the model can use one
    // raster value for all pixels.
    const Rgba raster{255, 200, 150, 230};
    *merged = 0;
    for (const GuiKind& k : gui_kinds()) {
      std::array<u64, 2> meshes{};
      std::array<std::vector<float>, 2> vertices{half_quad(0, raster), half_quad(1, raster)};
      for (int h = 0; h < 2; ++h) {
        const GcWiiNativeMesh mesh{vertices[h].data(), kQuad.data(), 4, 6};
        meshes[h] = morvik::create_native_mesh(&mesh);
        ASSERT_NE(meshes[h], 0u) << k.name;
      }
      // The counter keeps running across kinds, so only its growth over the two draws is added.
      const std::uint32_t before = orlith::gfx::g_mergedDrawCallCount;
      // The two draws follow each other directly, since a merge needs the second to join the
      // first. They differ only in their mesh.
      for (int h = 0; h < 2; ++h) ASSERT_EQ(k.draw(meshes[h], t), 1u) << k.name;
      *merged += orlith::gfx::g_mergedDrawCallCount - before;
      const Image efb = read_efb();
      // The plan for the first mesh serves both halves, because the shader key and constants do
      // not depend on which half is drawn.
      const gx::DrawPlan* plan = k.plan(meshes[0], t);
      ASSERT_NE(plan, nullptr) << k.name;
      for (int h = 0; h < 2; ++h) {
        for (std::uint32_t cy = 0; cy < kCells; ++cy) {
          for (std::uint32_t cx = 0; cx < kCells / 2; ++cx) {
            // The right half starts at texel column 2, so its cells 0 and 1 are columns 2 and 3 of
            // the texture.
            const std::uint32_t tx = cx + (h == 1 ? kCells / 2 : 0);
            TevPixelInputs in;
            // All three maps are supplied for every kind; the shader key decides which of them the
            // model reads.
            for (std::uint32_t n = 0; n < 3; ++n) in.texel[n] = texel_of(n, tx, cy);
            in.color0 = raster;
            const TevResult want = run_tev_model(plan->pipeline_key.shader, plan->pixel, in);
            // Picks the pixel at the texel's centre, away from texel and quad edges. At a width of
            // 640, column 1 gives 3 x 640 / 8 = 240.
            const std::uint32_t px = (2 * tx + 1) * efb.width / (2 * kCells);
            const std::uint32_t py = (2 * cy + 1) * efb.height / (2 * kCells);
            // A discarded pixel keeps what was there before the draw, which is expected to be
            // black with full alpha.
            const Rgba expected = want.discarded ? Rgba{0, 0, 0, 255} : want.color;
            ASSERT_EQ(efb.at(px, py), expected) << k.name << " texel " << tx << "," << cy << " batching " << batching;
          }
        }
      }
      // The meshes are released only after the comparisons, because the plan built from the first
      // one is read until then.
      for (u64 m : meshes) morvik::destroy_native_mesh(m);
    }
    orlith::gfx::gxcore::testing::override_settings(nullptr);
  }
};

TEST_F(GuiDrawsTest, EveryKindMatchesTheModelWithBatching) {
  std::uint32_t merged = 0;
  check_kinds(true, &merged);
  // Without this check the run could pass with no draw ever merged, and batching would go
  // untested.
  EXPECT_GT(merged, 0u) << "the second half of each kind joins the first";
}

TEST_F(GuiDrawsTest, EveryKindMatchesTheModelWithoutBatching) {
  std::uint32_t merged = 0;
  check_kinds(false, &merged);
  // Exactly zero shows that the setting really turns merging off, so this run tests each draw on
  // its own.
  EXPECT_EQ(merged, 0u);
}

}  // namespace
}  // namespace native_test
