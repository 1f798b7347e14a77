// Cost of the per-draw work of frame interpolation that exists so far: keying and capturing a draw and
// blending its vertex-shader constants for every in-between step, over frames of 5,000 copies of one
// indexed mesh. Matching a draw with its counterpart is not part of the figure.
#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "allocations.hpp"
#include "renderer/gxcore/interpolation/draw_input.hpp"
#include "renderer/gxcore/interpolation/matrix_math.hpp"
#include "report.hpp"

namespace fi = orlith::gfx::frame_interp;
using gxnative::gxcore::DrawPlan;
using gxnative::gxcore::VertexShaderConstants;

namespace {

constexpr std::size_t kDraws = 5000;
constexpr std::uint32_t kVertices = 36;
constexpr std::uint32_t kStride = 6;

struct Scene {
  std::vector<std::uint8_t> payload;
  std::vector<DrawPlan> plans;
  std::vector<VertexShaderConstants> previous;
};

// Copies of one mesh, each under its own turned and moved position matrix.
Scene make_scene() {
  Scene scene;
  scene.payload.resize(kVertices * kStride);
  for (std::uint32_t i = 0; i < kVertices; ++i) scene.payload[i * kStride + 1] = static_cast<std::uint8_t>(i);
  scene.plans.resize(kDraws);
  scene.previous.resize(kDraws);
  for (std::size_t d = 0; d < kDraws; ++d) {
    DrawPlan& p = scene.plans[d];
    p.vertex_count = kVertices;
    p.raw.vertex_bytes = scene.payload.data();
    p.raw.payload_bytes = static_cast<std::uint32_t>(scene.payload.size());
    p.raw.primitive = 0x90;
    p.raw.pos_mtx_stride = kStride;
    p.raw.pos_mtx_offset = 1;
    p.raw.pos_mtx_width = 1;
    p.vertex_items.assign(kVertices * gxnative::gxcore::kPlanVertexFloats, 0.5f);
    const double a = 0.001 * static_cast<double>(d);
    for (VertexShaderConstants* v : {&p.vertex, &scene.previous[d]}) {
      const double turn = v == &p.vertex ? 0.02 : 0.0;
      const auto cc = static_cast<float>(std::cos(a + turn)), ss = static_cast<float>(std::sin(a + turn));
      v->posnormalmatrix[0] = {cc, -ss, 0, static_cast<float>(d % 70)};
      v->posnormalmatrix[1] = {ss, cc, 0, static_cast<float>(d / 70)};
      v->posnormalmatrix[2] = {0, 0, 1, -50};
      v->projection[3] = {0, 0, -1, 0};
      v->projection[0] = {1.2f, 0, 0, 0};
      v->projection[1] = {0, 1.6f, 0, 0};
    }
  }
  return scene;
}

double run_frame(const Scene& scene, int steps, fi::DrawInput& input, std::vector<VertexShaderConstants>& out) {
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t d = 0; d < kDraws; ++d) {
    fi::capture_draw(scene.plans[d], input, false);
    for (int i = 0; i < steps; ++i) {
      const float t = static_cast<float>(i + 1) / static_cast<float>(steps + 1);
      fi::blend(scene.previous[d], scene.plans[d].vertex, t, out[static_cast<std::size_t>(i)], 0);
    }
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = sablon::bench::brief_run(argc, argv) ? 3 : 40;
  const Scene scene = make_scene();
  fi::DrawInput input;
  std::vector<VertexShaderConstants> out(7);
  for (int steps : {1, 7}) {
    run_frame(scene, steps, input, out);  // warm
    double best = 1e30;
    const std::uint64_t before = sablon::bench::allocations_on_this_thread();
    for (int f = 0; f < frames; ++f) best = std::min(best, run_frame(scene, steps, input, out));
    const std::uint64_t allocations = sablon::bench::allocations_on_this_thread() - before;
    const double target = steps == 1 ? 4.0 : 12.0;
    sablon::bench::report(fmt::format("keying and constants blend of 5,000 draws, {} step(s), without matching", steps),
                          fmt::format("{:.2f} ms", best), fmt::format("{:.0f} ms", target), target / best);
    sablon::bench::report(fmt::format("heap allocations per warm frame, {} step(s)", steps),
                          fmt::format("{}", allocations / static_cast<std::uint64_t>(frames)), "0",
                          allocations == 0 ? 1.0 : 0.0);
  }
  return 0;
}
