// Cost of frame interpolation's per-draw work: keying and capturing each draw, matching it with its
// counterpart in the previous game frame and blending its constants for every in-between step, plus the
// game-frame end. The scene is a camera panning over many copies of one mesh, a few landmarks that vote for
// the camera's motion, and unique meshes that move by themselves.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "allocations.hpp"
#include "renderer/gxcore/interpolation/affine.hpp"
#include "renderer/gxcore/interpolation/blend_draw.hpp"
#include "renderer/gxcore/interpolation/state.hpp"
#include "renderer/orlith/frame/frame_interp.hpp"
#include "report.hpp"

namespace fi = orlith::gfx::frame_interp;
using gxnative::gxcore::DrawPlan;
using gxnative::gxcore::VertexShaderConstants;

namespace {

constexpr std::uint32_t kVertices = 36;
constexpr std::uint32_t kStride = 6;
constexpr std::size_t kLandmarks = 8;

// The plan points into the payload's buffer, so a copied Mesh would still refer to the bytes of
// the original. Call make_mesh() again after changing the payload.
struct Mesh {
  std::vector<std::uint8_t> payload;
  DrawPlan plan;
};

// An indexed mesh: its key follows the index sequence, which `seed` makes its own.
void make_mesh(Mesh& mesh, std::uint32_t seed) {
  mesh.payload.assign(kVertices * kStride, 0);
  for (std::uint32_t i = 0; i < kVertices; ++i) {
    // These two bytes are the index that the plan describes below, at offset 1 and 2 bytes wide.
    // Seed 300 gives 44, 51, 58 and so on in the first byte and 1 in the second. Without the
    // second byte, seeds 256 apart would produce the same sequence; with it, seeds stay distinct
    // up to 65,535.
    mesh.payload[i * kStride + 1] = static_cast<std::uint8_t>((i * 7 + seed) & 0xFF);
    mesh.payload[i * kStride + 2] = static_cast<std::uint8_t>(seed >> 8);
  }
  DrawPlan& p = mesh.plan;
  p.vertex_count = kVertices;
  p.raw.vertex_bytes = mesh.payload.data();
  p.raw.payload_bytes = static_cast<std::uint32_t>(mesh.payload.size());
  p.raw.primitive = 0x90;
  p.raw.pos_mtx_stride = kStride;
  p.raw.pos_mtx_offset = 1;
  p.raw.pos_mtx_width = 2;
  p.vertex_items.assign(kVertices * gxnative::gxcore::kPlanVertexFloats, 0.5f);
}

// Row-major 3x4 matrix: a rotation about the Y axis, with the translation in the fourth element of
// each row. An angle of 0 leaves a pure translation.
fi::Mat34d turn_y(double radians, double x, double y, double z) {
  const double c = std::cos(radians), s = std::sin(radians);
  return {c, 0, s, x, 0, 1, 0, y, -s, 0, c, z};
}

VertexShaderConstants constants_of(const fi::Mat34d& m) {
  // Value-initialised, so everything not set below stays zero. Only the three position rows depend
  // on the draw.
  VertexShaderConstants v{};
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 4; ++c) v.posnormalmatrix[r][c] = static_cast<float>(m[4 * r + c]);
  }
  v.projection[0] = {1.2f, 0, 0, 0};
  v.projection[1] = {0, 1.6f, 0, 0};
  v.projection[2] = {0, 0, -1, -1};
  // The last row makes w equal to -z, which is a perspective projection. It is the same for all
  // draws and both frames, so only the position matrices move.
  v.projection[3] = {0, 0, -1, 0};
  return v;
}

// The plan belongs to Scene::meshes. Resizing that vector can leave this pointer dangling, so the
// draws have to be rebuilt afterwards.
struct Draw {
  const DrawPlan* plan;
  fi::Mat34d model;
  double spin;  // a mover's own turn per frame
};

// Two frames of the scene, the camera panning from one to the other; frames alternate between them so that
// every game frame has a moving camera and a counterpart for every draw.
struct Scene {
  std::vector<Mesh> meshes;
  std::vector<Draw> draws;
  // Runs parallel to draws: frames[f][d] holds the constants of draws[d] in pose f.
  std::vector<VertexShaderConstants> frames[2];
};

void build(Scene& scene, std::size_t draws) {
  // With 5,000 draws, 1,000 have a mesh of their own and the other 4,000 share one extra mesh,
  // stored last. The minimum keeps all landmarks among the unique meshes.
  const std::size_t unique = std::max<std::size_t>(draws / 5, kLandmarks);
  scene.meshes.resize(unique + 1);
  for (std::size_t m = 0; m < scene.meshes.size(); ++m) make_mesh(scene.meshes[m], static_cast<std::uint32_t>(m));
  scene.draws.clear();
  for (std::size_t d = 0; d < draws; ++d) {
    const bool copy = d >= unique;
    // Copies count from 0 again, so they fill the same grid from its start. A layer has 40 columns
    // and 30 rows, 1,200 places, and each further layer lies 9 units deeper. For c = 1250 that is
    // column 10, row 1, layer 1: x = -90, y = -84, z = -49.
    const std::size_t c = copy ? d - unique : d;
    const fi::Mat34d model =
        turn_y(0.01 * static_cast<double>(c), 9.0 * static_cast<double>(c % 40) - 180,
               6.0 * static_cast<double>(c / 40 % 30) - 90, -40 - 9.0 * static_cast<double>(c / 1200));
    // Landmarks and copies do not turn, so only the camera changes their matrices between the two
    // poses. Of 5,000 draws, the 992 from 8 to 999 move by themselves.
    scene.draws.push_back(
        {copy ? &scene.meshes[unique].plan : &scene.meshes[d].plan, model, copy || d < kLandmarks ? 0.0 : 0.03});
  }
  const fi::Mat34d cameras[2] = {turn_y(0, 0, 0, 0), turn_y(0.02, 1.5, 0, -2)};
  for (int f = 0; f < 2; ++f) {
    scene.frames[f].clear();
    for (const Draw& d : scene.draws) {
      // The turn is 0 in pose 0 and the full spin in pose 1.
      const fi::Mat34d own = fi::compose(d.model, turn_y(f * d.spin, 0, 0, 0));
      scene.frames[f].push_back(constants_of(fi::compose(cameras[f], own)));
    }
  }
}

