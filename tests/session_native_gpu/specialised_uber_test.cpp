/*
 * Draws randomly generated shader keys through two routes, uber_mode 0 and uber_mode 2, and
 * requires the pictures to agree within one step per channel. Each frame holds two keys side by
 * side, with one route in the upper half and the other in the lower half of the same columns. A
 * plan starts from colour_plan, takes a key and random constants, and has every texture map bound,
 * so both routes receive identical input apart from the viewport. The image is read back once all
 * four draws of the frame are in.
 */
#include <gtest/gtest.h>

#include <random>

#include "gxcore_shaders/random_key.hpp"
#include "native_gpu_fixture.hpp"
#include "plan_builder.hpp"
#include "renderer/gxcore/native/native_path.hpp"
#include "renderer/gxcore/native/native_state.hpp"
#include "support/tev_model.hpp"

namespace native_test {
namespace {

using namespace orlith::gfx::gxcore;

constexpr std::uint32_t kCells = 4;
constexpr int kFrames = 32;  // two keys a frame, each drawn by both routes

// Fills the constants a random key may read with values in their working ranges.
void random_constants(std::mt19937& rng, gx::DrawPlan& plan) {
  // Each value taken from rng shifts all the later ones, so adding or reordering a line here
  // changes the constants of every key that follows.
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> reg(-1024, 1023);
  gx::VertexShaderConstants& v = plan.vertex;
  // Writes the rows of identity matrices in threes. 64 is not a multiple of three, so at m = 63
  // only the first row fits, and the two checks keep rows 64 and 65 from being written.
  for (int m = 0; m < 64; m += 3) {
    v.transformmatrices[m] = {1, 0, 0, 0};
    if (m + 1 < 64) v.transformmatrices[m + 1] = {0, 1, 0, 0};
    if (m + 2 < 64) v.transformmatrices[m + 2] = {0, 0, 1, 0};
  }
  for (int g = 0; g < 8; ++g) {
    // Stays close to the identity: the diagonal lies between 0.75 and 1.25 and the other terms
    // within 0.25 of zero, with a shift of at most one.
    v.texmatrices[3 * g + 0] = {1 + unit(rng) / 4, unit(rng) / 4, 0, unit(rng)};
    v.texmatrices[3 * g + 1] = {unit(rng) / 4, 1 + unit(rng) / 4, 0, unit(rng)};
    v.texmatrices[3 * g + 2] = {0, 0, 1, 0};
  }
  v.posnormalmatrix[3] = {1, 0, 0, 0};
  v.posnormalmatrix[4] = {0, 1, 0, 0};
  v.posnormalmatrix[5] = {0, 0, 1, 0};
  for (auto& n : v.normalmatrices) n = {unit(rng), unit(rng), unit(rng), 0};
  for (auto& light : v.lights) {
    light.color = {byte(rng), byte(rng), byte(rng), byte(rng)};
    light.cosatt = {1, unit(rng), unit(rng), 0};
    // With a constant term of one and no negative terms, the attenuation polynomial stays at one
    // or above for any non-negative distance, so dividing by it cannot blow up.
    light.distatt = {1, std::abs(unit(rng)), std::abs(unit(rng)), 0};
    light.pos = {unit(rng) * 4, unit(rng) * 4, 2 + unit(rng), 0};
    light.dir = {unit(rng), unit(rng), -1, 0};
  }
  for (auto& m : v.materials) m = {byte(rng), byte(rng), byte(rng), byte(rng)};
  v.cached_normal = {0, 0, 1, 0};
  v.cached_tangent = {1, 0, 0, 0};
  v.cached_binormal = {0, 1, 0, 0};
  gx::PixelShaderConstants& p = plan.pixel;
  for (auto& c : p.colors) c = {reg(rng), reg(rng), reg(rng), reg(rng)};
  for (auto& c : p.kcolors) c = {byte(rng), byte(rng), byte(rng), byte(rng)};
  p.alpha_ref = {byte(rng), byte(rng), 0, 0};
  p.fogcolor = {byte(rng), byte(rng), byte(rng), 0};
  p.fogi = {0, 0x200000 + byte(rng) * 1024, 0, 4};
  p.fogf = {0.25f + std::abs(unit(rng)), std::abs(unit(rng)) / 4, 0.0f, 640.0f};
  for (auto& r : p.fogrange) r = {1.0f + std::abs(unit(rng)), 1.0f, 1.25f, 1.5f};
  p.zbias = {0, 0, 0, byte(rng)};
  // Must match the size of the textures the test binds, which are kCells wide and high in every
  // map.
  for (auto& d : p.texdims) d = {kCells, kCells, kCells, kCells};
  for (auto& m : p.indtexmtx) m = {byte(rng) - 128, byte(rng) - 128, byte(rng) - 128, byte(rng) % 8};
}

class SpecialisedUberTest : public NativeGpuTest {};

TEST_F(SpecialisedUberTest, RandomKeysDrawTheSameWithinOneThroughEitherRoute) {
  std::array<gx::PlanTexture, 3> textures;
  for (std::uint32_t m = 0; m < 3; ++m) {
    // Texels differ by column, row and texture, so a wrong coordinate or map shows. For m = 1,
    // texel (3, 2) is 180, 151, 168, 135.
    const GcWiiNativeTexture t = put_rgba8(0x20000 * (m + 1), kCells, kCells, [m](auto x, auto y) {
      return Rgba{static_cast<std::int32_t>((50 * x + 30 * m) % 256), static_cast<std::int32_t>((70 * y + 11) % 256),
                  static_cast<std::int32_t>((90 * m + 13 * x * y) % 256), static_cast<std::int32_t>(255 - 40 * x)};
    });
    textures[m] = morvik::plan_texture_of(t);
    textures[m].host_texels = mem1.data() + 0x20000 * (m + 1);
    textures[m].host_texels_size = t.size;
  }
  NativeSettings routes = settings();
  // Installed once by pointer; the loop then edits routes in place, and the next submission sees
  // the new uber_mode.
  orlith::gfx::gxcore::testing::override_settings(&routes);
  // Fixed seeds make a failing frame number repeatable. Keys and constants have separate
  // generators, so a change to the constants leaves the key sequence alone.
  sablon::test::RandomKeys keys{4242};
  std::mt19937 rng{77};
  for (int frame = 0; frame < kFrames; ++frame) {
    for (int pair = 0; pair < 2; ++pair) {
      gx::DrawPlan plan = colour_plan({0.8f, 0.3f, 0.6f, 0.9f});
      // Any key: lighting, fog, indirect stages, depth textures, dual-source output and every generator.
      plan.pipeline_key.shader = keys.next();
      random_constants(rng, plan);
      for (std::size_t v = 0; v < plan.vertex_count; ++v) {
        gx::PlanVertex item;
        // vertex_items is a flat array of floats, so a vertex starts at v * kPlanVertexFloats and
        // is copied out, changed and copied back.
        std::memcpy(&item, plan.vertex_items.data() + v * gx::kPlanVertexFloats, sizeof item);
        item.color1 = {0.1f, 0.7f, 0.4f, 0.5f};
        item.normal = {0.2f, -0.3f, 0.9f};
        item.binormal = {0, 1, 0};
        item.tangent = {1, 0, 0};
        // Swaps u and v of coordinate 0, so a generator that reads the wrong coordinate gives a
        // different picture.
        for (int c = 1; c < 5; ++c) item.texcoord[c] = {item.texcoord[0][1], item.texcoord[0][0]};
        std::memcpy(plan.vertex_items.data() + v * gx::kPlanVertexFloats, &item, sizeof item);
      }
      plan.texture_mask = 0xFF;
      // A random key may sample any map, and a plan naming an absent one is refused, so all eight
      // are filled from the three textures: maps 0, 3 and 6 share the first.
      for (std::uint32_t m = 0; m < 8; ++m) {
        plan.textures[m] = {1, textures[m % 3]};
        plan.samplers[m] = {0, 0, 0, 0, 0, 0, 0, 0};
      }
      plan.texture_set = 1;
      plan.scissor_set = 1;
      plan.scissor = {0, 0, 640, 528};
      for (int route = 0; route < 2; ++route) {
        // The specialised route on top, the uber route below: range fog depends on the screen column.
        const float x = 320.0f * pair, y = 264.0f * route;
        plan.viewport_set = 1;
        // Each draw fills a 320 by 264 quarter: 160 and 132 are its half sizes, and the centre is
        // its corner plus those halves plus 342. Pair 1 on route 1 is centred on 822, 738.
        plan.viewport = {160, -132, 16777215.0f, x + 342 + 160, y + 342 + 132, 16777215.0f};
        routes.uber_mode = route == 0 ? 0 : 2;
        ASSERT_TRUE(submit_draw_plan(plan));
      }
    }
    const Image efb = read_efb();
    for (int pair = 0; pair < 2; ++pair) {
      for (std::uint32_t cy = 0; cy < kCells; ++cy) {
        for (std::uint32_t cx = 0; cx < kCells; ++cx) {
          // Samples the middle of each texel's cell, away from its edges. In a 640 by 528 image,
          // pair 1 with cx = 2 reads column 320 + 5 * 640 / 16 = 520, the middle of the cell from
          // 480 to 560.
          const std::uint32_t px = pair * efb.width / 2 + (2 * cx + 1) * efb.width / (4 * kCells);
          const std::uint32_t py = (2 * cy + 1) * efb.height / (4 * kCells);
          const Rgba specialised = efb.at(px, py);
          const Rgba uber = efb.at(px, py + efb.height / 2);
          for (int c = 0; c < 4; ++c) {
            ASSERT_LE(std::abs(specialised[c] - uber[c]), 1)
                << "frame " << frame << " pair " << pair << " texel " << cx << "," << cy << " channel " << c;
          }
        }
      }
    }
    next_frame();
  }
  orlith::gfx::gxcore::testing::override_settings(nullptr);
}

}  // namespace
}  // namespace native_test
