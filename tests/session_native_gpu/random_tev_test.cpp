/*
 * Draws random TEV programs on the GPU and compares the pixels with a CPU model of the same
 * programs. Each frame holds four plans, one per quadrant; after a single readback, the key and
 * pixel constants of each plan go through run_tev_model once for each of its 16 texels. The two
 * tests use one seed, so the specialised and the uber shaders are judged on the same keys. The
 * shader mode is read once per process, so each test checks the mode first and needs its own
 * process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "native_gpu_fixture.hpp"
#include "renderer/gxcore/native/native_path.hpp"
#include "renderer/gxcore/pipelines/registry_state.hpp"
#include "support/scoped_environment.hpp"
#include "support/tev_model.hpp"

namespace native_test {
namespace {

namespace gx = gxnative::gxcore;

// Both the side of the textures and the number of sample points across a quadrant, so each sample
// point falls in a texel of its own.
constexpr std::uint32_t kCells = 4;
constexpr std::uint32_t kMaps = 3;
constexpr int kFrames = 12;  // four keys a frame, one in each quadrant

// Fills the textures and also feeds the model, so it must depend on its arguments alone. Map 1 at
// (2, 1) gives 168, 168, 209, 241. Blue stays positive before the modulo: its lowest value is 230
// - 87 - 39 = 104, for map 0 at (3, 3).
Rgba texel_of(std::uint32_t map, std::uint32_t x, std::uint32_t y) {
  return {static_cast<std::int32_t>((41 * x + 67 * y + 19 * map) % 256),
          static_cast<std::int32_t>((11 + 83 * y + 37 * map * x) % 256),
          static_cast<std::int32_t>((230 - 29 * x - 13 * y + 50 * map) % 256),
          static_cast<std::int32_t>((64 * x + 16 * y + 90 * map + 7) % 256)};
}

// The keys depend on the seed and on the exact order of calls, so adding, removing or moving a
// pick changes every later key. Both bounds are inclusive.
class Random {
 public:
  explicit Random(std::uint32_t seed) : rng_(seed) {}
  std::uint8_t pick(unsigned lo, unsigned hi) {
    // Draws as unsigned and narrows afterwards, because the standard distribution does not support
    // 8-bit types. Bounds must stay within 0 to 255.
    return static_cast<std::uint8_t>(std::uniform_int_distribution<unsigned>(lo, hi)(rng_));
  }
  std::int32_t value(std::int32_t lo, std::int32_t hi) {
    return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng_);
  }

 private:
  std::mt19937 rng_;
};

// A random TEV program over three 4 x 4 textures and two vertex colours: every combiner, clamp, scale,
// destination, konst selection, swap and alpha test, without fog, lighting or indirect stages.
void random_program(Random& r, gx::DrawPlan& plan) {
  gx::ShaderKey& k = plan.pipeline_key.shader;
  k.textured = 1;
  k.tev_valid = 1;
  k.has_color0 = 1;
  k.has_color1 = 1;
  k.num_color_chans = 2;
  k.num_tex_gens = r.pick(1, 8);
  k.uv_mask = 1;
  // The model gets one texel per map for a pixel and no coordinates, so every generator has the
  // same source row and an identity matrix. Generator g owns matrix rows 3g to 3g + 2.
  for (unsigned g = 0; g < k.num_tex_gens; ++g) {
    k.tex_gens[g].configured = 1;
    k.tex_gens[g].sourcerow = 5;
    plan.vertex.texmatrices[3 * g + 0] = {1, 0, 0, 0};
    plan.vertex.texmatrices[3 * g + 1] = {0, 1, 0, 0};
    plan.vertex.texmatrices[3 * g + 2] = {0, 0, 1, 0};
  }
  k.num_tev_stages = r.pick(1, 16);
  for (unsigned n = 0; n < k.num_tev_stages; ++n) {
    gx::TevStageKey& s = k.tev_stages[n];
    // The comma operator runs these picks from left to right, which keeps the sequence
    // reproducible. Function arguments would not guarantee that order.
    s.cc_a = r.pick(0, 15), s.cc_b = r.pick(0, 15), s.cc_c = r.pick(0, 15), s.cc_d = r.pick(0, 15);
    s.cc_bias = r.pick(0, 3), s.cc_op = r.pick(0, 1), s.cc_clamp = r.pick(0, 1), s.cc_scale = r.pick(0, 3);
    s.cc_dest = r.pick(0, 3);
    s.ac_a = r.pick(0, 7), s.ac_b = r.pick(0, 7), s.ac_c = r.pick(0, 7), s.ac_d = r.pick(0, 7);
    s.ac_bias = r.pick(0, 3), s.ac_op = r.pick(0, 1), s.ac_clamp = r.pick(0, 1), s.ac_scale = r.pick(0, 3);
    s.ac_dest = r.pick(0, 3);
    s.ksel_kc = r.pick(0, 31);
    s.ksel_ka = r.pick(0, 31);
    for (auto& c : s.ras_swap) c = r.pick(0, 3);
    for (auto& c : s.tex_swap) c = r.pick(0, 3);
    s.tevorders_texcoord = r.pick(0, 8);
    s.tevorders_texmap = r.pick(0, kMaps - 1);
    static constexpr std::uint8_t kChannels[] = {0, 1, 7};
    // The pick is an index into the table, so channel values 2 to 6 do not occur.
    s.tevorders_colorchan = kChannels[r.pick(0, 2)];
    s.tevorders_enable = r.pick(0, 3) != 0;
  }
  // Weighted towards 7, which comes up in 3/4 + 1/4 x 1/8 = 25 of 32 cases on average. The second
  // pick happens only when the first is 0, so keys use up different numbers of random values.
  k.alpha_comp0 = r.pick(0, 3) == 0 ? r.pick(0, 7) : 7;
  k.alpha_comp1 = r.pick(0, 3) == 0 ? r.pick(0, 7) : 7;
  k.alpha_logic = r.pick(0, 3);
  // Registers start anywhere in the signed 11-bit range, so negative and above-255 inputs reach
  // the combiners; the konst colours below stay within 0 to 255.
  for (auto& reg : plan.pixel.colors)
    reg = {r.value(-1024, 1023), r.value(-1024, 1023), r.value(-1024, 1023), r.value(-1024, 1023)};
  for (auto& kc : plan.pixel.kcolors) kc = {r.value(0, 255), r.value(0, 255), r.value(0, 255), r.value(0, 255)};
  plan.pixel.alpha_ref = {r.value(0, 255), r.value(0, 255), 0, 0};
  for (std::uint32_t m = 0; m < kMaps; ++m) plan.pixel.texdims[m] = {kCells, kCells, kCells, kCells};
  for (unsigned g = 0; g < 8; ++g) plan.pixel.texdims[g] = {kCells, kCells, kCells, kCells};
}

// The key's stages and registers, for a failure message.
std::string describe(const gx::DrawPlan& plan) {
  const gx::ShaderKey& k = plan.pipeline_key.shader;
  std::string out = "gens " + std::to_string(k.num_tex_gens) + " alpha test " + std::to_string(k.alpha_comp0) + "/" +
                    std::to_string(k.alpha_comp1) + " logic " + std::to_string(k.alpha_logic) + "\n";
  for (unsigned n = 0; n < k.num_tev_stages; ++n) {
    // Prints the stage as raw bytes in memory order. to_string promotes each byte to int, so they
    // appear as decimal numbers.
    const auto* b = reinterpret_cast<const std::uint8_t*>(&k.tev_stages[n]);
    out += "stage " + std::to_string(n) + ":";
    for (int i = 0; i < 42; ++i) out += " " + std::to_string(b[i]);
    out += "\n";
  }
  for (const auto& c : plan.pixel.colors) {
    out += "register " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + " " +
           std::to_string(c[3]) + "\n";
  }
  return out;
}

class RandomTevTest : public NativeGpuTest {
 protected:
  // Draws random keys in the four quadrants of each frame and compares every texel centre with the model.
  void check_random_keys(std::uint32_t seed) {
    std::array<gx::PlanTexture, kMaps> textures;
    for (std::uint32_t m = 0; m < kMaps; ++m) {
      // The maps start at 0x20000, 0x40000 and 0x60000. Each 4 x 4 texture fills a single 64-byte
      // tile, so they cannot overlap.
      const GcWiiNativeTexture t =
          put_rgba8(0x20000 * (m + 1), kCells, kCells, [m](auto x, auto y) { return texel_of(m, x, y); });
      textures[m] = morvik::plan_texture_of(t);
      // Points straight into mem1, so that vector must not be resized while the plans are in use.
      textures[m].host_texels = mem1.data() + 0x20000 * (m + 1);
      textures[m].host_texels_size = t.size;
    }
    // All eight channel values differ, so a wrong swap or a wrong colour channel changes the
    // input.
    const Rgba colour0{255, 128, 37, 201};
    const Rgba colour1{12, 240, 99, 64};
    Random r{seed};
    std::uint32_t discards = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
      // Kept until the readback, because the model later runs on the same keys and registers that
      // were drawn.
      std::array<gx::DrawPlan, 4> plans;
      for (int q = 0; q < 4; ++q) {
        gx::DrawPlan& plan = plans[q];
        plan = gx::make_default_plan(true);
        random_program(r, plan);
        // Applied after random_program has made its picks, so the random sequence does not shift.
        // All three maps stay bound below, though the stages name only map 1.
        if (frame < 2 && q == 0) {
          // A lone sampled map other than 0: bound where the shader reads a lone map.
          for (auto& stage : plan.pipeline_key.shader.tev_stages) stage.tevorders_texmap = 1;
        }
        plan.vertex.posnormalmatrix[0] = {1, 0, 0, 0};
        plan.vertex.posnormalmatrix[1] = {0, 1, 0, 0};
        plan.vertex.posnormalmatrix[2] = {0, 0, 1, 0};
        plan.vertex.projection = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
        plan.pipeline_key.color_write = plan.pipeline_key.alpha_write = 1;
        plan.texture_mask = (1u << kMaps) - 1;
        for (std::uint32_t m = 0; m < kMaps; ++m) {
          plan.textures[m] = {1, textures[m]};
          plan.samplers[m] = {0, 0, 0, 0, 0, 0, 0, 0};
        }
        plan.texture_set = 1;
        // The quadrant in the console's viewport form: 320 x 264 at (320 (q & 1), 264 (q >> 1)).
        const float x = 320.0f * (q & 1), y = 264.0f * (q >> 1);
        plan.viewport_set = 1;
        // Half width, negated half height and depth range, then the centre with 342 added to each
        // axis. Quadrant 3 has its centre at (480, 396), stored as 822 and 738.
        plan.viewport = {160, -132, 16777215.0f, x + 342 + 160, y + 342 + 132, 16777215.0f};
        plan.scissor_set = 1;
        // The scissor covers the whole EFB; the viewport alone confines the full-clip-space quad
        // to its quadrant.
        plan.scissor = {0, 0, 640, 528};
        plan.vertex_count = 4;
        // Each row is x, y, s, t. The bottom edge has t = 1, so texel row 0 lies at the top, where
        // the readback's rows start.
        const float corners[4][4] = {{-1, -1, 0, 1}, {1, -1, 1, 1}, {1, 1, 1, 0}, {-1, 1, 0, 0}};
        for (const auto& c : corners) {
          gx::PlanVertex v{};
          v.position = {c[0], c[1], 0};
          v.color0 = {colour0[0] / 255.0f, colour0[1] / 255.0f, colour0[2] / 255.0f, colour0[3] / 255.0f};
          v.color1 = {colour1[0] / 255.0f, colour1[1] / 255.0f, colour1[2] / 255.0f, colour1[3] / 255.0f};
          v.texcoord[0] = {c[2], c[3]};
          const auto* f = reinterpret_cast<const float*>(&v);
          plan.vertex_items.insert(plan.vertex_items.end(), f, f + gx::kPlanVertexFloats);
        }
        plan.indices = {0, 1, 2, 0, 2, 3};
        plan.valid = 1;
        ASSERT_TRUE(orlith::gfx::gxcore::submit_draw_plan(plan)) << "frame " << frame << " quadrant " << q;
      }
      const Image efb = read_efb();
      for (int q = 0; q < 4; ++q) {
        for (std::uint32_t cy = 0; cy < kCells; ++cy) {
          for (std::uint32_t cx = 0; cx < kCells; ++cx) {
            TevPixelInputs in;
            for (std::uint32_t m = 0; m < kMaps; ++m) in.texel[m] = texel_of(m, cx, cy);
            in.color0 = colour0;
            in.color1 = colour1;
            const TevResult want = run_tev_model(plans[q].pipeline_key.shader, plans[q].pixel, in);
            discards += want.discarded;
            // A discarded pixel leaves the clear colour in place, which is why each frame must
            // start on a cleared EFB.
            const Rgba expected = want.discarded ? Rgba{0, 0, 0, 255} : want.color;
            // Samples texel centres, away from texel edges, and scales with the real EFB size. At
            // width 640, quadrant 1 and cx 2 give 320 + 5 x 640 / 16 = 520, the middle of columns
            // 480 to 559.
            const std::uint32_t px = (q & 1) * efb.width / 2 + (2 * cx + 1) * efb.width / (4 * kCells);
            const std::uint32_t py = (q >> 1) * efb.height / 2 + (2 * cy + 1) * efb.height / (4 * kCells);
            ASSERT_EQ(efb.at(px, py), expected)
                << "frame " << frame << " quadrant " << q << " texel " << cx << "," << cy << "\n"
                << describe(plans[q]);
          }
        }
      }
      // The next frame's draws land on a cleared EFB.
      next_frame();
    }
    // Without a single discard, the comparison would say nothing about the alpha test's rejecting
    // side.
    EXPECT_GT(discards, 0u) << "some keys exercise the alpha test";
  }
};

TEST_F(RandomTevTest, SpecialisedShadersMatchTheModel) {
  ASSERT_NE(orlith::gfx::ubershader_mode(), 2) << "run in a process of its own";
  check_random_keys(20261228);
}

class UberTevTest : public RandomTevTest {
 protected:
  void SetUp() override {
    // Read once per process: every draw of this process takes the uber route.
    sablon::testing::set_environment("TAZEL_ORLITH_UBERSHADER", "2");
    // Must follow the environment change, since the base SetUp starts the renderer.
    RandomTevTest::SetUp();
  }
};

TEST_F(UberTevTest, UberShaderMatchesTheModelOnTheSameKeys) {
  ASSERT_EQ(orlith::gfx::ubershader_mode(), 2) << "run in a process of its own";
  check_random_keys(20261228);
}

}  // namespace
}  // namespace native_test