double run_frame(const Scene& scene, int frame, fi::DrawInput& input) {
  // Callers must pass consecutive frame numbers: two of the same parity in a row would repeat a
  // pose and leave no motion to interpolate.
  const std::vector<VertexShaderConstants>& constants = scene.frames[frame & 1];
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t d = 0; d < scene.draws.size(); ++d) {
    // Capturing fills `input` for this draw and blending then uses it, so the two calls stay
    // paired and in this order.
    fi::capture_draw(*scene.draws[d].plan, input, false);
    fi::blend_draw(input, constants[d], false, nullptr);
  }
  // Inside the timed span, because the work at the end of a game frame is part of the cost being
  // measured.
  fi::frame_verdict();
  fi::end_game_frame();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// best_ms is the fastest single frame; the other two are averages per frame.
struct Figure {
  double best_ms = 0;
  std::uint64_t allocations = 0;
  std::uint64_t blended = 0;
};

Figure measure(const Scene& scene, int steps, int frames) {
  fi::set_steps(steps);
  fi::DrawInput input;
  // The even count matters: warming ends on pose 1 and measuring starts on pose 0, so the poses
  // keep alternating across the boundary.
  for (int f = 0; f < 4; ++f) run_frame(scene, f, input);  // warm, with pacing on the new count
  Figure figure;
  figure.best_ms = 1e30;
  const std::uint64_t before = sablon::bench::allocations_on_this_thread();
  // The counter is a running total, so its value after warming is subtracted later.
  const std::uint64_t blended = fi::state().totalCounts[static_cast<std::size_t>(fi::Counter::blended)];
  for (int f = 0; f < frames; ++f) figure.best_ms = std::min(figure.best_ms, run_frame(scene, f, input));
  // Whole-number division: 29 allocations over 30 frames come out as 0, and 30 as 1.
  figure.allocations = (sablon::bench::allocations_on_this_thread() - before) / static_cast<std::uint64_t>(frames);
  figure.blended = (fi::state().totalCounts[static_cast<std::size_t>(fi::Counter::blended)] - blended) /
                   static_cast<std::uint64_t>(frames);
  return figure;
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = sablon::bench::brief_run(argc, argv);
  const int frames = brief ? 4 : 30;
  fi::set_enabled(true);
  Scene scene;
  build(scene, 5000);
  double per_draw_small = 0;
  for (int steps : {1, 7}) {
    const Figure f = measure(scene, steps, frames);
    const double target = steps == 1 ? 4.0 : 12.0;
    // Milliseconds per draw, kept from the single-step run only, because the large scene is also
    // measured with one step.
    if (steps == 1) per_draw_small = f.best_ms / 5000;
    sablon::bench::report(
        fmt::format("keying, matching and blending 5,000 draws, {} step(s) ({} blended)", steps, f.blended),
        fmt::format("{:.2f} ms", f.best_ms), fmt::format("{:.0f} ms", target), target / f.best_ms);
    // A target of zero cannot be divided by the figure, so the ratio is simply 1 for none and 0
    // otherwise.
    sablon::bench::report(fmt::format("heap allocations per warm frame of 5,000 draws, {} step(s)", steps),
                          fmt::format("{}", f.allocations), "0", f.allocations == 0 ? 1.0 : 0.0);
  }
  const std::size_t large = brief ? 20000 : 50000;
  // Replaces meshes, draws and both poses together, which keeps the plan pointers valid when the
  // mesh vector grows.
  build(scene, large);
  const Figure f = measure(scene, 1, brief ? 2 : 8);
  const double per_draw_large = f.best_ms / static_cast<double>(large);
  // Equal cost per draw gives a ratio of 1.25, and a cost 25% higher gives exactly 1. Work that
  // grew with the square of the draw count would fall far below that.
  sablon::bench::report(fmt::format("cost per draw at {} draws against 5,000, 1 step (1.0 is linear)", large),
                        fmt::format("{:.3f} us against {:.3f} us", per_draw_large * 1000, per_draw_small * 1000),
                        "at most 1.25 times", 1.25 * per_draw_small / per_draw_large);
  sablon::bench::report(fmt::format("heap allocations per warm frame of {} draws", large),
                        fmt::format("{}", f.allocations), "0", f.allocations == 0 ? 1.0 : 0.0);
  fi::set_enabled(false);
  fi::end_game_frame();
  return 0;
}
